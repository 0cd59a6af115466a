#include "pager/login/cancellation_logic.h"

#include "controller/user_controller.h"
#include "pager/login/account_rules.h"
#include "pager/login/loading_scope.h"

void CancellationLogic::setUser(UserController* user) {
  if (m_user == user) return;
  m_user = user;
  m_email = user ? user->email().value_or(QString()) : QString();
  Q_EMIT inputsChanged();
  Q_EMIT emailChanged();
}

std::optional<QString> CancellationLogic::reminder() const {
  if (account_rules::isEmail(m_email)) return m_email;
  return std::nullopt;
}

void CancellationLogic::submit() {
  if (m_busy) return;
  runDetached(submitTask());
}

QCoro::Task<void> CancellationLogic::submitTask() {
  QPointer<CancellationLogic> self(this);
  QPointer<UserController> user = m_user;
  if (!user) co_return;
  m_busy = true;
  Q_EMIT busyChanged();
  // The controller closes the loading dialog and tells a refusal itself; on success it
  // signs out and this page goes with the rest.
  if (m_dialogs) runDetached(m_dialogs->showLoadDialogTask(nullptr, false));
  auto request = user->cancellation(reminder());
  co_await std::move(request);
  if (!self) co_return;
  m_busy = false;
  Q_EMIT busyChanged();
}
