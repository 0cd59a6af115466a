#include "pager/recipe_list/recipe_list_model.h"

namespace {

// The one role mapping of a display row.
QList<ValueListModel<ShowRecipeRow>::Role> recipeRoles() {
  return {
      {"uid", [](const ShowRecipeRow& r) { return QVariant(r->id); }},
      {"name", [](const ShowRecipeRow& r) { return QVariant(r->name); }},
      {"cover", [](const ShowRecipeRow& r) { return QVariant(r->cover.value_or(QString())); }},
      // A to-do time marks the recipe as starred.
      {"starred", [](const ShowRecipeRow& r) { return QVariant(r->todoTime.has_value()); }},
      {"lastCheckTime", [](const ShowRecipeRow& r) { return QVariant(r->lastCheckTime.toWireMs()); }},
  };
}

}  // namespace

RecipeListModel::RecipeListModel(QObject* parent) : ValueListModel(recipeRoles(), parent) {}

QString RecipeListModel::uidAt(int row) const {
  return row >= 0 && row < rows().size() ? rows().at(row)->id : QString();
}

RecipeListFilter::RecipeListFilter(RecipeListModel& rows, QObject* parent)
    : QSortFilterProxyModel(parent), m_rows(rows) {
  setSourceModel(&rows);
}

void RecipeListFilter::setText(const QString& text) {
  const QString needle = text.trimmed();
  if (needle == m_needle) return;
  m_needle = needle;
  invalidateFilter();
}

QString RecipeListFilter::uidAt(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  return m_rows.uidAt(mapToSource(index(row, 0)).row());
}

bool RecipeListFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (m_needle.isEmpty() || sourceParent.isValid()) return true;
  const ShowRecipeInfo& row = *m_rows.rows().at(sourceRow);
  return row.name.contains(m_needle, Qt::CaseInsensitive) ||
         (row.pinyin && row.pinyin->contains(m_needle, Qt::CaseInsensitive));
}
