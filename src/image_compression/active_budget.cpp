/*
 * Counts time spent in the foreground and signals when the allowance is used up. State changes
 * reach the budgets through the lifecycle object; a budget banks its running stretch on leaving
 * the foreground and opens a new one on return. The timer is then set again from what is left,
 * until disposal ends the counting for good.
 */
#include "image_compression/active_budget.h"

#include <QGuiApplication>

AppLifecycle& AppLifecycle::instance() {
  static AppLifecycle* lifecycle = new AppLifecycle();
  return *lifecycle;
}

AppLifecycle::AppLifecycle() {
  if (qGuiApp) {
    QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                     [this](Qt::ApplicationState s) { setState(s); });
  }
}

void AppLifecycle::setState(Qt::ApplicationState state) {
  if (state == m_state) return;
  m_state = state;
  Q_EMIT stateChanged(state);
}

ActiveBudget::ActiveBudget(std::chrono::milliseconds duration, AppLifecycle& lifecycle) : m_duration(duration) {
  m_timer.setSingleShot(true);
  connect(&m_timer, &QTimer::timeout, this, [this] {
    if (m_expired || m_disposed) return;
    m_expired = true;
    Q_EMIT expired();
  });
  m_lifecycle = connect(&lifecycle, &AppLifecycle::stateChanged, this, &ActiveBudget::applyState);
  applyState(lifecycle.state());
}

ActiveBudget::~ActiveBudget() { dispose(); }

qint64 ActiveBudget::activeMs() const { return m_usedMs + (m_running.isValid() ? m_running.elapsed() : 0); }

void ActiveBudget::applyState(Qt::ApplicationState state) {
  if (m_disposed) return;
  if (state == Qt::ApplicationActive) {
    if (!m_running.isValid()) m_running.start();
  } else if (m_running.isValid()) {
    m_usedMs += m_running.elapsed();
    m_running.invalidate();
  }
  schedule();
}

void ActiveBudget::schedule() {
  m_timer.stop();
  if (m_disposed || !m_running.isValid() || m_expired) return;
  const qint64 left = m_duration.count() - activeMs();
  // With a duration of 30000 ms and 12000 already used, the timer starts for 18000; an overrun
  // gives 0, so expiry still comes through the event loop.
  m_timer.start(static_cast<int>(std::max<qint64>(0, left)));
}

void ActiveBudget::restart() {
  m_expired = false;
  m_usedMs = 0;
  // While inactive the clock stays stopped, and the full duration waits for the next activation.
  if (m_running.isValid()) m_running.start();
  schedule();
}

void ActiveBudget::dispose() {
  if (m_disposed) return;
  m_timer.stop();
  if (m_running.isValid()) {
    m_usedMs += m_running.elapsed();
    m_running.invalidate();
  }
  disconnect(m_lifecycle);
  m_disposed = true;
}
