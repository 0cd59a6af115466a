#include "tips_logic.h"

#include "base/service/service_registry.h"
#include "base/task/unhandled_task_error.h"
#include "controller/buy_todo_controller.h"
#include "data/settings/no_sql_data.h"

#include <QPointer>

#include <functional>

namespace {
// The store may not be open yet (before start-up has run); a tip then shows.
bool readOr(const std::function<bool()>& read) {
  try {
    return read();
  } catch (const std::exception&) {
    return true;
  }
}

QCoro::Task<void> closeTip(QPointer<TipsLogic> logic, QCoro::Task<void> write, bool refreshShopping) {
  co_await std::move(write);
  if (refreshShopping) {
    if (const auto shopping = ServiceRegistry::global().find<BuyTodoController>()) shopping->refreshAndSave();
  }
  if (logic) Q_EMIT logic->tipsChanged();
}
}  // namespace

bool TipsLogic::showSearchTip() const {
  return readOr([] { return NoSqlData::instance().isShowSearchTip(); });
}

bool TipsLogic::showTodoAddToInventoryTip() const {
  return readOr([] { return NoSqlData::instance().showTodoAddToInventoryTip(); });
}

bool TipsLogic::showClearBuyTodoTip() const {
  return readOr([] { return NoSqlData::instance().isShowClearBuyTodoTip(); });
}

void TipsLogic::closeSearchTip() {
  runDetached(closeTip(this, NoSqlData::instance().setIsShowSearchTip(false), false));
}

void TipsLogic::closeTodoAddToInventoryTip() {
  runDetached(closeTip(this, NoSqlData::instance().setShowTodoAddToInventoryTip(false), false));
}

void TipsLogic::closeClearBuyTodoTip() {
  runDetached(closeTip(this, NoSqlData::instance().setIsShowClearBuyTodoTip(false), true));
}
