#include "app/diagnostics/diagnostic_log_record.h"
#include "app/diagnostics/diagnostic_log_redactor.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestDiagnosticLogRecords : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void redact_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");

    QTest::newRow("plain") << u"sync_finished count=3"_s << u"sync_finished count=3"_s;
    // Addresses keep scheme and host; path and query become markers.
    QTest::newRow("url two segments, query, full stop")
        << u"see https://Example.COM/a/b?token=1."_s << u"see https://example.com/<path:2>?<redacted>."_s;
    QTest::newRow("url comma") << u"at http://a.com/x,"_s << u"at http://a.com/<path:1>,"_s;
    QTest::newRow("url default port, user info") << u"http://me:pw@a.com:80/"_s << u"http://a.com"_s;
    QTest::newRow("url other port") << u"https://a.com:8443/x/"_s << u"https://a.com:8443/<path:2>"_s;
    QTest::newRow("url fragment") << u"https://a.com#frag"_s << u"https://a.com?<redacted>"_s;
    QTest::newRow("url without host") << u"go http://:80/x now"_s << u"go <url:redacted> now"_s;
    QTest::newRow("url stops at ideographic space")
        << u"https://a.com/x\u3000next"_s << u"https://a.com/<path:1>\u3000next"_s;
    QTest::newRow("url stops at quote") << u"\"https://a.com/x\""_s << u"\"https://a.com/<path:1>\""_s;
    // Tokens and signatures.
    QTest::newRow("bearer any case") << u"header bEaReR abc.DEF_12=="_s << u"header Bearer <redacted>"_s;
    // Later rules also see earlier placeholders: "token:" and "device:" read as an
    // assignment and a contextual identifier. Still nothing of the secret is left.
    QTest::newRow("jwt") << u"jwt eyJhbGciOiJIUzI1.eyJzdWIiOiIxMjM0.SflKxwRJSMeKKF2QT4 end"_s
                         << u"jwt <token:<redacted> end"_s;
    QTest::newRow("signature assignment")
        << u"signature=Q2FmZTEyMzQ1Njc4OTAxMjM0NTY3"_s << u"signature=<id:redacted>"_s;
    QTest::newRow("password equals") << u"password=hunter2 ok"_s << u"password=<redacted> ok"_s;
    QTest::newRow("json password with space") << u"{\"password\": \"a b\"}"_s << u"{\"password\": <redacted>}"_s;
    QTest::newRow("token colon keeps separator") << u"Token : abc;x"_s << u"Token : <redacted>;x"_s;
    QTest::newRow("api key single quotes") << u"api-key='k 1'"_s << u"api-key=<redacted>"_s;
    QTest::newRow("recipe title") << u"title=红烧肉 saved"_s << u"title=<redacted> saved"_s;
    // E-mail addresses, with the look-around at both ends.
    QTest::newRow("email") << u"mail a.b+c@example.co.uk now"_s << u"mail <email:redacted> now"_s;
    QTest::newRow("email key keeps key") << u"email: x@y.io"_s << u"email: <redacted>"_s;
    QTest::newRow("email top-level domain run on") << u"a@b.comx1"_s << u"a@b.comx1"_s;
    QTest::newRow("email after equals") << u"to=x@y.io"_s << u"to=<email:redacted>"_s;
    // Identifiers.
    QTest::newRow("uuid") << u"id 123E4567-e89b-12d3-a456-426614174000."_s << u"id <id:redacted>."_s;
    QTest::newRow("24 letters stay") << u"abcdefghijklmnopqrstuvwx"_s << u"abcdefghijklmnopqrstuvwx"_s;
    QTest::newRow("24 with a digit") << u"abcdefghijklmnopqrstuvw1"_s << u"<id:redacted>"_s;
    QTest::newRow("23 with a digit stays") << u"abcdefghijklmnopqrstuv1"_s << u"abcdefghijklmnopqrstuv1"_s;
    // Phone numbers: 10 or more digits, spaces and hyphens inside, never part of a longer run.
    QTest::newRow("phone plain") << u"13800138000"_s << u"<phone:redacted>"_s;
    QTest::newRow("phone spaced") << u"call +86 138-0013 8000 now"_s << u"call <phone:redacted> now"_s;
    QTest::newRow("nine digits stay") << u"123456789"_s << u"123456789"_s;
    QTest::newRow("phone after letter") << u"v1234567890"_s << u"v<phone:redacted>"_s;
    QTest::newRow("23 digits phone") << u"12345678901234567890123"_s << u"<phone:redacted>"_s;
    QTest::newRow("24 digits id") << u"123456789012345678901234"_s << u"<id:redacted>"_s;
    // Addresses of machines.
    QTest::newRow("ipv4") << u"from 192.168.1.20:80"_s << u"from <ip:redacted>:80"_s;
    QTest::newRow("version is no ip") << u"os 10.0.19045.1"_s << u"os 10.0.19045.1"_s;
    QTest::newRow("ip in url host") << u"http://10.1.2.3/x"_s << u"http://<ip:redacted>/<path:1>"_s;
    QTest::newRow("mac") << u"mac 00:1A:2b:3C:4d:5E"_s << u"mac <device <id:redacted>>"_s;
    // Contextual identifiers keep the keyword as written, not the separator.
    QTest::newRow("user colon number") << u"user: 12345"_s << u"user <id:redacted>"_s;
    QTest::newRow("event names after a keyword") << u"user_session_started"_s << u"user <id:redacted>"_s;
    QTest::newRow("Recipe hash") << u"Recipe #ab12 gone"_s << u"Recipe <id:redacted> gone"_s;
    QTest::newRow("session underscore") << u"session_abcd"_s << u"session <id:redacted>"_s;
    QTest::newRow("short id stays") << u"user: 123"_s << u"user: 123"_s;
    // User paths.
    QTest::newRow("home path") << u"open /home/alice/.config/x.json failed"_s << u"open <path:redacted> failed"_s;
    QTest::newRow("mac home") << u"/Users/bob"_s << u"<path:redacted>"_s;
    QTest::newRow("windows path") << u"at C:\\Users\\bob\\AppData\\x.txt!"_s << u"at <path:redacted>"_s;
    QTest::newRow("container path") << u"/var/mobile/Containers/Data/Application/ABCDEF-12/Documents/a b"_s
                                    << u"<path:redacted> b"_s;
    QTest::newRow("other path stays") << u"/usr/lib/x.so"_s << u"/usr/lib/x.so"_s;
  }

  void redact() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(DiagnosticLogRedactor::shared().redact(input), expected);
  }

  void redactValues() {
    const auto& r = DiagnosticLogRedactor::shared();
    QCOMPARE(r.redact(std::optional<QString>()), QString());
    QCOMPARE(r.redact(QVariant()), QString());
    QCOMPARE(r.redact(QVariant(12345)), u"12345"_s);
    QCOMPARE(r.redact(QVariant(qint64(13800138000))), u"<phone:redacted>"_s);
    QCOMPARE(r.maxLength(), 24576);
  }

  void redactLengthLimit() {
    const DiagnosticLogRedactor small(10);
    QCOMPARE(small.redact(u"abcdefghij"_s), u"abcdefghij"_s);
    QCOMPARE(small.redact(u"abcdefghijk"_s), u"abcdefghij\n<truncated>"_s);
    // The limit applies to the redacted text, not the input.
    QCOMPARE(small.redact(u"x 13800138000"_s), u"x <phone:r\n<truncated>"_s);

    const QString atLimit(24576, u'x');
    QCOMPARE(DiagnosticLogRedactor::shared().redact(atLimit), atLimit);
    QCOMPARE(DiagnosticLogRedactor::shared().redact(QString(atLimit + u'y')), atLimit + u"\n<truncated>"_s);
  }

  void module_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("capitals and space") << u"Image Sync"_s << u"image_sync"_s;
    QTest::newRow("allowed punctuation") << u"a.b-c_d"_s << u"a.b-c_d"_s;
    QTest::newRow("non-ascii") << u"同步"_s << u"__"_s;
    QTest::newRow("60 characters") << QString(60, u'a') << QString(48, u'a');
  }
  void module() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(DiagnosticLogRedactor::module(input), expected);
  }

  void eventName_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("name with spaces around") << u"  image_sync_failed \n"_s << u"image_sync_failed"_s;
    QTest::newRow("leading word") << u"sync error"_s << u"sync"_s;
    QTest::newRow("two letters too short") << u"pc cont load error"_s << u"unstructured_log"_s;
    QTest::newRow("capital leading word") << u"Signed monitoring config refresh rejected"_s << u"Signed"_s;
    QTest::newRow("key value details") << u"sync_done count=3"_s << u"sync_done"_s;
    QTest::newRow("starts with digit") << u"3d_model"_s << u"unstructured_log"_s;
    QTest::newRow("transport failure") << u"requestV2=>TransportError:uri:/api"_s << u"requestV2"_s;
    QTest::newRow("96 allowed") << u"a"_s + QString(95, u'b') << u"a"_s + QString(95, u'b');
    QTest::newRow("97 cut to 96") << u"a"_s + QString(96, u'b') << u"a"_s + QString(95, u'b');
    QTest::newRow("empty") << QString() << u"unstructured_log"_s;
  }
  void eventName() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(DiagnosticLogRedactor::eventName(input), expected);
  }

  void timestamps_data() {
    QTest::addColumn<qint64>("us");
    QTest::addColumn<QString>("text");
    QTest::newRow("microseconds") << qint64(1709784306123456) << u"2024-03-07T04:05:06.123456Z"_s;
    QTest::newRow("milliseconds only") << qint64(1709784306123000) << u"2024-03-07T04:05:06.123Z"_s;
    QTest::newRow("whole second") << qint64(1709784306000000) << u"2024-03-07T04:05:06.000Z"_s;
    QTest::newRow("before epoch") << qint64(-1) << u"1969-12-31T23:59:59.999999Z"_s;
  }
  void timestamps() {
    QFETCH(qint64, us);
    QFETCH(QString, text);
    QCOMPARE(DiagnosticTimestamp::format(us), text);
    QCOMPARE(DiagnosticTimestamp::parse(text), std::optional<qint64>(us));
  }

  void parseTimestampForms() {
    QCOMPARE(DiagnosticTimestamp::parse(u"2024-03-07T12:05:06.5+08:00"_s), std::optional<qint64>(1709784306500000));
    QCOMPARE(DiagnosticTimestamp::parse(u"20240307T040506Z"_s), std::optional<qint64>(1709784306000000));
    QCOMPARE(DiagnosticTimestamp::parse(u"2024-03-07T04:05:06.1234569Z"_s), std::optional<qint64>(1709784306123456));
    // Fields past their range roll over, as ISO readers of this kind do.
    QCOMPARE(DiagnosticTimestamp::parse(u"2024-02-30T00:00:00Z"_s),
             DiagnosticTimestamp::parse(u"2024-03-01T00:00:00Z"_s));
    const QDateTime local(QDate(2024, 3, 7), QTime(4, 5, 6), Qt::LocalTime);
    QCOMPARE(DiagnosticTimestamp::parse(u"2024-03-07 04:05:06"_s),
             std::optional<qint64>(local.toMSecsSinceEpoch() * 1000));
    QVERIFY(!DiagnosticTimestamp::parse(u"yesterday"_s));
    QVERIFY(!DiagnosticTimestamp::parse(QString()));
    QVERIFY(!DiagnosticTimestamp::parse(u"2024-03-07T04:05:06Z\n"_s));
  }

  void goldenLines() {
    DiagnosticLogRecord record;
    record.timestampUs = 1709784306123456;
    record.level = DiagnosticLogLevel::error;
    record.module = u"sync"_s;
    record.message = u"sync_failed 食谱 \u0001"_s;
    record.appVersion = u"2.0.0"_s;
    record.buildNumber = 42;
    record.platform = u"windows"_s;
    record.launchId = u"0123456789ab"_s;
    record.errorType = u""_s;
    record.error = u"boom \"x\"\n"_s;
    record.stackTrace = u"#0 main"_s;
    QCOMPARE(record.toJsonLine(),
             QByteArray("{\"formatVersion\":1,\"timestamp\":\"2024-03-07T04:05:06.123456Z\",\"level\":\"error\","
                        "\"module\":\"sync\",\"message\":\"sync_failed \xE9\xA3\x9F\xE8\xB0\xB1 \\u0001\","
                        "\"appVersion\":\"2.0.0\",\"buildNumber\":42,\"platform\":\"windows\","
                        "\"launchId\":\"0123456789ab\",\"errorType\":\"\",\"error\":\"boom \\\"x\\\"\\n\","
                        "\"stackTrace\":\"#0 main\"}\n"));

    DiagnosticLogRecord plain;
    plain.timestampUs = 1709784306000000;
    plain.level = DiagnosticLogLevel::verbose;
    plain.module = u"app"_s;
    plain.message = u"tick"_s;
    plain.appVersion = u"2.0.0"_s;
    plain.buildNumber = 7;
    plain.platform = u"windows"_s;
    plain.launchId = u"0123456789ab"_s;
    plain.error = u""_s;  // empty error and stack trace are left out
    plain.stackTrace = u""_s;
    QCOMPARE(plain.toJsonLine(),
             QByteArray("{\"formatVersion\":1,\"timestamp\":\"2024-03-07T04:05:06.000Z\",\"level\":\"verbose\","
                        "\"module\":\"app\",\"message\":\"tick\",\"appVersion\":\"2.0.0\",\"buildNumber\":7,"
                        "\"platform\":\"windows\",\"launchId\":\"0123456789ab\"}\n"));
  }

  void sanitizeRejects_data() {
    QTest::addColumn<QString>("json");
    QTest::newRow("array") << u"[1]"_s;
    QTest::newRow("text") << u"\"x\""_s;
    QTest::newRow("no formatVersion")
        << u"{\"timestamp\":\"2024-03-07T04:05:06Z\",\"level\":\"info\",\"buildNumber\":1}"_s;
    QTest::newRow("formatVersion 2")
        << u"{\"formatVersion\":2,\"timestamp\":\"2024-03-07T04:05:06Z\",\"level\":\"info\",\"buildNumber\":1}"_s;
    QTest::newRow("unknown level")
        << u"{\"formatVersion\":1,\"timestamp\":\"2024-03-07T04:05:06Z\",\"level\":\"fatal\",\"buildNumber\":1}"_s;
    QTest::newRow("build fraction")
        << u"{\"formatVersion\":1,\"timestamp\":\"2024-03-07T04:05:06Z\",\"level\":\"info\",\"buildNumber\":1.5}"_s;
    QTest::newRow("build as text")
        << u"{\"formatVersion\":1,\"timestamp\":\"2024-03-07T04:05:06Z\",\"level\":\"info\",\"buildNumber\":\"1\"}"_s;
    QTest::newRow("bad timestamp")
        << u"{\"formatVersion\":1,\"timestamp\":\"yesterday\",\"level\":\"info\",\"buildNumber\":1}"_s;
    QTest::newRow("no timestamp") << u"{\"formatVersion\":1,\"level\":\"info\",\"buildNumber\":1}"_s;
  }
  void sanitizeRejects() {
    QFETCH(QString, json);
    QVERIFY(!DiagnosticLogRecord::sanitizeJson(Json::parse(json)));
  }

  void sanitizeCleans() {
    const auto out = DiagnosticLogRecord::sanitizeJson(
        Json::parse(u"{\"extra\":true,\"launchId\":\"ABCDEF123456\",\"formatVersion\":1,\"level\":\"warning\","
                    u"\"timestamp\":\"2024-03-07T12:05:06.5+08:00\",\"buildNumber\":9,\"module\":\"Old Module\","
                    u"\"message\":\"mail a@b.io\",\"appVersion\":\"1.0 beta\",\"platform\":\"windows\","
                    u"\"errorType\":\"Bad Type\",\"error\":\"\",\"stackTrace\":\"at /home/bob/x\"}"_s));
    QVERIFY(out);
    QCOMPARE(Json::dump(*out),
             u"{\"formatVersion\":1,\"timestamp\":\"2024-03-07T04:05:06.500Z\",\"level\":\"warning\","
             u"\"module\":\"old_module\",\"message\":\"mail <email:redacted>\",\"appVersion\":\"unknown\","
             u"\"buildNumber\":9,\"platform\":\"windows\",\"launchId\":\"unknown\",\"errorType\":\"Error\","
             u"\"stackTrace\":\"at <path:redacted>\"}"_s);

    // Absent members take their defaults; a launch id with a trailing line feed is refused.
    const auto bare = DiagnosticLogRecord::sanitizeJson(
        Json::parse(u"{\"formatVersion\":1,\"level\":\"info\",\"timestamp\":\"2024-03-07T04:05:06Z\",\"buildNumber\":1,"
                    u"\"launchId\":\"0123456789ab\\n\"}"_s));
    QVERIFY(bare);
    QCOMPARE(Json::dump(*bare),
             u"{\"formatVersion\":1,\"timestamp\":\"2024-03-07T04:05:06.000Z\",\"level\":\"info\","
             u"\"module\":\"unknown\",\"message\":\"\",\"appVersion\":\"unknown\",\"buildNumber\":1,"
             u"\"platform\":\"unknown\",\"launchId\":\"unknown\"}"_s);
  }
};

QTEST_GUILESS_MAIN(TestDiagnosticLogRecords)
#include "tst_diagnostic_log_records.moc"
