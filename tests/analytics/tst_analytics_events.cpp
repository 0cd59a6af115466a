/*
 * Checks which analytics events can be built and how they look as JSON. Drafts from the factory
 * functions are wrapped by the shared fixtures, then one field, property or JSON key is changed
 * and the resulting error text is compared with the expected one. Three table-driven tests cover
 * the draft's schema, the envelope and parsing from JSON; the others pin key order, number and
 * time formats, omitted keys and priorities. The messages are compared in full, so a reworded
 * error breaks these tests.
 */
#include "analytics_fixtures.h"

#include <QTest>

#include <cmath>

using D = AnalyticsEventDraft;
namespace F = ProductAnalyticsEventDraft;

// Test data columns travel as QVariant, so both types must be known to the meta-type system before
// addColumn and QFETCH can use them.
Q_DECLARE_METATYPE(AnalyticsEventDraft)
Q_DECLARE_METATYPE(ProductAnalyticsEventFields)

namespace {
const QString kAction = u"018f2a4e-3b7d-7c1a-9e2f-0a1b2c3d4e60"_s;
}

class TestAnalyticsEvents : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Each row pairs a draft with the exact error text; an empty string means that the event must be
  // accepted.
  void schema_data() {
    QTest::addColumn<AnalyticsEventDraft>("draft");
    QTest::addColumn<QString>("error");
    // A count of 0 is tied to the outcome: success with 0 is refused here, while cancel and
    // failure with 0 are accepted below.
    QTest::newRow("added success needs count") << F::shoppingItemAddFinished(kAction, 0, u"success"_s, u"manual"_s)
                                               << u"Successful add requires added_count"_s;
    QTest::newRow("added cancel zero") << F::shoppingItemAddFinished(kAction, 0, u"cancel"_s, u"manual"_s) << QString();
    QTest::newRow("added failure storage")
        << F::shoppingItemAddFinished(kAction, 0, u"failure"_s, u"manual"_s, u"storage"_s) << QString();
    // Which categories count as valid depends on the event: storage passes in the row above, parse
    // does not for this add.
    QTest::newRow("added failure parse") << F::shoppingItemAddFinished(kAction, 0, u"failure"_s, u"manual"_s,
                                                                       u"parse"_s)
                                         << u"Invalid failure_category"_s;
    QTest::newRow("added cancel nonzero") << F::inventoryItemAddFinished(kAction, 2, u"cancel"_s, u"manual"_s)
                                          << u"Unsuccessful add must use zero added_count"_s;
    // The outcome is success and the count is not zero, so only the upper bound can refuse 1001.
    QTest::newRow("added over 1000") << F::inventoryItemAddFinished(kAction, 1001, u"success"_s, u"manual"_s)
                                     << u"Invalid added_count"_s;
    QTest::newRow("failure without category") << F::recipeCaptureFinished(kAction, u"manual"_s, u"failure"_s)
                                              << u"failure_category is required for recipe_capture_finished"_s;
    QTest::newRow("category on success") << F::recipeCaptureFinished(kAction, u"manual"_s, u"success"_s, u"storage"_s)
                                         << u"failure_category is only valid for failure"_s;
    QTest::newRow("unknown category member") << F::recipeCaptureFinished(kAction, u"manual"_s, u"failure"_s, u"bogus"_s)
                                             << u"Invalid failure_category for recipe_capture_finished"_s;
    QTest::newRow("bad outcome") << F::accountAccessFinished(u"login"_s, u"maybe"_s)
                                 << u"Invalid outcome for account_access_finished"_s;
    // Starts from a draft that is complete and adds one key, so the extra key alone causes the
    // error.
    D capture = F::recipeCaptureFinished(kAction, u"manual"_s, u"success"_s);
    capture.properties.insert(u"entry_point"_s, u"home"_s);
    QTest::newRow("entry_point not allowed")
        << capture << u"Invalid analytics properties for recipe_capture_finished"_s;
    // A missing required property and a surplus one give the same message, because both mean that
    // the set of keys is wrong.
    QTest::newRow("required missing") << D{u"welcome_guide_action"_s, std::nullopt, {}}
                                      << u"Invalid analytics properties for welcome_guide_action"_s;
    QTest::newRow("gate plain") << F::accountGateViewed() << QString();
    QTest::newRow("gate with property") << D{u"account_gate_viewed"_s, std::nullopt, {{u"surface"_s, u"home"_s}}}
                                        << u"Invalid analytics properties for account_gate_viewed"_s;
    QTest::newRow("gate with action id") << D{u"account_gate_viewed"_s, kAction, {}}
                                         << u"Invalid action_id for account_gate_viewed"_s;
    QTest::newRow("action event without id")
        << D{u"meal_plan_item_add_started"_s, std::nullopt, {{u"source"_s, u"plan"_s}}}
        << u"Invalid action_id for meal_plan_item_add_started"_s;
    // The key itself is expected, so the double 1.5 gets past the key check and is refused for its
    // type.
    QTest::newRow("real value") << D{u"welcome_guide_action"_s, std::nullopt, {{u"action"_s, 1.5}}}
                                << u"Invalid analytics property type: action"_s;
    // The finished events above accept manual as a source, but this one does not: the allowed
    // values hang on the event as well as the key.
    QTest::newRow("source of another enumeration")
        << F::mealPlanItemAddStarted(kAction, u"manual"_s) << u"Invalid source for meal_plan_item_add_started"_s;
    QTest::newRow("surface") << F::productSurfaceViewed(u"kitchen"_s)
                             << u"Invalid surface for product_surface_viewed"_s;
    // The cap is inclusive: 1'000'001 fails here, while 1'000'000 passes in the "snapshot ok" row,
    // which also shows that a plan count of 0 is fine.
    QTest::newRow("snapshot over cap") << F::usageStateSnapshot(1'000'001, 3, u"local_loaded"_s, false)
                                       << u"Invalid recipe_current_count"_s;
    QTest::newRow("snapshot plan negative")
        << F::usageStateSnapshot(3, -1, u"local_loaded"_s, false) << u"Invalid plan_current_count"_s;
    QTest::newRow("snapshot ok") << F::usageStateSnapshot(1'000'000, 0, u"sync_complete"_s, true) << QString();
    QTest::newRow("session") << F::appSessionStarted(u"anonymous"_s, u"cold_start"_s) << QString();
    QTest::newRow("completion") << F::shoppingItemCompletionChanged(u"food_group"_s, u"completed"_s) << QString();
    QTest::newRow("capture started") << F::recipeCaptureStarted(kAction, u"recipe_list"_s, u"web_import"_s)
                                     << QString();
  }
  void schema() {
    QFETCH(AnalyticsEventDraft, draft);
    QFETCH(QString, error);
    // The constructor inside makeEvent does the checking, so building the event is the whole test
    // and its value is dropped.
    QCOMPARE(formatError([&] { makeEvent(draft); }), error);
  }

  void envelope_data() {
    QTest::addColumn<ProductAnalyticsEventFields>("fields");
    QTest::addColumn<QString>("error");
    // Rows copy this valid envelope and change a field. Where f is not reset to base, the next row
    // builds on the change before it.
    const auto base = eventFields(F::welcomeGuideAction(u"shown"_s));
    auto f = base;
    f.eventId = f.eventId.toUpper();
    QTest::newRow("upper-case uuid") << f << QString();
    f = base;
    // The base envelope carries this same v4 UUID as its installation id. Only as an event id is
    // it refused, so the version rule belongs to the field.
    f.eventId = u"6f1c2a4e-3b7d-4c1a-9e2f-0a1b2c3d4e5f"_s;
    QTest::newRow("v4 event id") << f << u"Invalid analytics UUID version"_s;
    f = base;
    f.installationId = u"not-a-uuid"_s;
    QTest::newRow("bad uuid") << f << u"Invalid analytics UUID"_s;
    f = base;
    f.accountAnalyticsId = u"6f1c2a4e-3b7d-4c1a-9e2f-0a1b2c3d4e5a"_s;
    QTest::newRow("unpaired identity") << f << u"Analytics account identity must be paired"_s;
    // f still holds the account id from the row above, so setting a claim completes the pair and
    // leaves only its length to check: 4096 characters pass, 4097 fail.
    f.accountIdentityClaim = QString(4096, u'c');
    QTest::newRow("claim 4096") << f << QString();
    f.accountIdentityClaim = QString(4097, u'c');
    QTest::newRow("claim 4097") << f << u"Analytics account claim is too large"_s;
    f = base;
    f.clientSequence = 0;
    QTest::newRow("sequence 0") << f << u"Invalid analytics ordering fields"_s;
    f = base;
    // The length limits are 1 to 32 characters; the next two rows step just outside, with 33 and
    // with an empty string.
    f.appVersion = QString(32, u'1');
    QTest::newRow("version 32") << f << QString();
    f.appVersion = QString(33, u'1');
    QTest::newRow("version 33") << f << u"Invalid analytics app version"_s;
    f.appVersion.clear();
    QTest::newRow("version empty") << f << u"Invalid analytics app version"_s;
    f = base;
    f.analyticsConfigVersion = 0;
    QTest::newRow("config 0") << f << u"Invalid analytics config revision"_s;
    f = base;
    f.sampleRate = 0;
    QTest::newRow("rate 0") << f << u"Invalid analytics sample rate"_s;
    // NaN compares false with every bound, so a check of the form "below minimum or above maximum"
    // would let it through. This row guards against that.
    f.sampleRate = NAN;
    QTest::newRow("rate nan") << f << u"Invalid analytics sample rate"_s;
  }
  void envelope() {
    QFETCH(ProductAnalyticsEventFields, fields);
    QFETCH(QString, error);
    QCOMPARE(formatError([&] { ProductAnalyticsEvent e(fields); }), error);
  }

  void jsonFormAndRoundTrip() {
    auto f = eventFields(F::usageStateSnapshot(12, 3, u"local_loaded"_s, false), 1'772'352'930'123'000);
    const ProductAnalyticsEvent event(f);
    const OrderedJson j = event.toJson();
    QStringList keys;
    // Iteration follows the order in which toJson wrote the keys, so the comparison pins the order
    // as well as the set. The snapshot draft has no action id and the envelope no account, hence
    // no keys for them.
    for (auto it = j.begin(); it != j.end(); ++it) keys << QString::fromStdString(it.key());
    QCOMPARE(keys,
             (QStringList{u"envelope_version"_s, u"event_name"_s, u"event_version"_s, u"event_id"_s, u"occurred_at"_s,
                          u"client_sequence"_s, u"installation_id"_s, u"analytics_session_id"_s, u"platform"_s,
                          u"distribution"_s, u"environment"_s, u"app_version"_s, u"build_number"_s,
                          u"consent_revision"_s, u"analytics_config_version"_s, u"sample_rate"_s, u"properties"_s}));
    // 1'772'352'930 s after the epoch is 2026-03-01 08:15:30 UTC, and the remaining 123'000 µs
    // become .123.
    QCOMPARE(j["occurred_at"].get<std::string>(), std::string("2026-03-01T08:15:30.123Z"));
    const std::string text = j.dump();
    // The rate has to keep its decimal point in the text: 1.0, not 1.
    QVERIFY(text.find("\"sample_rate\":1.0,") != std::string::npos);
    QVERIFY(text.find("\"properties\":{\"recipe_current_count\":12,\"plan_current_count\":3,"
                      "\"data_state\":\"local_loaded\",\"count_capped\":false}") != std::string::npos);
    // encodedSize counts the bytes of the compact dump, without indentation.
    QCOMPARE(event.encodedSize(), qint64(text.size()));

    const auto back = ProductAnalyticsEvent::fromJson(j);
    QCOMPARE(back.toJson().dump(), text);
    QCOMPARE(back.fields().properties, f.properties);

    // 123'000 + 456 gives 123'456 µs, which no longer fits whole milliseconds, so six fraction
    // digits are written in place of three.
    f.occurredAtUs += 456;
    QCOMPARE(QString::fromStdString(ProductAnalyticsEvent(f).toJson()["occurred_at"].get<std::string>()),
             u"2026-03-01T08:15:30.123456Z"_s);
  }

  // The json column holds JSON source text that replaces the value of one key in a valid event. A
  // quoted "1" is therefore a string, and a bare 1 a number.
  void fromJsonRules_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("error");
    QTest::newRow("envelope 2") << u"envelope_version"_s << u"2"_s << u"Unsupported analytics event version"_s;
    QTest::newRow("properties list") << u"properties"_s << u"[]"_s << u"Analytics properties must be an object"_s;
    QTest::newRow("empty event id") << u"event_id"_s << u"\"\""_s << u"Missing or invalid event_id"_s;
    QTest::newRow("sequence text") << u"client_sequence"_s << u"\"1\""_s << u"Missing or invalid client_sequence"_s;
    QTest::newRow("rate text") << u"sample_rate"_s << u"\"1\""_s << u"Missing or invalid sample_rate"_s;
    // A whole number is good enough for the rate, though toJson itself writes 1.0.
    QTest::newRow("rate int") << u"sample_rate"_s << u"1"_s << QString();
    // 10:15:30.123 at +02:00 is 08:15:30.123 UTC, the same instant as in the unchanged event, so
    // the time check in fromJsonRules holds for this row too.
    QTest::newRow("offset time") << u"occurred_at"_s << u"\"2026-03-01T10:15:30.123+02:00\""_s << QString();
    QTest::newRow("unknown platform") << u"platform"_s << u"\"linux\""_s << u"Missing or invalid platform"_s;
  }
  void fromJsonRules() {
    QFETCH(QString, key);
    QFETCH(QString, json);
    QFETCH(QString, error);
    OrderedJson j = makeEvent(F::welcomeGuideAction(u"shown"_s), 1'772'352'930'123'000).toJson();
    j[key.toStdString()] = Json::parse(json);
    // In the error rows fromJson throws before the inner comparison. In the accepted rows that
    // comparison proves that the time came through unchanged.
    QCOMPARE(formatError([&] {
               const auto e = ProductAnalyticsEvent::fromJson(j);
               QCOMPARE(e.fields().occurredAtUs, qint64(1'772'352'930'123'000));
             }),
             error);
  }

  // Absent optional values must leave no key at all, not a null. The search runs over the whole
  // dumped text, so the properties are covered as well.
  void identityKeysLeftOutWhenAbsent() {
    const std::string text = makeEvent(F::accountGateViewed()).toJson().dump();
    QVERIFY(text.find("account_analytics_id") == std::string::npos);
    QVERIFY(text.find("account_identity_claim") == std::string::npos);
    QVERIFY(text.find("action_id") == std::string::npos);
  }

  void priorities() {
    QCOMPARE(AnalyticsEventSchema::priorityOf(u"product_surface_viewed"_s), AnalyticsEventPriority::low);
    QCOMPARE(AnalyticsEventSchema::priorityOf(u"usage_state_snapshot"_s), AnalyticsEventPriority::high);
    QCOMPARE(AnalyticsEventSchema::priorityOf(u"recipe_capture_started"_s), AnalyticsEventPriority::normal);
    QCOMPARE(AnalyticsEnum::describe(u"AnalyticsOutcome"_s, u"success"_s), u"AnalyticsOutcome.success"_s);
  }

  void draftsKeepInsertionOrder() {
    // The factory takes count, outcome and source, yet stores source, outcome and added_count.
    // That stored order is what reaches the JSON, and no failure_category appears because none was
    // passed.
    const auto d = F::shoppingItemAddFinished(kAction, 2, u"success"_s, u"recipe"_s);
    QStringList keys;
    for (const auto& e : d.properties.entries()) keys << e.first;
    QCOMPARE(keys, (QStringList{u"source"_s, u"outcome"_s, u"added_count"_s}));
  }
};

QTEST_GUILESS_MAIN(TestAnalyticsEvents)
#include "tst_analytics_events.moc"
