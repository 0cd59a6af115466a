/*
 * Checks day keys, date captions and conversions with both the clock and the process time zone set
 * by the test. A day key is midnight UTC carrying the local calendar date, and much of what is
 * tested is that going to a key and back keeps that date. TestEnv supplies the current time in
 * microseconds, and its clock can be moved within a test. TZ is shared by the whole process, so it
 * is set again before each test, and a test that needs another zone must set it before it builds
 * local times.
 */
#include "app/i18n/app_translation.h"
#include "base/util/date_util.h"

#include "test_env.h"

#include <QtTest>

#include <ctime>

using namespace Qt::StringLiterals;

namespace {

// The variable alone is not enough: tzset makes the C library read TZ again, so that later local
// conversions use the new zone.
void setTimeZone(const QByteArray& tz) {
  qputenv("TZ", tz);
  tzset();
}

// The text has no offset, so it is read in the zone set at the time of the call. Milliseconds
// times 1000 give the microseconds the test clock takes.
qint64 localUs(const QString& isoLocal) {
  return QDateTime::fromString(isoLocal, Qt::ISODateWithMs).toMSecsSinceEpoch() * 1000;
}

QDateTime local(const QString& isoLocal) { return QDateTime::fromString(isoLocal, Qt::ISODate); }

}  // namespace

class TestDateUtil : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test runs this before each test function and each data row, so a row that switched to New
  // York does not leave its zone to the next.
  void init() { setTimeZone("Asia/Shanghai"); }
  void cleanupTestCase() { qunsetenv("TZ"); }

  void dayKeys() {
    // 00:30 local in UTC+8 is still the previous day in UTC.
    TestEnv env(localUs(u"2024-03-07T00:30:00"_s));
    // The key has the local date, the 7th, though the UTC date at this instant is the 6th.
    QCOMPARE(date_util::utcToday(), QDateTime(QDate(2024, 3, 7), QTime(0, 0), Qt::UTC));
    // QDateTime equality compares instants only, so the time spec needs its own check.
    QCOMPARE(date_util::utcToday().timeSpec(), Qt::UTC);
    QCOMPARE(date_util::today(), local(u"2024-03-07T00:00:00"_s));
    QCOMPARE(date_util::today().timeSpec(), Qt::LocalTime);
    env.clock().setUs(localUs(u"2024-03-07T23:59:59"_s));
    QCOMPARE(date_util::utcToday(), QDateTime(QDate(2024, 3, 7), QTime(0, 0), Qt::UTC));
  }

  void dayKeyRoundTrip_data() {
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("when");
    QTest::newRow("east, early") << QByteArray("Asia/Shanghai") << u"2024-03-07T00:00:00"_s;
    QTest::newRow("east, late") << QByteArray("Asia/Shanghai") << u"2024-03-07T23:59:59"_s;
    // 23:30 in New York is 04:30 on the 8th in UTC; the key must still say the 7th.
    QTest::newRow("west, late") << QByteArray("America/New_York") << u"2024-03-07T23:30:00"_s;
    QTest::newRow("west, DST day") << QByteArray("America/New_York") << u"2024-03-10T12:00:00"_s;
  }
  void dayKeyRoundTrip() {
    QFETCH(QByteArray, tz);
    QFETCH(QString, when);
    setTimeZone(tz);
    const QDateTime x = local(when);
    const QDateTime key = date_util::toUtcDateTimeDay(x);
    QCOMPARE(key.time(), QTime(0, 0));
    QCOMPARE(key.date(), x.date());
    // Back from the key, its UTC date is taken as a local date. Converting the instant instead
    // would give 19:00 on the 6th for the New York row of the 7th.
    QCOMPARE(date_util::utcToTodayDay(key.toMSecsSinceEpoch()), QDateTime(x.date(), QTime(0, 0), Qt::LocalTime));
    // An ordinary local time is given here, not a key, and its own date is kept.
    QCOMPARE(date_util::utcToTodayDayDateTime(x), std::optional(QDateTime(x.date(), QTime(0, 0), Qt::LocalTime)));
  }

  void syncCaption_data() {
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QString>("now");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("table");  // the UI language; none: the keys themselves
    const QByteArray sh("Asia/Shanghai"), ny("America/New_York");
    QTest::newRow("today") << sh << u"2024-03-07T12:00:00"_s << u"2024-03-07T09:05:00"_s << u"今天 09:05"_s << QString();
    QTest::newRow("yesterday just before midnight")
        << sh << u"2024-03-07T00:10:00"_s << u"2024-03-06T23:55:00"_s << u"昨天 23:55"_s << QString();
    // Calendar days decide, not hours: this is almost 47 hours back and still yesterday, while the
    // next row is under 30 hours back and gets the full date.
    QTest::newRow("yesterday early") << sh << u"2024-03-07T23:00:00"_s << u"2024-03-06T00:01:00"_s << u"昨天 00:01"_s << QString();
    QTest::newRow("two days back") << sh << u"2024-03-07T00:10:00"_s << u"2024-03-05T18:30:00"_s
                                   << u"2024-03-05 18:30"_s << QString();
    // The spring-forward day is 23 hours long; the day before is still yesterday.
    QTest::newRow("yesterday across DST")
        << ny << u"2024-03-11T23:00:00"_s << u"2024-03-10T23:55:00"_s << u"昨天 23:55"_s << QString();
    // Only 23 hours lie between the two local midnights, so whole 24-hour days would count 0 and
    // call this today.
    QTest::newRow("yesterday across DST, early")
        << ny << u"2024-03-11T00:30:00"_s << u"2024-03-10T00:15:00"_s << u"昨天 00:15"_s << QString();
    QTest::newRow("future day") << sh << u"2024-03-07T12:00:00"_s << u"2024-03-08T08:00:00"_s << u"2024-03-08 08:00"_s << QString();
    // The day's word is in the language the user chose (the My card showed "今天" in German).
    QTest::newRow("today in German") << sh << u"2024-03-07T12:00:00"_s << u"2024-03-07T09:05:00"_s
                                     << u"Heute 09:05"_s << u"de_DE"_s;
    QTest::newRow("yesterday in English") << sh << u"2024-03-07T00:10:00"_s << u"2024-03-06T23:55:00"_s
                                          << u"Yesterday 23:55"_s << u"en_US"_s;
  }
  void syncCaption() {
    QFETCH(QByteArray, tz);
    QFETCH(QString, now);
    QFETCH(QString, time);
    QFETCH(QString, expected);
    QFETCH(QString, table);
    // Must come before localUs and local, which read their texts in the current zone.
    setTimeZone(tz);
    TestEnv env(localUs(now));
    AppTranslation translation;
    if (!table.isEmpty()) translation.install(table);
    QCOMPARE(date_util::getSyncDateFormat(local(time)), expected);
  }

  void planCaptions() {
    TestEnv env(localUs(u"2024-03-07T00:30:00"_s));  // a Thursday, UTC date still the 6th
    // The captions below take day keys, so days are added in UTC, where each has 24 hours.
    const QDateTime key = date_util::utcToday();
    QCOMPARE(date_util::getPlanDateFormatUtc(key), u"今天"_s);
    QCOMPARE(date_util::getPlanDateFormatUtc(key.addDays(1), true), u"明天 -  周五"_s);
    // Plan captions have no word for yesterday; the day before gets its plain date.
    QCOMPARE(date_util::getPlanDateFormatUtc(key.addDays(-1)), u"3月6日"_s);
    QCOMPARE(date_util::getPlanDateFormatUtc(key.addDays(4), true), u"3月11日 -  周一"_s);
    // Another year's day carries its year, this year's none.
    QCOMPARE(date_util::getPlanDateFormatUtc(key.addDays(-70)), u"2023年12月28日"_s);
    // 7 March is day 67 of a leap year, and 67 + 300 = 367 is one past its 366 days: 1 January
    // 2025.
    QCOMPARE(date_util::getPlanDateFormatUtc(key.addDays(300)), u"2025年1月1日"_s);
    QCOMPARE(date_util::getPlanDateFormatWeekday(key.addDays(3)), u" 周日"_s);

    // Today and tomorrow have their own marks; another day, past ones included, shows its weekday,
    // as the 6th does with Wednesday's 三.
    QCOMPARE(date_util::getMonth(local(u"2024-03-07T20:00:00"_s)), u"(今)"_s);
    QCOMPARE(date_util::getMonth(local(u"2024-03-08T00:00:00"_s)), u"(明)"_s);
    QCOMPARE(date_util::getMonth(local(u"2024-03-06T00:00:00"_s)), u"(三)"_s);
    env.clock().setUs(localUs(u"2024-03-08T10:00:00"_s));  // Friday: two days ahead is Sunday
    QCOMPARE(date_util::getMonth(local(u"2024-03-10T00:00:00"_s)), u"(日(礼拜))"_s);
  }

  void planCaptionAcrossDst() {
    setTimeZone("America/New_York");
    TestEnv env(localUs(u"2024-03-10T23:30:00"_s));
    QCOMPARE(date_util::getMonth(local(u"2024-03-11T00:00:00"_s)), u"(明)"_s);
    QCOMPARE(date_util::getPlanDateFormatUtc(date_util::utcToday().addDays(1)), u"明天"_s);
    // The times are two hours apart, but the difference is taken between the local midnights of
    // the two dates, and the spring-forward day makes that 23 hours. The day count must still be
    // 1.
    QCOMPARE(date_util::defDay(local(u"2024-03-11T01:00:00"_s), local(u"2024-03-10T23:00:00"_s)),
             std::chrono::hours(23));
    QCOMPARE(date_util::dayDifference(local(u"2024-03-11T01:00:00"_s), local(u"2024-03-10T23:00:00"_s)), 1);
  }

  // Unlike the sync caption, this one goes by elapsed time: 20 hours back is shown in hours
  // although it falls on the 6th, and 30 and 47 hours are both yesterday.
  void relativeCaption_data() {
    QTest::addColumn<qint64>("agoMs");
    QTest::addColumn<QString>("expected");
    constexpr qint64 h = 3600 * 1000;
    QTest::newRow("30 hours") << 30 * h << u"昨天"_s;
    QTest::newRow("20 hours, previous calendar day") << 20 * h << u"20小时前"_s;
    QTest::newRow("47 hours") << 47 * h << u"昨天"_s;
    QTest::newRow("50 hours") << 50 * h << u"3/5"_s;
    QTest::newRow("5 minutes") << qint64(5 * 60 * 1000) << u"5分钟前"_s;
    QTest::newRow("3 seconds") << qint64(3000) << u"3秒前"_s;
    QTest::newRow("half a second") << qint64(500) << u"刚刚"_s;
    // A zero difference is not "just now": like a future time, it falls through to the month and
    // day.
    QTest::newRow("now") << qint64(0) << u"3/7"_s;
    QTest::newRow("future") << -h << u"3/7"_s;
  }
  void relativeCaption() {
    QFETCH(qint64, agoMs);
    QFETCH(QString, expected);
    const qint64 nowUs = localUs(u"2024-03-07T18:00:00"_s);
    TestEnv env(nowUs);
    // The clock is in microseconds and QDateTime in milliseconds, hence the division; a negative
    // agoMs lands after now.
    QCOMPARE(date_util::formatDateToDay(QDateTime::fromMSecsSinceEpoch(nowUs / 1000 - agoMs)), expected);
  }

  // The month picker's title in each language's own order, in any time zone (the Shanghai
  // one here is ahead of UTC: the 1st must not become the month before).
  void monthTitle_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("expected");
    QTest::newRow("German") << u"de_DE"_s << u"März 2024"_s;
    QTest::newRow("English") << u"en_US"_s << u"March 2024"_s;
    QTest::newRow("Japanese") << u"ja_JP"_s << u"2024年3月"_s;
    QTest::newRow("Chinese") << u"zh_CN"_s << u"2024年3月"_s;
    QTest::newRow("Korean") << u"ko_KR"_s << u"2024년 3월"_s;
  }
  void monthTitle() {
    QFETCH(QString, locale);
    QFETCH(QString, expected);
    QCOMPARE(date_util::monthTitle(QDate(2024, 3, 1), locale), expected);
  }

  void conversions() {
    QVERIFY(!date_util::createDateTime(std::nullopt));
    QVERIFY(!date_util::utcToTodayDayDateTime(std::nullopt));
    // This is 12:05:06.123 on 7 March 2024 in Shanghai; the odd milliseconds show that nothing is
    // cut to whole seconds.
    const auto t = date_util::createDateTime(1709784306123);
    QVERIFY(t);
    QCOMPARE(t->timeSpec(), Qt::LocalTime);
    QCOMPARE(t->toMSecsSinceEpoch(), 1709784306123);
    QCOMPARE(date_util::milDateTime(0).toMSecsSinceEpoch(), 0);
    // In UTC the first time is 16:30 on the 6th, so comparing both in UTC would wrongly tell them
    // apart.
    QVERIFY(date_util::isSameDay(local(u"2024-03-07T00:30:00"_s), QDateTime(QDate(2024, 3, 7), QTime(0, 0), Qt::UTC)));
  }
};

QTEST_MAIN(TestDateUtil)
#include "tst_date_util.moc"
