/*
 * Tests signed monitoring configs at three levels: the envelope verifier, the payload parser and
 * the repository that caches what was accepted. The verifier rows start from one valid envelope
 * made by the test's own signer and change one thing each, so the expected text shows which check
 * answered. The parser rows edit the payload's JSON and skip signing. The repository cases accept
 * envelopes in a chosen order and look at what the cache then holds and still refuses. In the rows
 * and comparisons a null error string stands for success.
 */
#include "analytics_service_fixture.h"
#include "monitoring_config_signer.h"

#include <QTest>

namespace {
// In seconds. A fixed clock keeps the edge rows exact, as a running one could tick between making
// an envelope and checking it.
constexpr qint64 kNow = 1'780'000'000;

// Gives the message of a thrown std::exception, or a null string when fn returns normally, so one
// QCOMPARE covers both outcomes. Other exception types pass through and fail the test.
QString errorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  }
  return {};
}
}  // namespace

class TestMonitoringConfig : public QObject {
  Q_OBJECT
  MonitoringConfigSigner m_signer;

  // The anchor comes from the same m_signer that makes the envelopes, so a refusal is due to the
  // change a case made and not to a different key.
  MonitoringConfigVerifier verifier() const {
    return MonitoringConfigVerifier(m_signer.anchor(), [] { return kNow; });
  }

private Q_SLOTS:
  void verifierRules_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("error");
    QTest::newRow("valid") << u""_s << QString();
    QTest::newRow("issued 299 s ahead") << u"ahead299"_s << QString();
    // The allowance for clocks that run ahead includes its end: kNow + 300 passes and kNow + 301
    // is the first refused.
    QTest::newRow("issued 300 s ahead") << u"ahead300"_s << QString();
    QTest::newRow("issued 301 s ahead") << u"ahead301"_s << u"Monitoring config is not valid yet"_s;
    // The end of the window is excluded: a config whose expiry equals the current second has
    // already expired.
    QTest::newRow("expires now") << u"expiresNow"_s << u"Monitoring config has expired"_s;
    QTest::newRow("window reversed") << u"reversed"_s << u"Invalid monitoring validity window"_s;
    QTest::newRow("issued at 0") << u"issuedZero"_s << u"Invalid monitoring validity window"_s;
    QTest::newRow("schema 2") << u"schema2"_s << u"Unsupported monitoring schema version"_s;
    QTest::newRow("key id pattern") << u"badKeyId"_s << u"Invalid monitoring key id"_s;
    // Unlike "bad key" with its space, "other-key" has a permitted form and fails only because the
    // anchor has another id.
    QTest::newRow("foreign key id") << u"otherKeyId"_s << u"Unknown monitoring signing key"_s;
    QTest::newRow("negative revision") << u"negativeRevision"_s << u"Invalid monitoring revision"_s;
    QTest::newRow("63-byte signature") << u"shortSignature"_s << u"Invalid Ed25519 signature length"_s;
    QTest::newRow("payload changed") << u"payloadChanged"_s << u"Monitoring signature verification failed"_s;
    QTest::newRow("signature not base64url") << u"garbledSignature"_s << u"Invalid base64url text"_s;
  }
  // A change that no branch below recognises leaves the envelope valid, so a new row with an
  // expected error needs its own branch here.
  void verifierRules() {
    QFETCH(QString, change);
    QFETCH(QString, error);
    qint64 issued = kNow - 10, expires = kNow + 3600;
    if (change == u"ahead299"_s) issued = kNow + 299;
    if (change == u"ahead300"_s) issued = kNow + 300;
    if (change == u"ahead301"_s) issued = kNow + 301;
    if (change == u"expiresNow"_s) expires = kNow;
    // Both ends become kNow + 3600, a window of no length. That is also more than 300 s ahead, yet
    // the row expects the window error, so the window is checked before the start time.
    if (change == u"reversed"_s) issued = expires;
    if (change == u"issuedZero"_s) issued = 0;
    auto e =
        m_signer.envelope(MonitoringConfigSigner::payload(), issued, expires, change == u"negativeRevision"_s ? -1 : 3);
    // These edits come after the envelope was made, so its signature no longer fits. The schema
    // and key id rows still expect their own messages, which means those checks must run before
    // the signature check.
    if (change == u"schema2"_s) e.schemaVersion = 2;
    if (change == u"badKeyId"_s) e.keyId = u"bad key"_s;
    if (change == u"otherKeyId"_s) e.keyId = u"other-key"_s;
    // Cuts the decoded bytes from 64 to 63 and encodes them again. The text stays valid base64url,
    // so the length check is what answers.
    if (change == u"shortSignature"_s)
      e.signature = MonitoringConfigSigner::base64Url(decodeBase64Url(e.signature).left(63));
    // The new payload is well-formed and differs in one flag, while the signature still belongs to
    // the old one.
    if (change == u"payloadChanged"_s) {
      auto p = MonitoringConfigSigner::payload();
      p["enabled"] = false;
      e.payload = MonitoringConfigSigner::base64Url(QByteArray::fromStdString(p.dump()));
    }
    if (change == u"garbledSignature"_s) e.signature = u"@@@@"_s;
    QCOMPARE(errorOf([&] { (void)verifier().verify(e); }), error);
  }

  // Goes the whole way through verify, so it also shows that an envelope issued exactly at kNow is
  // accepted.
  void payloadReading() {
    const auto payload = verifier().verify(m_signer.envelope(MonitoringConfigSigner::payload(), kNow, kNow + 60, 1));
    QCOMPARE(payload.environment, u"staging"_s);
    QCOMPARE(payload.tracesSampleRate, 0.25);
    QVERIFY(payload.features.autoPerformanceTracing && payload.features.appHangTracking && !payload.features.anr);
    QCOMPARE(payload.platform().dsn, u"https://pubkey@127.0.0.1/42"_s);
    QCOMPARE(payload.analytics.minimumUploadIntervalSeconds, 120);
    QCOMPARE(payload.analytics.sampleRate, 0.5);
  }

  // The pointer is a JSON pointer and the value is JSON text, so a string carries its own quotes:
  // 1.01 is a number, "0.5" in quotes is not and gets the type error.
  void payloadRules_data() {
    QTest::addColumn<QString>("pointer");
    QTest::addColumn<QString>("value");  // empty: the member is removed
    QTest::addColumn<QString>("error");
    // A missing section and a null one are both accepted and must give the same defaults, which
    // payloadRules checks.
    QTest::newRow("no analytics") << u"/analytics"_s << QString() << QString();
    QTest::newRow("analytics null") << u"/analytics"_s << u"null"_s << QString();
    QTest::newRow("analytics 5") << u"/analytics"_s << u"5"_s << u"Invalid analytics config"_s;
    QTest::newRow("interval 29") << u"/analytics/minimumUploadIntervalSeconds"_s << u"29"_s
                                 << u"Analytics minimumUploadIntervalSeconds must be 30..3600"_s;
    QTest::newRow("interval 3601") << u"/analytics/minimumUploadIntervalSeconds"_s << u"3601"_s
                                   << u"Analytics minimumUploadIntervalSeconds must be 30..3600"_s;
    QTest::newRow("analytics rate 2") << u"/analytics/sampleRate"_s << u"2"_s
                                      << u"Analytics sampleRate must be between 0 and 1"_s;
    QTest::newRow("no macos") << u"/platforms/macos"_s << QString()
                              << u"Monitoring config must define all four supported platforms"_s;
    QTest::newRow("platform not object") << u"/platforms/ios"_s << u"1"_s << u"Invalid platform config: ios"_s;
    // The URL rules depend on the platform being enabled: android passes with any text here, while
    // windows needs https and a key before the host.
    QTest::newRow("disabled any dsn") << u"/platforms/android/dsn"_s << u"\"not a url\""_s << QString();
    QTest::newRow("enabled http dsn") << u"/platforms/windows/dsn"_s << u"\"http://k@host/1\""_s
                                      << u"Enabled monitoring platform requires a valid HTTPS Sentry DSN"_s;
    QTest::newRow("enabled dsn without key") << u"/platforms/windows/dsn"_s << u"\"https://host/1\""_s
                                             << u"Enabled monitoring platform requires a valid HTTPS Sentry DSN"_s;
    QTest::newRow("empty dsn") << u"/platforms/macos/dsn"_s << u"\"\""_s << u"Missing or invalid dsn"_s;
    QTest::newRow("environment 65") << u"/environment"_s << u"\"%1\""_s.arg(QString(65, u'e'))
                                    << u"Invalid monitoring environment"_s;
    QTest::newRow("environment blank") << u"/environment"_s << u"\"   \""_s << u"Invalid monitoring environment"_s;
    QTest::newRow("traces 1") << u"/tracesSampleRate"_s << u"1"_s << QString();
    QTest::newRow("traces 0") << u"/tracesSampleRate"_s << u"0"_s << QString();
    QTest::newRow("traces 1.01") << u"/tracesSampleRate"_s << u"1.01"_s
                                 << u"tracesSampleRate must be between 0 and 1"_s;
    QTest::newRow("traces text") << u"/tracesSampleRate"_s << u"\"0.5\""_s << u"Missing or invalid tracesSampleRate"_s;
    QTest::newRow("provider") << u"/provider"_s << u"\"other\""_s << u"Unsupported monitoring provider: other"_s;
    QTest::newRow("feature missing") << u"/features/anr"_s << QString() << u"Missing or invalid anr"_s;
  }
  void payloadRules() {
    QFETCH(QString, pointer);
    QFETCH(QString, value);
    QFETCH(QString, error);
    OrderedJson p = MonitoringConfigSigner::payload();
    const OrderedJson::json_pointer ptr(pointer.toStdString());
    // Tests for null, not empty, because only the rows with QString() remove a member. Removal
    // goes through the parent: for /features/anr the key anr is erased from /features.
    if (value.isNull())
      p[ptr.parent_pointer()].erase(ptr.back());
    else
      p[ptr] = OrderedJson::parse(value.toStdString());
    // A failing check inside the lambda leaves only the lambda, and the comparison after it still
    // runs. The row with analytics 5 shares the pointer but throws in fromJson, before the
    // defaults are looked at.
    QString got = errorOf([&] {
      const auto payload = MonitoringConfigPayload::fromJson(p);
      if (pointer == u"/analytics"_s) {
        QVERIFY(payload.analytics.enabled);
        QCOMPARE(payload.analytics.sampleRate, 1.0);
        QCOMPARE(payload.analytics.minimumUploadIntervalSeconds, 30);
      }
    });
    QCOMPARE(got, error);
  }

  // The cached envelope sets the lowest revision that is still accepted. With 7 in the cache, 6 is
  // refused, the same 7 passes again, a different 7 is refused and 8 takes its place.
  void repositoryRevisionFloor() {
    AnalyticsServiceFixture f;
    MonitoringConfigRepository repo(MonitoringConfigCache(f.store), verifier());
    const auto p = MonitoringConfigSigner::payload();
    const auto rev7 = m_signer.envelope(p, kNow - 100, kNow + 3600, 7);
    runTask(repo.accept(rev7));
    QCOMPARE(*repo.cache().read(), SignedMonitoringConfigEnvelope::encode(rev7));

    QCOMPARE(errorOf([&] { runTask(repo.accept(m_signer.envelope(p, kNow - 100, kNow + 3600, 6))); }),
             u"Monitoring config replay rejected"_s);
    QCOMPARE(errorOf([&] { runTask(repo.accept(rev7)); }), QString());
    // Only the issue time differs, kNow - 50 instead of kNow - 100, and that already counts as
    // other content under the same revision.
    QCOMPARE(errorOf([&] { runTask(repo.accept(m_signer.envelope(p, kNow - 50, kNow + 3600, 7))); }),
             u"Monitoring revision content mismatch"_s);
    // Neither refusal may have touched the cache.
    QCOMPARE(*repo.cache().read(), SignedMonitoringConfigEnvelope::encode(rev7));
    const auto rev8 = m_signer.envelope(p, kNow - 100, kNow + 3600, 8);
    runTask(repo.accept(rev8));
    QCOMPARE(*repo.cache().read(), SignedMonitoringConfigEnvelope::encode(rev8));
    QVERIFY(runTask(repo.loadLastKnownGood()).has_value());

    // An unreadable cache sets no floor.
    runTask(f.store->setString(MonitoringConfigCache::kKey, u"{broken"_s));
    QVERIFY(!runTask(repo.loadLastKnownGood()).has_value());
    // This same repository accepted 8 before, so 2 can pass only if the floor is read from the
    // store each time and not remembered in the object.
    runTask(repo.accept(m_signer.envelope(p, kNow - 100, kNow + 3600, 2)));
    QVERIFY(runTask(repo.loadLastKnownGood()).has_value());
  }

  void expiredCacheYieldsNothingButStays() {
    AnalyticsServiceFixture f;
    // The verifier's clock reads this variable by reference, so it is declared before the
    // repository and outlives it.
    qint64 now = kNow;
    MonitoringConfigRepository repo(MonitoringConfigCache(f.store),
                                    MonitoringConfigVerifier(m_signer.anchor(), [&now] { return now; }));
    runTask(repo.accept(m_signer.envelope(MonitoringConfigSigner::payload(), kNow - 100, kNow + 60, 4)));
    // The config expires at kNow + 60, so the clock now stands one second past its end.
    now += 61;
    QVERIFY(!runTask(repo.loadLastKnownGood()).has_value());
    QVERIFY(repo.cache().read().has_value());
    // Revision 3 is inside its own window and is refused only because the expired revision 4 still
    // counts as the floor. Deleting expired entries would open the way for older configs.
    QCOMPARE(errorOf([&] {
               runTask(repo.accept(m_signer.envelope(MonitoringConfigSigner::payload(), now - 1, now + 60, 3)));
             }),
             u"Monitoring config replay rejected"_s);
  }

  // Checks lengths only. A 32-byte key takes 43 base64url characters without padding: 42 for the
  // first 30 bulk plus two bytes more, rounded up from 42.67.
  void defaultAnchorHasTheDocumentedForm() {
    const TelemetryReleaseSettings settings;
    QCOMPARE(settings.monitoringKeyId.size(), 18);
    QCOMPARE(settings.monitoringPublicKey.size(), 43);
    QCOMPARE(decodeBase64Url(settings.monitoringPublicKey).size(), 32);
    QCOMPARE(settings.monitoringContextLine.size(), 30);
  }
};

QTEST_GUILESS_MAIN(TestMonitoringConfig)
#include "tst_monitoring_config.moc"
