#include "pager/recipe_list/recipe_list_logic.h"

#include "controller/show_recipe_source.h"

namespace {
bool sameRecipe(const ShowRecipeInfo& a, const ShowRecipeInfo& b) { return a.id == b.id; }
}  // namespace

RecipeListLogic::RecipeListLogic(QObject* parent) : QObject(parent) {}

void RecipeListLogic::setFilterText(const QString& text) {
  if (text == m_filterText) return;
  m_filterText = text;
  Q_EMIT filterTextChanged();
  applyFilter();
}

void RecipeListLogic::reload() {
  m_all = ShowRecipeSource::instance()->allShowRecipes();
  applyFilter();
}

void RecipeListLogic::refreshedWith(const QString& id) {
  if (id == kRefreshId) reload();
}

void RecipeListLogic::applyFilter() {
  const QString needle = m_filterText.trimmed();
  if (needle.isEmpty()) {
    m_model.updateRows(m_all, sameRecipe);
  } else {
    QList<ShowRecipeInfo> shown;
    for (const auto& r : m_all) {
      if (r.name.contains(needle, Qt::CaseInsensitive) ||
          r.pinyin.value_or(QString()).contains(needle, Qt::CaseInsensitive)) {
        shown << r;
      }
    }
    m_model.updateRows(std::move(shown), sameRecipe);
  }
  Q_EMIT listChanged();
}
