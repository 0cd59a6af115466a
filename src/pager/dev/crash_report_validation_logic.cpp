/*
 * Reports the state of crash monitoring and raises test events through the ports object. The two
 * sent events share one coroutine, which refuses a second run while busy, awaits the send and
 * turns either outcome into the result text. The framework and async errors take another way: they
 * need monitoring to be running, announce the test case with prepareCrash and then fail for real.
 */
#include "pager/dev/crash_report_validation_logic.h"

#include "base/task/unhandled_task_error.h"

#include <QTimer>
#include <QtGlobal>

using namespace Qt::StringLiterals;

CrashReportValidationLogic::CrashReportValidationLogic(QObject* parent)
    : QObject(parent), m_result(qtTrId("尚未触发测试事件")) {}

QString CrashReportValidationLogic::statusLine() const {
  // Without ports a default status is used, so the text falls through to the last line. The order
  // of the checks matters: a start error is shown even when a DSN is set.
  const DevHubPorts::CrashMonitoringStatus s = m_ports ? m_ports->crashMonitoring() : DevHubPorts::CrashMonitoringStatus{};
  if (s.running) return qtTrId("已初始化");
  if (s.startError) return qtTrId("初始化失败：") + *s.startError;
  if (!s.dsn.isEmpty()) return qtTrId("DSN 已配置，SDK 未启用");
  return qtTrId("未配置 DSN，SDK 未启用");
}

QStringList CrashReportValidationLogic::configurationLines() const {
  const DevHubPorts::CrashMonitoringStatus s = m_ports ? m_ports->crashMonitoring() : DevHubPorts::CrashMonitoringStatus{};
  return {u"platform="_s + s.platform, u"distribution="_s + s.distribution, u"environment="_s + s.environment,
          u"dsnConfigured="_s + (s.dsn.isEmpty() ? u"false"_s : u"true"_s)};
}

bool CrashReportValidationLogic::canReport() const { return m_ports && m_ports->crashMonitoring().running && !m_busy; }

bool CrashReportValidationLogic::canCrash() const { return canReport() && m_ports->crashMonitoring().nativeCrashes; }

void CrashReportValidationLogic::setResult(const QString& text) {
  m_result = text;
  Q_EMIT changed();
}

QCoro::Task<void> CrashReportValidationLogic::capture(
    QString testCase, std::function<QCoro::Task<std::optional<QString>>(DevHubPorts&)> send) {
  // Both objects may be destroyed while the send is awaited, so guarded pointers are taken before
  // the first suspension and self is tested again after it.
  QPointer<CrashReportValidationLogic> self = this;
  QPointer<DevHubPorts> ports = m_ports;
  if (!ports || m_busy) co_return;
  m_busy = true;
  setResult(qtTrId("正在发送 ") + testCase + u"……"_s);
  QString outcome;
  try {
    // Inside the try, so an exception thrown while starting the send and one delivered by the
    // await both become the failure text, and busy is still reset below.
    auto sent = send(*ports);
    const std::optional<QString> id = co_await std::move(sent);
    outcome = qtTrId("已发送 ") + testCase + u"，eventId="_s + id.value_or(u"null"_s);
  } catch (const std::exception& e) {
    outcome = qtTrId("发送 ") + testCase + qtTrId(" 失败：") + QString::fromUtf8(e.what());
  }
  // The page may be gone by now: its result goes with it.
  if (!self) co_return;
  // Cleared before setResult, whose changed signal makes bindings read busy again.
  self->m_busy = false;
  self->setResult(outcome);
}

void CrashReportValidationLogic::sendMessage() {
  runDetached(capture(u"message"_s, [](DevHubPorts& p) { return p.sendTestMessage(); }));
}

void CrashReportValidationLogic::sendHandledException() {
  QString text;
  try {
    throw CrashReportValidationError(QString(kHandledCase));
  } catch (const CrashReportValidationError& e) {
    text = QString::fromUtf8(e.what());
  }
  runDetached(capture(QString(kHandledCase), [text](DevHubPorts& p) {
    return p.sendHandledException(text, u"CrashReportValidationLogic::sendHandledException"_s);
  }));
}

void CrashReportValidationLogic::raiseFrameworkError() {
  if (!canReport()) return;
  m_ports->prepareCrash(QString(kFrameworkCase));
  // Through Qt's own error reporting: the message handler's hook records it.
  qCritical("%s", CrashReportValidationError::text(QString(kFrameworkCase)).toUtf8().constData());
  setResult(qtTrId("已触发框架错误；请在监控后台按 test_case 检查。"));
}

void CrashReportValidationLogic::raiseAsyncError() {
  if (!canReport()) return;
  m_ports->prepareCrash(QString(kAsyncCase));
  setResult(qtTrId("未处理异步异常将在 300ms 后触发。"));
  // From a timer, uncaught: it escapes a task nobody awaits and reaches the global hook.
  QTimer::singleShot(300, [] {
    runDetached([]() -> QCoro::Task<void> {
      // The co_return below is never reached, but it makes the lambda a coroutine, so the
      // exception lands in the task instead of leaving the timer callback.
      throw CrashReportValidationError(QString(kAsyncCase));
      co_return;
    }());
  });
}
