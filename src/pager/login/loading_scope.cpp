/*
 * Shows a two-button question and turns the button pressed into a bool that the calling coroutine
 * can wait for.
 */
#include "pager/login/loading_scope.h"

QCoro::Task<bool> askConfirm(QPointer<DialogKit> kit, QString text, QString confirmText, ConfirmKind kind) {
  if (!kit) co_return false;
  const bool destructive = kind == ConfirmKind::destructive;
  // Shared with the confirm action, which runs while this coroutine is suspended. Only that action
  // sets it, so a dialog closed in another way counts as a no.
  auto confirmed = std::make_shared<bool>(false);
  const DialogKit::Action cancel{qtTrId("取消"), false, false, [kit] {
                                   if (kit) kit->closeDialogWith();
                                 }};
  const DialogKit::Action confirm{confirmText.isEmpty() ? qtTrId("确定") : confirmText, !destructive, destructive,
                                  [confirmed, kit] {
                                    *confirmed = true;
                                    if (kit) kit->closeDialogWith();
                                  },
                                  kind == ConfirmKind::removes};
  auto ask = kit->showMyDialogTask(qtTrId("提示"), text,
                                   destructive ? QList<DialogKit::Action>{confirm, cancel}
                                               : QList<DialogKit::Action>{cancel, confirm});
  co_await std::move(ask);
  co_return *confirmed;
}
