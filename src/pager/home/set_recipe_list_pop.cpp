/*
 * Backs the pop-up that sets how the home recipe list looks. The inputs must be set before
 * initState, which reads the stored values and turns the card width into a column count for the
 * present widths. Each choice is then stored in the holder's settings and announced through the
 * holder, so the list behind can follow while the pop-up is open.
 */
#include "pager/home/set_recipe_list_pop.h"

#include "controller/holder_settings.h"
#include "pager/recipe_list/recipe_list_page_logic.h"
#include "view/widget/recipe_list/recipe_grid_list_style.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

SetRecipeListPopState::SetRecipeListPopState(QObject* parent) : QObject(parent) {}

void SetRecipeListPopState::setRecipes(RecipeController* recipes) {
  if (recipes == m_recipes) return;
  m_recipes = recipes;
  Q_EMIT inputsChanged();
}

void SetRecipeListPopState::setContentWidth(double width) {
  if (width == m_contentWidth) return;
  m_contentWidth = width;
  Q_EMIT inputsChanged();
}

void SetRecipeListPopState::setWindowWidth(double width) {
  if (width == m_windowWidth) return;
  m_windowWidth = width;
  Q_EMIT inputsChanged();
}

int SetRecipeListPopState::maxColumnCount() const {
  return RecipeGridListStyle::columnMaxCount(m_contentWidth, m_windowWidth);
}

void SetRecipeListPopState::initState() {
  if (!m_recipes) return;
  const IHolderSettings& settings = m_recipes->settings();
  m_showType = settings.recipeListShowType();
  m_sortType = settings.recipeListSortType();
  // The settings keep a card width, so the count shown is worked out from it and may differ from
  // one window size to the next.
  m_columnCount = RecipeGridListStyle::columnCountFormItemWidth(
      m_contentWidth, RecipeListPageLogic::gridItemWidth(settings, m_contentWidth, m_windowWidth), m_windowWidth);
  Q_EMIT stateChanged();
}

void SetRecipeListPopState::chooseShowType(int type) {
  if (!m_recipes || (type != 0 && type != 1)) return;
  m_showType = type == 0 ? RecipeListShowType::list : RecipeListShowType::grid;
  // Stored before the holder announces the change, so a list that reads the settings on that
  // announcement finds the new value.
  m_recipes->settings().setRecipeListShowType(m_showType);
  Q_EMIT stateChanged();
  m_recipes->updateRecipeListPager();
}

void SetRecipeListPopState::chooseSortType(int type) {
  // The range test keeps the cast below within the three sort orders.
  if (!m_recipes || type < 0 || type > 2) return;
  m_sortType = static_cast<RecipeListSortType>(type);
  m_recipes->settings().setRecipeListSortType(m_sortType);
  Q_EMIT stateChanged();
  m_recipes->updateRecipeListSort(m_sortType);
}

void SetRecipeListPopState::chooseColumnCount(double count) {
  if (!m_recipes || m_contentWidth <= 0) return;
  // The slider gives a fraction: 2.6 becomes 3, or 2 where only two columns fit. The lower bound
  // of 1 also keeps the division below from dividing by 0; a content width of 900 in 3 columns
  // stores 300.
  const int columns = std::clamp(static_cast<int>(std::round(count)), 1, maxColumnCount());
  // The width, not the count, is kept: the cards keep their size when the window changes.
  m_recipes->settings().setHomeGridRecipeSize(m_contentWidth / columns);
  // Only the state signal depends on a new count; the width is stored and the list redrawn even
  // when the count stays.
  if (columns != m_columnCount) {
    m_columnCount = columns;
    Q_EMIT stateChanged();
  }
  m_recipes->updateRecipeListPager();
}

QUrl SetRecipeListPop::view() const { return QUrl(u"qrc:/qt/qml/Savorlark/pager/home/SetRecipeListPop.qml"_s); }

QVariantMap SetRecipeListPop::properties() const {
  return {{u"recipes"_s, QVariant::fromValue<QObject*>(m_recipes.data())},
          {u"contentWidth"_s, m_contentWidth},
          {u"windowWidth"_s, m_windowWidth}};
}
