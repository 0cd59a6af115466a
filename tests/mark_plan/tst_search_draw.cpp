// The plan tab's search drawer: the settling of typed text, the search it starts, and the
// chips' switches, over a test notebook's holders with the debounce fired by hand.

#include "card_world.h"
#include "model_watch.h"
#include "pager/mark_plan/choose_plan_calendar_logic.h"
#include "pager/mark_plan/mark_plan_page_logic.h"
#include "pager/mark_plan/search_draw_controller.h"
#include "qml_page_harness.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Drawer {
  CardWorld& world;
  MarkPlanPageLogic logic;
  const bool m_logicModelsWatched = ModelWatch::watchModelsOf(&logic);
  SearchDrawController draw;
  QStringList searched;

  explicit Drawer(CardWorld& w) : world(w) {
    logic.setRecipes(&w.h->recipes);
    logic.setPlans(&w.h->plans);
    draw.setMarkPlan(&logic);
    draw.setPlans(&w.h->plans);
  }
  // Counts the searches, then runs the plan holder's.
  void countSearches() {
    draw.setSearch([this](const QString& text) {
      searched << text;
      return world.h->plans.searchPlanRecipeByText(text);
    });
  }
  QStringList shownNames() const {
    QStringList names;
    for (const PlanPickerRow& row : const_cast<MarkPlanPageLogic&>(logic).picker()->rows()) names << row.name;
    return names;
  }
};

}  // namespace

class TestSearchDraw : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // "abc" typed quickly: one search, for "abc", once the text has settled.
  void typedTextSettlesIntoOneSearch() {
    QmlPageHarness harness;
    CardWorld world;
    world.addRecipe(u"abc soup"_s);
    world.h->loadAll();
    Drawer d(world);
    d.countSearches();
    for (const QString& t : {u"a"_s, u"ab"_s, u"abc"_s}) d.draw.searchOnChange(t);
    QVERIFY(d.draw.inInput());
    QVERIFY(d.searched.isEmpty());
    QVERIFY(d.draw.debounce().fire(u"search_input"_s));
    QCOMPARE(d.searched, QStringList{u"abc"_s});
    QCOMPARE(d.logic.listType(), SearchListType::SEARCH);
    QCOMPARE(d.logic.title(), u"搜索:abc"_s);
    QVERIFY(d.draw.searching() && d.draw.clearButton());
    // The typed text itself first, then the recipe.
    QCOMPARE(d.shownNames(), (QStringList{u"abc"_s, u"abc soup"_s}));
    QCOMPARE(d.logic.picker()->rows().first().kindLabel, u"输入内容"_s);
    QVERIFY(d.draw.debounce().fire(u"isInInput"_s));
    QVERIFY(!d.draw.inInput());

    // Submitting the active search searches nothing again.
    QSignalSpy top(&d.logic, &MarkPlanPageLogic::jumpToTop);
    d.draw.onSearchEditingComplete();
    QCOMPARE(d.searched.size(), 1);
    QCOMPARE(top.size(), 1);

    // Emptied: all recipes again, the drawer kept open and its field focused.
    QSignalSpy closed(&d.draw, &SearchDrawController::closeDrawer);
    QSignalSpy focused(&d.draw, &SearchDrawController::focusField);
    d.draw.searchOnChange(QString());
    d.draw.debounce().fire(u"search_input"_s);
    QCOMPARE(d.logic.listType(), SearchListType::All);
    QCOMPARE(closed.size(), 0);
    QCOMPARE(focused.size(), 1);
    QVERIFY(!d.draw.searching() && !d.draw.clearButton());
  }

  // A search whose text was replaced while it ran shows nothing; the newer text's hits stay.
  void aStaleResultIsNotShown() {
    QmlPageHarness harness;
    CardWorld world;
    world.h->loadAll();
    Drawer d(world);
    bool overtaken = false;
    d.draw.setSearch([&](const QString& text) {
      if (text == u"ab"_s && !overtaken) {
        overtaken = true;
        d.draw.searchOnChange(u"abc"_s);
        d.draw.debounce().fire(u"search_input"_s);
      }
      return QList<SearchRecipeInfo>{SearchRecipeInfo::named(text, 1, SearchAllMarkPlanType::newMarkPlan)};
    });
    d.draw.searchOnChange(u"ab"_s);
    d.draw.debounce().fire(u"search_input"_s);
    QCOMPARE(d.logic.title(), u"搜索:abc"_s);
    QCOMPARE(d.shownNames(), QStringList{u"abc"_s});
  }

  // Wildcards are matched as typed.
  void wildcardsAreLiteral_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("percent") << u"50%"_s << QStringList{u"50%"_s, u"Soup 50%"_s};
    QTest::newRow("underscore") << u"a_b"_s << QStringList{u"a_b"_s, u"a_b cake"_s};
  }
  void wildcardsAreLiteral() {
    QFETCH(QString, text);
    QFETCH(QStringList, shown);
    QmlPageHarness harness;
    CardWorld world;
    for (const QString& name : {u"Soup 50%"_s, u"Soup 500"_s, u"a_b cake"_s, u"axb cake"_s}) world.addRecipe(name);
    world.h->loadAll();
    Drawer d(world);
    d.draw.searchOnChange(text);
    d.draw.debounce().fire(u"search_input"_s);
    QCOMPARE(d.shownNames(), shown);
  }

  // The chips switch: chosen again, all recipes; each choice closes the drawer.
  void chipsToggle() {
    QmlPageHarness harness;
    CardWorld world;
    world.addRecipes(3);
    world.h->loadAll();
    Drawer d(world);
    QSignalSpy closed(&d.draw, &SearchDrawController::closeDrawer);
    d.draw.onTodoClick();
    QCOMPARE(d.logic.listType(), SearchListType::TODO);
    d.draw.onTodoClick();
    QCOMPARE(d.logic.listType(), SearchListType::All);
    d.draw.onAllRandomClick();
    QCOMPARE(d.logic.listType(), SearchListType::All_RANDOM);
    d.draw.onAllRandomClick();
    QCOMPARE(d.logic.listType(), SearchListType::All);
    QCOMPARE(closed.size(), 4);

    // The clear button: all recipes, the field emptied, the drawer open.
    d.draw.searchOnChange(u"r1"_s);
    d.draw.debounce().fire(u"search_input"_s);
    QCOMPARE(d.logic.listType(), SearchListType::SEARCH);
    d.draw.searchClear();
    QCOMPARE(d.draw.searchText(), QString());
    QCOMPARE(d.logic.listType(), SearchListType::All);
    QCOMPARE(closed.size(), 4);
  }

  // A tag: every tag's recipes under headings, at the chosen tag's; again, all recipes.
  void tagViewAndJump() {
    QmlPageHarness harness;
    CardWorld world;
    const TagInfo soups = world.addTag(u"Soups"_s);
    const TagInfo empty = world.addTag(u"Empty"_s);
    const TagInfo cakes = world.addTag(u"Cakes"_s);
    const QStringList soupIds = world.addRecipes(4, u"soup"_s);
    const QStringList cakeIds = world.addRecipes(2, u"cake"_s);
    const auto link = [&](const QString& recipeId, const QString& tagId) {
      RecipeTagLinkInfo l;
      l.uid = recipeId + tagId;
      l.usn = 1;
      l.updateTime = MicroTime::fromSeconds(1000);
      l.recipeId = recipeId;
      l.tagId = tagId;
      world.db->recipeTagLinkTableDao().addBean(l, false);
    };
    for (const QString& id : soupIds) link(id, soups.uid);
    for (const QString& id : cakeIds) link(id, cakes.uid);
    world.h->loadAll();
    Drawer d(world);
    d.logic.setTagColumns(3);
    QSignalSpy jumps(&d.logic, &MarkPlanPageLogic::scrollToTagRow);
    d.draw.tagClick(cakes.uid);
    QCOMPARE(d.logic.listType(), SearchListType::TAG);
    QCOMPARE(d.logic.chosenTag(), cakes.uid);
    // Soups: heading, 3 + 1 cards; the empty tag has no heading; Cakes: heading, 2 cards.
    const auto& rows = d.logic.tagRows()->rows();
    QStringList shape;
    for (const PlanTagRow& row : rows) shape << (row.heading ? row.title : QString::number(row.cards.cards.size()));
    QCOMPARE(shape, (QStringList{u"Soups"_s, u"3"_s, u"1"_s, u"Cakes"_s, u"2"_s}));
    QCOMPARE(jumps.size(), 1);
    QCOMPARE(jumps.first().first().toInt(), 3);
    // Scrolled: the tag of the row above the line becomes the chosen one, the view stays.
    const auto rowAtLine = [&](int row) {
      d.logic.onTagRowAtLine(row);
      return d.logic.chosenTag();
    };
    QCOMPARE(rowAtLine(1), soups.uid);
    QCOMPARE(d.logic.title(), u"分类:Soups"_s);
    QCOMPARE(rowAtLine(-1), soups.uid);
    QCOMPARE(rowAtLine(99), soups.uid);
    QCOMPARE(rowAtLine(4), cakes.uid);
    QCOMPARE(jumps.size(), 1);
    // A card of the tag view offers the meal times under the recipe's name.
    world.h->mealTimes.addDefMealTime();
    d.logic.setMealTimes(&world.h->mealTimes);
    QCOMPARE(d.logic.onTagCardTap(cakeIds.first()).size(), 3);
    QCOMPARE(d.logic.menuHead(), u"cake0"_s);
    d.logic.setTagColumns(2);
    QCOMPARE(d.logic.tagRows()->count(), 5);  // Soups: heading, 2, 2; Cakes: heading, 2
    d.draw.tagClick(empty.uid);
    QCOMPARE(jumps.size(), 1);  // no heading to go to
    d.draw.tagClick(empty.uid);
    QCOMPARE(d.logic.listType(), SearchListType::All);
  }

  // The pantry chip: the names of the items not used up, each once; a tap plans the name alone.
  void pantryNamesPlanByName() {
    QmlPageHarness harness;
    CardWorld world;
    const auto item = [&](const QString& name, std::optional<double> weight, const QString& index) {
      InventoryInfo i = InventoryInfo::create(index);
      i.name = name;
      i.weight = weight;
      world.db->inventoryDao().addBean(i);
    };
    item(u"Tomato"_s, 2, u"1"_s);
    item(u"Egg"_s, std::nullopt, u"2"_s);
    item(u"Tomato"_s, 1, u"3"_s);
    item(u"Milk"_s, 0, u"4"_s);  // used up
    world.h->mealTimes.addDefMealTime();
    world.h->loadAll();
    Drawer d(world);
    d.logic.setPantry(&world.h->inventory);
    d.logic.setMealTimes(&world.h->mealTimes);
    ChoosePlanCalendarLogic calendar;
    QVERIFY(ModelWatch::watchModelsOf(&calendar));
    d.logic.setCalendar(&calendar);
    QVERIFY(d.logic.hasPantry());
    d.draw.onAllInventoryClick();
    QCOMPARE(d.logic.listType(), SearchListType::INVENTORY);
    QStringList names = d.shownNames();
    names.sort();
    QCOMPARE(names, (QStringList{u"Egg"_s, u"Tomato"_s}));
    const int egg = d.shownNames().indexOf(u"Egg"_s);
    QCOMPARE(d.logic.onRecipeTap(egg).size(), 3);
    QVERIFY(!d.logic.menuHeadOpens());
    d.logic.chooseMealTime(u"晚"_s);
    const QList<PlanInfo>& day = world.h->plans.getPlanList(calendar.selectedDay());
    QCOMPARE(day.size(), 1);
    QVERIFY(day.first().recipeList);
    QCOMPARE(day.first().recipeList->size(), 1);
    const PlanInfo& added = day.first().recipeList->first();
    QCOMPARE(added.recipeName.value_or(QString()), u"Egg"_s);
    QVERIFY(!added.recipeId.has_value());
    QCOMPARE(added.weight.value_or(0), 1.0);
    d.draw.onAllInventoryClick();
    QCOMPARE(d.logic.listType(), SearchListType::All);
  }

  // Deleting a recipe while its hit shows removes the hit; the typed-text hit stays.
  void aDeletedRecipeLeavesTheHits() {
    QmlPageHarness harness;
    CardWorld world;
    const QString id = world.addRecipe(u"Tomato soup"_s).uid;
    world.h->loadAll();
    Drawer d(world);
    d.draw.searchOnChange(u"Tomato"_s);
    d.draw.debounce().fire(u"search_input"_s);
    QCOMPARE(d.shownNames(), (QStringList{u"Tomato"_s, u"Tomato soup"_s}));
    world.h->recipes.delRecipe(id);
    QCOMPARE(d.shownNames(), QStringList{u"Tomato"_s});
  }
};

QTEST_MAIN(TestSearchDraw)
#include "tst_search_draw.moc"
