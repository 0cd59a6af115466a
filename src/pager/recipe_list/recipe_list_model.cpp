/*
 * Maps each row type to named roles through small lambdas, which the three list models hand to
 * ValueListModel in their constructors. Recipe rows are shared pointers, so the models and the
 * filter work on the same recipe objects without copying them. RecipeListFilter sits on top of a
 * RecipeListModel: it tests source rows by its needle and translates a shown row back to a source
 * row to find its uid. TagBarModel also works out the chip spacing from the neighbours in a flat
 * tag list.
 */
#include "pager/recipe_list/recipe_list_model.h"

#include "view/widget/recipe_list/recipe_card_list.h"

using namespace Qt::StringLiterals;

namespace {

// The one role mapping of a display row.
QList<ValueListModel<ShowRecipeRow>::Role> recipeRoles() {
  // Each lambda dereferences the row unchecked, so a null ShowRecipeRow must not be put into a
  // RecipeListModel.
  return {
      {"uid", [](const ShowRecipeRow& r) { return QVariant(r->id); }},
      {"name", [](const ShowRecipeRow& r) { return QVariant(r->name); }},
      {"cover", [](const ShowRecipeRow& r) { return QVariant(r->cover.value_or(QString())); }},
      // A to-do time marks the recipe as starred.
      {"starred", [](const ShowRecipeRow& r) { return QVariant(r->todoTime.has_value()); }},
      {"lastCheckTime", [](const ShowRecipeRow& r) { return QVariant(r->lastCheckTime.toWireMs()); }},
      {"info", [](const ShowRecipeRow& r) { return QVariant(RecipeController::toRow(*r)); }},
      // The row itself, for a RecipeItem to read in C++ (RecipeRowBase).
      {"holderRow", [](const ShowRecipeRow& r) { return QVariant::fromValue(r); }},
  };
}

QList<ValueListModel<RecipeSectionRow>::Role> sectionRoles() {
  // A null recipe is what makes an entry a header, so the roles that read the recipe test it first
  // and fall back to an empty value.
  return {
      {"kind", [](const RecipeSectionRow& r) { return QVariant(r.recipe ? u"recipe"_s : u"header"_s); }},
      {"section", [](const RecipeSectionRow& r) { return QVariant(r.section); }},
      {"tagUid", [](const RecipeSectionRow& r) { return QVariant(r.tagUid); }},
      {"tagName", [](const RecipeSectionRow& r) { return QVariant(r.tagName); }},
      {"hasRecipes", [](const RecipeSectionRow& r) { return QVariant(r.hasRecipes); }},
      {"uid", [](const RecipeSectionRow& r) { return QVariant(r.recipe ? r.recipe->id : QString()); }},
      {"info", [](const RecipeSectionRow& r) { return r.recipe ? QVariant(RecipeController::toRow(*r.recipe)) : QVariant(QVariantMap()); }},
      {"holderRow", [](const RecipeSectionRow& r) { return r.recipe ? QVariant::fromValue(r.recipe) : QVariant(); }},
      {"cards",
       [](const RecipeSectionRow& r) {
         // The cards are built on each read of this role, not when the rows are set, so a section
         // that is not read costs nothing here.
         RecipeCardList cards;
         cards.cards.reserve(r.recipes.size());
         for (const ShowRecipeRow& row : r.recipes)
           cards.cards << RecipeGridRow::make(row->id, recipeNameShow(*row), row->cover.value_or(QString()),
                                              row->todoTime.has_value());
         return QVariant::fromValue(cards);
       }},
  };
}

QList<ValueListModel<TagBarChip>::Role> chipRoles() {
  return {
      {"uid", [](const TagBarChip& c) { return QVariant(c.tag.uid); }},
      {"name", [](const TagBarChip& c) { return QVariant(c.tag.tagName); }},
      {"countText", [](const TagBarChip& c) { return QVariant(QString::number(c.tag.recipeCount.value_or(0))); }},
      {"isSon", [](const TagBarChip& c) { return QVariant(c.tag.level != 0); }},
      {"gapBefore", [](const TagBarChip& c) { return QVariant(c.gapBefore); }},
      {"afterChild", [](const TagBarChip& c) { return QVariant(c.afterChild); }},
  };
}

}  // namespace

RecipeSectionModel::RecipeSectionModel(QObject* parent) : ValueListModel(sectionRoles(), parent) {}

TagBarModel::TagBarModel(QObject* parent) : ValueListModel(chipRoles(), parent) {}

QList<TagBarChip> TagBarModel::chips(const QList<TagInfo>& flat) {
  QList<TagBarChip> out;
  out.reserve(flat.size());
  for (qsizetype i = 0; i < flat.size(); ++i) {
    // Levels 0, 1, 0, 0 give a gap before the third chip alone: the first has nothing before it,
    // the second is a child, and the fourth has no child on either side. The third also gets
    // afterChild.
    const TagInfo& tag = flat.at(i);
    const bool nextIsChild = i + 1 < flat.size() && flat.at(i + 1).level == 1;
    const bool previousIsChild = i > 0 && flat.at(i - 1).level == 1;
    out.append({tag, tag.level == 0 && i > 0 && (nextIsChild || previousIsChild), previousIsChild});
  }
  return out;
}

// Scans from the start, so the first match wins if a uid occurs twice.
int TagBarModel::indexOf(const QString& uid) const {
  for (qsizetype i = 0; i < rows().size(); ++i)
    if (rows().at(i).tag.uid == uid) return int(i);
  return -1;
}

RecipeListModel::RecipeListModel(QObject* parent) : ValueListModel(recipeRoles(), parent) {}

QString RecipeListModel::uidAt(int row) const {
  return row >= 0 && row < rows().size() ? rows().at(row)->id : QString();
}

// The source is kept as a reference too, so the filter can read rows directly instead of through
// roles; the model must outlive the filter.
RecipeListFilter::RecipeListFilter(RecipeListModel& rows, QObject* parent)
    : QSortFilterProxyModel(parent), m_rows(rows) {
  setSourceModel(&rows);
}

// The comparison is made after trimming, so typing a space behind a word does not run the filter
// again.
void RecipeListFilter::setText(const QString& text) {
  const QString needle = text.trimmed();
  if (needle == m_needle) return;
  m_needle = needle;
  invalidateFilter();
}

QString RecipeListFilter::uidAt(int row) const {
  if (row < 0 || row >= rowCount()) return {};
  // A shown row is a proxy position. If source rows 0 and 1 are filtered out, shown row 0 maps to
  // source row 2, and that row's uid is returned.
  return m_rows.uidAt(mapToSource(index(row, 0)).row());
}

bool RecipeListFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
  if (m_needle.isEmpty() || sourceParent.isValid()) return true;
  const ShowRecipeInfo& row = *m_rows.rows().at(sourceRow);
  // The pinyin is optional; a recipe without one can match by its name alone.
  return row.name.contains(m_needle, Qt::CaseInsensitive) ||
         (row.pinyin && row.pinyin->contains(m_needle, Qt::CaseInsensitive));
}
