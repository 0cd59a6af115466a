/*
 * Switches, exports and clears the diagnostic log as coroutines, one at a time. The page's entry
 * points refuse while busy is set; the tasks raise it before their first wait and lower it at
 * their end. After each wait a task tests its guarded pointers, since the page may have closed.
 * Switching and clearing rethrow a failure to whoever awaits the task, whereas exporting turns it
 * into a telemetry report and a snack bar.
 */
#include "pager/my/diagnostic_log_logic.h"

#include "base/task/unhandled_task_error.h"

#include <exception>

using namespace Qt::StringLiterals;

DiagnosticLogLogic::DiagnosticLogLogic(InfoPorts* info, DialogKit* dialogs, QObject* parent)
    : QObject(parent), m_info(info), m_dialogs(dialogs) {}

QString DiagnosticLogLogic::formatBytes(qint64 bytes) {
  // 1023 gives "1023 B" and 1024 gives "1.0 KiB"; KiB is the largest unit, so 1048576 gives
  // "1024.0 KiB".
  if (bytes < 1024) return QString::number(bytes) + u" B"_s;
  return QString::number(double(bytes) / 1024.0, 'f', 1) + u" KiB"_s;
}

void DiagnosticLogLogic::setBusy(bool busy) {
  m_busy = busy;
  // stateChanged also covers logEnabled, so lowering busy after a switch makes the page read the
  // log's flag again.
  Q_EMIT stateChanged();
}

void DiagnosticLogLogic::switchLog(bool value) {
  // QCoro tasks start running at the call, so busy is already set when the first press returns and
  // a second one stops here. The tasks make no such test themselves.
  if (m_busy) return;
  runDetached(switchTask(value));
}
void DiagnosticLogLogic::exportBundle() {
  if (m_busy) return;
  runDetached(exportTask());
}
void DiagnosticLogLogic::clearLog() {
  if (m_busy) return;
  runDetached(clearTask());
}

QCoro::Task<void> DiagnosticLogLogic::switchTask(bool value) {
  DiagnosticLogPorts* log = diagnostics();
  if (!log) co_return;
  QPointer<DiagnosticLogLogic> self(this);
  setBusy(true);
  // The failure is stored so that busy can be lowered first; rethrowing at once would leave the
  // controls disabled.
  std::exception_ptr failure;
  try {
    auto change = log->setEnabled(value);
    co_await std::move(change);
  } catch (...) {
    failure = std::current_exception();
  }
  // The switch shows the flag the log keeps: the old one after a failed write.
  if (self) self->setBusy(false);
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<std::optional<bool>> DiagnosticLogLogic::askExport(QString title, QString text) {
  // A given hook replaces the dialog entirely, and its answer is returned unchanged.
  if (m_confirm) {
    auto ask = m_confirm(title, text);
    co_return co_await std::move(ask);
  }
  QPointer<DialogKit> kit = m_dialogs;
  if (!kit) co_return std::nullopt;
  QList<DialogKit::Action> actions{
      {qtTrId("取消"), false, false, [kit] { if (kit) kit->closeDialogWith(false); }},
      {qtTrId("导出"), true, false, [kit] { if (kit) kit->closeDialogWith(true); }},
  };
  auto shown = kit->showMyDialogTask(title, text, actions);
  const QVariant answer = co_await std::move(shown);
  // Keeps "closed without a choice" apart from a pressed cancel, which arrives as false.
  // exportTask treats both as no.
  if (!answer.isValid() || answer.isNull()) co_return std::nullopt;
  co_return answer.toBool();
}

QCoro::Task<void> DiagnosticLogLogic::exportTask() {
  DiagnosticLogPorts* log = diagnostics();
  if (!log) co_return;
  QPointer<DiagnosticLogLogic> self(this);
  QPointer<InfoPorts> info = m_info;
  // Copied before the first wait, so a failure can still be reported after the page is destroyed.
  QPointer<Telemetry> telemetry = m_telemetry;
  setBusy(true);
  std::optional<QString> failure;
  try {
    auto preview = log->previewBundle();
    const DiagnosticLogPorts::Preview p = co_await std::move(preview);
    if (!self) co_return;
    // Three "%s" in order: files, events, size.
    QString text = qtTrId("%s个日志文件，%s条事件，约%s");
    // Each pass fills the first "%s" left. With 3 files, 120 events and 1536 bytes the text
    // becomes "3个日志文件，120条事件，约1.5 KiB". A translation with fewer placeholders drops the values
    // left over.
    for (const QString& value : {QString::number(p.fileCount), QString::number(p.eventCount), formatBytes(p.byteCount)}) {
      const qsizetype at = text.indexOf(u"%s"_s);
      if (at >= 0) text.replace(at, 2, value);
    }
    auto ask = self->askExport(
        qtTrId("导出诊断包"),
        qtTrId("导出会再次脱敏，并附带格式清单、App版本、平台和文件校验值，方便离线分析。请确认后再通过系统分享发送。") +
            u"\n\n"_s + text);
    const std::optional<bool> answer = co_await std::move(ask);
    if (!self) co_return;
    if (answer.value_or(false)) {
      // Asked for again rather than reusing "log", because the info input may have changed while
      // the question was open.
      DiagnosticLogPorts* current = self->diagnostics();
      // Thrown to reach the catch below, so a missing log or share step is reported just like a
      // failed export.
      if (!current || !info) throw std::logic_error("the diagnostic log is gone");
      auto bundle = current->exportBundle();
      const QString path = co_await std::move(bundle);
      if (!self || !info) co_return;
      QPointer<Sharing> sharing = self->m_sharing;
      if (!sharing) throw std::logic_error("the diagnostic log page was given no share step");
      auto share = sharing->shareFile(path);
      co_await std::move(share);
    }
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // Declining the question leaves failure empty, so it produces neither a report nor a message.
  if (failure) {
    if (telemetry) telemetry->error(u"share_diagnostic_bundle_failed"_s, *failure, std::nullopt, false);
    if (self && self->m_dialogs) self->m_dialogs->showSnackBar(qtTrId("分享失败"), {{u"snackBarColor"_s, 0}});
  }
  if (self) self->setBusy(false);
}

QCoro::Task<void> DiagnosticLogLogic::clearTask() {
  DiagnosticLogPorts* log = diagnostics();
  if (!log) co_return;
  QPointer<DiagnosticLogLogic> self(this);
  setBusy(true);
  std::exception_ptr failure;
  try {
    auto clear = log->clear();
    co_await std::move(clear);
  } catch (...) {
    failure = std::current_exception();
  }
  // Only a completed clearing is announced. A failure shows nothing here and is rethrown below,
  // after busy has been lowered.
  if (self && !failure && self->m_dialogs)
    self->m_dialogs->showSnackBar(qtTrId("诊断日志已清理"), {{u"snackBarColor"_s, 2}});
  if (self) self->setBusy(false);
  if (failure) std::rethrow_exception(failure);
}
