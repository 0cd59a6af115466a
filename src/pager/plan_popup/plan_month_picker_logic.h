#pragma once

#include "controller/plan_controller.h"

#include <QtQml/qqmlregistration.h>
#include <QDate>
#include <QObject>
#include <QPointer>
#include <QVariantList>

// The month grid's rules, free of any view.
namespace plan_month {
// Months from a's month to b's month.
[[nodiscard]] int monthDiff(QDate a, QDate b);
// The first day of the month n months after d's.
[[nodiscard]] QDate addMonths(QDate d, int n);
// The 42 days shown for a month: six Monday-first weeks starting on the Monday on or before
// the 1st.
[[nodiscard]] QList<QDate> monthCells(QDate month);
// The plan day key of a date (its UTC midnight).
[[nodiscard]] qint64 dayKey(QDate date);
[[nodiscard]] QDate dateOfKey(qint64 key);
// A day is marked when a meal-time head holds a recipe entry with a name; notes and voices
// do not count.
[[nodiscard]] bool hasPlanDot(const QList<PlanInfo>& day);
// Where the "今天" button shows: 1 left of the title (a later month is shown), 2 right of it
// (an earlier month), 0 nowhere.
[[nodiscard]] int todaySlot(QDate today, QDate displayMonth);
}  // namespace plan_month

// One cell of the month grid.
struct MonthCell {
  qint64 dayKey = 0;
  QString label;
  bool inMonth = true;
  bool isToday = false;
  bool selected = false;
  bool hasDot = false;
};

// The month date picker's state: the chosen day, the month on screen and the 42 cells of any
// month with their plan marks. The month pager's page kBasePage is today's month. Nothing
// is stored; the sheet hands the chosen day back.
class PlanMonthPickerLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Inputs.
  Q_PROPERTY(PlanController* plans READ plans WRITE setPlans NOTIFY inputsChanged)
  Q_PROPERTY(qint64 initialDay READ initialDay WRITE setInitialDay NOTIFY inputsChanged)
  // The UI language's locale key ("de_DE"), for the month's name; the system's when empty.
  Q_PROPERTY(QString locale READ locale WRITE setLocale NOTIFY inputsChanged)
  // Outputs.
  Q_PROPERTY(qint64 selectedDay READ selectedDay NOTIFY selectionChanged)
  Q_PROPERTY(QString title READ title NOTIFY titleChanged)
  Q_PROPERTY(int todaySlot READ todaySlot NOTIFY monthChanged)
  Q_PROPERTY(QString previewCaption READ previewCaption NOTIFY selectionChanged)
  // The pager's page of the month on screen.
  Q_PROPERTY(int page READ page NOTIFY monthChanged)
  Q_PROPERTY(int pageCount READ pageCount CONSTANT)
  // Grows whenever a cell of any month may show differently (the chosen day, the plans).
  Q_PROPERTY(int revision READ revision NOTIFY cellsChanged)
public:
  static constexpr int kBasePage = 1200;

  explicit PlanMonthPickerLogic(QObject* parent = nullptr);

  [[nodiscard]] PlanController* plans() const { return m_plans; }
  void setPlans(PlanController* plans);
  [[nodiscard]] qint64 initialDay() const { return m_initialDay; }
  // Selects that day and shows its month.
  void setInitialDay(qint64 day);
  [[nodiscard]] const QString& locale() const { return m_locale; }
  void setLocale(const QString& locale);

  [[nodiscard]] qint64 selectedDay() const { return plan_month::dayKey(m_selected); }
  [[nodiscard]] QDate displayMonth() const { return m_month; }
  [[nodiscard]] QString title() const;
  [[nodiscard]] int todaySlot() const;
  [[nodiscard]] QString previewCaption() const;
  [[nodiscard]] int page() const { return kBasePage + plan_month::monthDiff(baseMonth(), m_month); }
  [[nodiscard]] int revision() const { return m_revision; }
  [[nodiscard]] static int pageCount() { return 2 * kBasePage; }
  [[nodiscard]] QList<MonthCell> cellsOf(QDate month) const;
  // The cells of a page's month for its grid: {dayKey, label, inMonth, isToday, selected, hasDot}.
  Q_INVOKABLE [[nodiscard]] QVariantList monthPage(int page) const;

  // A cell tap: that day is chosen; the month shown stays, also for a dimmed day.
  Q_INVOKABLE void selectDay(qint64 dayKey);
  Q_INVOKABLE void previousMonth() { showMonth(plan_month::addMonths(m_month, -1)); }
  Q_INVOKABLE void nextMonth() { showMonth(plan_month::addMonths(m_month, 1)); }
  // "今天": today chosen and its month shown.
  Q_INVOKABLE void goToday();
  // The pager came to rest on a page (a swipe, a wheel step or a move it was asked for).
  Q_INVOKABLE void showPage(int page) { showMonth(plan_month::addMonths(baseMonth(), page - kBasePage)); }

Q_SIGNALS:
  void inputsChanged();
  void selectionChanged();
  void monthChanged();
  void titleChanged();
  void cellsChanged();

private:
  void showMonth(QDate month);
  void rebuild();
  [[nodiscard]] static QDate today();
  [[nodiscard]] static QDate baseMonth() { return plan_month::addMonths(today(), 0); }

  QPointer<PlanController> m_plans;
  qint64 m_initialDay = 0;
  QString m_locale;
  QDate m_selected;
  QDate m_month;
  int m_revision = 0;
};
