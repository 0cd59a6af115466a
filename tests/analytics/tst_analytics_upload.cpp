/*
 * Sends queued analytics events through the real signing, encoding and HTTP classes to a loopback
 * server, which decodes and checks what arrives. A flush takes events from the queue, obtains or
 * reuses credentials, posts one signed batch and, on success, removes the events; on failure it
 * keeps them and sets the time of the next attempt. The clock and the random draw are injected, so
 * waiting times come out exact. Signing, encoding, endpoint and backoff rules are also tested
 * directly, without the fixture.
 */
#include "analytics_service_fixture.h"
#include "analytics_test_server.h"
#include "app/analytics/analytics_upload.h"

#include <QNetworkAccessManager>
#include <QTest>

namespace F = ProductAnalyticsEventDraft;

namespace {
constexpr qint64 kS = 1'000'000;

// The service, a loopback server and a coordinator uploading to it.
struct UploadFixture : AnalyticsServiceFixture {
  AnalyticsTestServer server;
  // Members are destroyed in reverse order, so the coordinator and the API object are released
  // before the network manager they use. Keep this order when adding members.
  QNetworkAccessManager network;
  std::shared_ptr<LoopbackAnalyticsConfigApi> api;
  std::shared_ptr<AnalyticsUploadCoordinator> coordinator;
  // Stands in for the random number of the backoff: 0.0 gives the shortest wait, a value just
  // below 1 the longest.
  double draw = 0.0;

  UploadFixture() {
    api = std::make_shared<LoopbackAnalyticsConfigApi>(&network, server.base());
    auto http = std::make_shared<NetworkAnalyticsHttpClient>(&network, server.loopbackRewrite());
    // The lambdas copy this handle, so moving *now forward changes the time for uploader and
    // coordinator together.
    auto clock = now;
    auto uploader = std::make_shared<SlsAnalyticsBatchUploader>(http, [clock] { return *clock; });
    auto provider = std::make_shared<KestrelAnalyticsCredentialsProvider>(api, service);
    // Two callbacks capture `this`, so the fixture has to stay where it was built. The 30 is the
    // minimum number of seconds between unforced attempts.
    coordinator = std::make_shared<AnalyticsUploadCoordinator>(
        queue, provider, uploader, [this](std::exception_ptr e) { reportFailure(e); }, 30, [clock] { return *clock; },
        [this] { return draw; });
    issueCredentials(3600);
  }
  // Rethrowing is the way to get at the text behind an exception_ptr. Only types derived from
  // std::exception are turned into text; others pass through.
  void reportFailure(std::exception_ptr e) {
    try {
      std::rethrow_exception(e);
    } catch (const std::exception& x) {
      failures << QString::fromUtf8(x.what());
    }
  }
  // Credentials issued now that expire in `seconds`.
  void issueCredentials(qint64 seconds, const QString& logstore = u"events"_s) {
    // The server keeps giving this prepared answer until the method is called again, so a renewal
    // without a new call receives the same expiry time.
    const QString expiry = ProductAnalyticsEvent::formatInstant(*now + seconds * kS);
    server.credentialsData = server.credentialsJson(*now / kS, expiry, logstore);
  }
  AnalyticsFlushOutcome flush(bool force = false) { return runTask(coordinator->flush(force)); }
};
}  // namespace

Q_DECLARE_METATYPE(AnalyticsUploadFailureKind)

class TestAnalyticsUpload : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // The process-wide client outlives the network of the session it was made in: a post then
  // fails as a transport error instead of reaching freed memory, and goes out again through
  // the network it is given next.
  void clientOutlivingItsNetwork() {
    AnalyticsTestServer server;
    auto first = std::make_unique<QNetworkAccessManager>();
    NetworkAnalyticsHttpClient http(first.get(), server.loopbackRewrite());
    const QUrl url(u"https://recipe-analytics.127.0.0.1/logstores/events/shards/lb"_s);
    // Destroys the manager while the client still refers to it, as happens when a session ends.
    first.reset();
    QVERIFY_THROWS_EXCEPTION(AnalyticsTransportError, runTask(http.post(url, {{"content-type", "application/x-protobuf"}}, "x", 5000)));
    QNetworkAccessManager next;
    http.setNetwork(&next);
    QVERIFY(runTask(http.post(url, {{"content-type", "application/x-protobuf"}}, "x", 5000)) > 0);
    // One arrival for two posts: the failed one never reached the server.
    QCOMPARE(server.putLogs.size(), 1);
  }

  void signatureGoldenVector() {
    // Computed independently (HMAC-SHA1 over the documented text, base64).
    const QList<SlsRequestSigner::Header> headers{{u" X-Log-BodyRawSize "_s, u" 1234 "_s},
                                                  {u"x-acs-security-token"_s, u"tok/en+1"_s},
                                                  {u"content-type"_s, u"ignored"_s},
                                                  {u"x-log-signaturemethod"_s, u"hmac-sha1"_s},
                                                  {u"x-log-apiversion"_s, u"0.6.0"_s}};
    // The inputs exercise the canonical form: a padded, mixed-case header, headers out of order, a
    // content-type entry besides the separate argument, a non-ASCII letter in the key and a space
    // in the store name. Changing any normalising step that affects the signed text changes the
    // signature.
    QCOMPARE(SlsRequestSigner::authorization(u"LTAIkey"_s, u"secéret"_s, u"0F8A1C6D2B3E4F5A6B7C8D9E0F1A2B3C"_s,
                                             u"application/x-protobuf"_s, u"Wed, 16 Dec 2026 08:05:09 GMT"_s, headers,
                                             SlsAnalyticsBatchUploader::resourceFor(u"my store"_s)),
             u"LOG LTAIkey:WKHsN6rczcBr4hirn4EdeEFd2eU="_s);
    // 1'797'408'309 s after the epoch, given in microseconds. It is the same date as in the signed
    // text above.
    QCOMPARE(SlsAnalyticsBatchUploader::httpDate(1'797'408'309'000'000), u"Wed, 16 Dec 2026 08:05:09 GMT"_s);
  }

  void encoding() {
    // 300 is 2 * 128 + 44. The low seven bits, 0x2C, come first with the continuation bit set
    // (0xAC), followed by 2.
    QCOMPARE(SlsLogGroupEncoder::varint(300), QByteArray("\xAC\x02"));
    // The explicit length is needed: without it QByteArray would stop at the NUL and be empty.
    QCOMPARE(SlsLogGroupEncoder::varint(0), QByteArray("\x00", 1));
    QVERIFY_THROWS_EXCEPTION(AnalyticsFormatError, SlsLogGroupEncoder::varint(-1));
    // A batch holds 1 to 50 events: none and 51 are refused, and 50 pass once the last one is
    // removed.
    QVERIFY_THROWS_EXCEPTION(AnalyticsFormatError, SlsLogGroupEncoder::encode({}, 1));
    QList<ProductAnalyticsEvent> many;
    for (int i = 0; i < 51; ++i) many << makeEvent(F::accountGateViewed());
    QVERIFY_THROWS_EXCEPTION(AnalyticsFormatError, SlsLogGroupEncoder::encode(many, 1));
    many.removeLast();
    AnalyticsTestServer::PutLogs decoded;
    // The second argument is used twice, as the time of the logs and as the text of the server
    // time tag.
    AnalyticsTestServer::decodeLogGroup(SlsLogGroupEncoder::encode(many, 1'780'000'000), decoded);
    QCOMPARE(decoded.logs.size(), 50);
    QCOMPARE(decoded.logTimes.first(), 1'780'000'000);
    QCOMPARE(decoded.tags, (QList<std::pair<QString, QString>>{{u"analytics_server_time_anchor"_s, u"1780000000"_s}}));
    // Whole numbers keep one decimal. Small values stay in plain decimal down to 0.000001 and
    // switch to an exponent without padding at 1e-7.
    QCOMPARE(SlsLogGroupEncoder::formatReal(1.0), u"1.0"_s);
    QCOMPARE(SlsLogGroupEncoder::formatReal(0.25), u"0.25"_s);
    QCOMPARE(SlsLogGroupEncoder::formatReal(0.000001), u"0.000001"_s);
    QCOMPARE(SlsLogGroupEncoder::formatReal(1e-7), u"1e-7"_s);
  }

  void endpoints_data() {
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("expected");  // empty: rejected
    QTest::newRow("plain host") << u"https://cn-hz.log.example.com"_s << u"https://proj.cn-hz.log.example.com"_s;
    QTest::newRow("slash and port") << u"https://cn-hz.log.example.com:8443/"_s
                                    << u"https://proj.cn-hz.log.example.com:8443"_s;
    // A host that already starts with the project and a point is left alone, so the prefix is not
    // doubled.
    QTest::newRow("already prefixed") << u"https://proj.cn-hz.log.example.com"_s
                                      << u"https://proj.cn-hz.log.example.com"_s;
    // Starting with the same letters is not enough: without the point after "proj" the host still
    // gets the prefix.
    QTest::newRow("prefix without point") << u"https://projx.example.com"_s << u"https://proj.projx.example.com"_s;
    QTest::newRow("http") << u"http://cn-hz.log.example.com"_s << QString();
    QTest::newRow("query") << u"https://cn-hz.log.example.com?a=1"_s << QString();
    QTest::newRow("fragment") << u"https://cn-hz.log.example.com#x"_s << QString();
    QTest::newRow("path") << u"https://cn-hz.log.example.com/v1"_s << QString();
    QTest::newRow("no host") << u"https:///"_s << QString();
  }
  void endpoints() {
    QFETCH(QString, endpoint);
    QFETCH(QString, expected);
    AnalyticsSlsCredentialsInfo c;
    c.endpoint = endpoint;
    c.project = u"proj"_s;
    // Stays empty when the endpoint is rejected, which is how the rows with an empty expectation
    // match. Another exception type would escape and fail the row.
    QString got;
    try {
      got = SlsAnalyticsBatchUploader::resolveEndpoint(c).toString();
    } catch (const AnalyticsFormatError& e) {
      QCOMPARE(QString::fromUtf8(e.what()), u"Invalid analytics SLS endpoint"_s);
    }
    QCOMPARE(got, expected);
  }

  void backoffBounds() {
    // The values fit a window from half of 30 * 2^(n-1) up to the whole, clamped to 30..3600. One
    // failure gives 15..30, so 30 whatever the draw; two give 30..60; three give 60..120.
    QCOMPARE(AnalyticsUploadCoordinator::backoffSeconds(1, 0.0), 30);
    QCOMPARE(AnalyticsUploadCoordinator::backoffSeconds(1, 0.999), 30);
    QCOMPARE(AnalyticsUploadCoordinator::backoffSeconds(2, 0.0), 30);
    QCOMPARE(AnalyticsUploadCoordinator::backoffSeconds(2, 0.999999), 60);
    QCOMPARE(AnalyticsUploadCoordinator::backoffSeconds(3, 0.0), 60);
    QCOMPARE(AnalyticsUploadCoordinator::backoffSeconds(3, 0.999999), 120);
    // Here even the low end, 3840, is above the ceiling, so the draw no longer matters.
    QCOMPARE(AnalyticsUploadCoordinator::backoffSeconds(9, 0.0), 3600);
    // A long run of failures must not overflow the doubling.
    QCOMPARE(AnalyticsUploadCoordinator::backoffSeconds(40, 0.5), 3600);
    QCOMPARE(AnalyticsUploadCoordinator::backoffSeconds(0, 0.0), 30);
  }

  void uploadsSignedBatchAndDefers() {
    UploadFixture f;
    // Replaces the fixture's credentials before the first flush, because once fetched they are
    // cached. The space in the name has to appear escaped in the request path.
    f.issueCredentials(3600, u"my store"_s);
    f.start();
    // Queued behind the two start events, so it is the last of the three logs checked below.
    runTask(f.service->record(F::usageStateSnapshot(12, 3, u"local_loaded"_s, false)));
    QCOMPARE(f.flush(), AnalyticsFlushOutcome::uploaded);
    QCOMPARE(f.server.putLogs.size(), 1);
    // This reference and `contents` point into the server's list, which later uploads extend; use
    // them only before the next flush.
    const auto& put = f.server.putLogs[0];
    QVERIFY(put.signatureValid);
    QVERIFY(put.md5Valid);
    QCOMPARE(put.path, u"/logstores/my%20store/shards/lb"_s);
    QCOMPARE(put.header("x-acs-security-token"), QByteArray("token-loopback"));
    QCOMPARE(put.header("x-log-apiversion"), QByteArray("0.6.0"));
    QCOMPARE(put.logs.size(), 3);
    QCOMPARE(put.logTimes, (QList<qint64>{*f.now / kS, *f.now / kS, *f.now / kS}));
    const auto& contents = put.logs.last();
    QStringList keys;
    for (const auto& [k, v] : contents) keys << k;
    QCOMPARE(keys.first(), u"envelope_version"_s);
    // Properties come after the envelope fields, in the order of the draft and with a common
    // prefix.
    QCOMPARE(keys.mid(keys.size() - 4),
             (QStringList{u"property_recipe_current_count"_s, u"property_plan_current_count"_s,
                          u"property_data_state"_s, u"property_count_capped"_s}));
    // All values travel as text, so the rate is "1.0" and the flag "false".
    QVERIFY(contents.contains({u"sample_rate"_s, u"1.0"_s}));
    QVERIFY(contents.contains({u"property_count_capped"_s, u"false"_s}));
    QVERIFY(contents.contains({u"property_recipe_current_count"_s, u"12"_s}));
    QVERIFY(f.queue->events().isEmpty());
    // The credentials request carried the installation and metadata.
    QCOMPARE(f.server.credentialsBodies[0]["platform"].get<std::string>(), std::string("windows"));
    QCOMPARE(f.server.credentialsBodies[0]["buildNumber"].get<qint64>(), 321);

    runTask(f.service->record(F::welcomeGuideAction(u"shown"_s)));
    // A success also starts the 30 s wait, so a new event is held back at 0 s and at 29 s. Forcing
    // skips the wait.
    QCOMPARE(f.flush(), AnalyticsFlushOutcome::deferred);
    *f.now += 29 * kS;
    QCOMPARE(f.flush(), AnalyticsFlushOutcome::deferred);
    QCOMPARE(f.flush(true), AnalyticsFlushOutcome::uploaded);
    QCOMPARE(f.flush(true), AnalyticsFlushOutcome::empty);
    // Both uploads used the same cached credentials.
    QCOMPARE(f.server.credentialsRequests, 1);
  }

  void failures_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("credentialsKept");
    // Although 204 is a 2xx status, it is not accepted as a stored batch.
    QTest::newRow("204") << 204 << u"AnalyticsUploadException(kind=permanent, status=204)"_s << true;
    QTest::newRow("503") << 503 << u"AnalyticsUploadException(kind=retryable, status=503)"_s << true;
    QTest::newRow("429") << 429 << u"AnalyticsUploadException(kind=retryable, status=429)"_s << true;
    // Of these statuses only 403 discards the cached credentials, so the next attempt asks for new
    // ones.
    QTest::newRow("403") << 403 << u"AnalyticsUploadException(kind=unauthorized, status=403)"_s << false;
    QTest::newRow("400") << 400 << u"AnalyticsUploadException(kind=permanent, status=400)"_s << true;
  }
  void failures() {
    QFETCH(int, status);
    QFETCH(QString, message);
    QFETCH(bool, credentialsKept);
    UploadFixture f;
    f.start();
    f.server.putLogsStatus = status;
    QCOMPARE(f.flush(), AnalyticsFlushOutcome::failed);
    QCOMPARE(f.failures, QStringList{message});
    QCOMPARE(f.coordinator->hasCredentials(), credentialsKept);
    // The events stay queued after every kind of failure in the table, including the permanent
    // ones.
    QCOMPARE(f.queue->events().size(), 2);
    QCOMPARE(*f.coordinator->nextAttemptUs(), *f.now + 30 * kS);
  }

  void backoffGrowsAndSuccessResets() {
    UploadFixture f;
    f.start();
    f.server.putLogsStatus = 503;
    f.draw = 0.999999;
    // Forcing is required, since the clock stands still and the first failure already moves the
    // next attempt into the future.
    for (int i = 0; i < 3; ++i) QCOMPARE(f.flush(true), AnalyticsFlushOutcome::failed);
    // With the draw near 1 the waits are 30, 60 and 120 s; the third one counts from the current
    // time.
    QCOMPARE(*f.coordinator->nextAttemptUs(), *f.now + 120 * kS);
    *f.now += 59 * kS;
    QCOMPARE(f.flush(), AnalyticsFlushOutcome::deferred);
    *f.now += 61 * kS;
    f.server.putLogsStatus = 200;
    // 59 + 61 makes exactly 120 s, and an attempt at that very moment is allowed.
    QCOMPARE(f.flush(), AnalyticsFlushOutcome::uploaded);
    QCOMPARE(f.coordinator->consecutiveFailures(), 0);
  }

  void credentialsRenewedBeforeExpiry() {
    UploadFixture f;
    // One second inside the 300 s renewal margin. Credentials that have just been fetched are used
    // anyway; the margin is applied when cached ones would be reused.
    f.issueCredentials(299);
    f.start();
    QCOMPARE(f.flush(), AnalyticsFlushOutcome::uploaded);
    QCOMPARE(f.server.credentialsRequests, 1);
    runTask(f.service->record(F::welcomeGuideAction(u"shown"_s)));
    // The cached credentials expire within 300 s: new ones are asked for first.
    QCOMPARE(f.flush(true), AnalyticsFlushOutcome::uploaded);
    QCOMPARE(f.server.credentialsRequests, 2);
    // The third request brings credentials valid for an hour, so the fourth upload needs no
    // request and the count stays at 3.
    f.issueCredentials(3600);
    runTask(f.service->record(F::welcomeGuideAction(u"shown"_s)));
    QCOMPARE(f.flush(true), AnalyticsFlushOutcome::uploaded);
    runTask(f.service->record(F::welcomeGuideAction(u"shown"_s)));
    QCOMPARE(f.flush(true), AnalyticsFlushOutcome::uploaded);
    QCOMPARE(f.server.credentialsRequests, 3);
    // A refused credentials answer is a failed flush.
    f.server.credentialsCode = 5;
    // Switching off and on drops the cached credentials; otherwise the flush would use them and
    // never see the refusal.
    f.coordinator->setEnabled(false);
    f.coordinator->setEnabled(true);
    runTask(f.service->record(F::welcomeGuideAction(u"shown"_s)));
    QCOMPARE(f.flush(true), AnalyticsFlushOutcome::failed);
    QCOMPARE(f.failures.last(), u"Analytics credentials unavailable"_s);
  }

  void nothingLeavesWhenSwitchedOff() {
    {
      UploadFixture f;
      // Set before start(), so that not even the start events are recorded. The zero request count
      // covers credentials as well as uploads.
      runTask(f.store->setBool(AnalyticsLocalState::kBehaviorEnabledKey, false));
      f.start();
      runTask(f.service->record(F::welcomeGuideAction(u"shown"_s)));
      QCOMPARE(f.flush(true), AnalyticsFlushOutcome::empty);
      QCOMPARE(f.server.requestCount, 0);
    }
    {
      UploadFixture f;
      f.start();
      runTask(f.service->applyRemoteConfig(2, false, 1.0));
      f.coordinator->setEnabled(false);
      runTask(f.service->record(F::welcomeGuideAction(u"shown"_s)));
      // The queue is empty too, so this result shows that the switch is looked at before the
      // queue.
      QCOMPARE(f.flush(true), AnalyticsFlushOutcome::disabled);
      QVERIFY(f.queue->events().isEmpty());
      QCOMPARE(f.server.requestCount, 0);
    }
  }

  void intervalLimits() {
    UploadFixture f;
    // The accepted range is 30 to 3600 s with both ends included; the last call passes by not
    // throwing.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, f.coordinator->setMinimumAttemptInterval(29));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, f.coordinator->setMinimumAttemptInterval(3601));
    f.coordinator->setMinimumAttemptInterval(3600);
  }
};

QTEST_GUILESS_MAIN(TestAnalyticsUpload)
#include "tst_analytics_upload.moc"
