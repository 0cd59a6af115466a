/*
 * Runs the analytics service against a fixture that supplies the preference store, event queue,
 * clock and failure list, then reads the queue to see what was recorded. A test builds its own
 * fixture and calls start() before using the service; setting the clock forward stands for elapsed
 * time, and reopen() followed by start() stands for a new launch on the same stored state. The
 * cases follow the rules that decide whether an event is queued: the user switch, sampling, draft
 * validation and remote settings. Others cover what opens a new session: an account change, a long
 * stay in the background or a re-enabled service.
 */
#include "analytics_service_fixture.h"

#include <QCryptographicHash>
#include <QTest>

namespace F = ProductAnalyticsEventDraft;

namespace {
// The fixture clock counts microseconds, while identity times are whole seconds; this factor
// converts between them.
constexpr qint64 kS = 1'000'000;
const QString kAccountA = u"11111111-2222-4333-8444-555555555555"_s;
const QString kAccountB = u"11111111-2222-4333-8444-666666666666"_s;

// Issue time lies 10 s before the fixture clock, so the identity is already valid. Call it after
// start(), because installationId() is dereferenced.
AnalyticsAccountIdentity identityFor(const AnalyticsServiceFixture& f, const QString& account, qint64 expiresInS) {
  const qint64 nowS = *f.now / kS;
  return {account, *f.service->installationId(), nowS - 10, nowS + expiresInS, u"claim-"_s + account};
}
}  // namespace

class TestAnalyticsService : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void switchOffRecordsNothing() {
    AnalyticsServiceFixture f;
    f.start();
    QCOMPARE(f.names(), (QStringList{u"analytics_started"_s, u"app_session_started"_s}));
    runTask(f.store->setBool(AnalyticsLocalState::kBehaviorEnabledKey, false));
    QVERIFY(!runTask(f.service->record(F::welcomeGuideAction(u"shown"_s))));
    // Turning the switch off stops recording at once but leaves the two events already queued; the
    // next start clears them, both in memory and on disk.
    QCOMPARE(f.queue->events().size(), 2);
    f.reopen();
    f.start(u"existing_install_migration"_s);
    QVERIFY(f.queue->events().isEmpty());
    QVERIFY(!QFile::exists(f.queue->file()));
  }

  void sequenceStartsAtOneAndKeepsRising() {
    AnalyticsServiceFixture f;
    f.start();
    QCOMPARE(f.queue->events()[0].fields().clientSequence, 1);
    QCOMPARE(f.queue->events()[0].fields().properties.value(u"reason"_s).toString(), u"fresh_install"_s);
    const QString installation = *f.service->installationId();
    // The id and the counter have to come from stored state here, since the reopened service has
    // nothing in memory.
    f.reopen();
    f.start(u"existing_install_migration"_s);
    QCOMPARE(*f.service->installationId(), installation);
    // Not a fresh installation: only the session event, numbered after the earlier two.
    QCOMPARE(f.names(), (QStringList{u"analytics_started"_s, u"app_session_started"_s, u"app_session_started"_s}));
    QCOMPARE(f.queue->events().last().fields().clientSequence, 3);
  }

  void stableSampling() {
    // The fraction is the digest's first 8 bytes over 2^64: a first byte of 0x80 or more is >= 0.5.
    QString high, low;
    for (int i = 0; high.isEmpty() || low.isEmpty(); ++i) {
      const QString key = u"key-%1"_s.arg(i);
      // The cast matters: with a signed char, bytes from 0x80 up would turn negative, no key would
      // count as high and the loop would not end.
      const auto first = static_cast<quint8>(QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256)[0]);
      (first >= 0x80 ? high : low) = key;
    }
    // At rate 0.5 a high key is out and a low key is in. The ends are fixed too: 1.0 takes even a
    // high key, 0.0 refuses even a low one, and NaN counts as refusal.
    QVERIFY(!ProductAnalyticsService::stableSample(high, 0.5));
    QVERIFY(ProductAnalyticsService::stableSample(low, 0.5));
    QVERIFY(ProductAnalyticsService::stableSample(high, 1.0));
    QVERIFY(!ProductAnalyticsService::stableSample(low, 0.0));
    QVERIFY(!ProductAnalyticsService::stableSample(low, qQNaN()));

    AnalyticsServiceFixture f;
    f.admitAll = false;
    f.start();
    runTask(f.service->applyRemoteConfig(2, true, 0.5));
    // Both events of one action share its fate; events without one are keyed by installation and name.
    for (int i = 0; i < 12; ++i) {
      // With twelve fresh ids at rate 0.5, the chance that all share one fate is about 1 in 2048,
      // so both branches are almost sure to be exercised.
      const QString action = f.service->newActionId();
      const qsizetype before = f.queue->events().size();
      const bool a = runTask(f.service->record(F::mealPlanItemAddStarted(action, u"plan"_s)));
      const bool b = runTask(f.service->record(F::mealPlanItemAddFinished(action, u"success"_s, u"plan"_s)));
      QCOMPARE(a, b);
      QCOMPARE(a, ProductAnalyticsService::stableSample(action, 0.5));
      QCOMPARE(f.queue->events().size(), before + (a ? 2 : 0));
    }
    // The installation id is only known at run time, so the expected result is computed from the
    // same key, id and event name joined by a colon.
    const bool expected =
        ProductAnalyticsService::stableSample(*f.service->installationId() + u":welcome_guide_action"_s, 0.5);
    for (int i = 0; i < 3; ++i) QCOMPARE(runTask(f.service->record(F::welcomeGuideAction(u"shown"_s))), expected);
  }

  void invalidDraftIsReportedNotThrown() {
    AnalyticsServiceFixture f;
    f.start();
    // An exception leaving record() would abort the test here; instead the result is false and the
    // message arrives through the failure callback.
    QVERIFY(!runTask(f.service->record(F::welcomeGuideAction(u"waved"_s))));
    QCOMPARE(f.failures, (QStringList{u"Invalid action for welcome_guide_action"_s}));
  }

  void accountIdentity() {
    AnalyticsServiceFixture f;
    f.start();
    // Having no identity at all counts as needing a refresh.
    QVERIFY(f.service->needsAccountIdentityRefresh());
    runTask(f.service->setAccountIdentity(identityFor(f, kAccountA, 3 * 86'400)));
    QCOMPARE(f.names().last(), u"app_session_started"_s);
    QCOMPARE(f.lastProperty(u"entry_reason"_s).toString(), u"identity_changed"_s);
    // The session event opened by the change already carries the new account, so the identity is
    // in place before that event is built.
    QCOMPARE(*f.queue->events().last().fields().accountAnalyticsId, kAccountA);
    QVERIFY(!f.service->needsAccountIdentityRefresh());

    // The same account again: no new session, no event.
    const auto session = f.service->analyticsSessionId();
    const qsizetype count = f.queue->events().size();
    runTask(f.service->setAccountIdentity(identityFor(f, kAccountA, 3 * 86'400)));
    QCOMPARE(f.service->analyticsSessionId(), session);
    QCOMPARE(f.queue->events().size(), count);

    // Another installation's identity is refused and changes nothing.
    auto foreign = identityFor(f, kAccountB, 3 * 86'400);
    foreign.installationId = u"99999999-2222-4333-8444-555555555555"_s;
    runTask(f.service->setAccountIdentity(foreign));
    QCOMPARE(f.failures, (QStringList{u"Analytics identity installation mismatch"_s}));
    QCOMPARE(f.service->accountIdentity()->accountAnalyticsId, kAccountA);

    // Expiring within 24 hours needs a refresh; once expired it is not used in events.
    runTask(f.service->setAccountIdentity(identityFor(f, kAccountB, 86'000)));
    QVERIFY(f.service->needsAccountIdentityRefresh());
    *f.now += 86'001 * kS;
    // One second past expiry the event is still recorded; only the account id is left out.
    QVERIFY(runTask(f.service->record(F::welcomeGuideAction(u"shown"_s))));
    QVERIFY(!f.queue->events().last().fields().accountAnalyticsId.has_value());
    f.reopen();
    f.start();
    QVERIFY(!runTask(f.service->restoreStoredAccountIdentity()));
  }

  void restoreAndDamagedStoredIdentity() {
    AnalyticsServiceFixture f;
    f.start();
    runTask(f.service->setAccountIdentity(identityFor(f, kAccountA, 3 * 86'400)));
    f.reopen();
    f.start();
    // start() does not load the stored identity; restoring it is a separate call.
    QVERIFY(!f.service->accountIdentity());
    QVERIFY(runTask(f.service->restoreStoredAccountIdentity()));
    QCOMPARE(f.service->accountIdentity()->accountAnalyticsId, kAccountA);
    QCOMPARE(f.lastProperty(u"auth_state"_s).toString(), u"authenticated"_s);

    runTask(f.store->setString(AnalyticsLocalState::kAccountIdentityKey, u"{not json"_s));
    QVERIFY(!runTask(f.state->readAccountIdentity()));
    // Reading a damaged entry also deletes it, so the same text is not parsed again at the next
    // launch.
    QVERIFY(!f.store->getString(AnalyticsLocalState::kAccountIdentityKey));

    // The service still holds the restored account in memory, so clearing it is a real change and
    // opens an anonymous session.
    runTask(f.service->clearAccountIdentity());
    QCOMPARE(f.lastProperty(u"auth_state"_s).toString(), u"anonymous"_s);
    QCOMPARE(f.lastProperty(u"entry_reason"_s).toString(), u"identity_changed"_s);
  }

  void foregroundTimeout_data() {
    QTest::addColumn<int>("minutes");
    QTest::addColumn<bool>("newSession");
    // The limit is inclusive: exactly 30 minutes in the background already ends the session.
    QTest::newRow("29 minutes") << 29 << false;
    QTest::newRow("30 minutes") << 30 << true;
  }
  void foregroundTimeout() {
    QFETCH(int, minutes);
    QFETCH(bool, newSession);
    AnalyticsServiceFixture f;
    f.start();
    const auto session = f.service->analyticsSessionId();
    const qsizetype count = f.queue->events().size();
    runTask(f.service->onBackground());
    *f.now += qint64(minutes) * 60 * kS;
    runTask(f.service->onForeground(true));
    QCOMPARE(f.service->analyticsSessionId() != session, newSession);
    QCOMPARE(f.queue->events().size(), count + (newSession ? 1 : 0));
    if (newSession) {
      QCOMPARE(f.lastProperty(u"entry_reason"_s).toString(), u"foreground_timeout"_s);
      // No account identity was set in this test; the state comes from the argument given to
      // onForeground().
      QCOMPARE(f.lastProperty(u"auth_state"_s).toString(), u"authenticated"_s);
    }
  }

  void remoteSettings() {
    AnalyticsServiceFixture f;
    f.start();
    // A rate of zero acts like switching off, even with the enabled flag true: the queue is
    // emptied and new events are refused.
    runTask(f.service->applyRemoteConfig(4, true, 0.0));
    QVERIFY(f.queue->events().isEmpty());
    QVERIFY(!runTask(f.service->record(F::welcomeGuideAction(u"shown"_s))));
    runTask(f.service->applyRemoteConfig(5, true, 0.2));
    QCOMPARE(f.names(), (QStringList{u"analytics_started"_s, u"app_session_started"_s}));
    // Going from rate 0 to 0.2 counts as re-enabling, so the start pair is queued again with its
    // own reasons and with the version and rate now in force.
    QCOMPARE(f.queue->events()[0].fields().properties.value(u"reason"_s).toString(), u"reenable"_s);
    QCOMPARE(f.lastProperty(u"entry_reason"_s).toString(), u"analytics_reenabled"_s);
    QCOMPARE(f.queue->events()[0].fields().analyticsConfigVersion, 5);
    QCOMPARE(f.queue->events()[0].fields().sampleRate, 0.2);
    // Invalid settings are contained and change nothing.
    runTask(f.service->applyRemoteConfig(6, true, 1.5));
    runTask(f.service->applyRemoteConfig(0, true, 0.5));
    QCOMPARE(f.failures, (QStringList{u"Invalid analytics sample rate"_s, u"Invalid analytics config version"_s}));
    QCOMPARE(f.service->sampleRate(), 0.2);
  }
};

QTEST_GUILESS_MAIN(TestAnalyticsService)
#include "tst_analytics_service.moc"
