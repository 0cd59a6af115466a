/*
 * Takes a tourist from a confirmation dialog through a loading dialog to a server sign-in, then
 * either opens the main window or asks the page to close. The busy flag covers the sign-in only,
 * from the confirmation to its answer, and blocks another start meanwhile. The page may vanish
 * during each wait, so the flow checks a guarded pointer to itself before touching members.
 */
#include "pager/start/home_login_logic.h"

#include "app/navigation/navigator.h"
#include "base/task/unhandled_task_error.h"
#include "view/kit/dialog_kit.h"

#include <QPointer>

using namespace Qt::StringLiterals;

void HomeLoginLogic::setBusy(bool busy) {
  if (m_busy == busy) return;
  m_busy = busy;
  Q_EMIT changed();
}

void HomeLoginLogic::touristLogin() {
  if (m_busy || !m_ports || !m_dialogs) return;
  runDetached(touristFlow());
}

QCoro::Task<void> HomeLoginLogic::touristFlow() {
  QPointer<HomeLoginLogic> self(this);
  QPointer<DialogKit> kit = m_dialogs;
  bool confirmed = false;
  auto ask = kit->showMyDialogTask(
      qtTrId("提示"),
      qtTrId("游客账号仅为功能体验使用，当卸载或退出账号后即失效，如体验后准备长期使用App，建议及时绑定其他登录方式"),
      {DialogKit::Action{qtTrId("取消"), false, false, [kit] { if (kit) kit->closeDialogWith(); }},
       DialogKit::Action{qtTrId("确定"), true, false, [&confirmed, kit] {
                           // The flag lives in the coroutine's frame, which stays alive while the
                           // dialog is awaited. Closing the dialog in another way leaves it false
                           // and ends the flow.
                           confirmed = true;
                           if (kit) kit->closeDialogWith();
                         }}});
  co_await std::move(ask);
  if (!self || !confirmed || !kit) co_return;
  setBusy(true);
  // As a child of this object the handle goes with it, so the early return below has nothing to
  // clean up.
  auto* handle = new LoadingDialogHandle(this);
  // Run detached because the dialog has to stay open beside the sign-in; awaiting it here would
  // hold the sign-in back.
  runDetached(kit->showLoadDialogTask(handle, false));
  auto signIn = touristSignIn();
  const bool signedIn = co_await std::move(signIn);
  if (!self) co_return;
  handle->close();
  handle->deleteLater();
  setBusy(false);
  if (!signedIn) co_return;
  if (m_openMainOnSuccess)
    m_ports->navigator().replaceAllNamed(u"/main"_s);
  else
    Q_EMIT closeRequested();
}

QCoro::Task<bool> HomeLoginLogic::touristSignIn() {
  if (!m_ports) co_return false;
  // The kit outlives this page; the page may go while the sign-in runs.
  QPointer<DialogKit> kit = m_dialogs;
  auto signIn = m_ports->touristSignIn();
  const MainShellPorts::SignInOutcome outcome = co_await std::move(signIn);
  // A refused sign-in after the account was made says nothing more, as before.
  if (!outcome.signedIn && !outcome.error.isEmpty() && kit)
    kit->showSnackBar(outcome.error, {{u"snackBarColor"_s, 0}});
  co_return outcome.signedIn;
}
