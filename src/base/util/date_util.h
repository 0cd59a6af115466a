#pragma once

#include <QDateTime>
#include <QString>

#include <chrono>
#include <optional>

// Day keys, conversions of stored milliseconds and the short date captions. A day key is
// the UTC midnight carrying the year, month and day of the user's local calendar date.
// "Now" comes from Clock::current().
namespace date_util {

// The day key of today (UTC).
QDateTime utcToday();
// Today's local midnight.
QDateTime today();
// UTC midnight with the date of t as read in t's own zone.
QDateTime toUtcDateTimeDay(const QDateTime& t);
// Local midnight of the UTC date of a stored day key.
QDateTime utcToTodayDay(qint64 ms);
// Local midnight with the date of t as read in t's own zone; none for none.
std::optional<QDateTime> utcToTodayDayDateTime(const std::optional<QDateTime>& t);
// Year, month and day equal, each read in its own value's zone.
bool isSameDay(const QDateTime& a, const QDateTime& b);
// Local midnight of a's date minus local midnight of b's date.
std::chrono::milliseconds defDay(const QDateTime& a, const QDateTime& b);
// Whole calendar days from b's date to a's date (each read in its own zone), so a
// daylight-saving change between them does not shorten the count.
qint64 dayDifference(const QDateTime& a, const QDateTime& b);

// Local date-time of a stored millisecond count; none for none.
std::optional<QDateTime> createDateTime(std::optional<qint64> ms);
QDateTime milDateTime(qint64 ms);

// "今天 09:05", "昨天 23:40" or "2024-03-07 18:30" (t local).
QString getSyncDateFormat(const QDateTime& t);
// The weekday mark of a plan calendar cell: "(今)", "(明)" or "(三)".
QString getMonth(const QDateTime& t);
// " " and the weekday name.
QString getPlanDateFormatWeekday(const QDateTime& t);
// The caption of a plan day given by its day key.
QString getPlanDateFormatUtc(const QDateTime& t, bool weekday = false);
// The same against a given today (utcToday()): reading the clock in local time asks the C
// library for the time zone, which reads its file again, once per call.
QString getPlanDateFormatUtc(const QDateTime& t, bool weekday, const QDateTime& today);
// How long ago t was: "3小时前", "昨天", "3/7", …
QString formatDateToDay(const QDateTime& t);
// A month and its year in the order and words of the locale ("de_DE"): "März 2024",
// "2024年3月", "2024년 3월".
QString monthTitle(QDate month, const QString& locale);

}  // namespace date_util
