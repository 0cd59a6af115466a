/*
 * Computes Monday-first month grids and keeps two independent values, the selected day and the
 * month on screen. Days are keyed by their UTC midnight in milliseconds, so a cell's key looks up
 * planMap directly and converts back to the same date. Cells are not stored: monthPage computes
 * them when asked, and rebuild only raises the revision to show that earlier answers are out of
 * date. Months are held as their first day, which lets showMonth compare them with a plain
 * equality.
 */
#include "pager/plan_popup/plan_month_picker_logic.h"

#include "base/util/date_util.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace plan_month {

// Days are ignored and the result may be negative. November 2024 to February 2025 gives 12 + (2 -
// 11) = 3.
int monthDiff(QDate a, QDate b) { return (b.year() - a.year()) * 12 + (b.month() - a.month()); }

// Starting from the 1st keeps the day of the month out of the arithmetic: 31 January plus 1 gives
// 1 February. With n = 0 it yields the first of d's own month.
QDate addMonths(QDate d, int n) { return QDate(d.year(), d.month(), 1).addMonths(n); }

QList<QDate> monthCells(QDate month) {
  const QDate first(month.year(), month.month(), 1);
  // dayOfWeek runs from 1 for Monday to 7 for Sunday, so a month starting on a Wednesday steps
  // back 2 days and one starting on a Monday none.
  const QDate start = first.addDays(-(first.dayOfWeek() - 1));
  QList<QDate> cells;
  cells.reserve(42);
  // Six weeks are enough for any month: at most 6 leading days plus 31 make 37.
  for (int i = 0; i < 42; ++i) cells << start.addDays(i);
  return cells;
}

qint64 dayKey(QDate date) { return QDateTime(date, QTime(0, 0), Qt::UTC).toMSecsSinceEpoch(); }

QDate dateOfKey(qint64 key) { return QDateTime::fromMSecsSinceEpoch(key, Qt::UTC).date(); }

bool hasPlanDot(const QList<PlanInfo>& day) {
  for (const PlanInfo& entry : day) {
    if (entry.type != PlanInfo::kTypeHead || !entry.recipeList) continue;
    for (const PlanInfo& recipe : *entry.recipeList)
      if (recipe.type == PlanInfo::kTypeRecipe && !recipe.recipeName.value_or(QString()).isEmpty()) return true;
  }
  return false;
}

int todaySlot(QDate today, QDate displayMonth) {
  const int b = monthDiff(QDate(today.year(), today.month(), 1), displayMonth);
  return b > 0 ? 1 : b < 0 ? 2 : 0;
}

}  // namespace plan_month

PlanMonthPickerLogic::PlanMonthPickerLogic(QObject* parent) : QObject(parent) {
  m_selected = today();
  m_month = plan_month::addMonths(m_selected, 0);
  rebuild();
}

QDate PlanMonthPickerLogic::today() { return date_util::utcToday().date(); }

void PlanMonthPickerLogic::setPlans(PlanController* plans) {
  if (plans == m_plans) return;
  m_plans = plans;
  Q_EMIT inputsChanged();
  rebuild();
}

// There is no early return for an unchanged value: setting the same day again brings back its
// selection and its month.
void PlanMonthPickerLogic::setInitialDay(qint64 day) {
  m_initialDay = day;
  Q_EMIT inputsChanged();
  m_selected = plan_month::dateOfKey(day);
  Q_EMIT selectionChanged();
  rebuild();
  showMonth(plan_month::addMonths(m_selected, 0));
}

void PlanMonthPickerLogic::setLocale(const QString& locale) {
  if (locale == m_locale) return;
  m_locale = locale;
  Q_EMIT inputsChanged();
  Q_EMIT titleChanged();
}

QString PlanMonthPickerLogic::title() const {
  // The month's name in the language the user chose, which may differ from the system's.
  return date_util::monthTitle(m_month, m_locale);
}

int PlanMonthPickerLogic::todaySlot() const { return plan_month::todaySlot(today(), m_month); }

QString PlanMonthPickerLogic::previewCaption() const {
  return date_util::getPlanDateFormatUtc(QDateTime(m_selected, QTime(0, 0), Qt::UTC), true);
}

// Both the old and the new day's cells change, on every page that shows them, hence the rebuild.
void PlanMonthPickerLogic::selectDay(qint64 dayKey) {
  m_selected = plan_month::dateOfKey(dayKey);
  Q_EMIT selectionChanged();
  rebuild();
}

void PlanMonthPickerLogic::goToday() {
  m_selected = today();
  Q_EMIT selectionChanged();
  rebuild();
  showMonth(plan_month::addMonths(m_selected, 0));
}

void PlanMonthPickerLogic::showMonth(QDate month) {
  if (month == m_month) return;
  m_month = month;
  Q_EMIT monthChanged();
  Q_EMIT titleChanged();
}

void PlanMonthPickerLogic::rebuild() {
  ++m_revision;
  Q_EMIT cellsChanged();
}

QList<MonthCell> PlanMonthPickerLogic::cellsOf(QDate month) const {
  const QDate now = today();
  QList<MonthCell> cells;
  for (const QDate& d : plan_month::monthCells(month)) {
    MonthCell c;
    c.dayKey = plan_month::dayKey(d);
    c.isToday = d == now;
    c.label = c.isToday ? qtTrId("今") : QString::number(d.day());
    // The month number alone is enough, as 42 days cannot reach the same month of another year.
    c.inMonth = d.month() == month.month();
    c.selected = d == m_selected;
    // The count check guards at(), which throws for a day without an entry.
    c.hasDot = m_plans && m_plans->planMap().count(c.dayKey) && plan_month::hasPlanDot(m_plans->planMap().at(c.dayKey));
    cells << c;
  }
  return cells;
}

QVariantList PlanMonthPickerLogic::monthPage(int page) const {
  QVariantList out;
  for (const MonthCell& c : cellsOf(plan_month::addMonths(baseMonth(), page - kBasePage)))
    out << QVariantMap{{u"dayKey"_s, c.dayKey},   {u"label"_s, c.label},       {u"inMonth"_s, c.inMonth},
                       {u"isToday"_s, c.isToday}, {u"selected"_s, c.selected}, {u"hasDot"_s, c.hasDot}};
  return out;
}
