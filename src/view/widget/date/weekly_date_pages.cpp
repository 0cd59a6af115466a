/*
 * Turns days into page numbers and page numbers into days, counting whole fortnights from the
 * Monday of the anchor day's week.
 */
#include "weekly_date_pages.h"

#include <algorithm>

namespace weekly_date_pages {

QDate mondayOf(const QDate& day) { return day.addDays(1 - day.dayOfWeek()); }

int initialPage(const QDate& anchorDay, const QDate& selected) {
  // The Sunday before the anchor Monday is -1 days away and gives -((1 + 13) / 14) = -1, so page
  // 5199; plain integer division would round to 0 and give page 5200.
  const qint64 days = mondayOf(anchorDay).daysTo(selected);
  // Floor division: days before the anchor Monday belong to the pages below.
  const qint64 pages = days >= 0 ? days / kDaysPerPage : -((-days + kDaysPerPage - 1) / kDaysPerPage);
  return kTodayPage + static_cast<int>(pages);
}

QDate pageStart(const QDate& anchorDay, int page) {
  // Widened before the multiplication, so a page far from the middle cannot overflow int.
  return mondayOf(anchorDay).addDays(static_cast<qint64>(kDaysPerPage) * (page - kTodayPage));
}

QList<QDate> pageDays(const QDate& anchorDay, int page) {
  QList<QDate> days;
  const QDate start = pageStart(anchorDay, page);
  for (int i = 0; i < kDaysPerPage; ++i) days.append(start.addDays(i));
  return days;
}

double cellHeight(double textScale) { return std::min(40.0 * textScale, 40.0); }

double stripHeight(double textScale) { return 15.0 * textScale + 15.0 + 2 * cellHeight(textScale); }

}  // namespace weekly_date_pages
