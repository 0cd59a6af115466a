/*
 * Turns a set of holds and the application state into on/off calls to a platform toggle. A new
 * hold, a release and a state change all reach update(), which starts or stops the refresh timer
 * and then requests a switch. Requests only raise a flag; the drain() coroutine lowers it, calls
 * the toggle and loops while the flag is raised again, so calls run one after another. By default
 * the toggle talks to the session bus and keeps its cookie between calls.
 */
#include "app/window/screen_awake_controller.h"

#include "base/service/i_logger.h"
#include "base/service/root_service.h"
#include "base/task/unhandled_task_error.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace {

QString describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return u"unknown error"_s;
}

QCoro::Task<QDBusMessage> callScreenSaver(const QString& method, const QVariantList& arguments) {
  QDBusMessage message = QDBusMessage::createMethodCall(
      u"org.freedesktop.ScreenSaver"_s, u"/org/freedesktop/ScreenSaver"_s, u"org.freedesktop.ScreenSaver"_s, method);
  message.setArguments(arguments);
  QDBusPendingCallWatcher watcher(QDBusConnection::sessionBus().asyncCall(message));
  if (!watcher.isFinished()) {
    auto finished = qCoro(&watcher, &QDBusPendingCallWatcher::finished);
    co_await std::move(finished);
  }
  const QDBusMessage reply = watcher.reply();
  // A D-Bus error reply becomes an exception, which is what drain() needs to report it and arm a
  // retry.
  if (reply.type() == QDBusMessage::ErrorMessage) {
    throw std::runtime_error(QString(method + u": "_s + reply.errorMessage()).toStdString());
  }
  co_return reply;
}

}  // namespace

ScreenAwakeController::ScreenAwakeController(Toggle togglePlatform, ReportError reportError, QObject* parent)
    : QObject(parent),
      m_toggle(togglePlatform ? std::move(togglePlatform) : dbusToggle()),
      m_reportError(reportError ? std::move(reportError) : [](const QString& error) {
        ILogger::ifRegistered([&](ILogger& logger) { logger.error(u"ScreenAwake: toggle failed"_s, error); });
      }) {
  // The last state the program reported; none means the foreground.
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    connect(app, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { m_lastState = state; });
  }
}

ScreenAwakeController::~ScreenAwakeController() = default;

std::shared_ptr<ScreenAwakeController> ScreenAwakeController::instance() {
  return rootService<ScreenAwakeController>("ScreenAwakeController");
}

void ScreenAwakeController::setIntervals(std::chrono::milliseconds refresh, std::chrono::milliseconds retry) {
  m_refreshInterval = refresh;
  m_retryInterval = retry;
}

std::function<void()> ScreenAwakeController::acquire() {
  if (m_holds.isEmpty()) {
    m_isForeground = !m_lastState || *m_lastState == Qt::ApplicationActive;
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
      m_lifecycle = connect(app, &QGuiApplication::applicationStateChanged, this,
                            &ScreenAwakeController::didChangeAppLifecycleState);
    }
  }
  // Each hold has its own token, so releasing twice can't drop another's hold: with tokens 1 and 2
  // held, calling the first release twice still leaves 2.
  const int token = m_nextToken++;
  m_holds.insert(token);
  update();
  // The release function may outlive the controller; the guarded pointer then turns it into a
  // no-op.
  QPointer<ScreenAwakeController> self(this);
  return [self, token] {
    if (!self || !self->m_holds.remove(token)) return;
    if (self->m_holds.isEmpty()) disconnect(self->m_lifecycle);
    self->update();
  };
}

void ScreenAwakeController::didChangeAppLifecycleState(Qt::ApplicationState state) {
  m_isForeground = state == Qt::ApplicationActive;
  update();
}

void ScreenAwakeController::update() {
  if (!isWanted()) m_refresh.reset();
  // An existing timer is kept, so a second hold doesn't restart the interval.
  if (isWanted() && !m_refresh) {
    m_refresh = std::make_unique<QTimer>();
    m_refresh->setInterval(m_refreshInterval);
    connect(m_refresh.get(), &QTimer::timeout, this, &ScreenAwakeController::requestSwitch);
    m_refresh->start();
  }
  requestSwitch();
}

// A fresh request replaces a waiting retry and resets its count. While drain() is suspended,
// raising the flag is enough, as its loop looks again after the await.
void ScreenAwakeController::requestSwitch() {
  m_retry.reset();
  m_retryCount = 0;
  m_pending = true;
  if (!m_draining) runDetached(drain());
}

QCoro::Task<void> ScreenAwakeController::drain() {
  m_draining = true;
  QPointer<ScreenAwakeController> self(this);
  while (m_pending) {
    // Lowered before the await so that a request made meanwhile isn't lost: if the last hold goes
    // while "on" is in flight, the loop runs again and sends "off".
    m_pending = false;
    const bool wanted = isWanted();
    try {
      auto toggle = m_toggle(wanted);
      co_await std::move(toggle);
    } catch (...) {
      // The controller may have been destroyed during the await, so no member may be touched
      // before this test.
      if (!self) co_return;
      m_reportError(describe(std::current_exception()));
      // A newer request goes out at once with a fresh count.
      if (m_pending) continue;
      // One first attempt plus three retries: counts 0, 1 and 2 each arm a timer, and the fourth
      // failure gives up until the next request, such as a refresh tick.
      if (m_retryCount >= 3) break;
      ++m_retryCount;
      m_retry = std::make_unique<QTimer>();
      m_retry->setSingleShot(true);
      m_retry->setInterval(m_retryInterval);
      connect(m_retry.get(), &QTimer::timeout, this, [this] {
        // The timer is still emitting its own signal here, so it is detached from the pointer and
        // deleted later. The count is kept, unlike in requestSwitch().
        m_retry.release()->deleteLater();
        m_pending = true;
        if (!m_draining) runDetached(drain());
      });
      m_retry->start();
      break;
    }
    if (!self) co_return;
  }
  m_draining = false;
}

ScreenAwakeController::Toggle ScreenAwakeController::dbusToggle() {
  // One cookie for the process: a repeated "on" stacks nothing.
  auto cookie = std::make_shared<std::optional<uint>>();
  return [cookie](bool on) -> QCoro::Task<void> {
    // Without a bus the call ends normally, so no error is reported and no retry is armed.
    if (!QDBusConnection::sessionBus().isConnected()) co_return;
    if (on && !*cookie) {
      auto call = callScreenSaver(u"Inhibit"_s, {u"Savorlark"_s, u"Cooking"_s});
      const QDBusMessage reply = co_await std::move(call);
      if (!reply.arguments().isEmpty()) *cookie = reply.arguments().constFirst().toUInt();
    } else if (!on && *cookie) {
      const uint held = **cookie;
      cookie->reset();
      auto call = callScreenSaver(u"UnInhibit"_s, {held});
      co_await std::move(call);
    }
  };
}
