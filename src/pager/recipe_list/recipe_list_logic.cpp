/*
 * Feeds the holder's sorted recipes into the row model and the filter text into the filter over
 * it; both paths end in listChanged, which has the count and empty flags read again.
 */
#include "pager/recipe_list/recipe_list_logic.h"

namespace {
// Matches by id alone, so a recipe with edited content still counts as the same row.
bool sameRecipe(const ShowRecipeRow& a, const ShowRecipeRow& b) { return a->id == b->id; }
}  // namespace

RecipeListLogic::RecipeListLogic(QObject* parent) : QObject(parent) {}

void RecipeListLogic::setRecipes(RecipeController* recipes) {
  if (recipes == m_recipes) return;
  if (m_recipes) disconnect(m_recipes, nullptr, this, nullptr);
  m_recipes = recipes;
  if (recipes) {
    connect(recipes, &RecipeController::listsChanged, this, [this](const QStringList& ids) {
      if (ids.contains(RecipeController::TAG_RECIPE_LIST)) reload();
    });
    // A session that ends takes its holder along.
    connect(recipes, &QObject::destroyed, this, [this] { reload(); });
  }
  Q_EMIT recipesChanged();
  reload();
}

void RecipeListLogic::setFilterText(const QString& text) {
  if (text == m_filterText) return;
  m_filterText = text;
  Q_EMIT filterTextChanged();
  m_filter.setText(text);
  // After setText, since isFilteredEmpty reads the filter's row count.
  Q_EMIT listChanged();
}

void RecipeListLogic::reload() {
  // The QPointer is already null when destroyed arrives, so a deleted holder empties the list.
  m_rows.updateRows(m_recipes ? m_recipes->sortedShowRecipeInfoList() : QList<ShowRecipeRow>(), sameRecipe);
  Q_EMIT listChanged();
}
