// The month date picker: the month grid's rules, its plan marks, and the sheet loaded from
// its QML file handing the chosen day back; any QML warning fails it.

#include "card_world.h"
#include "plan_test_helpers.h"
#include "pager/mark_plan/choose_plan_calendar_logic.h"
#include "pager/plan_popup/plan_month_picker_logic.h"
#include "qml_page_harness.h"

#include "base/util/date_util.h"

#include <QQuickItem>
#include <QTest>

using namespace Qt::StringLiterals;

using plan_test::store;

class TestPlanMonthPicker : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void monthGridStartsOnTheMondayOnOrBeforeThe1st_data() {
    QTest::addColumn<QDate>("month");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    // January 2024 begins on a Monday: the 1st is the first cell, the sixth row is February's.
    QTest::newRow("1st on Monday") << QDate(2024, 1, 1) << QDate(2024, 1, 1) << QDate(2024, 2, 11);
    // September 2024 begins on a Sunday: six days of August first.
    QTest::newRow("1st on Sunday") << QDate(2024, 9, 1) << QDate(2024, 8, 26) << QDate(2024, 10, 6);
  }
  void monthGridStartsOnTheMondayOnOrBeforeThe1st() {
    QFETCH(QDate, month);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    const QList<QDate> cells = plan_month::monthCells(month);
    QCOMPARE(cells.size(), 42);
    QCOMPARE(cells.first(), first);
    QCOMPARE(cells.last(), last);
  }

  void monthArithmetic() {
    QCOMPARE(plan_month::monthDiff(QDate(2024, 11, 1), QDate(2025, 2, 1)), 3);
    QCOMPARE(plan_month::addMonths(QDate(2024, 12, 15), 1), QDate(2025, 1, 1));
    QCOMPARE(plan_month::addMonths(QDate(2024, 1, 31), -1), QDate(2023, 12, 1));
    // "今天" sits left of the title for a later month, right of it for an earlier one.
    QCOMPARE(plan_month::todaySlot(QDate(2024, 3, 7), QDate(2024, 4, 1)), 1);
    QCOMPARE(plan_month::todaySlot(QDate(2024, 3, 7), QDate(2024, 2, 1)), 2);
    QCOMPARE(plan_month::todaySlot(QDate(2024, 3, 7), QDate(2024, 3, 1)), 0);
  }

  // A dimmed day of the previous month is chosen and the month shown stays; only a named
  // recipe under a head marks a day.
  void choosingAndMarks() {
    QmlPageHarness harness;
    CardWorld world;
    const qint64 noteDay = plan_month::dayKey(QDate(2024, 1, 10));
    const qint64 recipeDay = plan_month::dayKey(QDate(2024, 1, 11));
    store(world, PlanInfo::addNote(noteDay, u"shop"_s, QStringList()));
    world.h->loadAll();
    world.h->plans.addPlanRecipe(recipeDay, u"早"_s, u"Soup"_s);
    PlanMonthPickerLogic logic;
    logic.setPlans(&world.h->plans);
    logic.setInitialDay(plan_month::dayKey(QDate(2024, 1, 20)));
    QCOMPARE(logic.displayMonth(), QDate(2024, 1, 1));
    const auto cellOf = [&](QDate d) {
      for (const MonthCell& c : logic.cells()->rows())
        if (c.dayKey == plan_month::dayKey(d)) return c;
      return MonthCell{};
    };
    QVERIFY(cellOf(QDate(2024, 1, 11)).hasDot);
    QVERIFY(!cellOf(QDate(2024, 1, 10)).hasDot);  // a note alone
    QVERIFY(cellOf(QDate(2024, 1, 20)).selected);

    const QDate dimmed(2024, 2, 3);
    QVERIFY(!cellOf(dimmed).inMonth);
    logic.selectDay(plan_month::dayKey(dimmed));
    QCOMPARE(logic.selectedDay(), plan_month::dayKey(dimmed));
    QCOMPARE(logic.displayMonth(), QDate(2024, 1, 1));
    logic.nextMonth();
    QCOMPARE(logic.displayMonth(), QDate(2024, 2, 1));
    logic.goToday();
    QCOMPARE(logic.selectedDay(), date_util::utcToday().toMSecsSinceEpoch());
    QCOMPARE(logic.todaySlot(), 0);
  }

  // The sheet: "确定" without a tap hands back the initial day; the calendar column takes it.
  void sheetHandsBackTheChosenDay() {
    QmlPageHarness harness;
    CardWorld world;
    world.h->loadAll();
    const qint64 initial = plan_month::dayKey(QDate(2025, 6, 3));
    auto page = harness.load(u"pager/plan_popup/PlanMonthDatePicker.qml"_s, {{u"initialDay"_s, initial}});
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* logic = page->property("logic").value<PlanMonthPickerLogic*>();
    QVERIFY(logic);
    QCOMPARE(logic->selectedDay(), initial);
    QCOMPARE(logic->displayMonth(), QDate(2025, 6, 1));
    auto* grid = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(page.get()), u"monthGrid"_s);
    QVERIFY(grid);
    QCOMPARE(grid->property("count").toInt(), 42);
    SL_VERIFY_NO_QML_PROBLEMS(harness);

    // The column over a picker that confirms: base and selected day move to it.
    ChoosePlanCalendarLogic calendar;
    calendar.setPlans(&world.h->plans);
    calendar.setMonthPicker([initial](qint64) -> QCoro::Task<QVariant> { co_return QVariant(initial); });
    calendar.openCalendar();
    QTRY_COMPARE(calendar.baseDay(), initial);
    QCOMPARE(calendar.selectedDay(), initial);
    // Left without "确定": nothing moves.
    calendar.setMonthPicker([](qint64) -> QCoro::Task<QVariant> { co_return QVariant(); });
    calendar.selectDay(initial + plan_calendar::kDayMs);
    calendar.openCalendar();
    QTest::qWait(10);
    QCOMPARE(calendar.baseDay(), initial);
    QCOMPARE(calendar.selectedDay(), initial + plan_calendar::kDayMs);
  }
};

QTEST_MAIN(TestPlanMonthPicker)
#include "tst_plan_month_picker.moc"
