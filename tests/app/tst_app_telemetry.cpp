// Telemetry as the program wires it (App.init over the development server): the home-ready
// event after the start tasks, the welcome card's events, logged errors handed to crash
// monitoring, and the desktop window's lifecycle driving the analytics session.

#include "app/ui/qml_root.h"
#include "base/service/telemetry.h"
#include "app/analytics/product_analytics_runtime.h"
#include "app/app.h"
#include "app/app_services.h"
#include "app/diagnostics/logged_error_sink.h"
#include "app/sentry/sentry_app_monitoring.h"
#include "app/session/app_telemetry.h"
#include "data/net/http_net_client.h"
#include "dev_server.h"
#include "model_watch.h"
#include "no_auth_fixture.h"
#include "pager/home_card/card_pager_logic.h"
#include "run_task.h"

#include <QGuiApplication>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QList<ProductAnalyticsEvent> eventsNamed(const QString& name) {
  QList<ProductAnalyticsEvent> found;
  for (const auto& e : ProductAnalyticsRuntime::instance()->service().queue().events())
    if (e.name() == name) found << e;
  return found;
}

}  // namespace

class TestAppTelemetry : public QObject {
  Q_OBJECT

  std::unique_ptr<DevServer> m_server;
  std::unique_ptr<AppTestEnv> m_env;
  std::shared_ptr<App> m_app;

  // Lets the recorder's detached work reach the queue.
  static void settle() {
    runTask(ProductAnalyticsRuntime::instance()->service().drained());
    QTest::qWait(50);  // detached hand-offs tell no end; the checks after it wait on what they read
  }

private Q_SLOTS:
  void initTestCase() {
    m_server = std::make_unique<DevServer>(DevServer::Options{});
    qputenv("SAVORLARK_API_BASE", (u"http://127.0.0.1:"_s + QString::number(m_server->start()) + u"/v2/"_s).toUtf8());
  }
  void cleanupTestCase() {
    qunsetenv("SAVORLARK_API_BASE");
    m_server.reset();
  }
  void init() {
    m_env = std::make_unique<AppTestEnv>();
    useKeyFile(*m_env);
    m_app = App::instance();
    runTask(m_app->noAuthInitWithVersion({u"1.0"_s, 1}));
    runTask(m_app->init());
    QVERIFY(ProductAnalyticsRuntime::startedInstance());
  }
  void cleanup() {
    if (auto runtime = ProductAnalyticsRuntime::startedInstance()) settle();
    m_app.reset();
    m_env.reset();
  }

  void homeReadyAfterStartTasks() {
    m_app->homeEntryPath = u"login"_s;
    runTask(m_app->startAppOKInit());
    settle();
    // The recorder hands its work on; a loaded machine may take longer than one drain.
    QTRY_COMPARE(eventsNamed(u"home_ready"_s).size(), 1);
    auto ready = eventsNamed(u"home_ready"_s);
    QCOMPARE(ready[0].fields().properties.value(u"entry_path"_s).toString(), u"login"_s);
    QCOMPARE(ready[0].fields().properties.value(u"is_first_observed_home"_s).toBool(), true);
    // Once per home: a second call does not run the tasks again; the next home is no first.
    runTask(m_app->startAppOKInit());
    QCOMPARE(eventsNamed(u"home_ready"_s).size(), 1);
    m_app->startTasksStarted = false;
    m_app->homeEntryPath = u"local_session"_s;
    runTask(m_app->startAppOKInit());
    settle();
    QTRY_COMPARE(eventsNamed(u"home_ready"_s).size(), 2);
    ready = eventsNamed(u"home_ready"_s);
    QCOMPARE(ready[1].fields().properties.value(u"entry_path"_s).toString(), u"local_session"_s);
    QCOMPARE(ready[1].fields().properties.value(u"is_first_observed_home"_s).toBool(), false);
  }

  void welcomeCardEvents() {
    // The program's ports and the window's telemetry over the program's recorder.
    UiServices ui(m_env->services());
    CardPagerLogic logic(m_env->services().shellPorts.get());
    logic.setProperty("telemetry", QVariant::fromValue(ui.telemetry.get()));
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    logic.recordWelcome(u"shown"_s);
    logic.recordWelcome(u"opened"_s);
    logic.closeFirstTip();
    settle();
    QTRY_COMPARE(eventsNamed(u"welcome_guide_action"_s).size(), 3);
    QStringList actions;
    for (const auto& e : eventsNamed(u"welcome_guide_action"_s))
      actions << e.fields().properties.value(u"action"_s).toString();
    QCOMPARE(actions, (QStringList{u"shown"_s, u"opened"_s, u"dismissed"_s}));
  }

  void loggedErrorsGoToCrashMonitoring() {
    auto monitoring = AppTelemetry::monitoring();
    QVERIFY(monitoring);
    QVERIFY(LoggedErrorSink::isRegistered());
    QCOMPARE(LoggedErrorSink::instance().get(), static_cast<LoggedErrorSink*>(monitoring.get()));
    QVERIFY(monitoring->userSwitch());
    QVERIFY(monitoring->isClientEnabled());
  }

  // Leaving the desktop window (unfocused or minimised: "inactive") is the background; more
  // than 30 minutes there start a new analytics session on coming back.
  void windowLifecycle_data() {
    QTest::addColumn<QList<int>>("away");  // states while away, each 20 minutes apart
    QTest::addColumn<int>("newSessions");
    QTest::newRow("unfocused 20 min") << QList<int>{Qt::ApplicationInactive} << 0;
    QTest::newRow("unfocused, then hidden: 40 min") << QList<int>{Qt::ApplicationInactive, Qt::ApplicationHidden}
                                                    << 1;
    QTest::newRow("minimised twice over 40 min") << QList<int>{Qt::ApplicationInactive, Qt::ApplicationInactive}
                                                 << 1;
  }
  void windowLifecycle() {
    QFETCH(QList<int>, away);
    QFETCH(int, newSessions);
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    QVERIFY(app);
    // The window is in front to begin with.
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    settle();
    const auto before = eventsNamed(u"app_session_started"_s).size();
    for (int state : away) {
      Q_EMIT app->applicationStateChanged(Qt::ApplicationState(state));
      settle();
      m_env->clock().advanceMs(20 * 60 * 1000);
    }
    Q_EMIT app->applicationStateChanged(Qt::ApplicationActive);
    settle();
    const auto started = eventsNamed(u"app_session_started"_s);
    QCOMPARE(started.size() - before, newSessions);
    if (newSessions > 0)
      QCOMPARE(started.last().fields().properties.value(u"entry_reason"_s).toString(), u"foreground_timeout"_s);
  }
};

QTEST_MAIN(TestAppTelemetry)
#include "tst_app_telemetry.moc"
