// The conditions page's and the generated plan's logic over a test notebook's holders: the
// problems of a rule, the refusals, the default days, the order after a drag, the month grid,
// and writing a proposal into the plan.
#include "model_watch.h"
#include "plan_condition_world.h"
#include "qml_page_harness.h"
#include "run_task.h"

#include "app/navigation/app_page.h"
#include "base/service/refresh_hub.h"
#include "pager/plan_condition/plan_condition_logic.h"
#include "pager/plan_condition/plan_condition_to_plan_logic.h"

#include <QTest>
#include <QTimeZone>

#include <ctime>

using namespace Qt::StringLiterals;
using plan_condition_test::addRule;
using plan_condition_test::recipe;

namespace {

// One day in milliseconds. Day keys in these tests are multiples of it, such as 20000 * kDay.
constexpr qint64 kDay = 86400000;

// The conditions page's logic over a world, with a recording page stack.
struct ConditionsPage {
  CardWorld& world;
  Navigator navigator;
  RecordingPageStack stack;
  PlanConditionLogic logic;
  const bool m_logicModelsWatched = ModelWatch::watchModelsOf(&logic);
  explicit ConditionsPage(CardWorld& w) : world(w) {
    // The holders are loaded before the logic receives them, so rules must be added to the world
    // before this object is built.
    world.h->loadAll();
    navigator.attach(&stack);
    logic.setNavigator(&navigator);
    logic.setPlanConditions(&world.h->planConditions);
  }
  QString problemsOf(const QString& uid) {
    for (const auto& row : logic.rows()->rows())
      if (row.uid == uid) return row.problems;
    // A missing row gets its own text, so it cannot be mistaken for a row without problems, which
    // gives an empty string.
    return u"<no row>"_s;
  }
};

// Every recipe entry of a day as "meal time:name", heads in order.
QStringList entriesOf(CardWorld& world, qint64 day) {
  QStringList out;
  for (const PlanInfo& e : world.h->plans.getPlanList(day)) {
    // Recipes are reached through the recipeList of their head entry, so entries of other types at
    // the top level are skipped. A missing list counts as empty.
    if (e.type != PlanInfo::kTypeHead) continue;
    for (const PlanInfo& r : e.recipeList.value_or(QList<PlanInfo>()))
      out << e.mealTimeName.value_or(QString()) + u":"_s + r.recipeName.value_or(QString());
  }
  return out;
}

// Builds a ticked rule in memory only. Unlike addRule it sets mealTimeName even for an empty meal,
// so the field is present but blank. The count keeps its default until a test changes it.
PlanConditionInfo rule(const QString& uid, const QString& name, const QString& meal) {
  PlanConditionInfo r;
  r.uid = uid;
  r.name = name;
  r.isOpen = 1;
  r.mealTimeName = meal;
  return r;
}

}  // namespace

// Tests of the conditions page run on a stored world, while those of the generated plan feed a
// fake source, so that the groups and matches are known in advance. Coroutine-like work such as
// generate(), load() and done() goes through runTask, and the checks after it rely on its having
// finished.
class TestPlanConditionLogic : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void problems_data() {
    QTest::addColumn<QString>("meal");
    QTest::addColumn<bool>("terms");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("matched");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no meal time, too few: two lines in order")
        << QString() << true << 3 << 2 << u"未选用餐时间\n菜谱数量不足，至少需要3个菜谱"_s;
    QTest::newRow("no terms: nothing matches") << u"L"_s << false << 1 << 0 << u"未选匹配规则\n菜谱数量不足，至少需要1个菜谱"_s;
    QTest::newRow("enough matches") << u"L"_s << true << 2 << 2 << QString();
    QTest::newRow("count 0 needs no match") << u"L"_s << true << 0 << 0 << QString();
    // This string is empty but not null, so the test below still sets it as a meal time. Both an
    // unset and a blank name must give the same problem.
    QTest::newRow("empty meal name counts as none") << QString(u""_s) << true << 1 << 1 << u"未选用餐时间"_s;
  }
  void problems() {
    QFETCH(QString, meal);
    QFETCH(bool, terms);
    QFETCH(int, count);
    QFETCH(int, matched);
    QFETCH(QString, expected);
    PlanConditionInfo r;
    // Only a null string leaves the field unset; an empty one is stored.
    if (!meal.isNull()) r.mealTimeName = meal;
    if (terms) r.expression = {{0, u"t"_s, {}}};
    r.count = count;
    QCOMPARE(plan_condition::checkConditionText(r, matched), expected);
  }

  // Unticked rules are never examined; ticking one shows its problems at once and stores it.
  void onlyTickedRulesShowProblems() {
    QmlPageHarness harness;
    CardWorld world;
    // Unticked, without a meal time, and asking for 3 recipes where the tag holds 2: two problems
    // that must stay hidden until the rule is ticked.
    const PlanConditionInfo r = addRule(world, QString(), 3, {u"a"_s, u"b"_s}, u"1000000"_s, 0);
    ConditionsPage page(world);
    QCOMPARE(page.problemsOf(r.uid), QString());
    QVERIFY(!page.logic.canGenerate());
    page.logic.changeIsOpen(r.uid, true);
    QCOMPARE(page.problemsOf(r.uid), u"未选用餐时间\n菜谱数量不足，至少需要3个菜谱"_s);
    QCOMPARE(world.db->planConditionDao().queryBean(r.uid)->isOpen, 1);
    // One ticked rule is enough here even though it has problems. It is generate() that refuses
    // such a rule, as refusals() checks.
    QVERIFY(page.logic.canGenerate());
    page.logic.changeIsOpen(r.uid, false);
    QCOMPARE(page.problemsOf(r.uid), QString());
  }

  void refusals_data() {
    QTest::addColumn<QString>("situation");
    QTest::addColumn<QString>("message");
    QTest::newRow("no day") << u"noDay"_s << u"生成日期为空"_s;
    QTest::newRow("no ticked rule") << u"noTick"_s << u"请先勾选最少一条自动化条件"_s;
    QTest::newRow("a ticked rule with problems") << u"problems"_s << u"需要先解决错误"_s;
  }
  void refusals() {
    QFETCH(QString, situation);
    QFETCH(QString, message);
    QmlPageHarness harness;
    CardWorld world;
    // Each situation breaks one condition and keeps the others fulfilled, so the message can only
    // come from that one.
    const QString meal = situation == u"problems"_s ? QString() : u"L"_s;
    addRule(world, meal, 1, {u"a"_s}, u"1000000"_s, situation == u"noTick"_s ? 0 : 1);
    ConditionsPage page(world);
    // The loop walks a copy of the dates because toggleDate changes the selection while it runs.
    // Toggling each selected day once leaves none.
    if (situation == u"noDay"_s)
      for (const QDate d : QList<QDate>(page.logic.selectedDates())) page.logic.toggleDate(d);
    runTask(page.logic.generate());
    QCOMPARE(page.logic.lastMessage(), message);
    QVERIFY(page.stack.pushed.isEmpty());
  }

  void generationOpensThePreviewOrSaysItFailed() {
    QmlPageHarness harness;
    CardWorld world;
    addRule(world, u"L"_s, 1, {u"a"_s}, u"1000000"_s);
    ConditionsPage page(world);
    runTask(page.logic.generate());
    QCOMPARE(page.stack.pushed.size(), 1);
    QCOMPARE(page.stack.pushed[0].first,
             AppPage::modulePage(u"pager/plan_condition/PlanConditionToPlanPage.qml"_s));
    // The proposal travels to the preview page as a QObject pointer in the page properties, so it
    // has to be cast back to its type.
    auto* state = qobject_cast<PlanConditionToPlanState*>(page.stack.pushed[0].second.value(u"generation"_s).value<QObject*>());
    QVERIFY(state);
    QCOMPARE(state->dateList(), page.logic.addTimesUtc());
    // One entry for each of the three days that are selected by default.
    QCOMPARE(state->dayFillConditionList().size(), 3);

    // Replaces the source for the next run only: the first generation has already finished with
    // the default one. This source fails on rule x.
    page.logic.setSourceFactory([] {
      auto fake = std::make_unique<FakePlanConditionSource>();
      fake->rules = {rule(u"x"_s, u"x"_s, u"L"_s)};
      fake->failOn = u"x"_s;
      return fake;
    });
    runTask(page.logic.generate());
    QCOMPARE(page.logic.lastMessage(), u"生成数据错误"_s);
    // Still the one page from the first run, so the failed run opened nothing.
    QCOMPARE(page.stack.pushed.size(), 1);
    // The flag must be cleared after a failure too, or the page would stay busy.
    QVERIFY(!page.logic.isGenerating());
  }

  void defaultDays_data() {
    QTest::addColumn<QByteArray>("tz");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("chips");
    QTest::newRow("in a month") << QByteArray("UTC") << QDate(2026, 3, 6)
                                << QStringList{u"03-07"_s, u"03-08"_s, u"03-09"_s};
    QTest::newRow("on a month's last day") << QByteArray("Asia/Shanghai") << QDate(2026, 1, 31)
                                           << QStringList{u"02-01"_s, u"02-02"_s, u"02-03"_s};
    // This local day has 25 hours, so stepping by 24 hours in local time could land on the same
    // date again. The days must be counted as dates.
    QTest::newRow("on a fall-back day") << QByteArray("Europe/Berlin") << QDate(2026, 10, 25)
                                        << QStringList{u"10-26"_s, u"10-27"_s, u"10-28"_s};
    // The first selected day has only 23 hours in this zone, yet the keys must still be a full 24
    // hours apart.
    QTest::newRow("the day before spring-forward") << QByteArray("America/New_York") << QDate(2026, 3, 7)
                                                   << QStringList{u"03-08"_s, u"03-09"_s, u"03-10"_s};
  }
  void defaultDays() {
    QFETCH(QByteArray, tz);
    QFETCH(QDate, today);
    QFETCH(QStringList, chips);
    const QByteArray before = qgetenv("TZ");
    qputenv("TZ", tz);
    // Makes the C library read the changed TZ, so that local time follows the zone of this data
    // row.
    tzset();
    PlanConditionLogic logic;
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    logic.setToday(today);
    QCOMPARE(logic.dateChips(), chips);
    const QList<qint64> keys = logic.addTimesUtc();
    QCOMPARE(keys.size(), 3);
    // The keys count days in UTC, so their distance is exactly 86400000 whatever the local clock
    // does.
    QCOMPARE(keys[1] - keys[0], kDay);
    QCOMPARE(keys[2] - keys[1], kDay);
    // Read in UTC, the first key falls on tomorrow's calendar date, not on the day before or
    // after.
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(keys[0], QTimeZone::utc()).date(), today.addDays(1));
    qputenv("TZ", before);
    tzset();
  }

  void togglingDaysKeepsThemSorted() {
    // Choosing days needs no rules or navigator, so the logic is used without either.
    PlanConditionLogic logic;
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    logic.setToday(QDate(2026, 3, 6));
    logic.toggleDate(QDate(2026, 3, 8));
    // The defaults after 6 March are the 7th, 8th and 9th; toggling a selected day takes it out.
    QCOMPARE(logic.dateChips(), (QStringList{u"03-07"_s, u"03-09"_s}));
    logic.toggleDate(QDate(2026, 3, 8));
    // A day before today can be chosen as well, and it is sorted to the front instead of being
    // appended.
    logic.toggleDate(QDate(2026, 3, 1));
    QCOMPARE(logic.dateChips(), (QStringList{u"03-01"_s, u"03-07"_s, u"03-08"_s, u"03-09"_s}));
  }

  // A drag changes the order in memory; "完成" stores new keys from 0 by 1000000.
  void doneAfterADragRenumbers() {
    QmlPageHarness harness;
    CardWorld world;
    const auto a = addRule(world, u"L"_s, 1, {u"a"_s}, u"100000000"_s);
    const auto b = addRule(world, u"L"_s, 1, {u"b"_s}, u"200000000"_s);
    const auto c = addRule(world, u"L"_s, 1, {u"c"_s}, u"300000000"_s);
    ConditionsPage page(world);
    page.logic.toggleEdit();
    QVERIFY(page.logic.isEdit());
    // The dragged rule takes the place of the target and the others move down: a, b, c becomes c,
    // a, b.
    page.logic.moveCondition(c.uid, a.uid);
    QCOMPARE(page.logic.uidAt(0), c.uid);
    // The database still holds the old key, because the drag has changed only the order in memory.
    QCOMPARE(world.db->planConditionDao().queryBean(c.uid)->index, u"300000000"_s);
    page.logic.toggleEdit();
    QVERIFY(!page.logic.isEdit());
    // Keys follow the new positions: position 0 gets 0, position 1 gets 1000000 and position 2
    // gets 2000000. The old keys are not reused.
    QCOMPARE(world.db->planConditionDao().queryBean(c.uid)->index, u"0"_s);
    QCOMPARE(world.db->planConditionDao().queryBean(a.uid)->index, u"1000000"_s);
    QCOMPARE(world.db->planConditionDao().queryBean(b.uid)->index, u"2000000"_s);
    // Deleting the last rule in edit mode leaves edit mode.
    page.logic.toggleEdit();
    for (const QString& uid : {a.uid, b.uid, c.uid}) page.logic.removeCondition(uid);
    QVERIFY(!page.logic.isEdit());
    // The deletions reach the database at once, without a second toggleEdit() to store them.
    QVERIFY(world.db->planConditionDao().queryAllBean().isEmpty());
  }

  void monthGrid_data() {
    QTest::addColumn<QDate>("month");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QDate>("last");
    QTest::newRow("February 2026: four rows, no other month")
        << QDate(2026, 2, 1) << 4 << QDate(2026, 2, 1) << QDate(2026, 2, 28);
    // 1 August 2026 is a Saturday and weeks start on Sunday, so six days of July come first. 6 +
    // 31 days need 42 cells, and the last five are in September.
    QTest::newRow("August 2026: six rows from 26 July")
        << QDate(2026, 8, 1) << 6 << QDate(2026, 7, 26) << QDate(2026, 9, 5);
    // The month starts on a Sunday, so nothing precedes it. Its 31 days need 35 cells, which
    // leaves four days of April.
    QTest::newRow("March 2026: five rows") << QDate(2026, 3, 1) << 5 << QDate(2026, 3, 1) << QDate(2026, 4, 4);
  }
  void monthGrid() {
    QFETCH(QDate, month);
    QFETCH(int, rows);
    QFETCH(QDate, first);
    QFETCH(QDate, last);
    const QList<QDate> cells = plan_condition::monthGrid(month);
    QCOMPARE(cells.size(), rows * 7);
    QCOMPARE(cells.first(), first);
    QCOMPARE(cells.last(), last);
    // Qt numbers the weekdays from Monday as 1, so 7 is Sunday, the first column.
    QCOMPARE(cells.first().dayOfWeek(), 7);
    const int page = plan_condition::pageOfMonth(month);
    // Page and month must convert both ways without loss, since the month shown is found from the
    // page number.
    QCOMPARE(plan_condition::monthOfPage(page), month);
    PlanConditionLogic logic;
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    const QVariantList shown = logic.monthCells(page);
    QCOMPARE(shown.size(), rows * 7);
    // The first cell is marked as outside the month only when the grid opens in the previous one,
    // as in the August row.
    QCOMPARE(shown.first().toMap().value(u"inMonth"_s).toBool(), first.month() == month.month());
  }

  void pageZeroIsJanuary2020() {
    QCOMPARE(plan_condition::monthOfPage(0), QDate(2020, 1, 1));
    // One full year gives 12 pages and January to March two more, so 14. The day of the month has
    // no effect.
    QCOMPARE(plan_condition::pageOfMonth(QDate(2021, 3, 9)), 14);
  }

  // The preview's flat list: day, meal, slot, then its picks; "未命名" for a pick without a
  // name.
  void previewRowsInOrder() {
    auto source = std::make_unique<FakePlanConditionSource>();
    PlanConditionInfo lunch = rule(u"r1"_s, u"Lunch rule"_s, u"L"_s);
    lunch.count = 2;
    PlanConditionInfo nameless = rule(u"r2"_s, QString(), u"L"_s);
    nameless.name.reset();
    source->rules = {lunch, nameless};
    // Both rules share the meal L, so the preview shows one meal row with two slots under it.
    source->groups = {{u"L"_s, {lunch, nameless}}};
    // The rule asks for 2 recipes but only this one matches, so it is picked twice.
    source->matches.insert(u"r1"_s, {recipe(u"a"_s, u"A"_s)});
    source->matches.insert(u"r2"_s, {recipe(u"b"_s, QString())});
    PlanConditionToPlanState state(std::move(source), {20000 * kDay}, 1);
    runTask(state.load());
    PlanConditionToPlanLogic logic;
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    // The same key as the proposal's only day, which is what makes its row count as today.
    logic.setTodayKey(20000 * kDay);
    logic.setStateObject(&state);
    QStringList shown;
    // Each row becomes its kind digit followed by its text: 1 for a meal, 2 for a slot and 3 for a
    // pick.
    for (const auto& row : logic.rows()->rows()) shown << QString::number(row.kind) + row.text;
    // The day row is left out of the comparison. A slot without a name shows empty text, while a
    // pick without one gets a placeholder.
    QCOMPARE(shown.mid(1), (QStringList{u"1L"_s, u"2Lunch rule"_s, u"3A"_s, u"3A"_s, u"2"_s, u"3未命名"_s}));
    QVERIFY(logic.rows()->rows().first().isToday);
    // The arguments are day, meal, slot and pick, so this drops the second pick of the first slot
    // and 7 rows become 6.
    logic.removeRecipe(0, 0, 0, 1);
    QCOMPARE(logic.rows()->rows().size(), 6);
    // Adds a pick to the second slot of the same meal, which brings the list back to 7 rows.
    logic.addOneRecipe(0, 0, 1);
    QCOMPARE(logic.rows()->rows().size(), 7);
  }

  // Writing: picks in order (a repeated pick twice), meal times without a name skipped, one
  // refresh, both pages closed and the plan list opened.
  void doneWritesInOrderOnce() {
    QmlPageHarness harness;
    CardWorld world;
    world.h->loadAll();
    auto source = std::make_unique<FakePlanConditionSource>();
    PlanConditionInfo lunch = rule(u"r1"_s, u"L"_s, u"L"_s);
    // Three picks from two recipes must repeat one of them, so the test also covers a recipe
    // written twice.
    lunch.count = 3;
    PlanConditionInfo blank = rule(u"r2"_s, u"x"_s, QString());
    source->rules = {lunch, blank};
    // The second group has a blank meal name. Its picks must not reach the plan, so the expected
    // text below is built from the first group alone.
    source->groups = {{u"L"_s, {lunch}}, {QString(), {blank}}};
    source->matches.insert(u"r1"_s, {recipe(u"a"_s, u"A"_s), recipe(u"b"_s, QString())});
    source->matches.insert(u"r2"_s, {recipe(u"c"_s, u"C"_s)});
    PlanConditionToPlanState state(std::move(source), {20000 * kDay, 20001 * kDay}, 9);
    runTask(state.load());
    // Taken from the proposal before done() runs, because writing removes picks from it.
    QStringList expected;
    for (const auto& day : state.dayFillConditionList()) {
      QStringList names;
      // The name can be dereferenced because recipe() sets it even when it is empty. An empty one
      // is expected in the plan as the placeholder.
      for (const auto& pick : day.mealTimeFillConditionList[0].fillConditionList[0].pickList)
        names << u"L:"_s + (pick.recipeName->isEmpty() ? u"未命名"_s : *pick.recipeName);
      expected << names.join(u',');
    }
    Navigator navigator;
    RecordingPageStack stack;
    navigator.attach(&stack);
    int refreshes = 0;
    QObject::connect(ServiceRegistry::global().find<RefreshHub>().get(), &RefreshHub::refreshed,
                     [&](const QString& id) { refreshes += id == u"tag_plan_pager"_s; });
    PlanConditionToPlanLogic logic;
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    logic.setStateObject(&state);
    logic.setPlans(&world.h->plans);
    logic.setNavigator(&navigator);
    runTask(logic.done());
    QCOMPARE(entriesOf(world, 20000 * kDay).join(u','), expected[0]);
    QCOMPARE(entriesOf(world, 20001 * kDay).join(u','), expected[1]);
    QCOMPARE(refreshes, 1);
    // Written within one millisecond (the clock stands still here), the entries still carry
    // increasing order keys, so a reload keeps their order.
    QList<double> keys;
    for (const PlanInfo& e : world.h->plans.getPlanList(20000 * kDay))
      for (const PlanInfo& r : e.recipeList.value_or(QList<PlanInfo>())) keys << r.index->toDouble();
    // The comparison is strict, since two equal keys would leave their order after a reload open.
    // The keys are stored as text and are compared as numbers.
    for (qsizetype i = 1; i < keys.size(); ++i) QVERIFY2(keys[i - 1] < keys[i], "order keys do not increase");
    // Two days were written, but the plan list is opened only once, after all of them.
    QCOMPARE(stack.pushed.size(), 1);
    QCOMPARE(stack.pushed[0].first, AppPage::find(u"/plan_list"_s)->page);
    QCOMPARE(stack.pushed[0].second.value(u"routeName"_s).toString(), u"/plan_list"_s);
    QCOMPARE(stack.pushed[0].second.value(u"routeArguments"_s).toMap().value(u"edit"_s).toBool(), false);
  }

  void anEmptyProposalStillLeads() {
    QmlPageHarness harness;
    CardWorld world;
    world.h->loadAll();
    // The source has no rules, so the proposal has a day to plan but nothing to write for it.
    PlanConditionToPlanState state(std::make_unique<FakePlanConditionSource>(), {20000 * kDay}, 1);
    runTask(state.load());
    Navigator navigator;
    RecordingPageStack stack;
    navigator.attach(&stack);
    PlanConditionToPlanLogic logic;
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    logic.setStateObject(&state);
    logic.setPlans(&world.h->plans);
    logic.setNavigator(&navigator);
    runTask(logic.done());
    QCOMPARE(stack.pushed.size(), 1);
    // The plan list has opened although the day stayed empty.
    QVERIFY(entriesOf(world, 20000 * kDay).isEmpty());
  }

  // The third write fails: the two before it stay, the proposal keeps the rest only, and a
  // retry writes exactly that.
  void aFailedWriteKeepsTheRestForARetry() {
    QmlPageHarness harness;
    CardWorld world;
    world.h->loadAll();
    auto source = std::make_unique<FakePlanConditionSource>();
    PlanConditionInfo lunch = rule(u"r1"_s, u"L"_s, u"L"_s);
    // Four picks let the write stop halfway, with two entries stored and two still to come.
    lunch.count = 4;
    source->rules = {lunch};
    source->groups = {{u"L"_s, {lunch}}};
    source->matches.insert(u"r1"_s, {recipe(u"a"_s, u"A"_s), recipe(u"b"_s, u"B"_s)});
    PlanConditionToPlanState state(std::move(source), {20000 * kDay}, 2);
    runTask(state.load());
    // The full list is copied before the first attempt, because the proposal shrinks as its picks
    // are written.
    QStringList all;
    for (const auto& pick : state.dayFillConditionList()[0].mealTimeFillConditionList[0].fillConditionList[0].pickList)
      all << u"L:"_s + *pick.recipeName;
    // A head and two entries get in; the third entry is refused.
    world.db->connection().exec("CREATE TRIGGER fail_third BEFORE INSERT ON plan WHEN (SELECT count(*) FROM plan) >= 3 "
                                "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    PlanConditionToPlanLogic logic;
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    logic.setStateObject(&state);
    logic.setPlans(&world.h->plans);
    // No navigator is set here, so the outcome is judged by the message, the plan and what is left
    // of the proposal.
    runTask(logic.done());
    QCOMPARE(logic.lastMessage(), u"保存失败,请稍后再试"_s);
    QVERIFY(!logic.writing());
    // What was written before the failure is kept and not rolled back.
    QCOMPARE(entriesOf(world, 20000 * kDay), all.mid(0, 2));
    // The two written picks have left the proposal. If they stayed, the retry would store them a
    // second time.
    QCOMPARE(state.dayFillConditionList()[0].mealTimeFillConditionList[0].fillConditionList[0].pickList.size(), 2);
    world.db->connection().exec("DROP TRIGGER fail_third");
    runTask(logic.done());
    // The two kept entries and the two from the retry give the original four, in order and without
    // duplicates.
    QCOMPARE(entriesOf(world, 20000 * kDay), all);
  }
};

QTEST_MAIN(TestPlanConditionLogic)
#include "tst_plan_condition_logic.moc"
