// Start-up stages: the event lines, the version read with its time-out and checks, a run at
// a time, and a retry that repeats every no-auth step.

#include "app/app.h"
#include "app/config/app_config.h"
#include "app/startup/bootstrap.h"
#include "app/startup/bootstrap_app.h"
#include "app/startup/startup_events.h"
#include "base/service/i_config.h"
#include "base/file/app_file_manager.h"
#include "data/net/release_net_settings.h"
#include "no_auth_fixture.h"
#include "run_task.h"
#include "app_test_env.h"

#include <QCoroTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Drives BootstrapController with hand-made or real steps and checks the outcome through its ready
// and failed flags and through the lines that StartupEvents hands to a sink. Most controller cases
// wrap StartupStages::bootstrapApp in a lambda and let runTask carry each run to its end. The sink
// is set before each case and taken away after it, and Qt Test does the same around each data row,
// so a row sees just its own lines. Version parsing and AppConfig are also checked directly,
// without a controller.
InstalledAppVersion::Loader slowLoader(std::chrono::milliseconds delay) {
  return [delay]() -> QCoro::Task<InstalledAppVersion::PackageInfo> {
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await timer;
    // Both values pass the version checks, so the delay alone decides how a run with this loader
    // ends.
    co_return InstalledAppVersion::PackageInfo{u"2.3.1"_s, u"230"_s};
  };
}

QCoro::Task<void> noWork(InstalledAppVersion) { co_return; }

}  // namespace

class TestBootstrap : public QObject {
  Q_OBJECT

  QStringList m_lines;

private Q_SLOTS:
  void init() {
    m_lines.clear();
    // The sink holds a pointer to this object, which is why cleanup replaces it with an empty one.
    StartupEvents::setLineSink([this](const QString& line) { m_lines.append(line); });
  }
  void cleanup() { StartupEvents::setLineSink({}); }

  void eventLineForm_data() {
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("stage");
    QTest::addColumn<QString>("line");
    QTest::newRow("no stage") << u"bootstrap.ready"_s << QString() << u"[savorlark.startup] event=bootstrap.ready"_s;
    QTest::newRow("stage") << u"bootstrap.failed"_s << u"no_auth_init"_s
                           << u"[savorlark.startup] event=bootstrap.failed stage=no_auth_init"_s;
  }
  void eventLineForm() {
    QFETCH(QString, event);
    QFETCH(QString, stage);
    QFETCH(QString, line);
    // The error text "boom" must not reach the line: the expected rows carry the event and, where
    // it is not empty, the stage.
    StartupEvents::emitEvent(event, stage, u"boom"_s);
    QCOMPARE(m_lines, QStringList{line});
  }

  void aCleanRunWritesReadyOnly() {
    StartupStages::Steps steps;
    steps.loadVersion = InstalledAppVersion::buildLoader(u"1.0"_s, u"1"_s);
    steps.noAuthInit = noWork;
    // The lambda keeps its own copy of the steps, and the controller calls it to get the task for
    // a run.
    BootstrapController controller([steps] { return StartupStages::bootstrapApp(steps); });
    // The host writes the first-frame line, then starts the stages.
    StartupEvents::emitEvent(QString::fromLatin1(StartupEvents::kFirstFrame));
    runTask(controller.run());
    // The whole list is compared, so an extra line from any stage would fail the case as much as a
    // missing one.
    QCOMPARE(m_lines, (QStringList{u"[savorlark.startup] event=bootstrap.first_frame"_s,
                                   u"[savorlark.startup] event=bootstrap.ready"_s}));
    QVERIFY(controller.isReady());
    QVERIFY(!controller.isRunning());
  }

  void versionReadTimesOutAfterFiveSeconds_data() {
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<bool>("ok");
    // The two delays stand one second either side of the limit: 6000 ms must end as failed, 4000
    // ms as ready. The timers are real, so these rows take seconds to run.
    QTest::newRow("6 s") << 6000 << false;
    QTest::newRow("4 s") << 4000 << true;
  }
  void versionReadTimesOutAfterFiveSeconds() {
    QFETCH(int, delayMs);
    QFETCH(bool, ok);
    StartupStages::Steps steps;
    steps.loadVersion = slowLoader(std::chrono::milliseconds(delayMs));
    steps.noAuthInit = noWork;
    BootstrapController controller([steps] { return StartupStages::bootstrapApp(steps); });
    runTask(controller.run());
    QCOMPARE(controller.isReady(), ok);
    QCOMPARE(controller.isFailed(), !ok);
    // A late version read fails under its own stage name, not as no_auth_init, and writes no ready
    // line besides.
    QCOMPARE(m_lines, QStringList{ok ? u"[savorlark.startup] event=bootstrap.ready"_s
                                     : u"[savorlark.startup] event=bootstrap.failed stage=installed_app_version"_s});
  }

  void versionChecks_data() {
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("build");
    QTest::addColumn<QString>("error");
    QTest::newRow("trimmed") << u"  2.3.1 "_s << u" 230 "_s << QString();
    QTest::newRow("build 0") << u"2.3.1"_s << u"0"_s << u"Installed app build number is invalid: 0"_s;
    QTest::newRow("build -5") << u"2.3.1"_s << u"-5"_s << u"Installed app build number is invalid: -5"_s;
    QTest::newRow("letters") << u"2.3.1"_s << u"abc"_s << u"Installed app build number is invalid: abc"_s;
    QTest::newRow("empty build") << u"2.3.1"_s << QString() << u"Installed app build number is invalid: "_s;
    // Trimming serves the parsing alone; the message quotes the build as given, so " x " leaves
    // two spaces after the colon and one at the end.
    QTest::newRow("untrimmed text in message")
        << u"2.3.1"_s << u" x "_s << u"Installed app build number is invalid:  x "_s;
    QTest::newRow("blank version") << u"  "_s << u"230"_s << u"Installed app version is empty"_s;
  }
  void versionChecks() {
    QFETCH(QString, version);
    QFETCH(QString, build);
    QFETCH(QString, error);
    try {
      const auto read = runTask(InstalledAppVersion::load(InstalledAppVersion::buildLoader(version, build)));
      // Reached when load did not throw. A row that expects an error fails here, so a missing
      // exception cannot pass unnoticed.
      QVERIFY2(error.isEmpty(), "no error");
      QCOMPARE(read.versionName, u"2.3.1"_s);
      QCOMPARE(read.buildNumber, 230);
    } catch (const InstalledAppVersion::FormatError& e) {
      // For the "trimmed" row the expected text is empty, so an unexpected FormatError fails on
      // this comparison.
      QCOMPARE(QString::fromUtf8(e.what()), error);
    }
  }

  void aSecondStartWhileRunningDoesNothing() {
    int runs = 0;
    // The body suspends for 50 ms, which keeps the first run unfinished while the second start()
    // is called. The counter shows how often the controller asked for a new task.
    BootstrapController controller([&runs]() -> QCoro::Task<void> {
      ++runs;
      QTimer timer;
      timer.setSingleShot(true);
      timer.start(50ms);
      co_await timer;
    });
    QSignalSpy finished(&controller, &BootstrapController::finished);
    controller.start();
    controller.start();  // "重试" pressed twice quickly
    QVERIFY(finished.wait(2000));
    QCOMPARE(runs, 1);
    // The ignored start must not announce an end of its own either.
    QCOMPARE(finished.size(), 1);
  }

  void aThrowOutsideAStageIsUnknown() {
    BootstrapController controller([]() -> QCoro::Task<void> {
      throw std::runtime_error("runner");
      // Never reached, but it makes the lambda a coroutine: the exception is then carried by the
      // returned task instead of leaving the call itself.
      co_return;
    });
    runTask(controller.run());
    QCOMPARE(m_lines, QStringList{u"[savorlark.startup] event=bootstrap.failed stage=unknown"_s});
  }

  // Uses the real program steps over a test environment and makes the window step fail once. The
  // first run must end as failed with no configuration registered; the second, on the same
  // controller, must go through the steps again and leave the language and configuration set.
  void aRetryRepeatsEveryNoAuthStepAndSucceeds() {
    AppTestEnv env;
    useKeyFile(env);
    auto app = App::instance();
    int windowSteps = 0;
    app->initDesktopWindow = [&windowSteps]() -> QCoro::Task<void> {
      // The count rises before the test, so call 1 throws and call 2 completes.
      if (++windowSteps == 1) throw std::runtime_error("no window yet");
      co_return;
    };
    const auto steps = StartupStages::programSteps(u"2.0"_s, u"20"_s);
    BootstrapController controller([steps] { return StartupStages::bootstrapApp(steps); });
    runTask(controller.run());
    QVERIFY(controller.isFailed());
    QCOMPARE(m_lines.last(), u"[savorlark.startup] event=bootstrap.failed stage=no_auth_init"_s);
    // A failed run must not leave a configuration behind that other code could take for a finished
    // start.
    QVERIFY(!IConfig::isRegistered());

    runTask(controller.run());
    QVERIFY(controller.isReady());
    // Two calls in two runs: the step that threw was run again, and once only.
    QCOMPARE(windowSteps, 2);
    QVERIFY(app->languageInfo.has_value());
    QCOMPARE(IConfig::instance()->versionName(), u"2.0"_s);
    QCOMPARE(IConfig::instance()->buildNumber(), 20);
    // The no-state configuration comes from the network settings, like the API address.
    QCOMPARE(IConfig::instance()->noStateConfigUrl(),
             ReleaseNetSettings::load(AppFileManager::instance().configPath()).noStateConfigUrl);
    // The hook refers to the local windowSteps, so it must not stay on the shared App once this
    // case returns.
    app->initDesktopWindow = nullptr;
  }

  void helpAddressByLanguage_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("path");
    QTest::newRow("zhTcHk") << int(LanguageType::zhTcHk) << u"/tw"_s;
    // Korean has no help path of its own here and gets the English one.
    QTest::newRow("koKr") << int(LanguageType::koKr) << u"/en"_s;
    QTest::newRow("jp") << int(LanguageType::jp) << u"/jp"_s;
    QTest::newRow("zhSC") << int(LanguageType::zhSC) << u"/"_s;
  }
  void helpAddressByLanguage() {
    QFETCH(int, type);
    QFETCH(QString, path);
    const auto config = AppConfig::current(LanguageType(type), {u"1"_s, 1});
    QVERIFY(config->helpUrl().endsWith(path));
    QVERIFY(config->apiBaseUrl().endsWith(u"/v2/"_s));
    // The length is checked for each language row, as the configuration is built anew from the
    // language and version.
    QCOMPARE(config->signSalt().size(), 16);
  }
};

// No window is needed, so a core application is enough; it still provides the event loop the
// timers depend on.
QTEST_GUILESS_MAIN(TestBootstrap)
#include "tst_bootstrap.moc"
