#pragma once

#include "base/task/unhandled_task_error.h"
#include "view/kit/dialog_kit.h"

#include <QCoroTask>
#include <QPointer>

// The loading dialog for the length of one step of a coroutine: shown when made, closed when
// the step ends or the scope goes. The handle belongs to the kit, which outlives the page.
class LoadingScope {
public:
  explicit LoadingScope(DialogKit* kit, bool showCancel = false) {
    if (!kit) return;
    m_handle = new LoadingDialogHandle(kit);
    runDetached(kit->showLoadDialogTask(m_handle, showCancel));
  }
  ~LoadingScope() { close(); }
  LoadingScope(const LoadingScope&) = delete;
  LoadingScope& operator=(const LoadingScope&) = delete;
  void close() {
    if (!m_handle) return;
    m_handle->close();
    m_handle->deleteLater();
    m_handle = nullptr;
  }

private:
  QPointer<LoadingDialogHandle> m_handle;
};

// Snack-bar options of the account pages (colour 0 error, 2 ok, 3 info; duration in s).
inline QVariantMap snackOptions(int colour, double seconds = 1.5, bool top = false) {
  using namespace Qt::StringLiterals;
  QVariantMap options{{u"snackBarColor"_s, colour}, {u"duration"_s, seconds}};
  if (top) options.insert(u"snackPosition"_s, u"top"_s);
  return options;
}

// The "提示" dialog of the account pages with "取消" and a confirming action: "确定" in the
// accent style (plain; removes: the keyboard starts on "取消"), or a destructive one shown
// first. True when the user confirmed.
enum class ConfirmKind { plain, removes, destructive };
QCoro::Task<bool> askConfirm(QPointer<DialogKit> kit, QString text, QString confirmText = {},
                             ConfirmKind kind = ConfirmKind::plain);
