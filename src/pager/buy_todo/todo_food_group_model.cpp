/*
 * Turns the ingredient groups of the shopping list into flat rows, served through the model's
 * roles or as plain maps. rebuild sends each group through toRow, which also asks pantryText for
 * the stock of the same name, and hands the finished rows over in one setRows call. toRow, toMap
 * and pantryText are static and touch no model, so a single row can be made without one. The role
 * table and the keys of toMap carry the same ten names, so a new field belongs in both.
 */
#include "pager/buy_todo/todo_food_group_model.h"

#include "controller/inventory_controller.h"

using namespace Qt::StringLiterals;

QVariantList TodoFoodGroupRow::memberList() const {
  QVariantList out;
  for (const auto& m : members)
    out << QVariantMap{{u"label"_s, m.label}, {u"amount"_s, m.amount}, {u"isDone"_s, m.isDone}, {u"key"_s, m.key}};
  return out;
}

TodoFoodGroupModel::TodoFoodGroupModel(QObject* parent)
    : ValueListModel<TodoFoodGroupRow>(
          {
              {"position", [](const TodoFoodGroupRow& r) { return QVariant(r.position); }},
              {"name", [](const TodoFoodGroupRow& r) { return QVariant(r.name); }},
              {"amount", [](const TodoFoodGroupRow& r) { return QVariant(r.amount); }},
              {"cardAmount", [](const TodoFoodGroupRow& r) { return QVariant(r.cardAmount); }},
              {"isDone", [](const TodoFoodGroupRow& r) { return QVariant(r.isDone); }},
              {"isOpen", [](const TodoFoodGroupRow& r) { return QVariant(r.isOpen); }},
              {"isMore", [](const TodoFoodGroupRow& r) { return QVariant(r.isMore); }},
              {"isSelect", [](const TodoFoodGroupRow& r) { return QVariant(r.isSelect); }},
              {"members", [](const TodoFoodGroupRow& r) { return QVariant(r.memberList()); }},
              {"pantryText", [](const TodoFoodGroupRow& r) { return QVariant(r.pantryText); }},
          },
          parent) {}

QString TodoFoodGroupModel::pantryText(const QString& name, InventoryController* pantry) {
  if (!pantry) return {};
  QStringList texts;
  for (const auto& section : pantry->showList())
    for (const auto& item : section.dataList) {
      // The name must match exactly, case included. An item without a name compares as an empty
      // string, and an item with no weight, or a weight of zero or less, counts as used up.
      if (!item || item->name.value_or(QString()) != name || !item->weight || *item->weight <= 0) continue;
      const QString text = item->showWeight().value_or(QString());
      if (!text.isEmpty()) texts << text;
    }
  // Two matches showing "200g" and "1个" give "200g+1个"; no match gives an empty string.
  return texts.join(u'+');
}

TodoFoodGroupRow TodoFoodGroupModel::toRow(const TodoFoodGroupInfo& group, int position,
                                           InventoryController* pantry) {
  TodoFoodGroupRow row;
  row.position = position;
  row.name = group.name.value_or(QString());
  row.amount = group.proportion();
  row.cardAmount = group.noClearProportion();
  row.isDone = group.isDone();
  row.isOpen = group.isOpen();
  row.isSelect = group.isSelect;
  // One line added by hand leaves this false and two lines make it true; the loop below also sets
  // it for a single line that has a recipe name.
  row.isMore = group.sonList.size() > 1;
  for (const auto& son : group.sonList) {
    const QString recipe = son.todoRecipeInfo ? son.todoRecipeInfo->name.value_or(QString()) : QString();
    if (!recipe.isEmpty()) row.isMore = true;
    // A recipe whose name is empty is labelled like a line that has no recipe.
    row.members << TodoFoodMemberRow{recipe.isEmpty() ? qtTrId("手动添加") : recipe,
                                     son.singFoodInfo->proportion.value_or(QString()), son.singFoodInfo->isDone,
                                     son.singFoodInfo->key};
  }
  row.pantryText = pantryText(row.name, pantry);
  return row;
}

QVariantMap TodoFoodGroupModel::toMap(const TodoFoodGroupRow& r) {
  return {{u"position"_s, r.position}, {u"name"_s, r.name},         {u"amount"_s, r.amount},
          {u"cardAmount"_s, r.cardAmount}, {u"isDone"_s, r.isDone}, {u"isOpen"_s, r.isOpen},
          {u"isMore"_s, r.isMore},     {u"isSelect"_s, r.isSelect}, {u"members"_s, r.memberList()},
          {u"pantryText"_s, r.pantryText}};
}

void TodoFoodGroupModel::rebuild(const QList<TodoFoodGroupInfo>& groups, InventoryController* pantry) {
  QList<TodoFoodGroupRow> rows;
  rows.reserve(groups.size());
  // position is the group's index in the given list, so it changes when the groups are reordered.
  for (qsizetype i = 0; i < groups.size(); ++i) rows << toRow(groups[i], int(i), pantry);
  setRows(std::move(rows));
}
