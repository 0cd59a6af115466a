// The drawer's pantry filter: its chips and counts, the chip taps, the plans remembered while a
// pick is the filter and the marks they put on the chips, and what survives a restart.

#include "card_world.h"
#include "model_watch.h"
#include "pager/mark_plan/mark_plan_page_logic.h"
#include "pager/mark_plan/search_draw_controller.h"
#include "pager/mark_plan/search_select_inventory_logic.h"
#include "qml_page_harness.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Filter {
  CardWorld& world;
  SearchSelectInventoryLogic::Store store = SearchSelectInventoryLogic::memoryStore();
  MarkPlanPageLogic logic;
  const bool m_logicModelsWatched = ModelWatch::watchModelsOf(&logic);
  SearchDrawController draw;
  std::unique_ptr<SearchSelectInventoryLogic> inventory;

  explicit Filter(CardWorld& w) : world(w) {
    logic.setRecipes(&w.h->recipes);
    logic.setPlans(&w.h->plans);
    logic.setPantry(&w.h->inventory);
    draw.setMarkPlan(&logic);
    draw.setPlans(&w.h->plans);
    draw.setPantry(&w.h->inventory);
    restart();
  }
  // A new session over the same store.
  void restart() {
    inventory = std::make_unique<SearchSelectInventoryLogic>();
    QVERIFY(ModelWatch::watchModelsOf(inventory.get()));
    inventory->setPantry(&world.h->inventory);
    inventory->setRecipes(&world.h->recipes);
    inventory->setStore(store);
    draw.setInventory(inventory.get());
  }
  [[nodiscard]] QStringList chips() const {
    QStringList out;
    for (const SearchShowInventoryInfo& c : inventory->chipList())
      out << c.showName() + u'/' + QString::number(c.recipeCount) + (c.inUse ? u"✓"_s : QString());
    return out;
  }
  [[nodiscard]] int chipNamed(const QString& name) const {
    for (const SearchShowInventoryInfo& c : inventory->chipList())
      if (c.showName() == name) return c.chipId;
    return 0;
  }
  [[nodiscard]] QStringList shownNames() {
    QStringList names;
    for (const PlanPickerRow& row : logic.picker()->rows()) names << row.name;
    return names;
  }
};

QString addItem(CardWorld& world, const std::optional<QString>& name, std::optional<double> weight, const QString& index) {
  InventoryInfo item = InventoryInfo::create(index);
  item.name = name;
  item.weight = weight;
  world.db->inventoryDao().addBean(item);
  return item.uid;
}

}  // namespace

class TestSearchSelectInventory : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Every item not used up: "全部" and a chip per named item with its count; the all chip opens.
  void usingThePantryOpensItsRecipes() {
    QmlPageHarness harness;
    CardWorld world;
    world.addRecipe(u"Tomato soup"_s);
    world.addRecipe(u"Egg cake"_s);
    world.addRecipe(u"Tomato Egg"_s);
    world.addRecipe(u"Bread"_s);
    addItem(world, u"Tomato"_s, 2, u"1"_s);
    addItem(world, u"Egg"_s, std::nullopt, u"2"_s);
    addItem(world, u"Rice"_s, 0, u"3"_s);  // used up
    world.h->loadAll();
    Filter f(world);
    QSignalSpy closed(&f.draw, &SearchDrawController::closeDrawer);
    f.draw.onUseInventoryClick();
    QVERIFY(f.inventory->usesAll());
    QCOMPARE(f.chips(), (QStringList{u"全部/3"_s, u"Tomato/2"_s, u"Egg/2"_s}));
    QCOMPARE(f.logic.listType(), SearchListType::SELECT_INVENTORY);
    QCOMPARE(f.logic.title(), u"库存:全部"_s);
    QVERIFY(f.draw.isSelectInventory(f.chipNamed(u"全部"_s)));
    QStringList shown = f.shownNames();
    shown.sort();
    QCOMPARE(shown, (QStringList{u"Egg cake"_s, u"Tomato Egg"_s, u"Tomato soup"_s}));
    // Each card names the picked foods its recipe uses.
    for (const PlanPickerRow& row : f.logic.picker()->rows())
      if (row.name == u"Tomato Egg"_s) QCOMPARE(row.kindLabel, u"Tomato Egg"_s);

    // An item chip: its recipes; tapped again, all recipes and the drawer closes.
    const int tomato = f.chipNamed(u"Tomato"_s);
    f.draw.tagInventoryOnClick(tomato);
    QCOMPARE(f.logic.title(), u"库存:Tomato"_s);
    QCOMPARE(f.logic.chosenInventoryQuery(), u"Tomato"_s);
    QCOMPARE(f.shownNames().size(), 2);
    QVERIFY(f.draw.isSelectInventory(tomato));
    QVERIFY(!f.draw.isSelectInventory(f.chipNamed(u"全部"_s)));
    const auto closings = closed.size();
    f.draw.tagInventoryOnClick(tomato);
    QCOMPARE(f.logic.listType(), SearchListType::All);
    QCOMPARE(closed.size(), closings + 1);

    // The use-pantry chip again: no filter.
    f.draw.onUseInventoryClick();
    QVERIFY(!f.inventory->usesAll());
    QVERIFY(f.inventory->chipList().isEmpty());
    QVERIFY(!f.inventory->hasItems());
    QCOMPARE(f.logic.listType(), SearchListType::All);
  }

  // Nothing found for all items together: every item gets a chip with no count, nameless ones
  // too; a filter whose items are gone has the all chip alone.
  void nothingFoundGivesCountlessChips_data() {
    QTest::addColumn<bool>("itemsGone");
    QTest::addColumn<QStringList>("chips");
    QTest::newRow("no recipe") << false << QStringList{u"全部/0"_s, u"Kale/0"_s, u"/0"_s};
    QTest::newRow("items deleted") << true << QStringList{u"全部/0"_s};
  }
  void nothingFoundGivesCountlessChips() {
    QFETCH(bool, itemsGone);
    QFETCH(QStringList, chips);
    QmlPageHarness harness;
    CardWorld world;
    world.addRecipe(u"Bread"_s);
    QStringList uids{addItem(world, u"Kale"_s, 1, u"1"_s), addItem(world, std::nullopt, 1, u"2"_s)};
    if (itemsGone) uids = QStringList{u"gone-1"_s, u"gone-2"_s};
    world.h->loadAll();
    Filter f(world);
    f.inventory->reload(uids, SearchSelectInventoryType::select);
    QCOMPARE(f.chips(), chips);
    // The drawer shows the filter while its item list is not empty.
    QVERIFY(f.inventory->hasItems());
    QCOMPARE(f.logic.listType(), SearchListType::SELECT_INVENTORY);
    QVERIFY(f.shownNames().isEmpty());
  }

  // The marks: a remembered plan covers the chips of the foods it names; the all chip is marked
  // only when every item chip is, never on its own.
  void plansMarkTheirChips() {
    QmlPageHarness harness;
    CardWorld world;
    world.addRecipe(u"Tomato soup"_s);
    world.addRecipe(u"Egg cake"_s);
    const QString tomato = addItem(world, u"Tomato"_s, 1, u"1"_s);
    const QString egg = addItem(world, u"Egg"_s, 1, u"2"_s);
    world.h->loadAll();
    Filter f(world);
    f.inventory->reload({tomato, egg}, SearchSelectInventoryType::select);
    QCOMPARE(f.chips(), (QStringList{u"全部/2"_s, u"Tomato/1"_s, u"Egg/1"_s}));
    QSignalSpy redraws(f.inventory.get(), &SearchSelectInventoryLogic::listChanged);
    f.inventory->addPlanUse(QString(), u"Tomato soup"_s);
    QCOMPARE(f.chips(), (QStringList{u"全部/2"_s, u"Tomato/1✓"_s, u"Egg/1"_s}));
    QVERIFY(redraws.size() > 0);
    f.inventory->addPlanUse(QString(), u"Egg cake"_s);
    QCOMPARE(f.chips(), (QStringList{u"全部/2✓"_s, u"Tomato/1✓"_s, u"Egg/1✓"_s}));
    QCOMPARE(f.inventory->usedPlanNames(u"Egg"_s), QStringList{u"Egg cake"_s});
    // The entry deleted: its use goes, and so do the marks.
    f.inventory->removePlanUse(QString(), u"Egg cake"_s);
    QCOMPARE(f.chips(), (QStringList{u"全部/2"_s, u"Tomato/1✓"_s, u"Egg/1"_s}));

    // Only the all chip: no mark, whatever is remembered.
    f.inventory->reload({u"gone"_s}, SearchSelectInventoryType::select);
    f.inventory->addPlanUse(QString(), u"anything"_s);
    QCOMPARE(f.chips(), QStringList{u"全部/0"_s});
  }

  // Plans are remembered only while a pick is the filter.
  void usesAreKeptOnlyForAPick_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("kept");
    QTest::newRow("none") << int(SearchSelectInventoryType::none) << 0;
    QTest::newRow("all") << int(SearchSelectInventoryType::all) << 0;
    QTest::newRow("select") << int(SearchSelectInventoryType::select) << 1;
  }
  void usesAreKeptOnlyForAPick() {
    QFETCH(int, type);
    QFETCH(int, kept);
    QmlPageHarness harness;
    CardWorld world;
    const QString kale = addItem(world, u"Kale"_s, 1, u"1"_s);
    world.h->loadAll();
    Filter f(world);
    f.inventory->reload({kale}, SearchSelectInventoryType(type));
    f.inventory->addPlanUse(u"r1"_s, u"Kale salad"_s);
    QCOMPARE(f.inventory->planUses().size(), kept);
    QCOMPARE(f.store.planUses().size(), kept);
  }

  // The 102nd use drops the oldest: 101 stay. A rename takes the oldest use of that name only;
  // an unknown name changes nothing.
  void theCacheKeepsTheNewestAndRenamesTheOldest() {
    QmlPageHarness harness;
    CardWorld world;
    const QString kale = addItem(world, u"Kale"_s, 1, u"1"_s);
    world.h->loadAll();
    Filter f(world);
    f.inventory->reload({kale}, SearchSelectInventoryType::select);
    for (int i = 0; i < 101; ++i) f.inventory->addPlanUse(QString(), u"plan"_s + QString::number(i));
    QCOMPARE(f.inventory->planUses().size(), 101);
    f.inventory->addPlanUse(QString(), u"plan101"_s);
    QCOMPARE(f.inventory->planUses().size(), 101);
    QCOMPARE(f.inventory->planUses().first().name, u"plan1"_s);
    QCOMPARE(f.inventory->planUses().last().name, u"plan101"_s);

    f.inventory->reload({kale}, SearchSelectInventoryType::select);
    QVERIFY(f.inventory->planUses().isEmpty());
    for (const QString& name : {u"soup"_s, u"cake"_s, u"soup"_s}) f.inventory->addPlanUse(QString(), name);
    f.inventory->renamePlanUse(u"soup"_s, u"stew"_s);
    f.inventory->renamePlanUse(u"nothing"_s, u"else"_s);
    QStringList names;
    for (const CacheInventoryUseInfo& use : f.store.planUses()) names << use.name.value_or(QString());
    QCOMPARE(names, (QStringList{u"stew"_s, u"cake"_s, u"soup"_s}));
    // A deleted entry takes the uses of its recipe whatever their names, and the uses without a
    // recipe that bear its name.
    f.inventory->addPlanUse(u"r9"_s, u"renamed"_s);
    f.inventory->addPlanUse(u"r9"_s, u"other"_s);
    f.inventory->addPlanUse(u"r8"_s, u"cake"_s);
    f.inventory->removePlanUse(u"r9"_s, u"cake"_s);
    names.clear();
    for (const CacheInventoryUseInfo& use : f.inventory->planUses()) names << use.name.value_or(QString());
    QCOMPARE(names, (QStringList{u"stew"_s, u"soup"_s, u"cake"_s}));
  }

  // After a restart the stored pick's chips come back, none opened, with their marks.
  void aRestartRestoresThePick() {
    QmlPageHarness harness;
    CardWorld world;
    world.addRecipe(u"Tomato soup"_s);
    const QString tomato = addItem(world, u"Tomato"_s, 1, u"1"_s);
    world.h->loadAll();
    Filter f(world);
    f.inventory->reload({tomato}, SearchSelectInventoryType::select);
    f.inventory->addPlanUse(QString(), u"Tomato soup"_s);
    f.logic.initSearchInfo();

    f.restart();
    QCOMPARE(f.inventory->loadState(), int(SearchSelectInventoryLogic::LoadState::noInit));
    QVERIFY(f.inventory->picked());
    QVERIFY(f.inventory->hasItems());
    QSignalSpy opened(f.inventory.get(), &SearchSelectInventoryLogic::openChip);
    f.inventory->initLoad();
    QCOMPARE(f.chips(), (QStringList{u"全部/1✓"_s, u"Tomato/1✓"_s}));
    QCOMPARE(opened.size(), 0);
    QCOMPARE(f.logic.listType(), SearchListType::All);
    // Once a session only.
    f.inventory->clear();
    f.inventory->initLoad();
    QVERIFY(f.inventory->chipList().isEmpty());
  }

  // The stored uses: a damaged element is skipped, the others kept; a damaged text is empty.
  void damagedStoredUses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("broken") << u"[{\"n\":"_s << QStringList();
    QTest::newRow("object") << u"{\"n\":\"a\"}"_s << QStringList();
    QTest::newRow("mixed") << u"[1,{\"n\":\"a\"},\"x\",{\"n\":5},{\"r\":true},{\"n\":null,\"r\":\"r1\"},{\"n\":\"b\",\"r\":\"r2\"}]"_s
                           << QStringList{u"a"_s, u"-r1"_s, u"b-r2"_s};
  }
  void damagedStoredUses() {
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    QStringList got;
    for (const CacheInventoryUseInfo& use : search_select_inventory::decodePlanUses(text))
      got << use.name.value_or(QString()) + (use.recipeId ? u"-"_s + *use.recipeId : QString());
    QCOMPARE(got, names);
  }

  // The pantry's expiring items become a pick and the plan tab is asked for.
  void expiringItemsBecomeAPick() {
    QmlPageHarness harness;
    CardWorld world;
    world.addRecipe(u"Milk tea"_s);
    addItem(world, u"Milk"_s, 1, u"1"_s);
    world.h->loadAll();
    Filter f(world);
    auto& expiring = world.h->inventory.expiringShowInfo().dataList;
    expiring = world.h->inventory.showList().first().dataList;
    QSignalSpy planTab(&f.draw, &SearchDrawController::planTabWanted);
    f.draw.expiringListSearch();
    QVERIFY(f.inventory->picked());
    QCOMPARE(f.chips(), (QStringList{u"全部/1"_s, u"Milk/1"_s}));
    QCOMPARE(f.logic.title(), u"库存:全部"_s);
    QCOMPARE(planTab.size(), 1);
    // The pick chip takes the pick away again.
    f.draw.onSelectInventoryClick();
    QVERIFY(!f.inventory->picked());
    QCOMPARE(f.logic.listType(), SearchListType::All);
    // The pantry's pick page hands its pick over the same way.
    f.draw.reloadSelectInventory({world.h->inventory.showList().first().dataList.first()->uid});
    QVERIFY(f.inventory->picked());
    QCOMPARE(f.chips(), (QStringList{u"全部/1"_s, u"Milk/1"_s}));
  }
};

QTEST_MAIN(TestSearchSelectInventory)
#include "tst_search_select_inventory.moc"
