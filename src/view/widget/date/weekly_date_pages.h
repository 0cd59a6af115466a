#pragma once

#include <QDate>
#include <QList>

// Page arithmetic of the weekly date strip: pages of two weeks, Monday first; page 5200 holds
// the fortnight starting on the Monday of the anchor day's week.
namespace weekly_date_pages {

inline constexpr int kTodayPage = 5200;
inline constexpr int kDaysPerPage = 14;

QDate mondayOf(const QDate& day);
// The page holding the selected day: 5200 + floor((selected − anchor Monday) / 14) whole days,
// so the selected day is always on the opening page.
int initialPage(const QDate& anchorDay, const QDate& selected);
QDate pageStart(const QDate& anchorDay, int page);
QList<QDate> pageDays(const QDate& anchorDay, int page);
// Cell height: the text-scaled 40, never more than 40; the strip: scaled 15 + 15 + two cells.
double cellHeight(double textScale);
double stripHeight(double textScale);

}  // namespace weekly_date_pages
