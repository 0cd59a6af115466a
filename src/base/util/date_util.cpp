/*
 * Turns instants into calendar days and into the short labels shown for them. A day is held as a
 * midnight, either in UTC or in local time, and the conversions between the two keep the date and
 * change the instant. Comparisons read each value's date in the value's own time zone, so callers
 * bring both sides to the same calendar first. "Now" comes from Clock::current(), so a registered
 * clock also decides what counts as today.
 */
#include "base/util/date_util.h"

#include "base/time/clock.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace date_util {

namespace {

QDateTime nowLocal() { return QDateTime::fromMSecsSinceEpoch(Clock::current().nowMs(), Qt::LocalTime); }

QDateTime utcMidnight(QDate date) { return QDateTime(date, QTime(0, 0), Qt::UTC); }
QDateTime localMidnight(QDate date) { return QDateTime(date, QTime(0, 0), Qt::LocalTime); }

QString twoDigits(int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); }

}  // namespace

QDateTime utcToday() { return utcMidnight(nowLocal().date()); }

QDateTime today() { return localMidnight(nowLocal().date()); }

// Takes the date as t shows it, without converting: 7 March 23:30 local becomes 7 March 00:00 UTC,
// whatever the offset.
QDateTime toUtcDateTimeDay(const QDateTime& t) { return utcMidnight(t.date()); }

// The way back: the date is read in UTC, then given its local midnight. Reading it in local time
// would give the day before wherever the zone is behind UTC.
QDateTime utcToTodayDay(qint64 ms) { return localMidnight(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).date()); }

// Uses the date t itself carries, so a stored UTC day must come in as a UTC date-time.
std::optional<QDateTime> utcToTodayDayDateTime(const std::optional<QDateTime>& t) {
  if (!t) return std::nullopt;
  return localMidnight(t->date());
}

bool isSameDay(const QDateTime& a, const QDateTime& b) { return a.date() == b.date(); }

// The span between two local midnights, so a day on which the clocks change can count 23 or 25
// hours; dayDifference counts calendar days instead.
std::chrono::milliseconds defDay(const QDateTime& a, const QDateTime& b) {
  return std::chrono::milliseconds(localMidnight(a.date()).toMSecsSinceEpoch() -
                                   localMidnight(b.date()).toMSecsSinceEpoch());
}

// Positive when a is the later day: 8 March against 7 March gives 1.
qint64 dayDifference(const QDateTime& a, const QDateTime& b) { return b.date().daysTo(a.date()); }

std::optional<QDateTime> createDateTime(std::optional<qint64> ms) {
  if (!ms) return std::nullopt;
  return milDateTime(*ms);
}

QDateTime milDateTime(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime); }

QString getSyncDateFormat(const QDateTime& t) {
  // Made local before comparing, as isSameDay and dayDifference take dates as they stand.
  const QDateTime local = t.toLocalTime();
  const QDateTime now = nowLocal();
  const QString time = twoDigits(local.time().hour()) + u":"_s + twoDigits(local.time().minute());
  if (isSameDay(local, now)) return qtTrId("今天") + u" "_s + time;
  if (dayDifference(now, local) == 1) return qtTrId("昨天") + u" "_s + time;
  const QDate d = local.date();
  return QString::number(d.year()).rightJustified(4, QLatin1Char('0')) + u"-"_s + twoDigits(d.month()) + u"-"_s +
         twoDigits(d.day()) + u" "_s + time;
}

QString getMonth(const QDateTime& t) {
  const qint64 d = dayDifference(t, nowLocal());
  QString mark;
  if (d == 0) {
    mark = qtTrId("今");
  } else if (d == 1) {
    mark = qtTrId("明");
  } else {
    // Qt numbers the days from Monday = 1 to Sunday = 7, hence the index less one.
    static const char* const kMarks[] = {"一", "二", "三", "四", "五", "六", "日(礼拜)"};
    mark = qtTrId(kMarks[t.date().dayOfWeek() - 1]);
  }
  return u"("_s + mark + u")"_s;
}

QString getPlanDateFormatWeekday(const QDateTime& t) {
  const int weekday = t.date().dayOfWeek();
  static const char* const kNames[] = {"周一", "周二", "周三", "周四", "周五", "周六", "周日"};
  return u" "_s + qtTrId(kNames[weekday - 1]);
}

QString getPlanDateFormatUtc(const QDateTime& t, bool weekday) { return getPlanDateFormatUtc(t, weekday, utcToday()); }

QString getPlanDateFormatUtc(const QDateTime& t, bool weekday, const QDateTime& today) {
  // The day is read in UTC to match utcToday(), which holds the local date as a UTC midnight.
  const QDateTime key = t.toUTC();
  const qint64 d = dayDifference(key, today);
  const QString suffix = weekday ? u" - "_s + getPlanDateFormatWeekday(key) : QString();
  if (d == 0) return qtTrId("今天") + suffix;
  if (d == 1) return qtTrId("明天") + suffix;
  const QDate date = key.date();
  // A language without a word after the day ("3/7" in English) gives "日" as a blank.
  QString monthDay = QString::number(date.month()) + qtTrId("月") + QString::number(date.day()) + qtTrId("日");
  // A day of another year says which ("2025年12月27日", "2025 12/27"): last December's
  // entries would otherwise read as this December's.
  if (date.year() != today.date().year()) monthDay.prepend(QString::number(date.year()) + qtTrId("年"));
  // Trimmed before the suffix is added, because the suffix brings its own leading blank.
  return monthDay.trimmed() + suffix;
}

QString formatDateToDay(const QDateTime& t) {
  const qint64 diffUs = Clock::current().nowUs() - t.toMSecsSinceEpoch() * 1000;
  constexpr qint64 kMs = 1000, kSecond = 1000 * kMs, kMinute = 60 * kSecond, kHour = 60 * kMinute, kDay = 24 * kHour;
  // Counts elapsed 24-hour spans, not calendar days: 23 hours ago reads as hours even if that was
  // yesterday's date, and 30 hours ago gives 1.
  const qint64 days = diffUs / kDay;
  if (days == 1) return qtTrId("昨天");
  // Division truncates toward zero, so a time less than a day ahead also lands here; its negative
  // parts pass none of the checks and it ends as month/day.
  if (days == 0) {
    if (const qint64 hours = diffUs / kHour; hours > 0) return QString::number(hours) + qtTrId("小时前");
    if (const qint64 minutes = diffUs / kMinute; minutes > 0) return QString::number(minutes) + qtTrId("分钟前");
    if (const qint64 seconds = diffUs / kSecond; seconds > 0) return QString::number(seconds) + qtTrId("秒前");
    if (diffUs / kMs > 0) return qtTrId("刚刚");
  }
  const QDate date = t.toLocalTime().date();
  return QString::number(date.month()) + u"/"_s + QString::number(date.day());
}

QString monthTitle(QDate month, const QString& locale) {
  // Qt has no skeleton formats: "MMMM yyyy" reads wrongly in Japanese ("3月 2024"), so the
  // locale's own pattern for a year and a month's name is asked of ICU.
  const QByteArray name = (locale.isEmpty() ? QLocale().name() : locale).toUtf8();
  const icu::Locale where(name.constData());
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::DateTimePatternGenerator> patterns(icu::DateTimePatternGenerator::createInstance(where, status));
  if (U_SUCCESS(status)) {
    const icu::UnicodeString pattern = patterns->getBestPattern(icu::UnicodeString(u"yMMMM"), status);
    icu::SimpleDateFormat format(pattern, where, status);
    // ICU calls do nothing once status holds a failure, so this one check covers both the pattern
    // and the format.
    if (U_SUCCESS(status)) {
      // The format takes ownership of the zone. It must match the UTC noon below, or a zone far
      // enough from UTC could move the 1st into the previous month.
      format.adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString(u"UTC")));
      const QDateTime noon(QDate(month.year(), month.month(), 1), QTime(12, 0), Qt::UTC);
      icu::UnicodeString out;
      format.format(static_cast<UDate>(noon.toMSecsSinceEpoch()), out);
      return QString(reinterpret_cast<const QChar*>(out.getBuffer()), out.length());
    }
  }
  return QLocale(QString::fromUtf8(name)).toString(month, u"MMMM yyyy"_s);
}

}  // namespace date_util
