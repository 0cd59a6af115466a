/*
 * Keeps the anchor and selected days of a date strip and turns its pages into day descriptions for
 * QML. Taps and jumps only go out as signals; the selection itself changes through setSelectedDay,
 * which selectIso also uses. A strip and its controller point at each other through QPointers, and
 * both setController and the destructor go through detach to clear the back pointer.
 */
#include "weekly_date_picker_logic.h"

#include "base/util/date_util.h"
#include "weekly_date_pages.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

void WeeklyDatePickerController::jumpToToday() {
  if (m_strip) m_strip->jumpToToday();
}

WeeklyDatePickerLogic::WeeklyDatePickerLogic(QObject* parent)
    : QObject(parent), m_anchor(date_util::utcToday().date()), m_selected(m_anchor) {}

WeeklyDatePickerLogic::~WeeklyDatePickerLogic() { detach(); }

void WeeklyDatePickerLogic::setSelectedDay(const QDate& day) {
  if (m_selected == day) return;
  m_selected = day;
  Q_EMIT selectedDayChanged();
}

void WeeklyDatePickerLogic::detach() {
  // Only when the old controller still points here: it may serve another strip by now.
  if (m_controller && m_controller->m_strip == this) m_controller->m_strip = nullptr;
}

void WeeklyDatePickerLogic::setController(WeeklyDatePickerController* controller) {
  if (m_controller == controller) return;
  // detach works on the old m_controller, so it has to run before the member is replaced.
  detach();
  m_controller = controller;
  if (m_controller) m_controller->m_strip = this;
  Q_EMIT controllerChanged();
}

int WeeklyDatePickerLogic::initialPage() const {
  // A negative value means not worked out yet. Once read, the page no longer follows the
  // selection, as its CONSTANT property promises.
  if (m_initialPage < 0) m_initialPage = weekly_date_pages::initialPage(m_anchor, m_selected);
  return m_initialPage;
}

int WeeklyDatePickerLogic::todayPage() const { return weekly_date_pages::kTodayPage; }

QVariantList WeeklyDatePickerLogic::daysOf(int page) const {
  QVariantList days;
  for (const QDate& day : weekly_date_pages::pageDays(m_anchor, page)) {
    days.append(QVariantMap{{u"iso"_s, day.toString(Qt::ISODate)},
                            {u"dayNumber"_s, day.day()},
                            {u"isToday"_s, isToday(day)},
                            {u"isSelected"_s, isSelected(day)}});
  }
  return days;
}

void WeeklyDatePickerLogic::tap(const QString& iso) {
  // Text that is no ISO date is dropped. A valid day is only announced; m_selected stays as it is.
  const QDate day = QDate::fromString(iso, Qt::ISODate);
  if (day.isValid()) Q_EMIT dayTapped(iso);
}

void WeeklyDatePickerLogic::selectIso(const QString& iso) {
  const QDate day = QDate::fromString(iso, Qt::ISODate);
  if (day.isValid()) setSelectedDay(day);
}

bool WeeklyDatePickerLogic::isToday(const QDate& day) const { return day == date_util::today().date(); }

void WeeklyDatePickerLogic::pageShown(int page) { Q_EMIT pageIsToday(page == weekly_date_pages::kTodayPage); }

void WeeklyDatePickerLogic::jumpToToday() {
  // Today goes out as if its cell had been tapped, so a listener handles both alike.
  Q_EMIT dayTapped(date_util::utcToday().date().toString(Qt::ISODate));
  Q_EMIT animateToPage(weekly_date_pages::kTodayPage);
  Q_EMIT pageIsToday(true);
}
