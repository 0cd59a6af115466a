#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

// The application's lifecycle as picture budgets see it: active (in the foreground) or
// not. Follows the GUI application's state when there is one; tests set it directly. A
// state never reported counts as active.
class AppLifecycle : public QObject {
  Q_OBJECT

public:
  static AppLifecycle& instance();

  [[nodiscard]] Qt::ApplicationState state() const { return m_state; }
  [[nodiscard]] bool isActive() const { return m_state == Qt::ApplicationActive; }
  void setState(Qt::ApplicationState state);

Q_SIGNALS:
  void stateChanged(Qt::ApplicationState state);

private:
  AppLifecycle();
  Qt::ApplicationState m_state = Qt::ApplicationActive;
};

// A stopwatch of active time with a one-shot expiry: time spent while the application is
// not active is never counted, so a minimised window does not fail picture work.
class ActiveBudget : public QObject {
  Q_OBJECT

public:
  explicit ActiveBudget(std::chrono::milliseconds duration, AppLifecycle& lifecycle = AppLifecycle::instance());
  ~ActiveBudget() override;

  [[nodiscard]] bool hasExpired() const { return m_expired; }
  [[nodiscard]] std::chrono::milliseconds duration() const { return m_duration; }
  [[nodiscard]] qint64 activeMs() const;
  // A fresh budget of the same duration from now (the watchdog use: progress was seen).
  void restart();
  void dispose();

Q_SIGNALS:
  void expired();

private:
  void applyState(Qt::ApplicationState state);
  void schedule();

  std::chrono::milliseconds m_duration;
  QElapsedTimer m_running;  // valid while the application is active
  qint64 m_usedMs = 0;      // active time of earlier stretches
  QTimer m_timer;
  bool m_expired = false;
  bool m_disposed = false;
  QMetaObject::Connection m_lifecycle;
};
