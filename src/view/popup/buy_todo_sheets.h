#pragma once

#include "view/services/page_input.h"
#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include "controller/buy_todo_controller.h"
#include "controller/inventory_controller.h"
#include "view/kit/dialog_kit.h"

class QJSEngine;

// The shopping list's sheets and dialogs for C++ callers, each over the window's kit.
namespace todo_dialog {
// The add sheet (lineKey 0: a new line, optionally with a name) or the edit sheet of the line
// of lineKey; gives the sheet's route id once it is shown (-1: nothing shown).
int showAddBuyTodoDialog(DialogKit& kit, BuyTodoController* shopping, InventoryController* pantry, qint64 lineKey = 0,
                         const QString& name = {});
// The group sheet of the ingredient group at this position; completes once it has closed and
// the list has been saved.
QCoro::Task<void> showModifyTypeFoodTodoPop(QPointer<DialogKit> kit, QPointer<BuyTodoController> shopping,
                                            int position);
// Renames the recipe group holding the line of lineKey; completes when the dialog has closed.
QCoro::Task<void> showRecipeNameDialog(QPointer<DialogKit> kit, QJSEngine* engine,
                                       QPointer<BuyTodoController> shopping, qint64 lineKey);
// Asks before clearing the whole list; completes with whether it was cleared.
QCoro::Task<bool> clearAllListShowDialog(QPointer<DialogKit> kit, QPointer<BuyTodoController> shopping);
}  // namespace todo_dialog

// The same sheets for screens: pages and sheets outside the shopping list (the pantry's
// "设置数量") open them through one of these, given the kit and the holders.
class BuyTodoSheets : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(DialogKit* kit READ kit WRITE setKit NOTIFY inputsChanged)
  Q_PROPERTY(BuyTodoController* shopping READ shopping WRITE setShopping NOTIFY inputsChanged)
  Q_PROPERTY(InventoryController* pantry READ pantry WRITE setPantry NOTIFY inputsChanged)
public:
  explicit BuyTodoSheets(QObject* parent = nullptr);
  SAVORLARK_PAGE_INPUT(DialogKit, kit, setKit)
  SAVORLARK_PAGE_INPUT(BuyTodoController, shopping, setShopping)
  SAVORLARK_PAGE_INPUT(InventoryController, pantry, setPantry)

  Q_INVOKABLE int showAddBuyTodoDialog(qint64 lineKey = 0, const QString& name = {});
  // The edit sheet of the line an add just put on top of the list.
  Q_INVOKABLE int editTopLine();
  Q_INVOKABLE void showModifyTypeFoodTodoPop(int position);
  Q_INVOKABLE void showRecipeNameDialog(qint64 lineKey);
  Q_INVOKABLE void clearAllListShowDialog();

Q_SIGNALS:
  void inputsChanged();

private:
  QPointer<DialogKit> m_kit;
  QPointer<BuyTodoController> m_shopping;
  QPointer<InventoryController> m_pantry;
};
