#pragma once

#include "app/shell/main_shell_ports.h"
#include "base/service/telemetry.h"
#include "view/kit/dialog_kit.h"
#include "data/info/startup_error_report.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>

// The steps of the start sequence that reach outside it: the privacy dialog, the second
// start-up half, the migration loop, the saved sign-in and the three ways to leave. The
// program's steps drive the real screens; tests give fakes.
struct StartSteps {
  // Whether the page is still the one shown.
  std::function<bool()> isShown;
  // The privacy agreement's stored times.
  std::function<MainShellPorts::PrivacyTimes()> privacyTimes;
  // The privacy agreement dialog; true once agreed.
  std::function<QCoro::Task<bool>(bool isUpdate)> showPrivacy;
  std::function<QCoro::Task<void>()> appInit;
  // Opens the version-1 migration page while there is something to move.
  std::function<QCoro::Task<void>()> migrate;
  // Restores the saved sign-in; true when a user is signed in.
  std::function<QCoro::Task<bool>()> loginLocal;
  // After a restored sign-in: tells the user when the notebook could not be opened and why,
  // offering its backup where there is one; ends once answered (and a chosen restore done).
  std::function<QCoro::Task<void>()> checkNotebook;
  std::function<void()> openMain;
  std::function<void()> openSignIn;
  std::function<void(const StartupErrorReport&)> openFeedback;
  // The report of a start-up failure.
  std::function<StartupErrorReport(const std::exception&)> report;
  // Notes a failure in the diagnostic log, when there is one yet.
  std::function<void(const QString& what, const QString& detail)> logError;

  // The program's steps for a page item, through the shell's ports.
  static StartSteps program(QPointer<QObject> page, MainShellPorts& ports, DialogKit& dialogs,
                            QPointer<Telemetry> telemetry = nullptr);
};

// How a start sequence ended.
enum class StartOutcome { main, signIn, feedback, refused, left };

// The start page's sequence: privacy loop, App.init, migration loop, saved sign-in; any
// failure leads to the feedback page with the start-up report.
class StartSequence {
public:
  explicit StartSequence(StartSteps steps) : m_steps(std::move(steps)) {}
  QCoro::Task<StartOutcome> run();
  // The report of a start-up failure, from the process's launch (its run id) and the
  // configuration (empty version and 0 build without one).
  static StartupErrorReport reportFor(const std::exception& error, qint64 runId, const QString& versionName,
                                      int buildNumber);

private:
  QCoro::Task<bool> initPrivacy();
  void logFailure(const QString& error) const;

  StartSteps m_steps;
};

// The start page's state: runs the sequence once after the first frame.
class StartPagerLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The page item the sequence belongs to.
  Q_PROPERTY(QObject* page MEMBER m_page)
  // What the sequence reaches: the navigator, App.init, the saved sign-in, the version-1 move.
  Q_PROPERTY(MainShellPorts* ports MEMBER m_ports REQUIRED)
  // The window's dialogs: the privacy agreement shows there.
  Q_PROPERTY(DialogKit* dialogs MEMBER m_dialogs REQUIRED)
  // Where a failed start is noted.
  Q_PROPERTY(Telemetry* telemetry MEMBER m_telemetry)
public:
  using QObject::QObject;
  [[nodiscard]] bool isStarted() const { return m_isStarted; }
  Q_INVOKABLE void start();

private:
  QPointer<QObject> m_page;
  MainShellPorts* m_ports = nullptr;
  DialogKit* m_dialogs = nullptr;
  QPointer<Telemetry> m_telemetry;
  bool m_isStarted = false;
};

// Runs a function when a signal of a QML page fires (pages pushed from C++ announce their
// wishes by signals). Lives as a child of the page.
class PageSignalRelay : public QObject {
  Q_OBJECT
public:
  // signal as SIGNAL(name()); false when the page has no such signal.
  static bool connect(QObject* page, const char* signal, std::function<void()> run);

public Q_SLOTS:
  void fire() {
    if (m_run) m_run();
  }

private:
  PageSignalRelay(QObject* page, std::function<void()> run) : QObject(page), m_run(std::move(run)) {}
  std::function<void()> m_run;
};
