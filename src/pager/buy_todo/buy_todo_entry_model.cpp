/*
 * Turns shopping entries into the rows of the by-recipe view. toRow() decides what an entry
 * becomes, rowsOf() drops the entries that give no row, and rebuild() hands the rest to the base
 * model. toMap() offers the same five fields under the role names for callers that use a row
 * without the model, so the two sets of names must change together.
 */
#include "pager/buy_todo/buy_todo_entry_model.h"

using namespace Qt::StringLiterals;

namespace {
// A missing name or proportion becomes an empty string, so the view gets text either way.
BuyTodoLineRow lineRow(const TodoFoodInfo& l) {
  return {l.name.value_or(QString()), l.proportion.value_or(QString()), l.isDone, l.key};
}
}  // namespace

QVariantList BuyTodoEntryRow::lineList() const {
  QVariantList out;
  for (const auto& l : lines)
    out << QVariantMap{{u"name"_s, l.name}, {u"amount"_s, l.amount}, {u"isDone"_s, l.isDone}, {u"key"_s, l.key}};
  return out;
}

BuyTodoEntryModel::BuyTodoEntryModel(QObject* parent)
    : ValueListModel<BuyTodoEntryRow>(
          {
              {"isRecipe", [](const BuyTodoEntryRow& r) { return QVariant(r.isRecipe); }},
              {"title", [](const BuyTodoEntryRow& r) { return QVariant(r.title); }},
              {"isDone", [](const BuyTodoEntryRow& r) { return QVariant(r.isDone); }},
              {"key", [](const BuyTodoEntryRow& r) { return QVariant(r.key); }},
              {"lines", [](const BuyTodoEntryRow& r) { return QVariant(r.lineList()); }},
          },
          parent) {}

// The type alone is not enough: the matching payload must be present too. A recipe with a name but
// no lines gives nullopt.
std::optional<BuyTodoEntryRow> BuyTodoEntryModel::toRow(const BuyTodoInfo& entry) {
  if (entry.type == BuyTodoInfo::kTypeSingle && entry.singFoodInfo) {
    BuyTodoEntryRow row;
    // The title stays empty here; the name of a single entry is found in its one line.
    row.isDone = entry.singFoodInfo->isDone;
    row.key = entry.singFoodInfo->key;
    row.lines << lineRow(*entry.singFoodInfo);
    return row;
  }
  if (entry.type == BuyTodoInfo::kTypeRecipe && entry.todoRecipeInfo && entry.todoRecipeInfo->todoFoodList &&
      !entry.todoRecipeInfo->todoFoodList->isEmpty()) {
    const TodoRecipeInfo& g = *entry.todoRecipeInfo;
    BuyTodoEntryRow row;
    row.isRecipe = true;
    row.title = g.name.value_or(QString());
    row.isDone = g.isDone();
    // first() relies on the check for an empty list above. A recipe whose lines have the keys 7, 8
    // and 9 gets the key 7, so the key changes when its first line goes.
    row.key = g.todoFoodList->first().key;
    for (const auto& l : *g.todoFoodList) row.lines << lineRow(l);
    return row;
  }
  return std::nullopt;
}

QList<BuyTodoEntryRow> BuyTodoEntryModel::rowsOf(const QList<BuyTodoInfo>& entries) {
  QList<BuyTodoEntryRow> rows;
  // Row positions can differ from entry positions: a single, a recipe without lines and another
  // single give rows 0 and 1, and row 1 is entry 2.
  for (const auto& e : entries)
    if (auto row = toRow(e)) rows << *row;
  return rows;
}

QVariantMap BuyTodoEntryModel::toMap(const BuyTodoEntryRow& r) {
  return {{u"isRecipe"_s, r.isRecipe}, {u"title"_s, r.title}, {u"isDone"_s, r.isDone}, {u"key"_s, r.key},
          {u"lines"_s, r.lineList()}};
}

void BuyTodoEntryModel::rebuild(const QList<BuyTodoInfo>& entries) { setRows(rowsOf(entries)); }
