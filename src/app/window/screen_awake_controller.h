#pragma once

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

// Keeps the screen on while at least one page holds it and the program is in the
// foreground: refreshed every 15 seconds, a failed switch retried up to three times a
// second apart, never two switches at once (the latest wanted state is what is sent).
class ScreenAwakeController : public QObject {
  Q_OBJECT
public:
  using Toggle = std::function<QCoro::Task<void>(bool on)>;
  using ReportError = std::function<void(const QString& error)>;

  explicit ScreenAwakeController(Toggle togglePlatform = {}, ReportError reportError = {}, QObject* parent = nullptr);
  ~ScreenAwakeController() override;
  static std::shared_ptr<ScreenAwakeController> instance();

  // Takes a hold; the returned function releases it (again: nothing).
  std::function<void()> acquire();
  // The program went to the foreground (Active) or away from it (any other state).
  void didChangeAppLifecycleState(Qt::ApplicationState state);

  [[nodiscard]] bool isWanted() const { return !m_holds.isEmpty() && m_isForeground; }
  [[nodiscard]] bool isRefreshing() const { return m_refresh != nullptr; }
  // Tests shorten the 15-second refresh and the 1-second retry.
  void setIntervals(std::chrono::milliseconds refresh, std::chrono::milliseconds retry);

  // The platform lock: org.freedesktop.ScreenSaver Inhibit/UnInhibit on the session bus,
  // holding at most one cookie; nothing where there is no bus.
  static Toggle dbusToggle();

private:
  void update();
  void requestSwitch();
  QCoro::Task<void> drain();

  Toggle m_toggle;
  ReportError m_reportError;
  QSet<int> m_holds;
  int m_nextToken = 1;
  std::unique_ptr<QTimer> m_refresh;
  std::unique_ptr<QTimer> m_retry;
  bool m_isForeground = true;
  bool m_draining = false;
  bool m_pending = false;
  int m_retryCount = 0;
  std::optional<Qt::ApplicationState> m_lastState;
  QMetaObject::Connection m_lifecycle;
  std::chrono::milliseconds m_refreshInterval{15000};
  std::chrono::milliseconds m_retryInterval{1000};
};

// For page states that keep the screen on while they exist: a hold taken at initState and
// released at dispose (or destruction).
class ScreenAwakeMixin {
public:
  ScreenAwakeMixin() = default;
  ScreenAwakeMixin(const ScreenAwakeMixin&) = delete;
  ScreenAwakeMixin& operator=(const ScreenAwakeMixin&) = delete;
  ~ScreenAwakeMixin() { disposeScreenAwake(); }
  // A second take is a fault of the page.
  void initScreenAwake(ScreenAwakeController& controller) {
    if (m_releaseScreenAwake) throw std::logic_error("the screen-awake hold is taken already");
    m_releaseScreenAwake = controller.acquire();
  }
  void disposeScreenAwake() {
    if (m_releaseScreenAwake) std::exchange(m_releaseScreenAwake, {})();
  }

private:
  std::function<void()> m_releaseScreenAwake;
};
