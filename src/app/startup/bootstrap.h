#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <stdexcept>

// A start-up stage that threw: the stage's name and what it threw.
class BootstrapFailure : public std::runtime_error {
public:
  BootstrapFailure(QString stage, std::exception_ptr cause, QString causeText);
  [[nodiscard]] const QString& stage() const { return m_stage; }
  [[nodiscard]] std::exception_ptr cause() const { return m_cause; }
  [[nodiscard]] const QString& causeText() const { return m_causeText; }

private:
  QString m_stage;
  std::exception_ptr m_cause;
  QString m_causeText;
};

namespace StartupStages {
inline constexpr char kInstalledAppVersion[] = "installed_app_version";
inline constexpr char kNoAuthInit[] = "no_auth_init";
inline constexpr char kThemeController[] = "theme_controller";

// The text of a thrown object: what() of a std::exception, else a fixed text.
QString describe(std::exception_ptr error);

// Runs and awaits the body; whatever it throws (also while making its task) comes out as a
// BootstrapFailure of the stage.
template <typename T> QCoro::Task<T> runStage(QString stage, std::function<QCoro::Task<T>()> body) {
  try {
    auto task = body();
    if constexpr (std::is_void_v<T>) {
      co_await std::move(task);
      co_return;
    } else {
      T result = co_await std::move(task);
      co_return result;
    }
  } catch (...) {
    const auto error = std::current_exception();
    throw BootstrapFailure(stage, error, describe(error));
  }
}
}  // namespace StartupStages

// The bootstrap screen's state: runs the start-up stages once per start() (the "重试" button
// calls it again), never two runs at a time, and writes "bootstrap.ready" or
// "bootstrap.failed" with the failed stage.
class BootstrapController : public QObject {
  Q_OBJECT
  Q_PROPERTY(Status status READ status NOTIFY changed)
  Q_PROPERTY(bool isRunning READ isRunning NOTIFY changed)
  Q_PROPERTY(bool isReady READ isReady NOTIFY changed)
  Q_PROPERTY(bool isFailed READ isFailed NOTIFY changed)
public:
  enum class Status { Loading, Ready, Failed };
  Q_ENUM(Status)
  using Stages = std::function<QCoro::Task<void>()>;

  explicit BootstrapController(Stages stages, QObject* parent = nullptr);

  [[nodiscard]] Status status() const { return m_status; }
  [[nodiscard]] bool isRunning() const { return m_isRunning; }
  [[nodiscard]] bool isReady() const { return m_status == Status::Ready; }
  [[nodiscard]] bool isFailed() const { return m_status == Status::Failed; }

  // Starts a run unless one runs; returns at once (the run goes on in the event loop).
  Q_INVOKABLE void start();
  // The same run, awaitable (tests, the self-test).
  QCoro::Task<void> run();

Q_SIGNALS:
  void changed();
  void finished(bool ok);

private:
  Stages m_stages;
  Status m_status = Status::Loading;
  bool m_isRunning = false;
};
