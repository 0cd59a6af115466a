/*
 * Catches errors at two places, Qt's message handler and UnhandledTaskError, and writes them to
 * the diagnostic log. install swaps both handlers in and remembers the old ones in a shared
 * HookState; each handler records first and then calls the one it replaced. Recording goes through
 * recordOnMainThread, which queues the write when called from another thread. The state's mutex
 * guards the pointers only and is released before a record is written or an old handler is called.
 */
#include "app/diagnostics/diagnostic_error_hooks.h"

#include "app/diagnostics/diagnostic_log_service.h"
#include "base/task/unhandled_task_error.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <cstdio>
#include <mutex>

using namespace Qt::StringLiterals;

namespace {

// The hooks' own state, shared with Qt's message handler, which may run on any thread.
struct HookState {
  std::mutex mutex;
  // Weak, so the hooks do not keep the service alive; once it is gone, errors are passed on
  // without being recorded.
  std::weak_ptr<DiagnosticLogService> service;
  QtMessageHandler previousFramework = nullptr;
  bool frameworkInstalled = false;
  UnhandledTaskError::Handler previousPlatform = nullptr;
  bool platformInstalled = false;
};

HookState& state() {
  static HookState s;
  return s;
}

// Per thread, so a record being written on one thread does not suppress errors reported by
// another.
thread_local bool t_inFrameworkHook = false;

// Records on the main thread, where the service lives.
void recordOnMainThread(const QString& message, const QString& module, const DiagnosticErrorDetail& error,
                        const QString& stackTrace) {
  // The lock covers only this copy. Recording may itself raise a Qt message, whose handler takes
  // the same non-recursive mutex and would deadlock.
  std::shared_ptr<DiagnosticLogService> service;
  {
    std::lock_guard lock(state().mutex);
    service = state().service.lock();
  }
  if (!service) return;
  // Captures by value, because a queued write runs after this function has returned; the shared
  // pointer keeps the service alive until then.
  auto write = [service, message, module, error, stackTrace]() {
    service->record(DiagnosticLogLevel::error, message, module, error,
                    stackTrace.isEmpty() ? std::nullopt : std::optional<QString>(stackTrace));
  };
  auto* app = QCoreApplication::instance();
  // Without an application object there is no event queue to post to, so the write happens on the
  // calling thread.
  if (!app || QThread::currentThread() == app->thread()) {
    write();
  } else {
    QMetaObject::invokeMethod(app, write, Qt::QueuedConnection);
  }
}

// Qt warnings are everyday noise; only QML errors among them count as uncaught errors.
bool isUncaught(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) return true;
  if (type != QtWarningMsg) return false;
  const QString category = QString::fromUtf8(context.category ? context.category : "");
  return category == u"qml"_s || category == u"js"_s || category.startsWith(u"qt.qml"_s) ||
         message.contains(u".qml:"_s);
}

}  // namespace

void DiagnosticErrorHooks::install(std::shared_ptr<DiagnosticLogService> service) {
  HookState& s = state();
  // Held across both swaps: a message on another thread that already reaches the new handler waits
  // until the old one is stored. Code under this lock must not raise Qt messages itself.
  std::lock_guard lock(s.mutex);
  s.service = service;
  // Qt's current handler can only be read by replacing it: put ours in and keep what was
  // there unless it was ours already.
  const QtMessageHandler previousFramework = qInstallMessageHandler(&DiagnosticErrorHooks::handleFrameworkMessage);
  // Example: the first install stores handler A. A second one gets our own handler back and keeps
  // A; storing our own instead would make the handler call itself without end.
  if (!s.frameworkInstalled || previousFramework != &DiagnosticErrorHooks::handleFrameworkMessage) {
    s.previousFramework =
        previousFramework == &DiagnosticErrorHooks::handleFrameworkMessage ? nullptr : previousFramework;
  }
  s.frameworkInstalled = true;
  const auto previousPlatform = UnhandledTaskError::setHandler(&DiagnosticErrorHooks::handlePlatformError);
  if (!s.platformInstalled || previousPlatform != &DiagnosticErrorHooks::handlePlatformError) {
    s.previousPlatform = previousPlatform == &DiagnosticErrorHooks::handlePlatformError ? nullptr : previousPlatform;
  }
  s.platformInstalled = true;
}

void DiagnosticErrorHooks::uninstall() {
  HookState& s = state();
  std::lock_guard lock(s.mutex);
  // Only hooks that install put in are taken out, so a second call leaves the handlers alone.
  // Passing null to Qt restores its default handler.
  if (s.frameworkInstalled) qInstallMessageHandler(s.previousFramework);
  if (s.platformInstalled) UnhandledTaskError::setHandler(s.previousPlatform);
  s.service.reset();
  s.previousFramework = nullptr;
  s.previousPlatform = nullptr;
  s.frameworkInstalled = false;
  s.platformInstalled = false;
}

void DiagnosticErrorHooks::handleFrameworkMessage(QtMsgType type, const QMessageLogContext& context,
                                                  const QString& message) {
  // A record that itself makes Qt complain must not loop back into the log.
  if (!t_inFrameworkHook && isUncaught(type, context, message)) {
    t_inFrameworkHook = true;
    // Stands in for a stack trace, for example "Main.qml:12 onClicked". Qt may supply neither file
    // nor function; the text then stays empty and the record gets no stack trace.
    QString where;
    if (context.file) where = QString::fromUtf8(context.file) + u':' + QString::number(context.line);
    if (context.function) where += (where.isEmpty() ? QString() : u" "_s) + QString::fromUtf8(context.function);
    recordOnMainThread(QString(kFrameworkEvent), QString(kFrameworkModule), {std::nullopt, message}, where);
    t_inFrameworkHook = false;
  }
  QtMessageHandler previous = nullptr;
  {
    std::lock_guard lock(state().mutex);
    // Copied under the lock but called outside it, since the old handler may raise Qt messages of
    // its own.
    previous = state().previousFramework;
  }
  if (previous) {
    previous(type, context, message);
  } else {
    const QString line = qFormatLogMessage(type, context, message);
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
  }
}

bool DiagnosticErrorHooks::handlePlatformError(std::exception_ptr error, const QString& stackTrace) {
  recordOnMainThread(QString(kPlatformEvent), QString(kPlatformModule), DiagnosticErrorDetail::fromException(error),
                     stackTrace);
  UnhandledTaskError::Handler previous = nullptr;
  {
    std::lock_guard lock(state().mutex);
    previous = state().previousPlatform;
  }
  // This hook does not claim the error itself: the result is the old handler's, or false when
  // there is none.
  return previous ? previous(std::move(error), stackTrace) : false;
}
