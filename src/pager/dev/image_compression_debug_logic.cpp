/*
 * Shows the compression queue and lets the page act on its tasks. A reload asks the ports for a
 * debug snapshot, and apply turns it into label and value lines for QML while keeping the raw
 * tasks for copying. Pause, resume, retry and cancel share one helper that awaits the action and
 * then reloads, so the page shows the queue's own state and not a guess. Loads may overlap; a
 * counter lets only the latest one write its outcome.
 */
#include "pager/dev/image_compression_debug_logic.h"

#include "base/task/unhandled_task_error.h"
#include "image_compression/compression_enums.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
QVariantMap line(const QString& label, const QString& value) { return {{u"label"_s, label}, {u"value"_s, value}}; }
QString orDash(const std::optional<QString>& v) { return v.value_or(u"-"_s); }
template <typename E> QString nameOrDash(const std::optional<E>& v) { return v ? enumName(*v) : u"-"_s; }
QString iso(const MicroTime& t) { return t.toLocalDateTime().toString(Qt::ISODateWithMs); }
}  // namespace

ImageCompressionDebugLogic::ImageCompressionDebugLogic(QObject* parent) : QObject(parent) {}

void ImageCompressionDebugLogic::setPorts(DevHubPorts* ports) {
  if (m_ports == ports) return;
  m_ports = ports;
  Q_EMIT changed();
  reload();
}

// Sizes are in units of 1048576 bytes with two decimals: 1572864 bytes give "1.50 MB". A missing
// size or hash becomes a dash on its own, without hiding the other.
QString ImageCompressionDebugLogic::fileSummary(const std::optional<qint64>& bytes, const std::optional<QString>& md5) {
  const QString size = bytes ? QString::number(double(*bytes) / 1048576.0, 'f', 2) + u" MB"_s : u"-"_s;
  return size + u"  "_s + md5.value_or(u"-"_s);
}

// The text for the clipboard, one "name=value" per line. Missing values are written as "null"
// here, where the page's lines use a dash or leave the error lines out.
QString ImageCompressionDebugLogic::taskText(const CompressionTaskSnapshot& t) {
  return QStringList{u"taskId="_s + t.taskId,
                     u"status="_s + enumName(t.status),
                     u"stage="_s + enumName(t.stage),
                     u"source="_s + t.sourceFilePath,
                     u"output="_s + t.outputFilePath.value_or(u"null"_s),
                     u"errorCode="_s + t.errorCode.value_or(u"null"_s),
                     u"errorMessage="_s + t.errorMessage.value_or(u"null"_s)}
      .join(u'\n');
}

void ImageCompressionDebugLogic::reload() { runDetached(reloadTask()); }

QCoro::Task<void> ImageCompressionDebugLogic::reloadTask() {
  QPointer<ImageCompressionDebugLogic> self = this;
  QPointer<DevHubPorts> ports = m_ports;
  if (!ports) co_return;
  // Each load keeps its own number. If load 1 answers after load 2 has started, 1 no longer equals
  // m_load and its answer is dropped, whether it succeeded or failed.
  const int load = ++m_load;
  m_state = u"loading"_s;
  Q_EMIT changed();
  // Stays empty when the read throws, and that is what selects the failed state below.
  std::optional<ImageCompressionDebugInfo> info;
  QString error;
  try {
    auto read = ports->compressionDebugInfo();
    info = co_await std::move(read);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  // A slower earlier load never replaces a newer one.
  if (!self || load != self->m_load) co_return;
  if (info) {
    self->apply(*info);
  } else {
    // Only the state and the error change, so the tasks and snapshots of the last successful load
    // are kept.
    self->m_state = u"failed"_s;
    self->m_error = error;
    Q_EMIT self->changed();
  }
}

void ImageCompressionDebugLogic::apply(const ImageCompressionDebugInfo& info) {
  const CompressionRuntimeStatus& r = info.runtimeStatus;
  m_runtime = {line(qtTrId("全局开关"), info.enabled ? qtTrId("开启") : qtTrId("关闭")),
               line(qtTrId("待处理任务"), QString::number(info.pendingTasks.size())),
               line(qtTrId("Native 引擎"), r.nativeEnabled ? qtTrId("启用") : qtTrId("禁用")),
               line(qtTrId("疑似 Native 崩溃"), QString::number(r.suspectedNativeCrashCount)),
               line(qtTrId("禁用到"), r.nativeDisabledUntil ? iso(*r.nativeDisabledUntil) : u"-"_s),
               line(qtTrId("禁用原因"), orDash(r.disableReason))};
  m_protected = QStringList(info.protectedPaths.begin(), info.protectedPaths.end());
  // Sorted so that the list reads the same on each reload, whatever order the source delivers.
  m_protected.sort();
  // The tasks as delivered, because copy needs fields in their raw form that the display lines
  // have already formatted.
  m_snapshots = info.allTasks;
  m_tasks.clear();
  // Walks backwards, so the last task delivered is shown first.
  for (auto it = info.allTasks.crbegin(); it != info.allTasks.crend(); ++it) {
    const CompressionTaskSnapshot& t = *it;
    QVariantList lines{line(u"taskId"_s, t.taskId),
                       line(u"retry"_s, QString::number(t.retryCount)),
                       line(u"engine"_s, nameOrDash(t.selectedEngine)),
                       line(u"mode"_s, nameOrDash(t.compressionMode)),
                       line(u"policy"_s, orDash(t.compressPolicy)),
                       line(u"source"_s, fileSummary(t.originalBytes, t.sourceFileMd5)),
                       line(u"output"_s, fileSummary(t.outputBytes, t.outputFileMd5)),
                       line(u"width/height"_s, (t.outputWidth ? QString::number(*t.outputWidth) : u"-"_s) + u" / "_s +
                                                   (t.outputHeight ? QString::number(*t.outputHeight) : u"-"_s)),
                       line(u"elapsed"_s, (t.compressionElapsedMs ? QString::number(*t.compressionElapsedMs) : u"-"_s) +
                                              u" ms"_s),
                       line(u"created"_s, iso(t.createdAt)),
                       line(u"updated"_s, iso(t.updatedAt))};
    // The error lines are added only when present, so the number of lines differs between tasks.
    if (t.errorCode) lines << line(u"errorCode"_s, *t.errorCode);
    if (t.errorMessage) lines << line(u"errorMessage"_s, *t.errorMessage);
    // QML gets plain maps, so these key names are what its delegates must use. A missing output
    // path is an empty string here, not a dash, since this entry is a path and not display text.
    m_tasks << QVariantMap{{u"taskId"_s, t.taskId},
                           {u"title"_s, QString(t.originalFileName + u"  "_s + enumName(t.status))},
                           {u"stage"_s, enumName(t.stage)},
                           {u"lines"_s, lines},
                           {u"source"_s, t.sourceFilePath},
                           {u"output"_s, t.outputFilePath.value_or(QString())}};
  }
  m_state = u"ready"_s;
  m_error.clear();
  Q_EMIT changed();
}

// Runs one queue action detached. The action travels as a coroutine parameter, so the closure and
// the task id it captured stay alive in the frame until the awaited task is done.
void ImageCompressionDebugLogic::act(std::function<QCoro::Task<void>(DevHubPorts&)> action) {
  if (!m_ports) return;
  runDetached([](QPointer<ImageCompressionDebugLogic> self, QPointer<DevHubPorts> ports,
                 std::function<QCoro::Task<void>(DevHubPorts&)> action) -> QCoro::Task<void> {
    if (!ports) co_return;
    auto run = action(*ports);
    co_await std::move(run);  // a failure ends here and reaches the global hooks
    // Reached only when the action succeeded, and skipped if the page was closed meanwhile; the
    // action itself has run by then.
    if (self) self->reload();
  }(this, m_ports, std::move(action)));
}

void ImageCompressionDebugLogic::pause() {
  act([](DevHubPorts& p) { return p.pauseCompression(); });
}

void ImageCompressionDebugLogic::resume() {
  act([](DevHubPorts& p) { return p.resumeCompression(); });
}

void ImageCompressionDebugLogic::retry(const QString& taskId) {
  // The id is captured by value, since the caller's string need not outlive this call while the
  // action may still be running.
  act([taskId](DevHubPorts& p) { return p.retryCompressionTask(taskId); });
}

void ImageCompressionDebugLogic::cancel(const QString& taskId) {
  act([taskId](DevHubPorts& p) { return p.cancelCompressionTask(taskId); });
}

// Looks the task up in the last applied snapshot, so the copied text matches what the page shows,
// not what the queue holds by now. An unknown id copies nothing.
void ImageCompressionDebugLogic::copy(const QString& taskId) {
  if (!m_clipboard) return;
  for (const CompressionTaskSnapshot& t : std::as_const(m_snapshots))
    if (t.taskId == taskId) m_clipboard->copy(taskText(t));
}
