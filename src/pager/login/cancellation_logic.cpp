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
  runDetached(confirmAndSubmit());
}

QCoro::Task<void> CancellationLogic::confirmAndSubmit() {
  QPointer<CancellationLogic> self(this);
  QPointer<DialogKit> kit = m_dialogs;
  // One stray click must not lose the account: the request goes only once confirmed.
  if (kit) {
    m_busy = true;
    Q_EMIT busyChanged();
    QList<DialogKit::Action> actions{
        {qtTrId("取消"), false, false, [kit] { if (kit) kit->closeDialogWith(false); }},
        {qtTrId("确定"), true, true, [kit] { if (kit) kit->closeDialogWith(true); }},
    };
    auto asked = kit->showMyDialogTask(qtTrId("删除账号"), qtTrId("account_delete_confirm"), actions);
    const QVariant answer = co_await std::move(asked);
    if (!self) co_return;
    m_busy = false;
    Q_EMIT busyChanged();
    if (!answer.toBool()) co_return;
  }
  auto sent = submitTask();
  co_await std::move(sent);
}

QCoro::Task<void> CancellationLogic::submitTask() {
  QPointer<CancellationLogic> self(this);
  QPointer<UserController> user = m_user;
  QPointer<DialogKit> kit = m_dialogs;
  if (!user) co_return;
  m_busy = true;
  Q_EMIT busyChanged();
  // The controller closes the loading dialog and tells a refusal itself; on success it
  // signs out and this page goes with the rest.
  if (m_dialogs) runDetached(m_dialogs->showLoadDialogTask(nullptr, false));
  auto request = user->cancellation(reminder());
  const bool sent = co_await std::move(request);
  // Signed out by now: the dialog layer outlives this page and tells what happened.
  if (sent && kit) kit->showToast(qtTrId("account_delete_sent"));
  if (!self) co_return;
  m_busy = false;
  Q_EMIT busyChanged();
}
