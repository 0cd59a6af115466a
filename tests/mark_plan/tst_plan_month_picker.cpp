// The month date picker: the month grid's rules, its plan marks, the months moved by wheel
// and swipe, and the sheet loaded from its QML file handing the chosen day back; any QML
// warning fails it.

#include "card_world.h"
#include "plan_test_helpers.h"
#include "pager/mark_plan/choose_plan_calendar_logic.h"
#include "pager/plan_popup/plan_month_picker_logic.h"
#include "qml_page_harness.h"
#include "page_input.h"
#include "text_fit.h"
#include "model_watch.h"

#include "app/app_services.h"
#include "app/i18n/app_translation.h"
#include "base/util/date_util.h"
#include "data/settings/kv_data.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>

using namespace Qt::StringLiterals;

using plan_test::store;

namespace {
// The window of the navigator layer, 1000 wide and active (it takes keys); null when it is not.
QQuickWindow* activeWindow(QQuickItem* root) {
  QQuickWindow* w = root->window();
  w->resize(1000, 800);
  root->setSize({1000, 800});
  w->requestActivate();
  return QTest::qWaitForWindowActive(w) ? w : nullptr;
}
}  // namespace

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
      for (const MonthCell& c : logic.cellsOf(logic.displayMonth()))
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

  // The months move as a user moves them: a wheel step down or a swipe to the left shows the
  // next month, up or to the right the one before, and the pager comes to rest on its page.
  void monthMovesByWheelAndSwipe() {
    QmlPageHarness harness;
    CardWorld world;
    world.h->loadAll();
    const qint64 initial = plan_month::dayKey(QDate(2025, 6, 3));
    auto page = harness.load(u"pager/plan_popup/PlanMonthDatePicker.qml"_s, {{u"initialDay"_s, initial}});
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness.problems().join(u'\n')));
    item->window()->resize(520, 800);
    item->setSize(QSizeF(520, 800));
    harness.settle();
    auto* logic = page->property("logic").value<PlanMonthPickerLogic*>();
    auto* pager = QmlPageHarness::findItem(item, u"monthPager"_s);
    QVERIFY(logic && pager);
    // Six rows of cells 1.08 wide to 1 high under the weekday row, within 292 to 358.
    QCOMPARE(pager->height() + 28 + 8, std::clamp((520.0 - 32) / 7 / 1.08 * 6 + 28 + 4, 292.0, 358.0));
    // At rest on the month shown: that month's grid lies exactly in view.
    const auto resting = [&] {
      QVariant at;
      QMetaObject::invokeMethod(pager, "atRest", Q_RETURN_ARG(QVariant, at));
      return at.toBool();
    };
    QVERIFY(resting());
    const QPoint centre = pager->mapToScene(QPointF(pager->width() / 2, pager->height() / 2)).toPoint();
    QQuickWindow* window = item->window();
    const auto wheel = [&](int dy) {
      QWheelEvent event(centre, window->mapToGlobal(centre), {}, QPoint(0, dy), Qt::NoButton, {}, Qt::NoScrollPhase,
                        false);
      QGuiApplication::sendEvent(window, &event);
      harness.settle();
    };
    const auto swipe = [&](int dx) {
      QTest::mousePress(window, Qt::LeftButton, {}, centre);
      for (int i = 1; i <= 20; ++i) QTest::mouseMove(window, centre + QPoint(dx * i / 20, 0), 10);
      QTest::mouseRelease(window, Qt::LeftButton, {}, centre + QPoint(dx, 0), 10);
      harness.settle();
    };

    wheel(-120);
    QCOMPARE(logic->displayMonth(), QDate(2025, 7, 1));
    QTRY_VERIFY(resting());
    wheel(120);
    wheel(120);
    QCOMPARE(logic->displayMonth(), QDate(2025, 5, 1));
    QTRY_VERIFY(resting());

    swipe(-300);
    QTRY_COMPARE(logic->displayMonth(), QDate(2025, 6, 1));
    QTRY_VERIFY(resting());
    swipe(300);
    QTRY_COMPARE(logic->displayMonth(), QDate(2025, 5, 1));
    QTRY_VERIFY(resting());
    // The chosen day stays what it was; the page shown is the month's grid.
    QCOMPARE(logic->selectedDay(), initial);
    QCOMPARE(QmlPageHarness::findItem(item, u"monthTitle"_s)->property("text").toString(), logic->title());

    // A dimmed day of the shown page is chosen; the month stays.
    QQuickItem* shown = nullptr;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
      if (i->objectName() == u"monthGrid"_s && i->property("index").toInt() == logic->page()) shown = i;
      for (auto* c : i->childItems()) walk(c);
    };
    walk(pager);
    QVERIFY(shown);
    const QPoint corner = shown->mapToScene(QPointF(shown->width() / 14, shown->height() / 12)).toPoint();
    QTest::mouseClick(window, Qt::LeftButton, {}, corner);
    harness.settle();
    QCOMPARE(logic->selectedDay(), plan_month::dayKey(QDate(2025, 4, 28)));  // Monday before 1 May
    QCOMPARE(logic->displayMonth(), QDate(2025, 5, 1));
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // The month's name is in the language the user chose, not the system's, and follows a
  // switch; today's cell shows its whole word at the largest text size ("Heute", not "Heut").
  void titleAndTodayInTheChosenLanguage_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("today");
    QTest::addColumn<QString>("switchTo");
    QTest::addColumn<QString>("switchedTitle");
    QTest::newRow("German, narrow") << u"de_DE"_s << 360 << u"März 2024"_s << u"Heute"_s << u"en_US"_s
                                    << u"March 2024"_s;
    QTest::newRow("German, wide") << u"de_DE"_s << 520 << u"März 2024"_s << u"Heute"_s << u"en_US"_s
                                  << u"March 2024"_s;
    QTest::newRow("English, narrow") << u"en_US"_s << 360 << u"March 2024"_s << u"Today"_s << u"de_DE"_s
                                     << u"März 2024"_s;
    QTest::newRow("Japanese, narrow") << u"ja_JP"_s << 360 << u"2024年3月"_s << u"今日"_s << u"de_DE"_s
                                      << u"März 2024"_s;
    QTest::newRow("Japanese, wide") << u"ja_JP"_s << 520 << u"2024年3月"_s << u"今日"_s << u"en_US"_s
                                    << u"March 2024"_s;
  }
  void titleAndTodayInTheChosenLanguage() {
    QFETCH(QString, table);
    QFETCH(int, width);
    QFETCH(QString, title);
    QFETCH(QString, today);
    QFETCH(QString, switchTo);
    QFETCH(QString, switchedTitle);
    QmlPageHarness harness;
    AppTranslation& translation = *harness.env().services().translation;
    translation.install(table);
    CardWorld world;
    world.h->loadAll();
    KVData& kv = KVData::instance();
    kv.setIsSystemTextScaleFactor(false);
    kv.setTextScaleFactorIndex(7);  // the largest
    auto page = harness.load(u"pager/plan_popup/PlanMonthDatePicker.qml"_s,
                             {{u"initialDay"_s, date_util::utcToday().toMSecsSinceEpoch()}});
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness.problems().join(u'\n')));
    QQmlExpression reload(qmlContext(item), item, u"Theme.reloadTextScale()"_s);
    reload.evaluate();
    item->window()->resize(width, 800);
    item->setSize(QSizeF(width, 800));
    harness.settle();
    auto* monthTitle = QmlPageHarness::findItem(item, u"monthTitle"_s);
    QVERIFY(monthTitle);
    QCOMPARE(monthTitle->property("text").toString(), title);

    // Today's label in the grid on screen: the whole word, drawn inside its cell.
    auto* logic = page->property("logic").value<PlanMonthPickerLogic*>();
    QQuickItem* todayLabel = nullptr;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
      if (i->objectName() == u"monthGrid"_s && i->property("index").toInt() != logic->page()) return;
      if (i->objectName() == u"dayLabel"_s && i->property("text").toString() == today) todayLabel = i;
      for (auto* c : i->childItems()) walk(c);
    };
    walk(item);
    QVERIFY(todayLabel);
    QVERIFY2(!todayLabel->property("truncated").toBool(), "today's word is cut");
    QVERIFY2(todayLabel->property("contentWidth").toReal() <= todayLabel->width() + 0.5,
             qPrintable(u"today's word runs %1 wide in %2"_s.arg(todayLabel->property("contentWidth").toReal())
                            .arg(todayLabel->width())));
    QVERIFY(todayLabel->width() <= todayLabel->parentItem()->width());

    // A language switch while the sheet is up names the month anew.
    translation.install(switchTo);
    harness.settle();
    QCOMPARE(monthTitle->property("text").toString(), switchedTitle);
    kv.setIsSystemTextScaleFactor(true);
    reload.evaluate();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // By the keyboard, through the dialog kit as the Plan tab opens it: the sheet starts on
  // "确定", so Enter hands the chosen day back (it pressed "‹" and showed the month before);
  // Esc closes it with nothing chosen.
  void enterConfirmsAndEscapeCancels() {
    QmlPageHarness harness;
    CardWorld world;
    world.h->loadAll();
    auto window = harness.loadText(QmlPageHarness::kNavigatorLayer);
    auto* root = qobject_cast<QQuickItem*>(window.get());
    QVERIFY2(root, qPrintable(harness.problems().join(u'\n')));
    QQuickWindow* w = activeWindow(root);
    QVERIFY(w);
    ChoosePlanCalendarLogic calendar;
    QVERIFY(ModelWatch::watchModelsOf(&calendar));
    calendar.setPlans(&world.h->plans);
    calendar.setDialogKit(&harness.dialogs());
    const auto sheet = [&] { return QmlPageHarness::findItem(root, u"planMonthDatePicker"_s); };

    const qint64 chosen = plan_month::dayKey(QDate(2024, 5, 14));
    calendar.selectDay(chosen);
    calendar.openCalendar();
    QTRY_VERIFY(sheet() && sheet()->isVisible());
    harness.settle();
    QTest::keyClick(w, Qt::Key_Return);
    QTRY_COMPARE(calendar.baseDay(), chosen);
    QTRY_VERIFY(!sheet() || !sheet()->isVisible());

    const qint64 other = plan_month::dayKey(QDate(2024, 6, 2));
    calendar.selectDay(other);
    calendar.openCalendar();
    QTRY_VERIFY(sheet() && sheet()->isVisible());
    harness.settle();
    QTest::keyClick(w, Qt::Key_Escape);
    QTRY_VERIFY(!sheet() || !sheet()->isVisible());
    QTest::qWait(50);  // a while in which the left sheet may move nothing
    QCOMPARE(calendar.baseDay(), chosen);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // The days by the keyboard: the grid is one Tab stop whose ring starts on the chosen day and
  // moves by the arrows, Home/End and PageUp/PageDown (turning the month at its edges); Enter
  // chooses the ringed day, which "确定" then hands back; a screen reader hears that day.
  void daysByTheKeyboard() {
    QmlPageHarness harness;
    CardWorld world;
    world.h->loadAll();
    harness.env().services().translation->install(u"de_DE"_s);
    auto window = harness.loadText(QmlPageHarness::kNavigatorLayer);
    auto* root = qobject_cast<QQuickItem*>(window.get());
    QVERIFY2(root, qPrintable(harness.problems().join(u'\n')));
    QQuickWindow* w = activeWindow(root);
    QVERIFY(w);
    ChoosePlanCalendarLogic calendar;
    calendar.setPlans(&world.h->plans);
    calendar.setDialogKit(&harness.dialogs());
    calendar.selectDay(plan_month::dayKey(QDate(2024, 5, 14)));
    calendar.openCalendar();
    QQuickItem* sheet = nullptr;
    QTRY_VERIFY((sheet = page_input::shown(root, u"planMonthDatePicker"_s)));
    harness.settle();
    auto* keys = QmlPageHarness::findItem(sheet, u"monthDayKeys"_s);
    QVERIFY(keys);
    for (int i = 0; i < 12 && !keys->hasActiveFocus(); ++i) QTest::keyClick(w, Qt::Key_Tab);
    QVERIFY(keys->hasActiveFocus());
    // The label of the one cell that shows the ring ("" when none or more do).
    const auto ringed = [&] {
      QStringList labels;
      const std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (i->objectName() == u"dayFocusRing"_s && i->isVisible())
          labels << QmlPageHarness::findItem(i->parentItem(), u"dayLabel"_s)->property("text").toString();
        for (QQuickItem* c : i->childItems()) walk(c);
      };
      walk(sheet);
      return labels.size() == 1 ? labels.first() : QString();
    };
    auto* logic = sheet->property("logic").value<PlanMonthPickerLogic*>();
    QCOMPARE(ringed(), u"14"_s);
    QTest::keyClick(w, Qt::Key_Right);
    QTest::keyClick(w, Qt::Key_Down);
    QCOMPARE(ringed(), u"22"_s);
    QTest::keyClick(w, Qt::Key_Space);
    QCOMPARE(logic->selectedDay(), plan_month::dayKey(QDate(2024, 5, 22)));
    // A month on keeps the day of the month; past its last day the month turns again.
    QTest::keyClick(w, Qt::Key_PageDown);
    QCOMPARE(logic->displayMonth(), QDate(2024, 6, 1));
    QTRY_COMPARE(ringed(), u"22"_s);
    QTest::keyClick(w, Qt::Key_End);
    QCOMPARE(ringed(), u"30"_s);
    QTest::keyClick(w, Qt::Key_Right);
    QCOMPARE(logic->displayMonth(), QDate(2024, 7, 1));
    QTRY_COMPARE(ringed(), u"1"_s);
    QQmlExpression heard(qmlContext(keys), keys, u"Accessible.name"_s);
    QCOMPARE(heard.evaluate().toString(), QLocale(u"de_DE"_s).toString(QDate(2024, 7, 1), QLocale::LongFormat));
    QTest::keyClick(w, Qt::Key_Up);
    QCOMPARE(logic->displayMonth(), QDate(2024, 6, 1));
    QTRY_COMPARE(ringed(), u"24"_s);
    QTest::keyClick(w, Qt::Key_Home);
    QCOMPARE(ringed(), u"1"_s);
    // The ring alone chooses nothing: "确定" hands back the day Space chose.
    QTest::keyClick(w, Qt::Key_Tab);
    QVERIFY(ringed().isEmpty());
    for (int i = 0; i < 12 && w->activeFocusItem()->objectName() != u"confirmButton"_s; ++i)
      QTest::keyClick(w, Qt::Key_Tab);
    QTest::keyClick(w, Qt::Key_Return);
    QTRY_COMPARE(calendar.baseDay(), plan_month::dayKey(QDate(2024, 5, 22)));
    harness.env().services().translation->install(u"zh_CN"_s);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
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
    QVERIFY(ModelWatch::watchModelsOf(&calendar));
    calendar.setPlans(&world.h->plans);
    calendar.setMonthPicker([initial](qint64) -> QCoro::Task<QVariant> { co_return QVariant(initial); });
    calendar.openCalendar();
    QTRY_COMPARE(calendar.baseDay(), initial);
    QCOMPARE(calendar.selectedDay(), initial);
    // Left without "确定": nothing moves.
    calendar.setMonthPicker([](qint64) -> QCoro::Task<QVariant> { co_return QVariant(); });
    calendar.selectDay(initial + plan_calendar::kDayMs);
    calendar.openCalendar();
    QTest::qWait(10);  // the picker's task ends on the next turn; nothing may move after it
    QCOMPARE(calendar.baseDay(), initial);
    QCOMPARE(calendar.selectedDay(), initial + plan_calendar::kDayMs);
  }
  // Every text of the month sheet fits (the weekday heads, the month's name, the day cells with
  // their plan marks), in German, Japanese and English, at 720 and 1280 wide and at the default
  // and the largest text size.
  void textsFit_data() { text_fit::addRows(); }
  void textsFit() {
    QFETCH(int, width);
    QmlPageHarness harness;
    text_fit::Conditions reading(harness);
    CardWorld world;
    world.h->mealTimes.addDefMealTime();
    world.h->plans.addPlanRecipe(plan_test::today(), world.h->mealTimes.getList().at(0).planMealTimeName, u"Suppe"_s);
    world.h->loadAll();
    auto window = harness.loadText(QmlPageHarness::kNavigatorLayer);
    auto* root = qobject_cast<QQuickItem*>(window.get());
    QVERIFY2(root, qPrintable(harness.problems().join(u'\n')));
    root->window()->resize(width, 800);
    root->setSize(QSizeF(width, 800));
    root->window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(root->window()));
    reading.apply();
    // Opened as the Plan tab's date button opens it.
    ChoosePlanCalendarLogic calendar;
    calendar.setPlans(&world.h->plans);
    calendar.setDialogKit(&harness.dialogs());
    calendar.openCalendar();
    QQuickItem* sheet = nullptr;
    QTRY_VERIFY((sheet = QmlPageHarness::findItem(root, u"planMonthDatePicker"_s)) && sheet->isVisible());
    QVERIFY(page_input::waitPlaced(sheet));
    harness.settle();
    const QStringList cut = text_fit::cutOnceStill(sheet);
    reading.shot(root, u"month-picker"_s);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }
};

QTEST_MAIN(TestPlanMonthPicker)
#include "tst_plan_month_picker.moc"
