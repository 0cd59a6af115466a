#pragma once

#include "controller/buy_todo_controller.h"
#include "view/model/value_list_model.h"

#include <QVariantList>

// One line of an entry of the by-recipe view.
struct BuyTodoLineRow {
  QString name;
  QString amount;
  bool isDone = false;
  qint64 key = 0;
};

// One entry of the by-recipe view: a recipe group (title and its lines) or a single line.
struct BuyTodoEntryRow {
  bool isRecipe = false;
  QString title;
  bool isDone = false;
  // The key of the entry's first line: names the recipe group to its actions.
  qint64 key = 0;
  QList<BuyTodoLineRow> lines;

  [[nodiscard]] QVariantList lineList() const;
};

// The by-recipe view of the shopping list; entries without a line give no row.
class BuyTodoEntryModel : public ValueListModel<BuyTodoEntryRow> {
  Q_OBJECT
public:
  explicit BuyTodoEntryModel(QObject* parent = nullptr);

  static std::optional<BuyTodoEntryRow> toRow(const BuyTodoInfo& entry);
  static QVariantMap toMap(const BuyTodoEntryRow& row);
  static QList<BuyTodoEntryRow> rowsOf(const QList<BuyTodoInfo>& entries);

  void rebuild(const QList<BuyTodoInfo>& entries);
};
