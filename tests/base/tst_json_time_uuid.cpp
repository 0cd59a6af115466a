/*
 * Checks three small helpers whose exact results matter to stored and exchanged data: the JSON
 * readers and writers, the conversions of MicroTime and the text of generated ids. The tables feed
 * one row at a time to the test function of the same name without "_data". Two error types are
 * kept apart: JsonFormatError for text that cannot be parsed, JsonTypeError for parsed JSON that
 * does not hold what the reader asks for. Only the id test needs a TestEnv, for its clock.
 */
#include "base/json/json_util.h"
#include "base/time/micro_time.h"
#include "base/uuid.h"

#include "test_env.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestJsonTimeUuid : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void readers_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("read");      // which reader to apply to key "k"
    QTest::addColumn<QString>("expected");  // value as text, "absent", or "error"
    QTest::newRow("int truncates") << u"{\"k\":2.9}"_s << u"requireInt"_s << u"2"_s;
    QTest::newRow("negative int truncates toward zero") << u"{\"k\":-2.9}"_s << u"requireInt"_s << u"-2"_s;
    // This is 2^53 + 1, which a double cannot hold, so the row fails if the integer passes through
    // floating point on its way.
    QTest::newRow("int 64-bit") << u"{\"k\":9007199254740993}"_s << u"requireInt"_s << u"9007199254740993"_s;
    QTest::newRow("int too big") << u"{\"k\":1e300}"_s << u"requireInt"_s << u"error"_s;
    // 2^64 - 1 parses as an unsigned number but does not fit qint64; it must be refused, not
    // wrapped to -1.
    QTest::newRow("unsigned past int64") << u"{\"k\":18446744073709551615}"_s << u"requireInt"_s << u"error"_s;
    QTest::newRow("int from string") << u"{\"k\":\"7\"}"_s << u"requireInt"_s << u"error"_s;
    QTest::newRow("required int missing") << u"{}"_s << u"requireInt"_s << u"error"_s;
    QTest::newRow("required int null") << u"{\"k\":null}"_s << u"requireInt"_s << u"error"_s;
    QTest::newRow("optional int null") << u"{\"k\":null}"_s << u"optInt"_s << u"absent"_s;
    QTest::newRow("optional int missing") << u"{\"x\":1}"_s << u"optInt"_s << u"absent"_s;
    // Optional covers only a missing or null value. A value of the wrong kind is still an error
    // and does not count as absent.
    QTest::newRow("optional int wrong kind") << u"{\"k\":true}"_s << u"optInt"_s << u"error"_s;
    QTest::newRow("string") << u"{\"k\":\"菜\"}"_s << u"requireString"_s << u"菜"_s;
    QTest::newRow("string from number") << u"{\"k\":1}"_s << u"requireString"_s << u"error"_s;
    QTest::newRow("optional string null") << u"{\"k\":null}"_s << u"optString"_s << u"absent"_s;
    QTest::newRow("optional string wrong kind") << u"{\"k\":[]}"_s << u"optString"_s << u"error"_s;
    QTest::newRow("bool") << u"{\"k\":false}"_s << u"requireBool"_s << u"false"_s;
    QTest::newRow("bool from number") << u"{\"k\":0}"_s << u"requireBool"_s << u"error"_s;
    QTest::newRow("not an object") << u"[1]"_s << u"optInt"_s << u"error"_s;
  }

  void readers() {
    QFETCH(QString, json);
    QFETCH(QString, read);
    QFETCH(QString, expected);
    // Parsed outside run(), so an exception from the parser cannot pass for the error expected of
    // the reader.
    const OrderedJson obj = Json::parse(json);
    auto run = [&]() -> QString {
      if (read == u"requireInt") return QString::number(Json::requireInt(obj, "k"));
      if (read == u"optInt") {
        auto v = Json::optInt(obj, "k");
        return v ? QString::number(*v) : u"absent"_s;
      }
      if (read == u"requireString") return Json::requireString(obj, "k");
      if (read == u"optString") return Json::optString(obj, "k").value_or(u"absent"_s);
      if (read == u"requireBool") return Json::requireBool(obj, "k") ? u"true"_s : u"false"_s;
      // A misspelt reader name ends here; no row expects an empty text, and an "error" row sees no
      // exception, so either way the row fails.
      return {};
    };
    if (expected == u"error") {
      QVERIFY_THROWS_EXCEPTION(JsonTypeError, run());
    } else {
      QCOMPARE(run(), expected);
    }
  }

  void writersKeepOrderAndOmitUnset() {
    OrderedJson obj = OrderedJson::object();
    Json::put(obj, "uid", u"u"_s);
    Json::put(obj, "usn", qint64(3));
    Json::put(obj, "updateTime", qint64(-1));
    Json::putOpt(obj, "recipeName", std::optional<QString>());
    Json::putOpt(obj, "people", std::optional<QString>(u"2"_s));
    // The keys stand in the order they were put; sorted, "people" would come first. The unset
    // recipeName leaves no key at all, not a null, and -1 is written like any other number.
    QCOMPARE(Json::dump(obj), u"{\"uid\":\"u\",\"usn\":3,\"updateTime\":-1,\"people\":\"2\"}"_s);
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, Json::parse(u"{\"a\":"_s));
  }

  // Every text that is not JSON the program can hold is a format error, so readers that
  // refuse bad answers and files by that error also refuse these.
  void invalidTextsAreFormatErrors_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("cut short") << QByteArray("{\"a\":");
    // Well-formed by JSON's grammar, but a double ends near 1.8e308, so the value cannot be held.
    QTest::newRow("number past double") << QByteArray("{\"code\":0,\"data\":1e400}");
    QTest::newRow("huge exponent") << QByteArray("[1e4000000]");
    QTest::newRow("negative past double") << QByteArray("-1e309");
    // The byte 0xff never occurs in UTF-8. The column is a QByteArray so that it reaches the
    // parser unchanged.
    QTest::newRow("invalid UTF-8 in a string") << QByteArray("[\"\xff\"]");
  }
  void invalidTextsAreFormatErrors() {
    QFETCH(QByteArray, text);
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, Json::parse(text));
  }

  void timeResolutions_data() {
    QTest::addColumn<qint64>("us");
    QTest::addColumn<qint64>("wireMs");
    QTest::addColumn<qint64>("rowSeconds");
    QTest::newRow("epoch") << qint64(0) << qint64(0) << qint64(0);
    // Milliseconds round down, seconds toward zero: -1 µs becomes -1 ms but 0 s.
    QTest::newRow("one µs before the epoch") << qint64(-1) << qint64(-1) << qint64(0);
    QTest::newRow("sub-millisecond") << qint64(1999) << qint64(1) << qint64(0);
    QTest::newRow("ordinary") << qint64(1709784306123456) << qint64(1709784306123) << qint64(1709784306);
    QTest::newRow("before epoch, whole ms") << qint64(-2000) << qint64(-2) << qint64(0);
    // -1.5 s is exactly -1500 ms, and its seconds are cut to -1, where rounding down would give
    // -2.
    QTest::newRow("before epoch, seconds") << qint64(-1500000) << qint64(-1500) << qint64(-1);
  }

  void timeResolutions() {
    QFETCH(qint64, us);
    QFETCH(qint64, wireMs);
    QFETCH(qint64, rowSeconds);
    const auto t = MicroTime::fromUs(us);
    QCOMPARE(t.toWireMs(), wireMs);
    QCOMPARE(t.toRowSeconds(), rowSeconds);
    // Starting from whole milliseconds nothing is lost, on either side of the epoch.
    QCOMPARE(MicroTime::fromMs(wireMs).toWireMs(), wireMs);
  }

  void uuidForms() {
    // Uuid::v7() takes its time from this environment's clock, so env has to exist before the
    // first id is made.
    TestEnv env;
    static const QRegularExpression v4(u"^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
    static const QRegularExpression v7(u"^[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"_s);
    QVERIFY(v4.match(Uuid::v4()).hasMatch());
    QVERIFY(Uuid::v4() != Uuid::v4());

    const QString first = Uuid::v7();
    QVERIFY(v7.match(first).hasMatch());
    // The first 48 bits are the clock's milliseconds.
    const qint64 ms =
        QStringView(first).left(8).toLongLong(nullptr, 16) << 16 | QStringView(first).mid(9, 4).toLongLong(nullptr, 16);
    // Eight hex digits give the upper 32 bits, and the four after the hyphen at index 8 give the
    // lower 16: "0190a1b2-c3d4-…" reads as 0x0190a1b2c3d4. The shift binds tighter than the "|".
    QCOMPARE(ms, env.clock().nowMs());

    // Ids sort in the order they were made, within one millisecond and across them.
    QStringList made{first};
    for (int i = 0; i < 500; ++i) {
      // The clock moves at i = 0, 100, 200, 300 and 400, so each step is followed by 100 ids with
      // equal time bits; their order must come from the digits after those.
      if (i % 100 == 0) env.clock().advanceMs(1);
      made << Uuid::v7();
    }
    QStringList sorted = made;
    // Plain text order is enough, as the ids are lower-case hex of one fixed layout.
    sorted.sort();
    QCOMPARE(sorted, made);
  }
};

QTEST_GUILESS_MAIN(TestJsonTimeUuid)
#include "tst_json_time_uuid.moc"
