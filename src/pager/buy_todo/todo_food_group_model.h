#pragma once

#include "controller/buy_todo_controller.h"
#include "view/model/value_list_model.h"

#include <QVariantList>

class InventoryController;

// One member line under an ingredient group: where it comes from and its own amount.
struct TodoFoodMemberRow {
  QString label;
  QString amount;
  bool isDone = false;
  qint64 key = 0;
};

// One ingredient group as the shopping list shows it (page row, card cell or picker cell).
struct TodoFoodGroupRow {
  int position = 0;
  QString name;
  // The page row's amount: the open lines merged (all lines once every one is done).
  QString amount;
  // The card cell's amount: every line merged, done or not.
  QString cardAmount;
  bool isDone = false;
  bool isOpen = false;
  // The group has more to show than its head: several lines, or a line from a named recipe.
  bool isMore = false;
  bool isSelect = false;
  QList<TodoFoodMemberRow> members;
  // What the pantry holds of the same name ("200g+1个"); empty without a pantry.
  QString pantryText;

  [[nodiscard]] QVariantList memberList() const;
};

// The by-ingredient view of the shopping list.
class TodoFoodGroupModel : public ValueListModel<TodoFoodGroupRow> {
  Q_OBJECT
public:
  explicit TodoFoodGroupModel(QObject* parent = nullptr);

  // pantry: gives the card's pantry text (null: none).
  static TodoFoodGroupRow toRow(const TodoFoodGroupInfo& group, int position, InventoryController* pantry);
  // The pantry amounts of items named exactly so, used-up ones skipped, joined by "+".
  static QString pantryText(const QString& name, InventoryController* pantry);
  static QVariantMap toMap(const TodoFoodGroupRow& row);

  void rebuild(const QList<TodoFoodGroupInfo>& groups, InventoryController* pantry);
};
