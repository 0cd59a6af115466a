#include "view/popup/buy_todo_sheets.h"

#include "app/navigation/app_page.h"
#include "base/task/unhandled_task_error.h"
#include "controller/buy_todo_controller.h"
#include "controller/inventory_controller.h"
#include "view/kit/dialog_kit.h"
#include "view/popup/edit_graphic_page_opener.h"

#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace todo_dialog {

int showAddBuyTodoDialog(DialogKit& kit, BuyTodoController* shopping, InventoryController* pantry, qint64 lineKey,
                         const QString& name) {
  if (!shopping) return -1;
  // Key 0 stands for a new line and skips the lookup; a key whose line has gone opens nothing.
  if (lineKey != 0 && !shopping->lineByKey(lineKey)) return -1;
  return kit.showCupBottomSheetNoScroll(AppPage::modulePage(u"view/popup/BuyTodoAddPop.qml"_s),
                                        {{u"shopping"_s, QVariant::fromValue(shopping)},
                                         {u"pantry"_s, QVariant::fromValue(pantry)},
                                         {u"lineKey"_s, lineKey},
                                         {u"initialName"_s, name}});
}

QCoro::Task<void> showModifyTypeFoodTodoPop(QPointer<DialogKit> kit, QPointer<BuyTodoController> shopping,
                                            int position) {
  if (!kit || !shopping || position < 0 || position >= shopping->typeFoodList().size()) co_return;
  const int route = kit->showCupBottomSheetNoScroll(AppPage::modulePage(u"view/popup/ModifyTypeFoodTodoPop.qml"_s),
                                                    {{u"shopping"_s, QVariant::fromValue(shopping.data())},
                                                     {u"position"_s, position}});
  // A negative route means no sheet was shown, so there is no closing to wait for.
  if (route < 0) co_return;
  // The sheet applies and saves its edits itself when confirmed; left otherwise it changed nothing.
  auto closed = kit->waitForRoute(route);
  co_await std::move(closed);
}

QCoro::Task<void> showRecipeNameDialog(QPointer<DialogKit> kit, QJSEngine* engine,
                                       QPointer<BuyTodoController> shopping, qint64 lineKey) {
  if (!kit || !shopping) co_return;
  // This pointer is used only before the wait, to fill in the current name; afterwards it may no
  // longer point to a live group.
  const TodoRecipeInfo* group = shopping->recipeOfLine(lineKey);
  if (!group) co_return;
  auto asked = askTextInput(kit, engine, qtTrId("修改菜谱名"), group->name.value_or(QString()));
  const std::optional<QString> text = co_await std::move(asked);
  // Cancelling gives no text and confirming an empty field gives an empty one; both leave the old
  // name in place.
  if (!text || text->isEmpty() || !shopping) co_return;
  // Found again: the list may have changed while the dialog was open.
  if (TodoRecipeInfo* now = shopping->recipeOfLine(lineKey)) shopping->renameRecipeTodo(*now, *text);
}

QCoro::Task<bool> clearAllListShowDialog(QPointer<DialogKit> kit, QPointer<BuyTodoController> shopping) {
  if (!kit || !shopping) co_return false;
  // Each button closes the dialog with its own answer. The lambdas hold the kit as a QPointer, so
  // a press after the kit has gone does nothing.
  QList<DialogKit::Action> actions{
      {qtTrId("取消"), false, false, [kit] { if (kit) kit->closeDialogWith(false); }},
      {qtTrId("清理"), true, true, [kit] { if (kit) kit->closeDialogWith(true); }},
  };
  auto shown = kit->showMyDialogTask(qtTrId("清理全部"), qtTrId("清理全部食物，包括已完成的和未完成的。"), actions);
  const QVariant answer = co_await std::move(shown);
  // Only an answer that converts to true clears the list; an invalid QVariant converts to false
  // and so counts as a refusal.
  if (!answer.toBool() || !shopping) co_return false;
  shopping->clearAllList();
  co_return true;
}

}  // namespace todo_dialog

BuyTodoSheets::BuyTodoSheets(QObject* parent) : QObject(parent) {}

int BuyTodoSheets::showAddBuyTodoDialog(qint64 lineKey, const QString& name) {
  if (!m_kit) return -1;
  return todo_dialog::showAddBuyTodoDialog(*m_kit, m_shopping, m_pantry, lineKey, name);
}

int BuyTodoSheets::editTopLine() {
  if (!m_shopping) return -1;
  const qint64 key = m_shopping->topLineKey();
  // Key 0 must be caught here: passed on, it would open the add sheet instead of an edit sheet.
  return key != 0 ? showAddBuyTodoDialog(key) : -1;
}

void BuyTodoSheets::showModifyTypeFoodTodoPop(int position) {
  runDetached(todo_dialog::showModifyTypeFoodTodoPop(m_kit, m_shopping, position));
}

void BuyTodoSheets::showRecipeNameDialog(qint64 lineKey) {
  // Made by a page's logic in C++, this object has no engine of its own: its owner's serves.
  QJSEngine* engine = qjsEngine(this);
  if (!engine && parent()) engine = qjsEngine(parent());
  runDetached(todo_dialog::showRecipeNameDialog(m_kit, engine, m_shopping, lineKey));
}

void BuyTodoSheets::clearAllListShowDialog() {
  // The wrapper drops the bool answer to give runDetached a Task<void>. The pointers are
  // parameters, not captures, because parameters are copied into the coroutine frame, while the
  // lambda object dies at the end of this statement.
  runDetached([](QPointer<DialogKit> kit, QPointer<BuyTodoController> shopping) -> QCoro::Task<void> {
    auto asked = todo_dialog::clearAllListShowDialog(kit, shopping);
    co_await std::move(asked);
  }(m_kit, m_shopping));
}
