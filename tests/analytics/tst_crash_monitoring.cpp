/*
 * Starts crash monitoring on a temporary store and inspects both the client's options and scope
 * and the envelopes received by a loopback intake. A signed configuration may be cached first; on
 * start, a valid one supplies the settings or keeps the client off, while an expired one gives way
 * to the built-in default. Logged errors and image failures are then followed from the call to the
 * JSON that arrives. What has to be stored before launch, such as the user switch or a cached
 * configuration, must be in place before start().
 */
#include "analytics_service_fixture.h"
#include "analytics_test_server.h"
#include "app/sentry/sentry_app_monitoring.h"
#include "functionality/image/image_sync_progress.h"
#include "monitoring_config_signer.h"

#include <QNetworkAccessManager>
#include <QTest>

namespace {
constexpr qint64 kNowS = 1'780'000'000;

// Crash monitoring on a temporary preference file, sending to the loopback intake.
struct MonitoringFixture : AnalyticsServiceFixture {
  AnalyticsTestServer server;
  QNetworkAccessManager network;
  MonitoringConfigSigner signer;
  // Read by the verifier through a captured `this` each time it needs the time, so a test can let
  // a cached configuration expire by changing it. It is separate from the microsecond clock of the
  // base fixture.
  qint64 nowS = kNowS;
  std::shared_ptr<MonitoringConfigRepository> repository;
  std::shared_ptr<SentryAppMonitoring> monitoring;

  MonitoringFixture() {
    // The cache and the monitoring share one store, which is how a configuration accepted earlier
    // is found on start.
    repository = std::make_shared<MonitoringConfigRepository>(
        MonitoringConfigCache(store), MonitoringConfigVerifier(signer.anchor(), [this] { return nowS; }));
  }
  // Not part of the constructor, so that tests can fill the store and the cache first.
  void start() {
    TelemetryReleaseSettings settings;
    // The surrounding spaces are part of the test: the client's option has to come out trimmed.
    settings.crashDsn = u" https://builtin-key@intake.127.0.0.1/7 "_s;
    auto http = std::make_shared<NetworkAnalyticsHttpClient>(&network, server.loopbackRewrite());
    monitoring = std::make_shared<SentryAppMonitoring>(store, repository, std::make_shared<SentryClient>(http),
                                                       settings, u"3.2.1"_s, 321);
    runTask(monitoring->initialize());
  }
  // Passes the envelope through accept(), so it is verified against nowS. Call it while the
  // configuration is still valid and move the clock afterwards. The issue time is fixed at 10 s
  // before kNowS.
  void cache(const OrderedJson& payload, qint64 expiresAt = kNowS + 3600) {
    runTask(repository->accept(signer.envelope(payload, kNowS - 10, expiresAt, 3)));
  }
  // The event of the n-th envelope received.
  OrderedJson event(int n) const {
    const QList<QByteArray> lines = server.envelopes.at(n).body.split('\n');
    return Json::parse(lines.at(2));
  }
};
}  // namespace

class TestCrashMonitoring : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void localDefault() {
    MonitoringFixture f;
    f.start();
    QVERIFY(f.monitoring->isClientEnabled());
    const auto& o = f.monitoring->client().options();
    QCOMPARE(o.dsn, u"https://builtin-key@intake.127.0.0.1/7"_s);
    QCOMPARE(o.environment, u"production"_s);
    QCOMPARE(o.tracesSampleRate, 0.0);
    QCOMPARE(o.release, u"recipe@3.2.1+321"_s);
    QCOMPARE(o.dist, u"321"_s);
    QVERIFY(!o.enableAutoPerformanceTracing && !o.enableLogs && !o.anrEnabled && !o.enableNativeCrashHandling);
    QVERIFY(!o.sendDefaultPii && !o.attachScreenshot && !o.attachViewHierarchy);
    QCOMPARE(o.inAppIncludes, QStringList{u"recipe"_s});
    // The whole set is compared, so adding a default tag means changing this list. No analytics
    // tags appear, since no context has been set yet.
    QCOMPARE(f.monitoring->client().scope().tags(),
             (SentryTags{{u"savorlark.monitoring_provider"_s, u"sentry-compatible"_s},
                         {u"savorlark.platform"_s, u"windows"_s},
                         {u"savorlark.distribution"_s, u"windows"_s},
                         {u"savorlark.monitoring_config_source"_s, u"local-default"_s}}));
  }

  void cachedConfiguration_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("source");
    QTest::newRow("remote") << u""_s << true << u"remote-lkg"_s;
    // A valid configuration that disables monitoring wins over the built-in address: the client
    // stays off and does not fall back.
    QTest::newRow("windows disabled") << u"windowsOff"_s << false << QString();
    QTest::newRow("all disabled") << u"allOff"_s << false << QString();
    // An expired configuration, by contrast, is ignored and monitoring runs on the built-in
    // settings.
    QTest::newRow("expired") << u"expired"_s << true << u"local-default"_s;
  }
  void cachedConfiguration() {
    QFETCH(QString, change);
    QFETCH(bool, started);
    QFETCH(QString, source);
    MonitoringFixture f;
    OrderedJson p = MonitoringConfigSigner::payload();
    if (change == u"windowsOff"_s) p["platforms"]["windows"]["enabled"] = false;
    if (change == u"allOff"_s) p["enabled"] = false;
    // The expired case is accepted 5 s before its end; moving the clock by 10 s then puts it 5 s
    // past the end by the time of start().
    f.cache(p, change == u"expired"_s ? kNowS + 5 : kNowS + 3600);
    if (change == u"expired"_s) f.nowS += 10;
    f.start();
    QCOMPARE(f.monitoring->isClientEnabled(), started);
    // The checks below read the scope and options of a running client.
    if (!started) return;
    QCOMPARE(*f.monitoring->client().scope().tag(u"savorlark.monitoring_config_source"_s), source);
    if (source == u"remote-lkg"_s) {
      const auto& o = f.monitoring->client().options();
      // These values differ from the local default (production, rate 0.0), which shows that they
      // come from the cached payload.
      QCOMPARE(o.environment, u"staging"_s);
      QCOMPARE(o.dsn, u"https://pubkey@127.0.0.1/42"_s);
      QCOMPARE(o.tracesSampleRate, 0.25);
      QVERIFY(o.enableAutoPerformanceTracing && o.enableLogs && o.enableAppHangTracking && !o.anrEnabled);
      QVERIFY(!o.enableNativeCrashHandling);
    }
  }

  void switchOffSendsNothing() {
    MonitoringFixture f;
    // Stored before start(), as a user's earlier choice would be.
    runTask(f.store->setBool(SentryAppMonitoring::kUserSwitchKey, false));
    f.start();
    QVERIFY(!f.monitoring->isClientEnabled());
    // With the client off, both the direct call and the image reporter have to finish quietly.
    runTask(f.monitoring->captureLoggedError(u"sync_failed"_s, u"boom"_s, std::nullopt));
    auto reporter = SentryImageLoadFailureReporter::install(f.monitoring);
    reporter->report({u"file"_s, u"FormatError"_s, true, 1});
    QTest::qWait(50);  // nothing may be sent: time for a wrongly sent report to reach the server
    QCOMPARE(f.server.requestCount, 0);
  }

  void loggedErrorReachesIntake() {
    MonitoringFixture f;
    f.start();
    runTask(f.monitoring->setAnalyticsContext(u"inst-1"_s, u"sess-1"_s, u"acct-1"_s));
    // No description is given, so the event name itself becomes the exception text.
    runTask(f.monitoring->captureLoggedError(u"recipe_save_failed"_s, std::nullopt, u"at save()"_s));
    QCOMPARE(f.server.envelopes.size(), 1);
    // The 7 is the path of the built-in address and the key is its user part; together they shape
    // the request path and the authentication header.
    QCOMPARE(f.server.envelopes[0].path, u"/api/7/envelope/"_s);
    QVERIFY(f.server.envelopes[0].auth.contains("sentry_key=builtin-key"));
    const OrderedJson e = f.event(0);
    QCOMPARE(e["exception"]["values"][0]["type"].get<std::string>(), std::string("StateError"));
    QCOMPARE(QString::fromStdString(e["exception"]["values"][0]["value"].get<std::string>()), u"recipe_save_failed"_s);
    QCOMPARE(e["tags"]["savorlark.error_source"].get<std::string>(), std::string("legacy_logger"));
    QCOMPARE(e["tags"]["savorlark.error_event"].get<std::string>(), std::string("recipe_save_failed"));
    QCOMPARE(e["tags"]["savorlark.account_analytics_id"].get<std::string>(), std::string("acct-1"));
    // The account id is sent both as a tag and as the user id, so clearing the account has to
    // remove both.
    QCOMPARE(e["user"]["id"].get<std::string>(), std::string("acct-1"));
    // Event-only tags do not stay on the scope.
    QVERIFY(!f.monitoring->client().scope().tag(u"savorlark.error_event"_s));

    // Free texts pass the log's redactor before they leave.
    runTask(f.monitoring->captureLoggedError(u"import_failed"_s, u"cannot read /home/alice/secret-recipes.json"_s,
                                             std::nullopt));
    // Searches the raw body, so the user name from the path may not survive in the message, a tag
    // or elsewhere in the envelope.
    QVERIFY(!f.server.envelopes.last().body.contains("alice"));

    // A missing account removes the earlier tag and user; it does not mean "leave unchanged". The
    // session tag is replaced in the same call.
    runTask(f.monitoring->setAnalyticsContext(u"inst-1"_s, u"sess-2"_s, std::nullopt));
    QVERIFY(!f.monitoring->client().scope().tag(u"savorlark.account_analytics_id"_s));
    QVERIFY(!f.monitoring->client().scope().userId());
    QCOMPARE(*f.monitoring->client().scope().tag(u"savorlark.analytics_session_id"_s), u"sess-2"_s);
  }

  // A logged picture-sync failure carries each of its diagnostic fields as a tag of its own
  // event; any other logged error carries none.
  void pictureSyncFailureTags() {
    MonitoringFixture f;
    f.start();
    ImageSyncFailure failure(ImageSyncStage::putObject, u"put_failed"_s, u"abc"_s);
    failure.causeType = u"DioException"_s;
    failure.networkType = u"sendTimeout"_s;
    failure.causeMessage = u"refused"_s;
    // Monitoring receives only the event name and texts, not the failure object. The tags
    // therefore depend on the safe description, and its format has to stay in step with the code
    // that turns it into tags.
    runTask(f.monitoring->captureLoggedError(u"image_sync_failure"_s, imageSyncSafeDescription(failure),
                                             u"#0 upload()"_s));
    const OrderedJson e = f.event(0);
    QCOMPARE(e["tags"]["savorlark.error_event"].get<std::string>(), std::string("image_sync_failure"));
    QStringList keys;
    // Takes the field list from the production function, so a field added there is expected as a
    // tag here too; the fixed list below then has to be extended as well.
    for (const auto& [key, value] : imageSyncDiagnosticFields(failure)) {
      keys << key;
      const std::string tag = "savorlark.image_" + key.toStdString();
      QVERIFY2(e["tags"].contains(tag), tag.c_str());
      QCOMPARE(QString::fromStdString(e["tags"][tag].get<std::string>()), value);
    }
    QCOMPARE(keys, (QStringList{u"stage"_s, u"code"_s, u"causeType"_s, u"networkType"_s, u"imageRef"_s}));
    // The free cause text is set on the failure but is not a diagnostic field, so it gets no tag.
    QVERIFY(!e["tags"].contains("savorlark.image_causeMessage"));
    QVERIFY(!f.monitoring->client().scope().tag(u"savorlark.image_stage"_s));  // this event only

    runTask(f.monitoring->captureLoggedError(u"recipe_save_failed"_s, u"disk full"_s, std::nullopt));
    QVERIFY(!f.event(1)["tags"].contains("savorlark.image_stage"));
  }

  void imageReports() {
    MonitoringFixture f;
    f.start();
    // Microseconds, changed below to step through the 300 s window. Like `sent`, it is captured by
    // reference and declared before the reporter, so it outlives it.
    qint64 now = 1'000'000'000'000'000;
    QList<ImageLoadSentryEvent> sent;
    // The event is taken by value, so the coroutine owns its copy.
    SentryImageLoadFailureReporter reporter(
        [&sent](ImageLoadSentryEvent e) -> QCoro::Task<void> {
          sent << e;
          co_return;
        },
        [] { return true; }, [&now] { return now; });
    reporter.report({u"file"_s, u"FormatError"_s, true, 1});
    reporter.report({u"file"_s, u"FormatError"_s, true, 1});
    // QTRY_COMPARE keeps the event loop running until the count is reached, so delivery may happen
    // after report() returns.
    QTRY_COMPARE(sent.size(), 1);
    // At 299 s the repeat is still dropped; one second later, exactly 300 s after the first, it is
    // sent. The dropped report therefore does not restart the window.
    now += 299'000'000;
    reporter.report({u"file"_s, u"FormatError"_s, true, 1});
    now += 1'000'000;
    reporter.report({u"file"_s, u"FormatError"_s, true, 1});
    QTRY_COMPARE(sent.size(), 2);

    // 130 different keys are all sent, giving 2 + 130 = 132, but no more than 128 are remembered.
    // The limit bounds memory, not the number of reports.
    for (qint64 key = 100; key < 100 + 130; ++key) reporter.report({u"network"_s, u"E"_s, std::nullopt, key});
    QCOMPARE(reporter.keyCount(), 128);
    QTRY_COMPARE(sent.size(), 132);

    const auto long80 = ImageLoadSentryEvent::fromFailure({u"s"_s, QString(80, u'x'), false, 0}, std::nullopt);
    // The 80 characters are cut to 64.
    QCOMPARE(long80.causeType.size(), 64);
    // Replacement works per character, not per UTF-8 byte: two letters and a space give three
    // underscores.
    QCOMPARE(ImageLoadSentryEvent::fromFailure({u"s"_s, u"ü é"_s, false, 0}, std::nullopt).causeType, u"___"_s);
    QCOMPARE(ImageLoadSentryEvent::fromFailure({u"s"_s, QString(), false, 0}, std::nullopt).causeType, u"Error"_s);
    // Angle brackets, points and hyphens are kept, and a missing file flag reads "unknown" instead
    // of "false".
    QCOMPARE(ImageLoadSentryEvent::fromFailure({u"s"_s, u"List<int>.x-y"_s, std::nullopt, 0}, std::nullopt).toString(),
             u"ImageLoadSentryEvent(source=s, causeType=List<int>.x-y, fileExists=unknown)"_s);

    // Through the monitoring: tags of the image event.
    auto installed = SentryImageLoadFailureReporter::install(f.monitoring);
    installed->report({u"network"_s, u"Timeout"_s, false, 9});
    QTRY_COMPARE(f.server.envelopes.size(), 1);
    const OrderedJson e = f.event(0);
    QCOMPARE(e["tags"]["savorlark.error_category"].get<std::string>(), std::string("image_load"));
    QCOMPARE(e["tags"]["savorlark.image_file_exists"].get<std::string>(), std::string("false"));
    QCOMPARE(e["exception"]["values"][0]["value"].get<std::string>(),
             std::string("ImageLoadException(source=network, causeType=Timeout, fileExists=false)"));
  }

  void validationCaptures() {
    MonitoringFixture f;
    f.start();
    // Despite its name this sends nothing: it leaves a breadcrumb and a tag on the scope, ready
    // for a crash that may follow.
    f.monitoring->prepareCrash(u"native-crash"_s);
    runTask(f.monitoring->captureMessage());
    QCOMPARE(f.event(0)["message"].get<std::string>(),
             std::string("Savorlark Alibaba Cloud Sentry validation: message"));
    // The message's own tag hides the scope's value in this event only.
    QCOMPARE(f.event(0)["tags"]["savorlark.test_case"].get<std::string>(), std::string("message"));
    QCOMPARE(f.event(0)["breadcrumbs"]["values"][0]["message"].get<std::string>(),
             std::string("Triggering native-crash"));
    // The scope still holds the earlier value, so sending the message did not overwrite what a
    // later crash report would carry.
    QCOMPARE(*f.monitoring->client().scope().tag(u"savorlark.test_case"_s), u"native-crash"_s);
  }
};

QTEST_GUILESS_MAIN(TestCrashMonitoring)
#include "tst_crash_monitoring.moc"
