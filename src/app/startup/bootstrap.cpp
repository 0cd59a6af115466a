/*
 * Runs the injected start-up stages as one guarded attempt and turns its end into a status, an
 * event line and signals. A BootstrapFailure reports its own stage name; anything else thrown is
 * reported under "unknown".
 */
#include "app/startup/bootstrap.h"

#include "app/startup/startup_events.h"
#include "base/task/unhandled_task_error.h"

using namespace Qt::StringLiterals;

// The base class is initialised first, so the message is built while stage and causeText still
// hold their text; the moves come after.
BootstrapFailure::BootstrapFailure(QString stage, std::exception_ptr cause, QString causeText)
    : std::runtime_error(
          QString(u"BootstrapFailure(stage: "_s + stage + u", cause: "_s + causeText + u")"_s).toStdString()),
      m_stage(std::move(stage)),
      m_cause(std::move(cause)),
      m_causeText(std::move(causeText)) {}

QString StartupStages::describe(std::exception_ptr error) {
  try {
    // Rethrowing a null exception_ptr is undefined, so null skips to the fixed text.
    if (error) std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return u"unknown error"_s;
}

BootstrapController::BootstrapController(Stages stages, QObject* parent)
    : QObject(parent), m_stages(std::move(stages)) {}

void BootstrapController::start() {
  if (m_isRunning) return;
  runDetached(run());
}

QCoro::Task<void> BootstrapController::run() {
  if (m_isRunning) co_return;
  m_isRunning = true;
  m_status = Status::Loading;
  Q_EMIT changed();
  bool ok = false;
  try {
    // Called inside the try, so a throw while the task is being made also ends as Failed.
    auto stages = m_stages();
    co_await std::move(stages);
    m_status = Status::Ready;
    ok = true;
    StartupEvents::emitEvent(QString::fromLatin1(StartupEvents::kReady));
  } catch (const BootstrapFailure& failure) {
    m_status = Status::Failed;
    StartupEvents::emitEvent(QString::fromLatin1(StartupEvents::kFailed), failure.stage(), failure.causeText());
  } catch (...) {
    m_status = Status::Failed;
    StartupEvents::emitEvent(QString::fromLatin1(StartupEvents::kFailed), u"unknown"_s,
                             StartupStages::describe(std::current_exception()));
  }
  // Cleared before the signals, so a slot may start the next run straight away.
  m_isRunning = false;
  Q_EMIT changed();
  Q_EMIT finished(ok);
}
