// The plan tab's rules and logic over a test notebook's holders: the layout, the meal-time
// menu, planning a tapped recipe into the selected day, and the calendar column's rows.

#include "card_world.h"
#include "plan_test_helpers.h"
#include "pager/mark_plan/choose_plan_calendar_logic.h"
#include "pager/mark_plan/mark_plan_layout.h"
#include "pager/mark_plan/mark_plan_page_logic.h"
#include "pager/mark_plan/plan_calendar_model.h"
#include "pager/mark_plan/plan_tab_routes.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "qml_page_harness.h"
#include "model_watch.h"

#include "base/time/clock.h"
#include "base/util/date_util.h"

#include <ctime>

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Records what the navigator asks its page stack to show.
class RecordingStack : public QObject {
  Q_OBJECT
public:
  QList<std::pair<QUrl, QVariantMap>> pushed;
  Q_INVOKABLE QVariant pushPage(const QVariant& url, const QVariant& properties) {
    pushed.append({url.toUrl(), properties.toMap()});
    return QVariant::fromValue(new QObject(this));
  }
  Q_INVOKABLE QVariant replaceAllPages(const QVariant& url, const QVariant& properties) {
    return pushPage(url, properties);
  }
  Q_INVOKABLE void popPage() {}
};

MealTimeInfo meal(const QString& name, bool shown = true) {
  MealTimeInfo m;
  m.planMealTimeName = name;
  m.isShow = shown;
  return m;
}

// The session's plan tab over a world: the page logic with its calendar and the holders.
struct PlanTab {
  CardWorld& world;
  ChoosePlanCalendarLogic calendar;
  const bool m_calendarModelsWatched = ModelWatch::watchModelsOf(&calendar);
  MarkPlanPageLogic logic;
  const bool m_logicModelsWatched = ModelWatch::watchModelsOf(&logic);
  int syncs = 0;

  explicit PlanTab(CardWorld& w) : world(w) {
    calendar.setPlans(&w.h->plans);
    calendar.setRecipes(&w.h->recipes);
    logic.setRecipes(&w.h->recipes);
    logic.setPlans(&w.h->plans);
    logic.setMealTimes(&w.h->mealTimes);
    logic.setCalendar(&calendar);
    logic.setSyncStarter([this] { ++syncs; });
  }
  // The index of the picker's card of that recipe; -1 when it is not shown.
  int cardOf(const QString& uid) {
    const auto& rows = logic.picker()->rows();
    for (int i = 0; i < rows.size(); ++i)
      if (rows.at(i).row && rows.at(i).row->id == uid) return i;
    return -1;
  }
  QStringList dayEntries(qint64 day) { return plan_test::entriesOf(world, day, true); }
  int heads(qint64 day, const QString& name) {
    int n = 0;
    for (const PlanInfo& e : world.h->plans.getPlanList(day)) n += e.type == PlanInfo::kTypeHead && e.mealTimeName == name;
    return n;
  }
};

using plan_test::store;
using plan_test::today;

}  // namespace

class TestMarkPlanLogic : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // A recipe opened from the plan tab reaches the detail page with the argument it reads.
  void openRecipeGivesTheDetailPageItsRecipe() {
    Navigator navigator;
    RecordingStack stack;
    navigator.attach(&stack);
    plan_tab_routes::openRecipe(&navigator, u"r1"_s);
    QCOMPARE(stack.pushed.size(), 1);
    QCOMPARE(stack.pushed.first().first, AppPage::recipeDetailsPage());
    QCOMPARE(stack.pushed.first().second.value(u"recipeId"_s).toString(), u"r1"_s);
    navigator.attach(nullptr);
  }

  // "排序" of a day with entries opens that day's sort page.
  void daySortOpensTheSortPage() {
    QmlPageHarness harness;
    CardWorld world;
    world.h->plans.addPlanRecipe(today(), u"午餐"_s, u"soup"_s);
    world.h->loadAll();
    Navigator navigator;
    RecordingStack stack;
    navigator.attach(&stack);
    PlanTab tab(world);
    tab.calendar.setNavigator(&navigator);
    tab.calendar.dayMenuChosen(u"排序"_s, today());
    QCOMPARE(stack.pushed.size(), 1);
    const auto sortPage = AppPage::find(u"/plan_sort"_s);
    QVERIFY(sortPage);
    QCOMPARE(stack.pushed.first().first, sortPage->page);
    QCOMPARE(stack.pushed.first().second.value(u"routeArguments"_s).toMap().value(u"planTimeUtc"_s).toLongLong(), today());
    navigator.attach(nullptr);
  }

  void layoutByWindowWidth_data() {
    QTest::addColumn<double>("width");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<double>("draw");
    QTest::addColumn<double>("column");
    QTest::newRow("720") << 720.0 << false << 0.0 << 12 + 56 + 60.0;
    QTest::newRow("800 narrow") << 800.0 << false << 0.0 << 12 + 56 + 60.0;
    QTest::newRow("801 wide") << 801.0 << true << 0.31 * 801 << 16 + 56 + 60.0;
    QTest::newRow("1280") << 1280.0 << true << 0.31 * 1280 << 16 + 56 + 60.0;
    QTest::newRow("drawer at least 210") << 801.0 << true << 0.31 * 801 << 16 + 56 + 60.0;
    QTest::newRow("drawer at most 400") << 2000.0 << true << 400.0 << 16 + 144.0;
  }
  void layoutByWindowWidth() {
    QFETCH(double, width);
    QFETCH(bool, wide);
    QFETCH(double, draw);
    QFETCH(double, column);
    QCOMPARE(mark_plan_layout::isWide(width), wide);
    QCOMPARE(mark_plan_layout::drawWidth(width), draw);
    QCOMPARE(mark_plan_layout::planColumnWidth(width, 1.0), column);
    QCOMPARE(mark_plan_layout::recipeListWidth(width, 90, 1.0), width - 90 - column - 8 - (wide ? 0 : 8) - draw);
  }

  // A saved width counts only above 1.
  void pickerItemWidth() {
    const double fromSetting = mark_plan_layout::pickerItemWidth(0, GridItemSize::medium, 600, 1280);
    QCOMPARE(fromSetting, 200.0);  // 600 over the medium size's 200
    QCOMPARE(mark_plan_layout::pickerItemWidth(1, GridItemSize::medium, 600, 1280), fromSetting);
    QCOMPARE(mark_plan_layout::pickerItemWidth(1.5, GridItemSize::medium, 600, 1280), 1.5);
    QCOMPARE(mark_plan_layout::pickerItemWidth(180, GridItemSize::big, 600, 1280), 180.0);
  }

  // The size pop-up: 3 columns at 900 store 300; one column fits only one value.
  void pickerSizeColumns() {
    QCOMPARE(mark_plan_layout::storedItemWidth(900, 3), 300.0);
    QCOMPARE(mark_plan_layout::pickerColumns(900, 300, 1280), 3);
    QCOMPARE(mark_plan_layout::pickerMaxColumns(100, 1280), 1);
    QCOMPARE(mark_plan_layout::pickerMaxColumns(800, 1280), 10);  // 80 per card at least
    MarkPlanPageLogic logic;
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    double stored = 0;
    logic.setItemWidthStore([&](double w) { stored = w; });
    QSignalSpy relayout(&logic, &MarkPlanPageLogic::itemWidthChanged);
    logic.setSizeColumns(3, 900);
    QCOMPARE(stored, 300.0);
    QCOMPARE(relayout.size(), 1);
  }

  void mealTimeMenuRows() {
    QCOMPARE(mark_plan_layout::mealTimeMenuEntries({}), QStringList());
    // A hidden meal time is offered too; a name given twice is one row at its first place.
    QCOMPARE(mark_plan_layout::mealTimeMenuEntries({meal(u"早"_s), meal(u"夜宵"_s, false), meal(u"中"_s), meal(u"早"_s)}),
             (QStringList{u"早"_s, u"夜宵"_s, u"中"_s}));
  }

  void menuPlacement_data() {
    QTest::addColumn<QPointF>("tap");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QPointF>("at");
    const QSizeF window(1000, 700);
    Q_UNUSED(window);
    QTest::newRow("room everywhere") << QPointF(300, 100) << 5 << QPointF(300, 100);
    QTest::newRow("near the right edge") << QPointF(900, 100) << 5 << QPointF(760, 100);
    QTest::newRow("exactly 140 left") << QPointF(860, 100) << 5 << QPointF(860, 100);
    // 5 rows: 5 * 40 + 36 = 236 high, 50 kept free below.
    QTest::newRow("lifted near the bottom") << QPointF(300, 500) << 5 << QPointF(300, 700 - 236 - 50);
    QTest::newRow("just fits") << QPointF(300, 414) << 5 << QPointF(300, 414);
  }
  void menuPlacement() {
    QFETCH(QPointF, tap);
    QFETCH(int, rows);
    QFETCH(QPointF, at);
    QCOMPARE(mark_plan_layout::menuLocation(tap, rows, QSizeF(1000, 700)), at);
  }

  void menuHeadOpensOnlyARecipeWithId() {
    QVERIFY(mark_plan_layout::headOpensRecipe(u"r1"_s));
    QVERIFY(!mark_plan_layout::headOpensRecipe(QString()));
    QVERIFY(!mark_plan_layout::headOpensRecipe(std::nullopt));
  }

  // A tapped recipe goes to the selected day, under the chosen meal time, with its servings
  // factor; a sync follows the stored add.
  void tapToPlan_data() {
    QTest::addColumn<QString>("people");  // empty: none stored
    QTest::addColumn<double>("weight");
    QTest::newRow("times 2") << u"×2"_s << 2.0;
    QTest::newRow("divided by 3") << u"÷3"_s << 1.0;
    QTest::newRow("no servings") << QString() << 1.0;
  }
  void tapToPlan() {
    QFETCH(QString, people);
    QFETCH(double, weight);
    QmlPageHarness harness;
    CardWorld world;
    RecipeInfo soup = RecipeInfo::newRecipe();
    soup.recipeName = u"Soup"_s;
    if (!people.isEmpty()) soup.people = people;
    world.db->recipeDao().addBean(soup);
    world.h->mealTimes.addDefMealTime();
    world.h->loadAll();
    PlanTab tab(world);
    QCOMPARE(tab.logic.loadState(), 1);
    QCOMPARE(tab.logic.listType(), SearchListType::All);

    const qint64 chosen = today() + 3 * plan_calendar::kDayMs;
    tab.calendar.selectDay(chosen);
    const QStringList rows = tab.logic.onRecipeTap(tab.cardOf(soup.uid));
    QCOMPARE(rows, (QStringList{u"早"_s, u"中"_s, u"晚"_s}));
    QCOMPARE(tab.logic.menuHead(), u"Soup"_s);
    QVERIFY(tab.logic.menuHeadOpens());
    tab.logic.chooseMealTime(u"中"_s);
    QCOMPARE(tab.dayEntries(chosen), QStringList{u"中:Soup×"_s + QString::number(weight)});
    QVERIFY(tab.dayEntries(tab.calendar.baseDay()).isEmpty());  // not the base date
    QCOMPARE(tab.syncs, 1);
    // The calendar shows it at once.
    const int row = plan_calendar::kBaseRow + 3;
    QVERIFY(row < tab.calendar.model()->rows().size());
    QCOMPARE(tab.calendar.model()->dayAt(row), chosen);
    QVERIFY(!tab.calendar.model()->rows().at(row).empty);
  }

  // Two quick taps: two entries under one head; a name without recipe plans with factor 1.
  void quickTapsAndPantryNames() {
    QmlPageHarness harness;
    CardWorld world;
    const QString id = world.addRecipe(u"Rice"_s).uid;
    world.h->mealTimes.addDefMealTime();
    world.h->loadAll();
    PlanTab tab(world);
    const qint64 day = tab.calendar.selectedDay();
    tab.logic.onRecipeTap(tab.cardOf(id));
    tab.logic.chooseMealTime(u"晚"_s);
    tab.logic.chooseMealTime(u"晚"_s);
    QCOMPARE(tab.dayEntries(day), (QStringList{u"晚:Rice×1"_s, u"晚:Rice×1"_s}));
    QCOMPARE(tab.heads(day, u"晚"_s), 1);

    tab.logic.onNameTap(u"番茄"_s);
    QVERIFY(!tab.logic.menuHeadOpens());
    tab.logic.chooseMealTime(u"早"_s);
    const auto& list = world.h->plans.getPlanList(day);
    const PlanInfo* head = nullptr;
    for (const PlanInfo& e : list)
      if (e.mealTimeName == u"早"_s) head = &e;
    QVERIFY(head && head->recipeList && head->recipeList->size() == 1);
    QVERIFY(!head->recipeList->first().recipeId.has_value());
    QCOMPARE(head->recipeList->first().weight.value_or(0), 1.0);
    QCOMPARE(tab.syncs, 3);
  }

  // A day holding two heads of one meal time (as a sync can leave it) takes an add once.
  void anAddGoesUnderTheFirstHeadOnly() {
    QmlPageHarness harness;
    CardWorld world;
    world.h->mealTimes.addDefMealTime();
    const qint64 day = today();
    world.h->loadAll();
    for (const QString& key : {u"1"_s, u"2"_s}) {
      PlanInfo head = PlanInfo::addRecipeHead(day, key, u"早"_s);
      store(world, head);
      world.h->plans.getPlanList(day) << head;
    }
    PlanTab tab(world);
    QCOMPARE(tab.heads(day, u"早"_s), 2);
    tab.logic.onNameTap(u"Tea"_s);
    tab.logic.chooseMealTime(u"早"_s);
    QCOMPARE(tab.dayEntries(day), QStringList{u"早:Tea×1"_s});
  }

  void noMealTimesNoMenu() {
    QmlPageHarness harness;
    CardWorld world;
    const QString id = world.addRecipe(u"Rice"_s).uid;
    world.h->loadAll();
    world.h->mealTimes.mealTimeList().clear();
    PlanTab tab(world);
    QVERIFY(tab.logic.onRecipeTap(tab.cardOf(id)).isEmpty());
    QVERIFY(tab.logic.onRecipeTap(99).isEmpty());
  }

  // The picker waits for the recipes, then shows all of them; the chips toggle back to all.
  void pickerFollowsTheRecipeHolder() {
    QmlPageHarness harness;
    CardWorld world;
    world.addRecipes(3);
    PlanTab tab(world);
    QCOMPARE(tab.logic.loadState(), 0);  // not loaded yet
    world.h->recipes.load();
    QCOMPARE(tab.logic.loadState(), 1);
    QCOMPARE(tab.logic.picker()->count(), 3);
    QCOMPARE(tab.logic.title(), u"所有菜谱"_s);
    QVERIFY(!tab.logic.hasStarred());

    tab.logic.setShuffle([](QList<ShowRecipeRow>& rows) { std::reverse(rows.begin(), rows.end()); });
    tab.logic.onRandomSearchInfo();
    QCOMPARE(tab.logic.listType(), SearchListType::All_RANDOM);
    QCOMPARE(tab.logic.picker()->count(), 3);
    tab.logic.onRandomSearchInfo();
    QCOMPARE(tab.logic.listType(), SearchListType::All);

    tab.logic.onTodoClick();
    QCOMPARE(tab.logic.listType(), SearchListType::TODO);
    QCOMPARE(tab.logic.picker()->count(), 0);
    QCOMPARE(tab.logic.emptyButton(), QString());
    tab.logic.onTodoClick();
    QCOMPARE(tab.logic.listType(), SearchListType::All);

    // A new recipe reaches the shown list.
    RecipeInfo added = RecipeInfo::newRecipe();
    added.recipeName = u"New"_s;
    world.h->recipes.insertRecipe(added);
    QCOMPARE(tab.logic.picker()->count(), 4);
  }

  void emptyStatesByListType_data() {
    QTest::addColumn<SearchListType>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("button");
    QTest::newRow("all") << SearchListType::All << u"你还没有菜谱哦，先创建一个菜谱吧～"_s << true;
    QTest::newRow("random") << SearchListType::All_RANDOM << u"你还没有菜谱哦，先创建一个菜谱吧～"_s << true;
    QTest::newRow("pantry") << SearchListType::INVENTORY << u"库存为空"_s << false;
    QTest::newRow("tag") << SearchListType::TAG << u"没有匹配菜谱"_s << true;
    QTest::newRow("search") << SearchListType::SEARCH << u"没有匹配菜谱"_s << true;
  }
  void emptyStatesByListType() {
    QFETCH(SearchListType, type);
    QFETCH(QString, text);
    QFETCH(bool, button);
    const plan_picker::EmptyState state = plan_picker::emptyState(type);
    QCOMPARE(state.text, text);
    QCOMPARE(!state.button.isEmpty(), button);
  }

  // Rows 0, 7 and 27; the content rule; the month confirmation moving both dates.
  void calendarRows() {
    QmlPageHarness harness;
    CardWorld world;
    const qint64 base = today();
    QCOMPARE(plan_calendar::dayOfRow(base, 0), base - 7 * plan_calendar::kDayMs);
    QCOMPARE(plan_calendar::dayOfRow(base, 7), base);
    QCOMPARE(plan_calendar::dayOfRow(base, 27), base + 20 * plan_calendar::kDayMs);
    const auto md = [](qint64 key) { return QDateTime::fromMSecsSinceEpoch(key, Qt::UTC).toString(u"MM/dd"_s); };
    QCOMPARE(plan_calendar::dateText(base), md(base) + u"(今)"_s);
    QCOMPARE(plan_calendar::dateText(base + plan_calendar::kDayMs), md(base + plan_calendar::kDayMs) + u"(明)"_s);
    // 2024-03-09 was a Saturday.
    QCOMPARE(plan_calendar::dateText(QDateTime(QDate(2024, 3, 9), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch()),
             u"03/09(六)"_s);

    const qint64 voiceDay = base + plan_calendar::kDayMs;
    const qint64 hollowDay = base + 2 * plan_calendar::kDayMs;
    store(world, PlanInfo::addVoice(voiceDay, u"a.m4a"_s));
    store(world, PlanInfo::addRecipeHead(hollowDay, u"1"_s, u"早"_s));
    store(world, PlanInfo::addNote(hollowDay, QString(), QStringList()));
    world.h->loadAll();
    PlanTab tab(world);
    const auto& rows = tab.calendar.model()->rows();
    QCOMPARE(rows.size(), 28);
    QVERIFY(rows.at(7).selected);
    // A voice entry alone is content, though it shows nothing.
    QVERIFY(!rows.at(8).empty);
    QVERIFY(rows.at(8).blocks.isEmpty());
    // An empty head and an empty note: "无计划", and sorting is refused with a snack bar.
    QVERIFY(rows.at(9).empty);
    auto host = std::make_shared<FloatActionHost>();
    QStringList snacks;
    host->snack = [&](const QString& text, int, const QString&, std::function<void()>) { snacks << text; };
    tab.calendar.setHost(host);
    tab.calendar.dayMenuChosen(u"排序"_s, hollowDay);
    QCOMPARE(snacks, QStringList{u"没有可排序的计划"_s});

    // A row tap selects without moving the base date.
    QSignalSpy scrolls(&tab.calendar, &ChoosePlanCalendarLogic::scrollToBaseRow);
    tab.calendar.selectDay(hollowDay);
    QCOMPARE(tab.calendar.baseDay(), base);
    QVERIFY(rows.at(9).selected && !rows.at(7).selected);
    // The month picker's date: base and selection move, the column goes to row 7.
    const qint64 later = base + 90 * plan_calendar::kDayMs;
    tab.calendar.confirmDate(later);
    QCOMPARE(tab.calendar.baseDay(), later);
    QCOMPARE(tab.calendar.selectedDay(), later);
    QCOMPARE(tab.calendar.model()->dayAt(7), later);
    QCOMPARE(tab.calendar.model()->dayAt(0), later - 7 * plan_calendar::kDayMs);
    QCOMPARE(scrolls.size(), 1);
  }

  // A tapped day and a plan added to one day announce only the rows they change: every day of
  // the column holds many entries, and each announced row is bound again.
  void calendarChangeTouchesItsRowsOnly() {
    QmlPageHarness harness;
    CardWorld world;
    const qint64 base = today();
    for (int d = 0; d < 5; ++d) world.h->plans.addPlanRecipe(base + d * plan_calendar::kDayMs, u"午餐"_s, u"soup"_s);
    world.h->loadAll();
    PlanTab tab(world);
    auto* model = tab.calendar.model();
    QList<int> touched;
    connect(model, &QAbstractItemModel::dataChanged, this, [&](const QModelIndex& from, const QModelIndex& to) {
      for (int r = from.row(); r <= to.row(); ++r) touched << r;
    });
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);

    tab.calendar.selectDay(base + 3 * plan_calendar::kDayMs);
    std::sort(touched.begin(), touched.end());
    QCOMPARE(touched, (QList<int>{plan_calendar::kBaseRow, plan_calendar::kBaseRow + 3}));
    QVERIFY(model->rows().at(plan_calendar::kBaseRow + 3).selected);

    touched.clear();
    world.h->plans.addPlanRecipe(base + 2 * plan_calendar::kDayMs, u"午餐"_s, u"rice"_s);
    QCOMPARE(touched, QList<int>{plan_calendar::kBaseRow + 2});
    QVERIFY(model->rows().at(plan_calendar::kBaseRow + 2).blocks.size() > 0);

    // Nothing changed: nothing announced (the tab opening builds its texts again).
    touched.clear();
    tab.calendar.retranslate();
    QVERIFY(touched.isEmpty());
    QCOMPARE(resets.size(), 0);
    QCOMPARE(removed.size(), 0);
  }

  // "今" and "明" by calendar dates: the night before a clock change is still a day before.
  void tomorrowOnAClockChangeDay() {
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Berlin");
    tzset();
    // 2024-03-30 23:30 in Berlin; the clocks go forward in the night to the 31st.
    const QDateTime evening(QDate(2024, 3, 30), QTime(23, 30), Qt::LocalTime);
    Clock::setCurrent(std::make_shared<FixedClock>(evening.toMSecsSinceEpoch() * 1000));
    const qint64 saturday = QDateTime(QDate(2024, 3, 30), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    const QString today = plan_calendar::dateText(saturday);
    const QString tomorrow = plan_calendar::dateText(saturday + plan_calendar::kDayMs);
    const QString after = plan_calendar::dateText(saturday + 2 * plan_calendar::kDayMs);
    Clock::setCurrent(std::make_shared<SystemClock>());
    if (oldTz.isNull()) qunsetenv("TZ");
    else qputenv("TZ", oldTz);
    tzset();
    QCOMPARE(today, u"03/30(今)"_s);
    QCOMPARE(tomorrow, u"03/31(明)"_s);
    QCOMPARE(after, u"04/01(一)"_s);
  }

  void dayBlocksShowHeadsWithRecipesAndNotesWithContent() {
    QmlPageHarness harness;
    CardWorld world;
    const qint64 day = today();
    PlanInfo head = PlanInfo::addRecipeHead(day, u"1"_s, u"午"_s);
    head.recipeList = QList<PlanInfo>{PlanInfo::addRecipeData(day, u"Soup"_s, u"午"_s, u"r1"_s)};
    const PlanInfo emptyHead = PlanInfo::addRecipeHead(day, u"2"_s, u"晚"_s);
    const PlanInfo note = PlanInfo::addNote(day, QString(), QStringList{u"local_a.jpg"_s});
    const PlanInfo voice = PlanInfo::addVoice(day, u"v.m4a"_s);
    const QVariantList blocks =
        plan_calendar::dayBlocks({head, emptyHead, note, voice}, [](const QString& s) -> QString { return u"shown:"_s + s; });
    QCOMPARE(blocks.size(), 2);
    const QVariantMap meal = blocks.at(0).toMap();
    QCOMPARE(meal.value(u"title"_s).toString(), u"午"_s);
    QCOMPARE(meal.value(u"lines"_s).toString(), u"Soup"_s);
    QCOMPARE(meal.value(u"uids"_s).toStringList(), QStringList{head.recipeList->first().uid});
    QCOMPARE(blocks.at(1).toMap().value(u"images"_s).toStringList(), QStringList{u"shown:local_a.jpg"_s});
  }

  // The entry menu of the calendar: four items; the head opens only an entry with a recipe.
  void entryMenuOfThePlanColumn() {
    QmlPageHarness harness;
    CardWorld world;
    world.h->mealTimes.addDefMealTime();
    const QString soup = world.addRecipe(u"Soup"_s).uid;
    world.h->loadAll();
    world.h->plans.addPlanRecipe(today(), u"早"_s, u"Soup"_s, soup);
    world.h->plans.addPlanRecipe(today(), u"早"_s, u"Tea"_s, std::nullopt);
    PlanTab tab(world);
    // The day's meal block of the calendar's row of today; empty when it shows none.
    const auto todaysRecipes = [&tab]() -> QStringList {
      const auto& rows = tab.calendar.model()->rows();
      if (rows.size() <= plan_calendar::kBaseRow || rows.at(plan_calendar::kBaseRow).blocks.isEmpty()) return {};
      return rows.at(plan_calendar::kBaseRow).blocks.first().toMap().value(u"uids"_s).toStringList();
    };
    const QStringList recipes = todaysRecipes();
    QCOMPARE(recipes.size(), 2);
    QCOMPARE(tab.calendar.entryMenu(recipes.at(0)),
             (QStringList{u"重命名"_s, u"移动"_s, u"复制"_s, u"删除"_s}));
    QCOMPARE(tab.calendar.entryHead(), u"Soup"_s);
    QVERIFY(tab.calendar.entryHeadOpens());
    tab.calendar.entryMenu(recipes.at(1));
    QVERIFY(!tab.calendar.entryHeadOpens());
    QVERIFY(tab.calendar.entryMenu(u"gone"_s).isEmpty());
    // Deleting through the menu redraws the row.
    auto host = std::make_shared<FloatActionHost>();
    int syncs = 0;
    host->requestSync = [&] { ++syncs; };
    tab.calendar.setHost(host);
    tab.calendar.entryMenu(recipes.at(1));
    QVERIFY(tab.calendar.triggerEntry(u"删除"_s));
    QCOMPARE(todaysRecipes().size(), 1);
    QCOMPARE(syncs, 1);
  }
};

QTEST_MAIN(TestMarkPlanLogic)
#include "tst_mark_plan_logic.moc"
