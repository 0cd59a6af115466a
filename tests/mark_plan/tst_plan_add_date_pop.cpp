// The add-to-plan pop-up: the day it proposes, the remembered choices, each mode's
// confirmation, and what a failed store leaves; its QML form loaded with no warning.

#include "card_world.h"
#include "plan_test_helpers.h"
#include "pager/plan_popup/add_plan_popup_logic.h"
#include "pager/plan_popup/plan_add_date_pop_logic.h"
#include "pager/plan_popup/plan_month_picker_logic.h"
#include "view/widget/float/float_menu_items.h"
#include "qml_page_harness.h"
#include "text_fit.h"
#include "model_watch.h"

#include "app/app_services.h"
#include "app/i18n/app_translation.h"
#include "base/time/clock.h"
#include "data/settings/kv_data.h"
#include "base/util/date_util.h"

#include <QColor>
#include <QFont>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickStyle>
#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// The remembered keys in memory.
struct Memory {
  // An empty optional means nothing was remembered yet. A pop-up given a fresh Memory therefore
  // proposes the first meal time and tomorrow.
  std::optional<QString> meal;
  std::optional<QDateTime> saveDate;
  std::optional<QDateTime> userDate;
  // The hooks capture this Memory by pointer, so it must outlive every pop-up logic made with
  // them. Their order is positional: read and write the meal time, read the saved day, read the
  // moment of choosing, write both dates, tell the current time.
  PlanAddMemory hooks() {
    return {[this] { return meal; }, [this](const QString& m) { meal = m; }, [this] { return saveDate; },
            [this] { return userDate; },
            [this](const QDateTime& day, const QDateTime& now) {
              // The chosen day and the moment of choosing are kept apart, because the day is
              // proposed again just when that moment falls on the current day.
              saveDate = day;
              userDate = now;
            },
            [] { return QDateTime::fromMSecsSinceEpoch(Clock::current().nowMs()); }};
  }
};

using plan_test::entriesOf;
using plan_test::today;
// Day keys count milliseconds, so today() + 3 * kDay is the key of the day three days ahead.
constexpr qint64 kDay = PlanController::kDayMs;

// Refuses every new plan row, so a move fails after its delete.
void refuseInserts(CardWorld& world) {
  // The trigger watches INSERT alone, so the delete half of a move still succeeds. ABORT takes
  // back the failing statement but not earlier ones in the same transaction, so the code under
  // test has to restore the deleted row itself. The trigger stays for the rest of the test.
  world.db->exec(u"CREATE TRIGGER refuse BEFORE INSERT ON plan BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
}

// Records what the shared menus ask of the pop-up.
class FakePlanPop : public PlanPopPorts {
public:
  // One string per request, in the order of the calls, so a single comparison checks both what was
  // asked and in which sequence.
  QStringList asked;
  void openAdd(const QString& name, const QString& recipeId) override { asked << u"add:"_s + name + u":"_s + recipeId; }
  // The flag tells the two modes apart. Moving an entry named Soup records "move:Soup", and an
  // entry without a name records just the prefix.
  void openModify(const PlanInfo& plan, bool move) override {
    asked << (move ? u"move:"_s : u"copy:"_s) + plan.recipeName.value_or(QString());
  }
  void openAddInput() override { asked << u"input"_s; }
  // The callback is dropped, so a caller never gets a day back from this fake.
  void openMoveMultiple(const QString& caption, MoveChosen) override { asked << u"moveMultiple:"_s + caption; }
};

}  // namespace

// Apart from openingDay, the tests build their own harness, CardWorld and Memory, in that order.
// Locals die in reverse, so the pop-up logic goes before the controllers it points to. Meal times
// are added first and loadAll() follows; the pop-up is made after that because it takes its first
// choices from the loaded lists.
class TestPlanAddDatePop : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The program's style: what its buttons draw depends on it.
  void initTestCase() { QQuickStyle::setStyle(u"Material"_s); }

  // userDaysAgo says when the user last chose, not which day was chosen. The saved day is five
  // days ahead wherever there is one, so an expected 5 means the remembered day was used and a 1
  // means the fall back to tomorrow.
  void openingDay_data() {
    QTest::addColumn<int>("userDaysAgo");  // -1: never
    QTest::addColumn<bool>("saved");
    QTest::addColumn<int>("expectedDaysFromToday");
    QTest::newRow("chosen today: that day again") << 0 << true << 5;
    QTest::newRow("chosen yesterday: tomorrow") << 1 << true << 1;
    QTest::newRow("never chosen: tomorrow") << -1 << false << 1;
    QTest::newRow("today without a day: tomorrow") << 0 << false << 1;
  }
  void openingDay() {
    QFETCH(int, userDaysAgo);
    QFETCH(bool, saved);
    QFETCH(int, expectedDaysFromToday);
    // The clock is read once and both the day key and the remembered moment come from it, so a run
    // across midnight cannot put them on different days.
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 todayKey = plan_month::dayKey(now.date());
    // -1 becomes an empty optional. 1 becomes this time yesterday, which is enough to make the
    // saved day stale.
    const std::optional<QDateTime> user =
        userDaysAgo < 0 ? std::nullopt : std::optional<QDateTime>(now.addDays(-userDaysAgo));
    const std::optional<QDateTime> save =
        saved ? std::optional<QDateTime>(QDateTime::fromMSecsSinceEpoch(todayKey + 5 * kDay, Qt::UTC)) : std::nullopt;
    // In the first row the user chose at now and saved todayKey + 5 * kDay, so exactly that key
    // must come back. In the second the same saved day is ignored and todayKey + kDay is expected.
    QCOMPARE(plan_add_date_pop::openingDay(user, save, now, todayKey), todayKey + expectedDaysFromToday * kDay);
  }

  // A chip is remembered at once (a cancel keeps it); with no meal time at all nothing happens.
  void mealTimeChoices() {
    QmlPageHarness harness;
    CardWorld world;
    world.h->mealTimes.addDefMealTime();
    world.h->loadAll();
    Memory memory;
    // With an empty memory the two values checked next are the plain defaults.
    PlanAddDatePopLogic first(&world.h->plans, &world.h->mealTimes, {PlanModifyActivity::add, u"Soup"_s},
                              memory.hooks());
    QCOMPARE(first.chosenMealTime(), u"早"_s);  // the first meal time
    QCOMPARE(first.chosenDay(), today() + kDay);
    first.chooseMealTime(u"晚"_s);
    QCOMPARE(memory.meal, std::optional<QString>(u"晚"_s));
    // The second pop-up shares nothing with the first but the Memory, and the first was never
    // confirmed. Finding 晚 here proves that the choice was written when the chip was picked.
    PlanAddDatePopLogic second(&world.h->plans, &world.h->mealTimes, {PlanModifyActivity::add, u"Soup"_s},
                               memory.hooks());
    QCOMPARE(second.chosenMealTime(), u"晚"_s);

    // The list is emptied after loading, and a fresh Memory is used below, so neither the world
    // nor an earlier choice can supply a meal time.
    world.h->mealTimes.mealTimeList().clear();
    Memory none;
    PlanAddDatePopLogic empty(&world.h->plans, &world.h->mealTimes, {PlanModifyActivity::add, u"Soup"_s},
                              none.hooks());
    // An invalid QVariant is how confirm() says that nothing was stored. The unset saveDate shows
    // that the date hook was not called either.
    QVERIFY(!empty.confirm().isValid());
    QVERIFY(!none.saveDate);
    QVERIFY(entriesOf(world, today() + kDay).isEmpty());
  }

  // Free text in mode add: "备注" files it under a "备注" head; the dates are remembered.
  void freeTextUnderTheNoteHead() {
    QmlPageHarness harness;
    CardWorld world;
    world.h->mealTimes.addDefMealTime();
    world.h->loadAll();
    Memory memory;
    PlanAddRequest request{PlanModifyActivity::add, u"Buy bread"_s};
    // The note choice has to be asked for in the request; it also needs an entry without a recipe
    // id, as the end of this test shows.
    request.noteOption = true;
    PlanAddDatePopLogic pop(&world.h->plans, &world.h->mealTimes, request, memory.hooks());
    QVERIFY(pop.noteOffered());
    // Two days ahead differs from the proposed tomorrow, so the checks below can't pass on the
    // default day.
    pop.chooseIso(QDate::currentDate().addDays(2).toString(Qt::ISODate));
    const qint64 day = pop.chosenDay();
    pop.chooseNote();
    QCOMPARE(pop.confirm().toString(), u"添加成功"_s);
    // entriesOf() gives each entry as head, colon, name, so this shows both the head the text was
    // filed under and that nothing else is on that day.
    QCOMPARE(entriesOf(world, day), QStringList{u"备注:Buy bread"_s});
    QCOMPARE(memory.saveDate->toMSecsSinceEpoch(), day);
    QVERIFY(memory.userDate.has_value());
    // A recipe is never offered "备注".
    PlanAddRequest recipe{PlanModifyActivity::add, u"Soup"_s, u"r1"_s};
    // The option is set on purpose: the recipe id r1 must outweigh it.
    recipe.noteOption = true;
    QVERIFY(!PlanAddDatePopLogic(&world.h->plans, &world.h->mealTimes, recipe, memory.hooks()).noteOffered());
  }

  // Several entries: the pop-up hands day and meal time back and stores only the dates.
  void moveMultipleHandsBack() {
    QmlPageHarness harness;
    CardWorld world;
    world.h->mealTimes.addDefMealTime();
    world.h->loadAll();
    // An entry that is already there lets the last comparison show that confirming neither moved
    // it nor added a second one to today.
    world.h->plans.addPlanRecipe(today(), u"早"_s, u"Soup"_s);
    Memory memory;
    PlanAddDatePopLogic pop(&world.h->plans, &world.h->mealTimes, {PlanModifyActivity::moveMultiple, u"2条计划"_s},
                            memory.hooks());
    // A QSignalSpy records only what is emitted after it is made, so it has to exist before
    // confirm().
    QSignalSpy handed(&pop, &PlanAddDatePopLogic::planAddDateChanged);
    pop.chooseMealTime(u"中"_s);
    QCOMPARE(pop.confirm().toString(), QString());
    QCOMPARE(handed.size(), 1);
    // The signal carries the day key first and the meal time's name second. The caller does the
    // moving with these two values.
    QCOMPARE(handed.first().at(0).toLongLong(), pop.chosenDay());
    QCOMPARE(handed.first().at(1).toString(), u"中"_s);
    QCOMPARE(entriesOf(world, today()), QStringList{u"早:Soup"_s});
    QVERIFY(memory.saveDate && memory.userDate);
  }

  // Through the opener: a move closes with its snack bar and a sync; a failed move keeps the
  // entry where it was, in memory and storage, and the pop-up open without either.
  void movesAndFailedStores() {
    QmlPageHarness harness;
    CardWorld world;
    world.h->mealTimes.addDefMealTime();
    world.h->loadAll();
    // The weight of 2.0 is there so that the moved entry can be checked for it; a move that
    // rebuilt the entry from its name alone would lose it.
    world.h->plans.addPlanRecipe(today(), u"早"_s, u"Soup"_s, u"r1"_s, 2.0);
    // A copy, not a reference: the move below changes the lists this entry sits in.
    const PlanInfo entry = world.h->plans.getPlanList(today()).first().recipeList->first();

    QStringList snacks;
    int syncs = 0;
    QVariant lastResult;
    Memory memory;
    // The ports hold references to the locals above and the callbacks count what the opener does,
    // so snack bars and syncs can be checked without a window or a server.
    plan_add_date_picker::Ports services;
    services.plans = &world.h->plans;
    services.mealTimes = &world.h->mealTimes;
    services.memory = memory.hooks();
    services.snack = [&](const QString& s) { snacks << s; };
    services.startSync = [&] { ++syncs; };
    // This stands in for the window: it picks 晚, confirms once and returns the result as a closing
    // pop-up would. The lambda is a coroutine and reaches its captures through the closure in
    // services, so services must live until runTask() returns. lastResult keeps the answer for the
    // checks.
    services.show = [&](PlanAddDatePopLogic* pop) -> QCoro::Task<QVariant> {
      pop->chooseMealTime(u"晚"_s);
      lastResult = pop->confirm();
      co_return lastResult;
    };
    PlanAddRequest move{PlanModifyActivity::move};
    // The request has no text of its own; the entry to move comes in through plan.
    move.plan = entry;
    runTask(plan_add_date_picker::showModifyPlan(services, move));
    QCOMPARE(snacks, QStringList{u"移动成功"_s});
    QCOMPARE(syncs, 1);
    QVERIFY(entriesOf(world, today()).isEmpty());
    QCOMPARE(entriesOf(world, today() + kDay), QStringList{u"晚:Soup"_s});
    const PlanInfo moved = world.h->plans.getPlanList(today() + kDay).last().recipeList->first();
    QCOMPARE(moved.weight.value_or(0), 2.0);

    // Now every insert fails: the move is undone and nothing is said.
    refuseInserts(world);
    // The entry now lies on tomorrow, the default target. A saved day three days ahead gives the
    // second move a different target, so its source and target can be checked separately.
    memory.saveDate = QDateTime::fromMSecsSinceEpoch(today() + 3 * kDay, Qt::UTC);
    // This uses the same clock as the hook's current time. Both fall on the same day, which is
    // what makes the saved day count.
    memory.userDate = QDateTime::fromMSecsSinceEpoch(Clock::current().nowMs());
    PlanAddRequest again{PlanModifyActivity::move};
    again.plan = moved;
    runTask(plan_add_date_picker::showModifyPlan(services, again));
    // The failure shows as an invalid result. The counts below stay at 1, left over from the
    // successful move, so the opener neither spoke nor synced.
    QVERIFY(!lastResult.isValid());
    QCOMPARE(snacks.size(), 1);
    QCOMPARE(syncs, 1);
    QCOMPARE(entriesOf(world, today() + kDay), QStringList{u"晚:Soup"_s});
    QVERIFY(entriesOf(world, today() + 3 * kDay).isEmpty());
    // Storage agrees: a reload finds the entry where it was.
    world.h->plans.load();
    QCOMPARE(entriesOf(world, today() + kDay), QStringList{u"晚:Soup"_s});

    // A failed add: open, no snack bar, no sync.
    PlanAddRequest add{PlanModifyActivity::add, u"Tea"_s};
    // The trigger is still in place, so a plain insert with no delete before it fails as well.
    runTask(plan_add_date_picker::showModifyPlan(services, add));
    QVERIFY(!lastResult.isValid());
    QCOMPARE(snacks.size(), 1);
    QCOMPARE(syncs, 1);
  }

  // The shared menus' "加入计划", "移动" and "复制" open the pop-up.
  void sharedMenusOpenThePopUp() {
    QmlPageHarness harness;
    CardWorld world;
    const QString id = world.addRecipe(u"Soup"_s).uid;
    world.h->mealTimes.addDefMealTime();
    world.h->loadAll();
    // The entry carries the recipe's id, and its own uid is read back from the list because the
    // plan menu is opened by that uid.
    world.h->plans.addPlanRecipe(today(), u"早"_s, u"Soup"_s, id);
    const QString planUid = world.h->plans.getPlanList(today()).first().recipeList->first().uid;
    FakePlanPop pop;
    RecipeMenuLogic menu;
    // The menu gets its recipes, plans and pop-up port before the first menu is asked for, since a
    // trigger looks up the item and then passes the request to the port.
    menu.setRecipes(&world.h->recipes);
    menu.setPlans(&world.h->plans);
    menu.setPlanPop(&pop);
    // Asking for a menu also sets what the next trigger() acts on. The first trigger therefore
    // concerns the recipe and, after planMenu() below, the second concerns the plan entry.
    // Swapping these calls would change the targets.
    menu.recipeMenuOf(id);
    QVERIFY(menu.trigger(u"加入计划"_s));
    QVERIFY(menu.planMenu(planUid).contains(u"移动"_s));
    QVERIFY(menu.trigger(u"移动"_s));
    QCOMPARE(pop.asked, (QStringList{u"add:Soup:"_s + id, u"move:Soup"_s}));
  }

  // The quick add: a recipe's exact name offers no typed-text hit; a chosen hit keeps its
  // servings factor; free text goes under "备注"; each opening starts empty.
  void quickAddWithSearch() {
    QmlPageHarness harness;
    CardWorld world;
    RecipeInfo soup = RecipeInfo::newRecipe();
    soup.recipeName = u"Soup"_s;
    // The servings text is where the factor comes from: "×2" has to arrive as a weight of 2.0 in
    // the request and then in the stored entry.
    soup.people = u"×2"_s;
    // The recipe is written straight to the database, so it must come before loadAll(), which
    // brings it into the list the search uses.
    world.db->recipeDao().addBean(soup);
    world.h->mealTimes.addDefMealTime();
    world.h->loadAll();
    Memory memory;
    AddPlanPopupLogic quick(&world.h->plans, &world.h->mealTimes, &world.h->recipes, memory.hooks());
    QVERIFY(ModelWatch::watchModelsOf(&quick));
    // A recipe hit has an empty kind label and typed text has its own. "Soup|" is therefore the
    // recipe, and one row means that no typed-text row was added beside it.
    const auto labels = [&] {
      QStringList out;
      for (const PlanPickerRow& r : quick.hits()->rows()) out << r.name + u"|"_s + r.kindLabel;
      return out;
    };
    quick.onChange(u"Soup"_s);
    QCOMPARE(labels(), QStringList{u"Soup|"_s});
    // The index is a row of the current hits. Selecting it creates the date pop-up that the
    // following lines work on.
    quick.selectRecipe(0);
    QVERIFY(quick.datePop());
    QCOMPARE(quick.datePop()->request().weight.value_or(0), 2.0);
    QVERIFY(!quick.datePop()->noteOffered());
    quick.datePop()->chooseMealTime(u"中"_s);
    QCOMPARE(quick.datePop()->confirm().toString(), u"添加成功"_s);
    // The day is read now because reselectPlan() below drops the date pop-up; the second half of
    // the test still needs it.
    const qint64 day = quick.datePop()->chosenDay();
    const PlanInfo& added = world.h->plans.getPlanList(day).first().recipeList->first();
    QCOMPARE(added.weight.value_or(0), 2.0);
    QCOMPARE(added.recipeId.value_or(QString()), soup.uid);

    // Going back clears three things together: the date pop-up, the search text and the hits. A
    // leftover in any of them would show at the next opening.
    quick.reselectPlan();
    QVERIFY(!quick.datePop());
    QCOMPARE(quick.searchText(), QString());
    QCOMPARE(quick.hits()->count(), 0);

    quick.onChange(u"Milk tea"_s);
    QCOMPARE(labels(), QStringList{u"Milk tea|输入内容"_s});
    // Nothing matches "Milk tea", so the typed text is the only hit and sits in row 0.
    quick.selectRecipe(0);
    QVERIFY(quick.datePop()->noteOffered());
    quick.datePop()->chooseNote();
    quick.datePop()->confirm();
    // Both entries are on the same day although the second pop-up was new: the first confirmation
    // remembered the day, and it was chosen today.
    QCOMPARE(entriesOf(world, day), (QStringList{u"中:Soup"_s, u"备注:Milk tea"_s}));
    // An empty search offers nothing at all, not even a typed-text row with an empty name.
    quick.onChange(QString());
    QCOMPARE(quick.hits()->count(), 0);
  }

  void quickAddLoadsWithoutWarnings_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("720") << 720;
    QTest::newRow("721") << 721;
  }
  void quickAddLoadsWithoutWarnings() {
    QFETCH(int, width);
    QmlPageHarness harness;
    CardWorld world;
    world.addRecipe(u"Soup"_s);
    world.h->mealTimes.addDefMealTime();
    world.h->loadAll();
    Memory memory;
    // Declared before the page, so the page is destroyed first and its bindings never read a
    // deleted logic.
    AddPlanPopupLogic quick(&world.h->plans, &world.h->mealTimes, &world.h->recipes, memory.hooks());
    QVERIFY(ModelWatch::watchModelsOf(&quick));
    auto page = harness.load(u"pager/plan_popup/AddInputPlanPop.qml"_s, {{u"logic"_s, QVariant::fromValue<QObject*>(&quick)}});
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* item = qobject_cast<QQuickItem*>(page.get());
    // The width is set before settling so that the layout under test is the one for this row.
    item->window()->resize(width, 800);
    harness.settle();
    quick.onChange(u"So"_s);
    harness.settle();
    auto* hits = QmlPageHarness::findItem(item, u"addInputHits"_s);
    QVERIFY(hits && hits->isVisible());
    // "So" is only part of a name, so there are two rows: the recipe Soup and the typed text
    // itself.
    QCOMPARE(hits->property("count").toInt(), 2);
    quick.selectRecipe(1);
    harness.settle();
    auto* datePop = QmlPageHarness::findItem(item, u"addInputDatePop"_s);
    QVERIFY(datePop && datePop->isVisible());
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  void popUpLoadsWithoutWarnings_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("720") << 720;
    QTest::newRow("721") << 721;
  }
  void popUpLoadsWithoutWarnings() {
    QFETCH(int, width);
    QmlPageHarness harness;
    CardWorld world;
    world.h->mealTimes.addDefMealTime();
    world.h->loadAll();
    Memory memory;
    // Free text with the note option set, since the note chip checked below is shown just for such
    // a request.
    PlanAddRequest request{PlanModifyActivity::add, u"Free text"_s};
    request.noteOption = true;
    PlanAddDatePopLogic logic(&world.h->plans, &world.h->mealTimes, request, memory.hooks());
    auto page = harness.load(u"pager/plan_popup/PlanAddDateMonthPop.qml"_s,
                             {{u"logic"_s, QVariant::fromValue<QObject*>(&logic)}});
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* item = qobject_cast<QQuickItem*>(page.get());
    item->window()->resize(width, 800);
    harness.settle();
    auto* note = QmlPageHarness::findItem(item, u"noteChip"_s);
    QVERIFY(note && note->isVisible());
    auto* action = QmlPageHarness::findItem(item, u"actionButton"_s);
    QCOMPARE(action->property("text").toString(), u"加入计划"_s);
    // The week strip marks the chosen day, and only it.
    QStringList marked;
    // A std::function, because the lambda calls itself. It follows childItems(), the visual tree,
    // where delegates are found whatever their QObject parent is.
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
      for (QQuickItem* child : at->childItems()) {
        if (child->objectName() == u"dayCell"_s) {
          // The background belongs to the cell's control and its border is a grouped property, so
          // both are read as objects and may be null. The day itself is held by the cell's parent
          // item.
          auto* background = child->property("background").value<QQuickItem*>();
          auto* border = background ? background->property("border").value<QObject*>() : nullptr;
          // A border that shows: some width and a colour that is not transparent.
          if (border && border->property("width").toReal() > 0 && border->property("color").value<QColor>().alpha() > 0)
            marked << child->parentItem()->property("day").toMap().value(u"iso"_s).toString();
        }
        walk(child);
      }
    };
    walk(item);
    // The same day may be met in more than one cell. Repeats count once, so the comparison fails
    // only when a different day is marked or none is.
    marked.removeDuplicates();
    QCOMPARE(marked, QStringList{logic.chosenIso()});
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // At the largest text size the week strip's day cells show their whole text, today's word
  // too ("Today", "Heute", not "TO…"), in the dialog (1280) and in the sheet (720).
  void weekStripFitsAtTheLargestTextSize_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("width");
    // The word for the current day in each language. The test looks for it in the strip, which
    // also proves that the table took effect.
    QTest::addColumn<QString>("today");
    for (const int width : {720, 1280}) {
      QTest::addRow("German %d", width) << u"de_DE"_s << width << u"Heute"_s;
      QTest::addRow("English %d", width) << u"en_US"_s << width << u"Today"_s;
      QTest::addRow("Japanese %d", width) << u"ja_JP"_s << width << u"今日"_s;
    }
  }
  void weekStripFitsAtTheLargestTextSize() {
    QFETCH(QString, table);
    QFETCH(int, width);
    QFETCH(QString, today);
    QmlPageHarness harness;
    // Installed before the page is loaded, so its texts are in the row's language from the start.
    harness.env().services().translation->install(table);
    CardWorld world;
    world.h->mealTimes.addDefMealTime();
    world.h->loadAll();
    KVData& kv = KVData::instance();
    // The system's own scale has to be switched off for the chosen index to count.
    kv.setIsSystemTextScaleFactor(false);
    kv.setTextScaleFactorIndex(7);
    Memory memory;
    PlanAddDatePopLogic logic(&world.h->plans, &world.h->mealTimes, {PlanModifyActivity::add, u"Soup"_s},
                              memory.hooks());
    auto page = harness.load(u"pager/plan_popup/PlanAddDateMonthPop.qml"_s,
                             {{u"logic"_s, QVariant::fromValue<QObject*>(&logic)}});
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness.problems().join(u'\n')));
    // Theme is reached from QML, so the call is evaluated in the page's context. It makes the page
    // take up the scale stored above and therefore needs the loaded item.
    QQmlExpression reload(qmlContext(item), item, u"Theme.reloadTextScale()"_s);
    reload.evaluate();
    item->window()->resize(width, 900);
    harness.settle();
    QStringList cut;
    bool todaySeen = false;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
      for (QQuickItem* child : at->childItems()) {
        if (child->objectName() == u"dayCell"_s && child->isVisible()) {
          auto* text = child->property("contentItem").value<QQuickItem*>();
          const QString shown = child->property("text").toString();
          // Without this flag a walk that found no day cells would leave the list of cut texts
          // empty and pass.
          todaySeen = todaySeen || shown == today;
          // An item without a truncated property is no Text and is reported as such. Otherwise
          // half a pixel is allowed for rounding: in a width of 40, a content width of 40.4 passes
          // and 40.6 is cut. Capitals set by the style count as a failure too.
          if (!text || !text->property("truncated").isValid())
            cut << shown + u" (not drawn as a text)"_s;
          else if (text->property("truncated").toBool() || text->property("contentWidth").toReal() > text->width() + 0.5 ||
                   text->width() > child->width() + 0.5 || text->property("font").value<QFont>().capitalization() == QFont::AllUppercase)
            cut << shown;
        }
        walk(child);
      }
    };
    walk(item);
    QVERIFY(todaySeen);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u", "_s)));
    // KVData is one shared instance that outlives this test, so the system scale is switched on
    // again and the theme reloaded for the tests that follow.
    kv.setIsSystemTextScaleFactor(true);
    reload.evaluate();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }
  // The confirming button reads in both schemes: its text stands out from its fill as on the
  // scheme's other filled buttons (the style's own highlight wrote white on the dark scheme's
  // light green, 1.7 to 1; the light scheme's white on orange is its sign-in button's).
  void confirmButtonReadsInBothSchemes_data() {
    QTest::addColumn<int>("scheme");
    QTest::addColumn<double>("least");
    QTest::newRow("light") << int(AppThemeMode::light) << 2.0;
    QTest::newRow("dark") << int(AppThemeMode::dark) << 4.5;
  }
  void confirmButtonReadsInBothSchemes() {
    QFETCH(int, scheme);
    QFETCH(double, least);
    QmlPageHarness harness;
    CardWorld world;
    world.h->mealTimes.addDefMealTime();
    world.h->loadAll();
    // The scheme is stored first and the refresh then makes the theme read it. Both happen before
    // the dialog is built, so it is drawn in the right colours at once.
    harness.env().services().kvData->setCustomAppearance(AppThemeMode(scheme));
    harness.env().services().refreshHub->refresh(u"ThemeControllerTag"_s);
    Memory memory;
    PlanAddDatePopLogic logic(&world.h->plans, &world.h->mealTimes, {PlanModifyActivity::add, u"Suppe"_s},
                              memory.hooks());
    // The dialog made inside the program's look, as in its window.
    auto look = harness.loadText(text_fit::kProgramLook + R"(
        Loader { id: shown; objectName: "shown" }
        Component.onCompleted: shown.setSource(page, { logic: pageLogic })
        property url page
        property var pageLogic
    })",
                                 {{u"page"_s, QmlPageHarness::moduleUrl(u"pager/plan_popup/PlanAddDateMonthPop.qml"_s)},
                                  {u"pageLogic"_s, QVariant::fromValue<QObject*>(&logic)}});
    // The root is the surrounding look. The dialog sits inside its Loader, which receives the
    // logic together with the source, so the first bindings already find it.
    auto* root = qobject_cast<QQuickItem*>(look.get());
    QVERIFY2(root, qPrintable(harness.problems().join(u'\n')));
    harness.settle();
    auto* button = QmlPageHarness::findItem(root, u"actionButton"_s);
    QVERIFY(button);
    const double ratio = text_fit::contrast(button);
    // Reset between measuring and checking: a failing QVERIFY2 returns at once and would otherwise
    // leave the scheme set for later tests.
    harness.env().services().kvData->setCustomAppearance(AppThemeMode::system);
    QVERIFY2(ratio >= least, qPrintable(u"contrast %1 to 1"_s.arg(ratio)));
    // The dialog is destroyed before the last check, so warnings raised while it is taken down are
    // counted as well.
    look.reset();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // Every text of the dialog fits or wraps, in adding (with the note choice) and in moving, in
  // German, Japanese and English, at 720 (the sheet) and 1280 (the dialog) and at the default
  // and the largest text size.
  void textsFit_data() { text_fit::addRows(); }
  void textsFit() {
    QFETCH(int, width);
    QmlPageHarness harness;
    text_fit::Conditions reading(harness);
    CardWorld world;
    world.h->mealTimes.addDefMealTime();
    // Stored before loadAll(), under the first default meal time, so the moving request below has
    // a real entry to work on.
    world.h->plans.addPlanRecipe(today(), world.h->mealTimes.getList().at(0).planMealTimeName, u"Suppe"_s);
    world.h->loadAll();
    Memory memory;
    PlanAddRequest adding{PlanModifyActivity::add, u"Suppe"_s};
    adding.noteOption = true;
    PlanAddRequest moving{PlanModifyActivity::move, u"Suppe"_s};
    // A head without a recipe list gives an empty PlanInfo here instead of reading an unset
    // optional.
    moving.plan = world.h->plans.getPlanList(today()).first().recipeList.value_or(QList<PlanInfo>()).value(0);
    for (const PlanAddRequest& request : {adding, moving}) {
      PlanAddDatePopLogic logic(&world.h->plans, &world.h->mealTimes, request, memory.hooks());
      auto page = harness.load(u"pager/plan_popup/PlanAddDateMonthPop.qml"_s,
                               {{u"logic"_s, QVariant::fromValue<QObject*>(&logic)}});
      auto* item = qobject_cast<QQuickItem*>(page.get());
      QVERIFY2(item, qPrintable(harness.problems().join(u'\n')));
      item->window()->resize(width, 900);
      reading.apply();
      // Measured after the row's width and reading conditions are applied, since both change where
      // texts wrap or get cut.
      const QStringList cut = text_fit::cutOnceStill(item);
      reading.shot(item, request.mode == PlanModifyActivity::add ? u"plan-add"_s : u"plan-move"_s);
      QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));
      // The page goes first and the events settle while the logic still exists, so leftover QML
      // work of one mode can neither reach a deleted logic nor run into the next mode.
      page.reset();
      harness.settle();
    }
    // Checked once after the loop, so it covers both modes, including the teardown of each page.
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }
};

// The test class is declared in a .cpp file, so the moc output has to be included below for its
// slots to be found.
QTEST_MAIN(TestPlanAddDatePop)
#include "tst_plan_add_date_pop.moc"
