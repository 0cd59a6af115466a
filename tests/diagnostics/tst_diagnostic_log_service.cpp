#include "app/diagnostics/diagnostic_error_hooks.h"
#include "app/diagnostics/diagnostic_log_service.h"
#include "app/diagnostics/diagnostic_logger.h"
#include "base/task/unhandled_task_error.h"

#include "diagnostics_fakes.h"
#include "app_test_env.h"

#include <QCoroTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

QStringList messages(const QList<OrderedJson>& records) {
  QStringList out;
  for (const auto& r : records) out << messageOf(r);
  return out;
}

int g_previousPlatformCalls = 0;
bool previousPlatformHandler(std::exception_ptr, const QString&) {
  ++g_previousPlatformCalls;
  return true;
}

QCoro::Task<void> logBurst(std::shared_ptr<ILogger> logger, QString prefix, int count, QStringList* expected) {
  for (int i = 0; i < count; ++i) {
    const QString name = prefix + QString::number(i);
    expected->append(name);
    logger->info(name + u" details=1"_s);
    if (i % 50 == 0) co_await QCoro::sleepFor(std::chrono::milliseconds(1));
  }
}

}  // namespace

class TestDiagnosticLogService : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() {
    m_env = std::make_unique<AppTestEnv>();
    AppFileManager::instance().initPath();
    m_prefs = std::make_shared<FakePreferenceStore>();
  }
  void cleanup() {
    DiagnosticErrorHooks::uninstall();
    m_env.reset();
  }

  void instanceBeforeInitializeFails() {
    QVERIFY(!DiagnosticLogService::isRunning());
    try {
      DiagnosticLogService::instance();
      QFAIL("no error");
    } catch (const std::logic_error& e) {
      QCOMPARE(QString::fromUtf8(e.what()), u"DiagnosticLogService is not ready"_s);
    }
  }

  void freshStartWritesTheFirstRecord() {
    auto service = start();
    QCOMPARE(DiagnosticLogService::instance(), service);
    const auto records = readRecords(service->store().activePath());
    QCOMPARE(records.size(), 1);  // on disk before initialize returns
    QCOMPARE(Json::dump(records.first()),
             u"{\"formatVersion\":1,\"timestamp\":\"2024-03-07T04:05:06.123456Z\",\"level\":\"info\","
             u"\"module\":\"startup\",\"message\":\"diagnostic_log_initialized enabled=true\","
             u"\"appVersion\":\"2.0.0\",\"buildNumber\":42,\"platform\":\"windows\",\"launchId\":\""_s +
                 DiagnosticLogService::launchIdFor(1709784306000) + u"\"}"_s);
    QCOMPARE(service->launchId(), DiagnosticLogService::launchIdFor(1709784306000));
    // SHA-256 of "1709784306000", first 12 hex digits.
    QCOMPARE(
        DiagnosticLogService::launchIdFor(1709784306000),
        QString::fromLatin1(QCryptographicHash::hash("1709784306000", QCryptographicHash::Sha256).toHex().left(12)));
  }

  void switchedOffAtStartWritesNothing() {
    m_prefs->values.insert(u"diagnostic_log_enabled_v1"_s, false);
    auto service = start();
    service->record(DiagnosticLogLevel::error, u"boom"_s, u"app"_s);
    QCoro::waitFor(service->drained());
    QCOMPARE(readRecords(service->store().activePath()).size(), 0);
  }

  void loggerReducesMessagesToEventsAndModules_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("module");
    QTest::newRow("sync error") << u"sync error"_s << u"sync"_s << u"sync"_s;
    QTest::newRow("no keyword") << u"hello world"_s << u"hello"_s << u"app"_s;
    QTest::newRow("keyword in details") << u"upload_failed path=/image/x"_s << u"upload_failed"_s << u"image"_s;
    QTest::newRow("first row wins") << u"image_sync_done"_s << u"image_sync_done"_s << u"sync"_s;
    QTest::newRow("pay before image") << u"payment_image"_s << u"payment_image"_s << u"purchase"_s;
    QTest::newRow("http client") << u"QNAM reply"_s << u"QNAM"_s << u"network"_s;
    QTest::newRow("database") << u"SQLite busy"_s << u"SQLite"_s << u"database"_s;
    QTest::newRow("details with secrets are dropped")
        << u"login_failed phone=13800138000 token=abc"_s << u"login_failed"_s << u"app"_s;
    QTest::newRow("unstructured") << u"中文 消息"_s << u"unstructured_log"_s << u"app"_s;
  }
  void loggerReducesMessagesToEventsAndModules() {
    QFETCH(QString, message);
    QFETCH(QString, event);
    QFETCH(QString, module);
    auto service = start();
    installDiagnosticLogger(service);
    ILogger::instance()->warning(message);
    QCoro::waitFor(service->drained());
    const auto records = readRecords(service->store().activePath());
    QCOMPARE(records.size(), 2);
    QCOMPARE(messageOf(records.last()), event);
    QCOMPARE(Json::requireString(records.last(), "module"), module);
    QCOMPARE(Json::requireString(records.last(), "level"), u"warning"_s);
  }

  void installReplacesTheConsoleLogger() {
    ILogger::registerInstance(std::make_shared<ConsoleLogger>());
    QVERIFY(dynamic_cast<ConsoleLogger*>(ILogger::instance().get()));
    auto service = start();
    installDiagnosticLogger(service);
    QVERIFY(dynamic_cast<DiagnosticLogger*>(ILogger::instance().get()));
    ILogger::instance()->navigationLogWriter(u"route pushed"_s, false);
    ILogger::instance()->navigationLogWriter(u"route missing"_s, true);
    QCoro::waitFor(service->drained());
    const auto records = readRecords(service->store().activePath());
    QCOMPARE(records.size(), 3);
    QCOMPARE(Json::requireString(records[1], "level"), u"verbose"_s);
    QCOMPARE(Json::requireString(records[1], "module"), u"navigation"_s);
    QCOMPARE(Json::requireString(records[2], "level"), u"warning"_s);
  }

  void errorsAreForwardedUnlessExcluded() {
    auto sink = std::make_shared<FakeErrorSink>();
    LoggedErrorSink::registerInstance(sink);
    auto service = start();
    installDiagnosticLogger(service);
    auto logger = ILogger::instance();

    logger->error(u"sync_failed user=1"_s, u"disk at /home/ann/x"_s, u"#0 frame"_s);
    logger->error(u"quiet_failure"_s, u"e"_s, std::nullopt, false);
    logger->error(kSignedRequestTransportFailurePrefix + u":uri:/api/user/login"_s, u"timeout"_s);
    sink->fail = true;
    logger->error(u"sink_breaks"_s);  // must not throw

    QCOMPARE(sink->calls.size(), 2);
    QCOMPARE(sink->calls[0].eventName, u"sync_failed"_s);
    QCOMPARE(sink->calls[0].error, std::optional<QString>(u"disk at /home/ann/x"_s));
    QCOMPARE(sink->calls[0].stackTrace, std::optional<QString>(u"#0 frame"_s));
    QCOMPARE(sink->calls[1].eventName, u"sink_breaks"_s);

    QCoro::waitFor(service->drained());
    const auto records = readRecords(service->store().activePath());
    QCOMPARE(messages(records).mid(1),
             (QStringList{u"sync_failed"_s, u"quiet_failure"_s, u"requestV2"_s, u"sink_breaks"_s}));
    QCOMPARE(Json::requireString(records[1], "error"), u"disk at <path:redacted>"_s);
    QCOMPARE(Json::requireString(records[1], "stackTrace"), u"#0 frame"_s);
    QCOMPARE(Json::requireString(records[1], "level"), u"error"_s);
    QVERIFY(!records[1].contains("errorType"));
    QCOMPARE(Json::requireString(records[3], "module"), u"app"_s);
  }

  void serviceRecordsKeepDetailsRedacted() {
    auto service = start();
    service->record(
        DiagnosticLogLevel::info, u"prepare_started uid=abc123 mail=a@b.io"_s, u"Session"_s,
        DiagnosticErrorDetail::fromException(std::make_exception_ptr(std::out_of_range("index 13800138000"))));
    QCoro::waitFor(service->drained());
    const auto last = readRecords(service->store().activePath()).last();
    QCOMPARE(messageOf(last), u"prepare_started uid=<redacted> mail=<email:redacted>"_s);
    QCOMPARE(Json::requireString(last, "module"), u"session"_s);
    QCOMPARE(Json::requireString(last, "errorType"), u"std::out_of_range"_s);
    QCOMPARE(Json::requireString(last, "error"), u"index <phone:redacted>"_s);
  }

  void manyConcurrentCallsLandInOrder() {
    auto service = start();
    installDiagnosticLogger(service);
    auto logger = ILogger::instance();
    QStringList expected{u"diagnostic_log_initialized enabled=true"_s};
    // Three producers interleave on the event loop while an export and a preview are queued
    // between their calls; long lines force rotations on the way.
    auto a = logBurst(logger, u"a_"_s, 1500, &expected);
    auto b = logBurst(logger, u"b_"_s, 1500, &expected);
    expected << u"diagnostic_bundle_exported"_s;
    auto exported = service->exportBundle();
    auto previewed = service->previewBundle();
    for (int i = 0; i < 1500; ++i) {
      const QString name = u"c_"_s + QString::number(i);
      expected << name;
      logger->verbose(name + u" pad="_s + QString(300, u'p'));
    }
    QCoro::waitFor(a);
    QCoro::waitFor(b);
    const QString bundle = QCoro::waitFor(exported);
    QVERIFY(QFileInfo(bundle).isFile());
    QCoro::waitFor(previewed);
    QCoro::waitFor(service->drained());

    QList<OrderedJson> all;
    for (const QFileInfo& f : service->store().logFiles()) all += readRecords(f.filePath());
    QVERIFY(service->store().logFiles().size() > 1);
    QCOMPARE(messages(all), expected);
  }

  void failedAppendIsDroppedAndTheChainGoesOn() {
    auto service = start();
    const QString active = service->store().activePath();
    QVERIFY(QFile::remove(active));
    QVERIFY(QDir().mkpath(active));
    service->record(DiagnosticLogLevel::error, u"lost"_s, u"app"_s);
    QCoro::waitFor(service->drained());
    QVERIFY(QDir().rmdir(active));
    service->record(DiagnosticLogLevel::info, u"kept"_s, u"app"_s);
    QCoro::waitFor(service->drained());
    QCOMPARE(messages(readRecords(active)), QStringList{u"kept"_s});
  }

  void switchingOffAndOn() {
    auto service = start();
    QCoro::waitFor(service->setEnabled(true));  // same value: nothing
    QCoro::waitFor(service->setEnabled(false));
    service->record(DiagnosticLogLevel::info, u"while_off"_s, u"app"_s);
    QCOMPARE(m_prefs->values.value(u"diagnostic_log_enabled_v1"_s, true), false);
    QCoro::waitFor(service->setEnabled(false));
    QCoro::waitFor(service->setEnabled(true));
    service->record(DiagnosticLogLevel::info, u"while_on"_s, u"app"_s);
    QCoro::waitFor(service->drained());
    const auto records = readRecords(service->store().activePath());
    QCOMPARE(messages(records), (QStringList{u"diagnostic_log_initialized enabled=true"_s, u"diagnostic_log_disabled"_s,
                                             u"diagnostic_log_enabled"_s, u"while_on"_s}));
    QCOMPARE(Json::requireString(records[1], "module"), u"settings"_s);
    QCOMPARE(m_prefs->values.value(u"diagnostic_log_enabled_v1"_s), true);
  }

  void failedSwitchPutsTheFlagBack() {
    auto service = start();
    m_prefs->failWrites = true;
    const auto failure = QCoro::waitFor(failureOf(service->setEnabled(false)));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, std::rethrow_exception(failure.error));
    QVERIFY(service->isEnabled());
    // The chain is not blocked by the failure.
    service->record(DiagnosticLogLevel::info, u"after"_s, u"app"_s);
    QCoro::waitFor(service->drained());
    QCOMPARE(messages(readRecords(service->store().activePath())).last(), u"after"_s);
  }

  void clearLeavesOneRecordOrNone() {
    auto service = start();
    for (int i = 0; i < 5; ++i) service->record(DiagnosticLogLevel::info, u"x"_s, u"app"_s);
    QCoro::waitFor(service->clear());
    QCOMPARE(messages(readRecords(service->store().activePath())), QStringList{u"diagnostic_log_cleared"_s});

    QCoro::waitFor(service->setEnabled(false));
    QCoro::waitFor(service->clear());
    QCOMPARE(service->store().logFiles().size(), 1);
    QCOMPARE(QFileInfo(service->store().activePath()).size(), 0);
  }

  void errorHooksRecordAndChain() {
    auto service = start();
    const auto before = UnhandledTaskError::setHandler(&previousPlatformHandler);
    g_previousPlatformCalls = 0;
    DiagnosticErrorHooks::install(service);
    DiagnosticErrorHooks::install(service);  // not chained to itself
    QVERIFY(UnhandledTaskError::handler() == &DiagnosticErrorHooks::handlePlatformError);

    runDetached([]() -> QCoro::Task<void> {
      co_await QCoro::sleepFor(std::chrono::milliseconds(1));
      throw std::runtime_error("escaped at /home/ann/x");
    }());
    QTRY_COMPARE(g_previousPlatformCalls, 1);
    qCritical("render failed for user: 12345");
    qWarning("ordinary warning");
    QCoro::waitFor(service->drained());

    const auto records = readRecords(service->store().activePath());
    QCOMPARE(records.size(), 3);
    QCOMPARE(messageOf(records[1]), u"unhandled_platform_error"_s);
    QCOMPARE(Json::requireString(records[1], "module"), u"cpp"_s);
    QCOMPARE(Json::requireString(records[1], "errorType"), u"std::runtime_error"_s);
    QCOMPARE(Json::requireString(records[1], "error"), u"escaped at <path:redacted>"_s);
    QCOMPARE(messageOf(records[2]), u"unhandled_qt_error"_s);
    QCOMPARE(Json::requireString(records[2], "module"), u"qt"_s);
    QCOMPARE(Json::requireString(records[2], "error"), u"render failed for user <id:redacted>"_s);

    DiagnosticErrorHooks::uninstall();
    QVERIFY(UnhandledTaskError::handler() == &previousPlatformHandler);
    UnhandledTaskError::setHandler(before);
  }

private:
  std::shared_ptr<DiagnosticLogService> start() {
    return QCoro::waitFor(DiagnosticLogService::initialize(1709784306000, u"2.0.0"_s, 42, m_prefs));
  }

  std::unique_ptr<AppTestEnv> m_env;
  std::shared_ptr<FakePreferenceStore> m_prefs;
};

QTEST_GUILESS_MAIN(TestDiagnosticLogService)
#include "tst_diagnostic_log_service.moc"
