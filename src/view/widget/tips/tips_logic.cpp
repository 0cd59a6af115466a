/*
 * Reads the flags that decide whether a tip shows, and stores false when one is closed. Each
 * getter passes its read to readOr, which answers true when the settings are null or the read
 * throws a std::exception. Each closer starts a detached task only when settings are set.
 */
#include "tips_logic.h"

#include "base/task/unhandled_task_error.h"

#include <functional>

namespace {
// The store may not be open yet (before start-up has run); a tip then shows.
bool readOr(NoSqlData* settings, const std::function<bool(NoSqlData&)>& read) {
  if (!settings) return true;
  try {
    return read(*settings);
  } catch (const std::exception&) {
    return true;
  }
}

// The task outlives the call that started it, so logic and list are QPointers tested after the
// wait. Refreshing comes after the write; a write that throws skips both steps.
QCoro::Task<void> closeTip(QPointer<TipsLogic> logic, QCoro::Task<void> write, QPointer<BuyTodoController> shopping) {
  co_await std::move(write);
  if (shopping) shopping->refreshAndSave();
  if (logic) Q_EMIT logic->tipsChanged();
}
}  // namespace

bool TipsLogic::showSearchTip() const {
  return readOr(m_settings, [](NoSqlData& s) { return s.isShowSearchTip(); });
}

bool TipsLogic::showTodoAddToInventoryTip() const {
  return readOr(m_settings, [](NoSqlData& s) { return s.showTodoAddToInventoryTip(); });
}

bool TipsLogic::showClearBuyTodoTip() const {
  return readOr(m_settings, [](NoSqlData& s) { return s.isShowClearBuyTodoTip(); });
}

void TipsLogic::closeSearchTip() {
  if (m_settings) runDetached(closeTip(this, m_settings->setIsShowSearchTip(false), nullptr));
}

void TipsLogic::closeTodoAddToInventoryTip() {
  if (m_settings) runDetached(closeTip(this, m_settings->setShowTodoAddToInventoryTip(false), nullptr));
}

void TipsLogic::closeClearBuyTodoTip() {
  if (m_settings) runDetached(closeTip(this, m_settings->setIsShowClearBuyTodoTip(false), m_shopping));
}
