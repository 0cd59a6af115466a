/*
 * Runs the whole analytics runtime against a loopback server, from recording an event to the
 * signed upload. RuntimeFixture adds the server, signer and switches to the service fixture; a
 * test sets switches or cached configuration first, then calls startRuntime, then drives the
 * runtime and looks at the queue and the requests received. Time moves only when a test changes
 * *now, while real waiting serves just to let detached flushes finish. The runtime is a single
 * instance for the process, so it is reset around each fixture.
 */
#include "analytics_service_fixture.h"
#include "analytics_test_server.h"
#include "app/analytics/product_analytics_runtime.h"
#include "monitoring_config_signer.h"

#include <QNetworkAccessManager>
#include <QTest>

namespace F = ProductAnalyticsEventDraft;

namespace {
constexpr qint64 kS = 1'000'000;

// A runtime on temporary files whose server side is the loopback server.
struct RuntimeFixture : AnalyticsServiceFixture {
  AnalyticsTestServer server;
  QNetworkAccessManager network;
  MonitoringConfigSigner signer;
  bool signedIn = false;
  bool crashSwitch = true;
  QList<std::optional<QString>> contextAccounts;
  std::shared_ptr<ProductAnalyticsRuntime> runtime;

  RuntimeFixture() {
    ProductAnalyticsRuntime::resetForTests();
    const QString expiry = ProductAnalyticsEvent::formatInstant(*now + 3600 * kS);
    // *now is in microseconds, so dividing by kS gives the seconds wanted here. The credentials
    // run for 3600 s, longer than the steps the upload tests take.
    server.credentialsData = server.credentialsJson(*now / kS, expiry);
  }
  ~RuntimeFixture() {
    // Detached flushes and their file writes end before the folder goes.
    if (runtime) {
      runTask(runtime->flush(false));
      settle();
    }
    ProductAnalyticsRuntime::resetForTests();
  }

  // Each call gives a new repository over the same store, so a configuration accepted through one
  // is found in the cache by the one startRuntime makes. Its anchor comes from the test signer, so
  // only envelopes from that signer pass.
  std::shared_ptr<MonitoringConfigRepository> repository() {
    auto clock = now;
    return std::make_shared<MonitoringConfigRepository>(
        MonitoringConfigCache(store), MonitoringConfigVerifier(signer.anchor(), [clock] { return *clock / kS; }));
  }

  // Switches, cached configuration and stored preferences that should count at start must be set
  // before this call.
  void startRuntime() {
    ProductAnalyticsRuntimePorts deps;
    deps.preferences = store;
    deps.api = std::make_shared<LoopbackAnalyticsConfigApi>(&network, server.base());
    deps.http = std::make_shared<NetworkAnalyticsHttpClient>(&network, server.loopbackRewrite());
    deps.monitoringRepository = repository();
    deps.supportFolder = dir.path();
    deps.versionName = u"3.2.1"_s;
    deps.buildNumber = 321;
    deps.crashMonitoringEnabled = [this] { return crashSwitch; };
    // Keeps only the account argument of each call; nullopt stands for a context without an
    // account.
    deps.setMonitoringContext = [this](QString, QString, std::optional<QString> account) -> QCoro::Task<void> {
      contextAccounts << account;
      co_return;
    };
    auto clock = now;
    deps.nowUs = [clock] { return *clock; };
    // A fixed value instead of chance makes each run behave alike.
    deps.random = [] { return 0.0; };
    runtime = runTask(ProductAnalyticsRuntime::initialize(
        deps, [this] { return signedIn; }, u"fresh_install"_s));
    settle();
  }
  // Lets the detached flushes finish.
  void settle() {
    runTask(runtime->service().drained());
    QTest::qWait(80);  // detached flushes tell no end; before a teardown they must have run
  }
  // Returns the live list, not a copy, so later recording or uploading changes what the reference
  // shows.
  const QList<ProductAnalyticsEvent>& queued() const { return runtime->service().queue().events(); }
  // One request can carry several logs, so the logs are added up across all requests.
  int uploadedLogs() const {
    int n = 0;
    for (const auto& p : server.putLogs) n += int(p.logs.size());
    return n;
  }
};
}  // namespace

class TestAnalyticsRuntime : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void instanceBeforeInitialize() {
    ProductAnalyticsRuntime::resetForTests();
    QVERIFY(!ProductAnalyticsRuntime::startedInstance());
    try {
      ProductAnalyticsRuntime::instance();
      QFAIL("instance before initialize");
    } catch (const std::logic_error& e) {
      QCOMPARE(QString::fromUtf8(e.what()), u"ProductAnalyticsRuntime is not initialized"_s);
    }
  }

  // With nothing cached the runtime starts with configuration version 1 and a sample rate of 1.0,
  // and the uploaded logs show both values.
  void defaultsWithoutCachedConfiguration() {
    RuntimeFixture f;
    f.startRuntime();
    QCOMPARE(ProductAnalyticsRuntime::instance(), f.runtime);
    // The start-up forced flush delivered the two start events.
    QTRY_COMPARE(f.uploadedLogs(), 2);
    QVERIFY(f.server.putLogs[0].signatureValid);
    const auto& first = f.server.putLogs[0].logs[0];
    QVERIFY(first.contains({u"analytics_config_version"_s, u"1"_s}));
    QVERIFY(first.contains({u"sample_rate"_s, u"1.0"_s}));
    // The minimum attempt interval is 30 s.
    QVERIFY(runTask(f.runtime->recordEvent(F::welcomeGuideAction(u"shown"_s))));
    f.settle();
    // The flush at start-up counts as the last attempt, and the clock has not moved since, so this
    // one is deferred. Exactly 30 s later it is allowed.
    QCOMPARE(runTask(f.runtime->flush()), AnalyticsFlushOutcome::deferred);
    *f.now += 30 * kS;
    QCOMPARE(runTask(f.runtime->flush()), AnalyticsFlushOutcome::uploaded);
    QCOMPARE(f.contextAccounts.size(), 1);
  }

  void switchedOffNothingReachesTheServer_data() {
    QTest::addColumn<bool>("remote");
    QTest::newRow("analytics switch off") << false;
    QTest::newRow("remote analytics disabled") << true;
  }
  void switchedOffNothingReachesTheServer() {
    QFETCH(bool, remote);
    RuntimeFixture f;
    if (remote) {
      // The remote switch is set through a signed envelope accepted before the start, the other
      // row through the local preference. Either one alone must silence everything.
      auto p = MonitoringConfigSigner::payload();
      p["analytics"]["enabled"] = false;
      runTask(f.repository()->accept(f.signer.envelope(p, *f.now / kS - 10, *f.now / kS + 3600, 4)));
    } else {
      runTask(f.store->setBool(AnalyticsLocalState::kBehaviorEnabledKey, false));
    }
    f.startRuntime();
    f.runtime->record(F::welcomeGuideAction(u"shown"_s));
    runTask(f.runtime->recordHomeReady(u"login"_s));
    runTask(f.runtime->onBackground());
    runTask(f.runtime->onForeground());
    // Even a forced flush must send nothing.
    runTask(f.runtime->flush(true));
    f.settle();
    QVERIFY(f.queued().isEmpty());
    // Counts requests of every kind, so fetching credentials or configuration would fail the test
    // too.
    QCOMPARE(f.server.requestCount, 0);
    QVERIFY(!QFile::exists(f.dir.filePath(u"analytics/events-v1.json"_s)));
  }

  void remoteSettingsToggleUploads() {
    RuntimeFixture f;
    f.startRuntime();
    QTRY_COMPARE(f.uploadedLogs(), 2);
    runTask(f.runtime->applyRemoteConfig({false, 1.0, 60}, 5));
    QVERIFY(!f.runtime->uploadActive());
    QCOMPARE(runTask(f.runtime->flush(true)), AnalyticsFlushOutcome::disabled);
    // While switched off, the event is not stored for later but refused, so it cannot show up in
    // the count of 4 below.
    QVERIFY(!runTask(f.runtime->recordEvent(F::welcomeGuideAction(u"shown"_s))));
    runTask(f.runtime->applyRemoteConfig({true, 1.0, 60}, 6));
    f.settle();
    // Re-enabled: the restart events went out at once with a forced flush.
    QTRY_COMPARE(f.uploadedLogs(), 4);
    QVERIFY(f.server.putLogs.last().logs[0].contains({u"property_reason"_s, u"reenable"_s}));
    // The second argument of applyRemoteConfig travels with the events as their configuration
    // version, here 6.
    QVERIFY(f.server.putLogs.last().logs[0].contains({u"analytics_config_version"_s, u"6"_s}));
  }

  void usageSnapshot() {
    RuntimeFixture f;
    f.startRuntime();
    // Searches from the back for the newest snapshot, as other events may have been queued after
    // it. The pointer refers into the live queue and holds only until the queue changes.
    const auto lastSnapshot = [&]() -> const ProductAnalyticsEvent* {
      for (qsizetype i = f.queued().size() - 1; i >= 0; --i)
        if (f.queued()[i].name() == u"usage_state_snapshot"_s) return &f.queued()[i];
      return nullptr;
    };
    // The plan count comes before the recipe count. 2'000'000 recipes are cut to the cap of
    // 1'000'000 and flagged as capped, while the 5 plan entries stay as they are.
    runTask(f.runtime->recordUsageSnapshot(u"local_loaded"_s, 5, 2'000'000));
    const auto* e = lastSnapshot();
    QVERIFY(e);
    QCOMPARE(e->fields().properties.value(u"recipe_current_count"_s).toLongLong(), 1'000'000);
    QCOMPARE(e->fields().properties.value(u"plan_current_count"_s).toLongLong(), 5);
    QCOMPARE(e->fields().properties.value(u"count_capped"_s).toBool(), true);
    // The id is copied because e may no longer be valid once the next snapshot is recorded.
    const QString firstId = e->eventId();
    *f.now += 3600 * kS;
    runTask(f.runtime->recordUsageSnapshot(u"local_loaded"_s, 5, 2'000'000));
    // Unchanged counts add no second snapshot an hour later; the newest one is still the first.
    QCOMPARE(lastSnapshot()->eventId(), firstId);
    runTask(f.runtime->recordUsageSnapshot(u"local_loaded"_s, -3, 7));
    QVERIFY(lastSnapshot()->eventId() != firstId);
    // A count of -3 is raised to 0. That does not count as capping, so the flag stays false.
    QCOMPARE(lastSnapshot()->fields().properties.value(u"plan_current_count"_s).toLongLong(), 0);
    QCOMPARE(lastSnapshot()->fields().properties.value(u"count_capped"_s).toBool(), false);
  }

  void homeReadyFirstObserved() {
    RuntimeFixture f;
    f.startRuntime();
    // The first home event carries true and later ones false, even though the reason differs.
    runTask(f.runtime->recordHomeReady(u"local_session"_s));
    QCOMPARE(f.queued().last().fields().properties.value(u"is_first_observed_home"_s).toBool(), true);
    runTask(f.runtime->recordHomeReady(u"login"_s));
    QCOMPARE(f.queued().last().fields().properties.value(u"is_first_observed_home"_s).toBool(), false);
  }

  void identityRefreshWithCrashMonitoringOnly() {
    RuntimeFixture f;
    // Analytics is off and crash monitoring on, which is enough for the account identity to be
    // fetched and passed to the monitoring context.
    runTask(f.store->setBool(AnalyticsLocalState::kBehaviorEnabledKey, false));
    f.startRuntime();
    OrderedJson identity = OrderedJson::object();
    identity["accountAnalyticsId"] = "11111111-2222-4333-8444-555555555555";
    identity["issuedAt"] = *f.now / kS;
    identity["expiresAt"] = *f.now / kS + 7 * 86'400;
    identity["claim"] = "signed-claim";
    f.server.identityData = identity;
    f.signedIn = true;
    runTask(f.runtime->onAuthenticated());
    QCOMPARE(f.server.identityRequests, 1);
    QCOMPARE(f.runtime->service().accountIdentity()->accountAnalyticsId, u"11111111-2222-4333-8444-555555555555"_s);
    QCOMPARE(f.contextAccounts.last(), std::optional<QString>(u"11111111-2222-4333-8444-555555555555"_s));
    // Not needed again within the hour, and never with both switches off.
    runTask(f.runtime->refreshAccountIdentity());
    QCOMPARE(f.server.identityRequests, 1);
    runTask(f.runtime->onSignedOut());
    QVERIFY(!f.runtime->service().accountIdentity());
    // Signing out clears the identity in the service and also hands the monitoring context an
    // empty account.
    QCOMPARE(f.contextAccounts.last(), std::nullopt);
    f.crashSwitch = false;
    // signedIn is still true and the refresh is forced, so the two switches are all that holds the
    // request back.
    runTask(f.runtime->refreshAccountIdentity(true));
    QCOMPARE(f.server.identityRequests, 1);
    // Analytics was off throughout: nothing was uploaded.
    QVERIFY(f.server.putLogs.isEmpty());
  }

  void failureTextCarriesKindAndStatusOnly() {
    const auto text = [](auto error) { return ProductAnalyticsRuntime::failureText(std::make_exception_ptr(error)); };
    QCOMPARE(text(AnalyticsUploadException(AnalyticsUploadFailureKind::retryable, 503)),
             u"product_analytics_failure type=AnalyticsUploadException kind=retryable status=503"_s);
    QCOMPARE(text(AnalyticsUploadException(AnalyticsUploadFailureKind::retryable, std::nullopt)),
             u"product_analytics_failure type=AnalyticsUploadException kind=retryable status=none"_s);
    // The message of the exception must not appear in the text; for this type the type name is all
    // that is reported.
    QCOMPARE(text(AnalyticsFormatError("Invalid action for welcome_guide_action")),
             u"product_analytics_failure type=AnalyticsFormatError"_s);
  }

  void backgroundForcesFlush() {
    RuntimeFixture f;
    f.startRuntime();
    QTRY_COMPARE(f.uploadedLogs(), 2);
    runTask(f.runtime->recordEvent(F::welcomeGuideAction(u"shown"_s)));
    // Waiting first gives an unwanted upload time to arrive, so the unchanged count of 2 means
    // something.
    f.settle();
    QCOMPARE(f.uploadedLogs(), 2);  // within the minimum interval
    // The clock has not moved since the start-up flush, so the third log can only get out because
    // this flush ignores the minimum interval.
    runTask(f.runtime->onBackground());
    QTRY_COMPARE(f.uploadedLogs(), 3);
  }
};

QTEST_GUILESS_MAIN(TestAnalyticsRuntime)
#include "tst_analytics_runtime.moc"
