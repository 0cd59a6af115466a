/*
 * Drives the shopping list and pantry controllers through a HolderFixture and checks the effects
 * where they surface: the in-memory lists, the stored copy read back through the fixture's daos,
 * the recorded analytics events and the number of syncs started. A typical test loads the holders,
 * feeds entries or items in through a controller call and then compares names, order and amounts.
 * Tests that need session state build their own fixture, so no test depends on what another left
 * behind. The two controllers meet where cleared shopping lines are handed to the pantry, which is
 * tested from both sides.
 */
#include "holder_fixture.h"

#include "data/info/food_info.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Microseconds, matching MicroTime::fromUs and us(), so a date ten days back is today.us() - 10 *
// kDayUs.
constexpr qint64 kDayUs = InventoryInfo::kDayUs;

// isGroup marks a heading inside a recipe's food list, not something to buy; addRecipes relies on
// such a row being left out of the shopping lines.
FoodInfo food(const QString& name, const QString& amount, bool isGroup = false) {
  FoodInfo f;
  f.name = name;
  f.proportion = amount;
  f.isGroup = isGroup;
  return f;
}

// An empty amount is stored as nullopt, not as an empty string, so a line without an amount
// differs from one whose amount is present but blank.
BuyTodoInfo single(const QString& name, const QString& amount = {}, bool done = false) {
  BuyTodoInfo e;
  e.type = BuyTodoInfo::kTypeSingle;
  e.singFoodInfo = TodoFoodInfo{done, name, amount.isEmpty() ? std::nullopt : std::optional<QString>(amount), {}, {}};
  return e;
}

// Every group gets the same id "rid", so tests tell groups apart by name or position.
BuyTodoInfo group(const QString& name, const QList<TodoFoodInfo>& lines) {
  BuyTodoInfo e;
  e.type = BuyTodoInfo::kTypeRecipe;
  e.todoRecipeInfo = TodoRecipeInfo{u"rid"_s, name, {}, {}, lines};
  return e;
}

TodoFoodInfo line(const QString& name, bool done = false, const QString& amount = {}) {
  return {done, name, amount.isEmpty() ? std::nullopt : std::optional<QString>(amount), {}, {}};
}

// The order is the list's own, newest entry first after single adds. An entry with neither recipe
// nor food information gives "?", so it still takes its place in a comparison instead of
// vanishing.
QStringList entryNames(const QList<BuyTodoInfo>& list) {
  QStringList out;
  for (const auto& e : list)
    out << (e.todoRecipeInfo ? e.todoRecipeInfo->name.value_or(QString())
            : e.singFoodInfo ? e.singFoodInfo->name.value_or(QString())
                             : u"?"_s);
  return out;
}

QStringList rowNames(const QList<TodoFoodGroupInfo>& rows) {
  QStringList out;
  for (const auto& r : rows) out << r.name.value_or(QString());
  return out;
}

// Returns a shared object, which addInventory keeps rather than copies. Tests hold on to the
// pointer and later read the controller's changes through it, such as a new weight or sort key.
// The index is the sort key as text, and without a group the item belongs to the no-group section.
InventoryItem item(const QString& name, const QString& index, std::optional<QString> group = std::nullopt) {
  auto i = std::make_shared<InventoryInfo>(InventoryInfo::create(index, group));
  i->name = name;
  return i;
}

QStringList itemNames(const QList<InventoryItem>& items) {
  QStringList out;
  for (const auto& i : items) out << i->name.value_or(QString());
  return out;
}
}  // namespace

// Qt Test runs the private slots one by one in declaration order. A slot ending in _data is not a
// test itself: it supplies the rows for the slot of the same name, which then runs once per row.
class TestShoppingPantryHolders : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void addRecipes();
  void picksLandOnTopInOrder();
  void tickingARecipeGroup();
  void clearDoneAndOtherTypes();
  void clearAllHandsMatchingNamesToThePantry();
  void byIngredientOrderSurvivesReload();
  void similarNamesLandTogether();
  void mergedAmounts_data();
  void mergedAmounts();
  void damagedShoppingListIsKept();
  void pantrySectionsAndQueries();
  void fixedViewsAndSearch();
  void selectionAndExpansion();
  void remindDays_data();
  void remindDays();
  void itemEdits();
  void transfer();
  void groups();
  void renameRelabelsOnlyThatGroup();
};

void TestShoppingPantryHolders::addRecipes() {
  HolderFixture f;
  f.h->loadAll();
  // A recipe without name or foods still has to give something to tick off, so it becomes one
  // single line with a placeholder name and amount "1" instead of an empty group.
  RecipeInfo empty = RecipeInfo::newRecipe();
  f.h->buyTodo.addRecipeToList(empty, u"recipe"_s);
  const auto& first = f.h->buyTodo.buyTodoInfoList().first();
  QCOMPARE(first.type, BuyTodoInfo::kTypeSingle);
  QCOMPARE(first.singFoodInfo->name, u"未命名"_s);
  QCOMPARE(first.singFoodInfo->proportion, u"1"_s);
  RecipeInfo full = RecipeInfo::newRecipe();
  full.recipeName = u"Omelette"_s;
  // The first food is a heading, so three foods give two lines, and added_count must report 2 as
  // well.
  full.foodList = QList<FoodInfo>{food(u"食材"_s, {}, true), food(u"egg"_s, u"2个"_s), food(u"milk"_s, u"50ml"_s)};
  f.h->buyTodo.addRecipeToList(full, u"recipe"_s);
  QCOMPARE(f.h->buyTodo.buyTodoInfoList().first().todoRecipeInfo->todoFoodList->size(), 2);
  // Each add records two events, and the count sits on the second of each pair: indexes 1 and 3.
  QCOMPARE(f.analytics.events.size(), 4);
  QCOMPARE(f.analytics.events[1].properties.value(u"added_count"_s).toInt(), 1);
  QCOMPARE(f.analytics.events[3].properties.value(u"added_count"_s).toInt(), 2);
  // Stored whole; a sync starts after a changed list.
  QVERIFY(f.db->otherDao().contentOf(OtherInfo::kShoppingList)->contains(u"Omelette"_s));
  QCOMPARE(f.session->syncStarts, 2);
  // An unknown uid falls back to a single line.
  f.h->buyTodo.addUidRecipeToList(u"nope"_s, u"salt"_s);
  QCOMPARE(f.h->buyTodo.buyTodoInfoList().first().singFoodInfo->name, u"salt"_s);
  // An empty selection adds nothing and returns 0. The event count below is still 4, so neither
  // this call nor the fallback above recorded any event.
  QCOMPARE(f.h->buyTodo.selectToBuyTodo({}), 0);
  QCOMPARE(f.analytics.events.size(), 4);
}

// Adding picks one at a time to the top would reverse them to C, B, A. The batch has to keep the
// order of picking and still land above the entries already there.
void TestShoppingPantryHolders::picksLandOnTopInOrder() {
  HolderFixture f;
  f.h->loadAll();
  f.h->buyTodo.addFoodToList(single(u"old"_s));
  QList<RecipeAddToTodoItem> picks;
  for (const auto& n : {u"A"_s, u"B"_s, u"C"_s}) picks << RecipeAddToTodoItem{std::nullopt, n, std::nullopt};
  f.h->buyTodo.addSelectRecipeListToList(picks);
  QCOMPARE(entryNames(f.h->buyTodo.buyTodoInfoList()), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"old"_s}));
  QCOMPARE(f.analytics.events.last().properties.value(u"source"_s).toString(), u"meal_plan"_s);
  QCOMPARE(f.analytics.events.last().properties.value(u"added_count"_s).toInt(), 3);
}

// Toggling a whole group depends on its current state. With one of three lines done, the first
// call reopens all of them; with none done, the second call completes all of them.
void TestShoppingPantryHolders::tickingARecipeGroup() {
  HolderFixture f;
  f.h->loadAll();
  f.h->buyTodo.addFoodToList(group(u"g"_s, {line(u"a"_s, true), line(u"b"_s), line(u"c"_s)}));
  // A reference into the controller's list. It is used only until the next addFoodToList, since
  // inserting into a QList may move its elements.
  auto& g = *f.h->buyTodo.buyTodoInfoList().first().todoRecipeInfo;
  // isExistDone reports a kept flag, so it is refreshed here before the first check; the toggles
  // below bring it up to date themselves.
  f.h->buyTodo.updateIsExistDone();
  QVERIFY(f.h->buyTodo.isExistDone());
  f.h->buyTodo.reversalAllRecipeDoneState(g);
  QVERIFY(!f.h->buyTodo.isExistDone());
  QCOMPARE(f.analytics.events.last().properties.value(u"state"_s).toString(), u"reopened"_s);
  f.h->buyTodo.reversalAllRecipeDoneState(g);
  QVERIFY(g.isDone());
  QCOMPARE(f.analytics.events.last().properties.value(u"state"_s).toString(), u"completed"_s);
  QCOMPARE(f.analytics.events.last().properties.value(u"source"_s).toString(), u"recipe_group"_s);
  // A single line through the by-ingredient view changes the list itself.
  f.h->buyTodo.addFoodToList(single(u"xyz"_s));
  // The by-ingredient rows hold pointers to the lines of the shopping list, not copies. Ticking
  // through such a pointer is therefore visible in buyTodoInfoList without any copying back.
  TodoFoodInfo* salt = f.h->buyTodo.typeFoodList().first().sonList.first().singFoodInfo;
  f.h->buyTodo.updateSingFood(*salt);
  QVERIFY(f.h->buyTodo.buyTodoInfoList().first().singFoodInfo->isDone);
  QVERIFY(!f.settings.doneTip);
}

// Clearing works on lines, not on entries: a group loses its done lines and disappears only when
// none remain. Of four entries two survive, "oneLeft" reduced to "d" and the entry of the unknown
// type.
void TestShoppingPantryHolders::clearDoneAndOtherTypes() {
  HolderFixture f;
  f.h->loadAll();
  BuyTodoInfo odd;
  // A type with no handling here must come through clearing and storing unchanged, so data the
  // controller cannot interpret is not lost. Added first, it ends up last in the list.
  odd.type = 7;
  f.h->buyTodo.addFoodToList(odd);
  f.h->buyTodo.addFoodToList(group(u"allDone"_s, {line(u"a"_s, true), line(u"b"_s, true)}));
  f.h->buyTodo.addFoodToList(group(u"oneLeft"_s, {line(u"c"_s, true), line(u"d"_s)}));
  f.h->buyTodo.addFoodToList(single(u"e"_s, {}, true));
  f.h->buyTodo.clearDoneList();
  const auto& list = f.h->buyTodo.buyTodoInfoList();
  QCOMPARE(list.size(), 2);
  QCOMPARE(list.first().todoRecipeInfo->todoFoodList->size(), 1);
  QCOMPARE(list.first().todoRecipeInfo->todoFoodList->first().name, u"d"_s);
  QCOMPARE(list.last().type, 7);
  // Neither the unknown type nor a cleared line gives a by-ingredient row, so only "d" is left.
  QCOMPARE(rowNames(f.h->buyTodo.typeFoodList()), QStringList{u"d"_s});
  QVERIFY(!f.settings.clearTip);
  // The odd entry is stored along.
  QVERIFY(f.db->otherDao().contentOf(OtherInfo::kShoppingList)->contains(u"\"type\":7"_s));
}

void TestShoppingPantryHolders::clearAllHandsMatchingNamesToThePantry() {
  HolderFixture f;
  f.h->loadAll();
  auto egg = item(u"Egg"_s, u"100"_s);
  // Weight 0 means used up, while an absent weight means no amount is given. Handing on "6个"
  // raises the stock from 0 to 6.
  egg->weight = 0;
  f.h->inventory.addInventory(egg);
  f.h->buyTodo.addFoodToList(single(u"Egg"_s, u"6个"_s));
  f.h->buyTodo.addFoodToList(single(u"Milk"_s, u"1L"_s));
  // Both lines are still open: clearing everything hands on undone lines too. Only names already
  // in the pantry are matched, so Egg is restocked and Milk creates no item.
  f.h->buyTodo.clearAllList();
  QVERIFY(f.h->buyTodo.buyTodoInfoList().isEmpty());
  QCOMPARE(f.h->inventory.showList().first().dataList.size(), 1);  // no Milk item
  QCOMPARE(egg->weight, 6.0);
  QCOMPARE(f.db->inventoryDao().queryBean(egg->uid)->weight, 6.0);
  // With "none", nothing is handed on.
  f.settings.delAddInventory = TodoDelAddInventoryType::none;
  f.h->buyTodo.addFoodToList(single(u"Egg"_s, u"2个"_s, true));
  // The line is done, so it is cleared from the list, but the setting keeps its 2 from being
  // added: the weight stays 6 and does not become 8.
  f.h->buyTodo.clearDoneList();
  QCOMPARE(egg->weight, 6.0);
}

void TestShoppingPantryHolders::byIngredientOrderSurvivesReload() {
  HolderFixture f;
  f.h->loadAll();
  // Each new ingredient goes on top, so adding d, c, b, a shows them as a, b, c, d.
  for (const auto& n : {u"d"_s, u"c"_s, u"b"_s, u"a"_s}) f.h->buyTodo.addFoodToList(single(n));
  QCOMPARE(rowNames(f.h->buyTodo.typeFoodList()), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s}));
  // Moves the row at position 3 to position 0: d leaves the end and the others shift down by one.
  f.h->buyTodo.typeFoodReorder(3, 0);
  QCOMPARE(rowNames(f.h->buyTodo.typeFoodList()), (QStringList{u"d"_s, u"a"_s, u"b"_s, u"c"_s}));
  // A second set of holders over the same daos starts with empty memory, so the order it shows can
  // only come from what the first one stored.
  SessionHolders again(HolderContext{f.daos, f.hub, f.analytics, f.settings});
  again.buyTodo.load();
  QCOMPARE(rowNames(again.buyTodo.typeFoodList()), (QStringList{u"d"_s, u"a"_s, u"b"_s, u"c"_s}));
  // A new ingredient comes out on top.
  again.buyTodo.addFoodToList(single(u"x"_s));
  QCOMPARE(rowNames(again.buyTodo.typeFoodList()).first(), u"x"_s);
}

void TestShoppingPantryHolders::similarNamesLandTogether() {
  HolderFixture f;
  f.h->loadAll();
  f.h->buyTodo.addFoodToList(single(u"flour"_s));
  f.h->buyTodo.addFoodToList(single(u"egg"_s));
  f.h->buyTodo.addFoodToList(single(u"rice"_s));
  // "duck egg" contains "egg", so it is placed directly below that row instead of on top like an
  // unrelated name. The rows before it were rice, egg, flour.
  f.h->buyTodo.addFoodToList(single(u"duck egg"_s));
  QCOMPARE(rowNames(f.h->buyTodo.typeFoodList()), (QStringList{u"rice"_s, u"egg"_s, u"duck egg"_s, u"flour"_s}));
  // An equal name joins the existing row rather than opening a new one, so row 1 now holds two
  // lines.
  f.h->buyTodo.addFoodToList(single(u"egg"_s, u"2个"_s));
  QCOMPARE(f.h->buyTodo.typeFoodList()[1].sonList.size(), 2);
  // The rows' order is written into the lines.
  QCOMPARE(f.h->buyTodo.buyTodoInfoList().last().singFoodInfo->index, 3);
}

// proportion is the amount still to buy and counts open lines only, unless the whole row is done.
// The "all" column counts done lines too and puts them after the open ones: "200g|done" with "1个"
// gives "1个" and "1个+200g".
void TestShoppingPantryHolders::mergedAmounts_data() {
  QTest::addColumn<QStringList>("amounts");  // amount or amount|done
  QTest::addColumn<QString>("proportion");
  QTest::addColumn<QString>("all");
  QTest::newRow("same unit adds") << QStringList{u"200g"_s, u"300g"_s} << u"500g"_s << u"500g"_s;
  // New lines join their row in reverse list order (the newest first).
  QTest::newRow("other units joined") << QStringList{u"1个"_s, u"200g"_s} << u"200g+1个"_s << u"200g+1个"_s;
  QTest::newRow("no amount adds nothing") << QStringList{u""_s, u"2个"_s} << u"2个"_s << u"2个"_s;
  QTest::newRow("done lines left out") << QStringList{u"200g|done"_s, u"1个"_s} << u"1个"_s << u"1个+200g"_s;
  QTest::newRow("all done: all of them") << QStringList{u"200g|done"_s, u"100g|done"_s} << u"300g"_s << u"300g"_s;
  QTest::newRow("a word only") << QStringList{u"适量"_s} << u"适量"_s << u"适量"_s;
  QTest::newRow("nothing") << QStringList{u""_s} << QString() << QString();
}

void TestShoppingPantryHolders::mergedAmounts() {
  QFETCH(QStringList, amounts);
  QFETCH(QString, proportion);
  QFETCH(QString, all);
  QList<TodoFoodInfo> lines;
  // Splits a test value such as "200g|done" into amount "200g" and a done mark; without the bar
  // the whole text is the amount.
  for (const auto& a : amounts) lines << line(u"egg"_s, a.endsWith(u"|done"_s), a.section(u'|', 0, 0));
  const auto rows = BuyTodoController::getTypeFoodListByTodoFoodInfo(lines);
  // The lines share one name, so they must merge into a single row whatever their units or done
  // state.
  QCOMPARE(rows.size(), 1);
  QCOMPARE(rows.first().proportion(), proportion);
  QCOMPARE(rows.first().noClearProportion(), all);
}

void TestShoppingPantryHolders::damagedShoppingListIsKept() {
  HolderFixture f;
  // JSON cut off in the middle, which cannot be parsed.
  const QString damaged = u"[{\"type\":2,"_s;
  f.db->otherDao().updateBuyTodo(damaged);
  f.h->buyTodo.load();
  QCOMPARE(f.h->buyTodo.pagerState(), PagerState::error);
  QVERIFY(f.h->buyTodo.buyTodoInfoList().isEmpty());
  // The list in memory is empty after the failed load. Storing it after this add would overwrite
  // the user's data with a single line, so in the error state the stored text must stay exactly as
  // it was.
  f.h->buyTodo.addFoodToList(single(u"x"_s));
  QCOMPARE(*f.db->otherDao().contentOf(OtherInfo::kShoppingList), damaged);
}

void TestShoppingPantryHolders::pantrySectionsAndQueries() {
  HolderFixture f;
  f.db->otherDao().updateInventoryGroup(uR"([{"name":"veg","isOpen":true},{"name":"meat"}])"_s);
  f.h->inventory.load();
  // The sections exist, so the list is not null, yet none of them holds an item; the two queries
  // answer different questions.
  QVERIFY(!f.h->inventory.listIsNull());
  QVERIFY(f.h->inventory.listDataNull());
  // Its group has no section, so it is shown in the no-group section, while the stored group name
  // stays as it is. A group of that name added later can then claim it again.
  auto stray = item(u"tofu"_s, u"100"_s, u"gone"_s);
  auto g1 = item(u"g"_s, u"100"_s);
  g1->unit = u"g"_s;
  auto g2 = item(u"g2"_s, u"200"_s, u"veg"_s);
  g2->unit = u"g"_s;
  auto kg = item(u"kg"_s, u"300"_s);
  kg->unit = u"kg"_s;
  kg->weight = 0;
  // Written straight to the database, so the load below builds new objects from the rows. The
  // pointers here serve only for their uids.
  for (const auto& i : {stray, g1, g2, kg}) f.db->inventoryDao().addBean(*i);
  f.h->inventory.load();
  const auto& s = f.h->inventory.showList();
  // Section 0 is the no-group section and the stored groups follow in order, so a group's section
  // index is its group index plus one.
  QCOMPARE(s.size(), 3);
  QCOMPARE(itemNames(s[0].dataList), (QStringList{u"tofu"_s, u"g"_s, u"kg"_s}));
  QCOMPARE(itemNames(s[1].dataList), QStringList{u"g2"_s});
  QCOMPARE(f.db->inventoryDao().queryBean(stray->uid)->group, u"gone"_s);
  // Units come with their number of uses: g twice, kg once. The used-up item counts here, although
  // it is left out of the search uids below.
  const auto units = f.h->inventory.queryAllUnit();
  QCOMPARE(units.size(), 2);
  QCOMPARE(units[0].first, u"g"_s);
  QCOMPARE(units[0].second, 2);
  QVERIFY(!f.h->inventory.allSearchUidList().contains(kg->uid));
  QVERIFY(f.h->inventory.allSearchUidList().contains(g1->uid));
  // A new item goes on top, so its key is the section's smallest key less one step: 200 - 1000000
  // = -999800. An empty section starts at 100000000, which leaves room on both sides.
  QCOMPARE(f.h->inventory.getNewInventoryIndex(u"veg"_s), u"-999800"_s);
  QCOMPARE(f.h->inventory.getNewInventoryIndex(u"meat"_s), u"100000000"_s);
  QVERIFY(f.h->inventory.groupIsExist(u"meat"_s));
  QVERIFY(!f.h->inventory.groupIsExist(QString()));
  // The name is trimmed and must match exactly, so only "g" is found. With true it need only
  // contain the text, which also finds "g2" and "kg".
  QCOMPARE(f.h->inventory.findInventoryName(u" g "_s).size(), 1);
  QCOMPARE(f.h->inventory.findInventoryName(u"g"_s, true).size(), 3);
}

void TestShoppingPantryHolders::fixedViewsAndSearch() {
  HolderFixture f;
  f.h->inventory.load();
  const MicroTime today = InventoryInfo::todayKey();
  auto old = item(u"old milk"_s, u"100"_s);
  old->startDate = MicroTime::fromUs(today.us() - 10 * kDayUs);
  // Started ten days ago and good for three, so it expired seven days ago. The next item expired
  // seventeen days ago and must be listed first, although its key is larger.
  old->expDay = 3;
  auto older = item(u"older milk"_s, u"200"_s);
  older->startDate = MicroTime::fromUs(today.us() - 20 * kDayUs);
  older->expDay = 3;
  auto soon = item(u"soon"_s, u"300"_s);
  soon->startDate = today;
  soon->expDay = 2;
  // Two days remain and the reminder is set to two, so the item counts as expiring today already.
  soon->remindDay = 2;
  auto undated = item(u"undated"_s, u"400"_s);
  // Without a start date no expiry date can be worked out, so the item appears in neither the
  // expired nor the expiring view.
  undated->expDay = 1;
  auto gone = item(u"milk powder"_s, u"500"_s);
  gone->weight = 0;
  for (const auto& i : {old, older, soon, undated, gone}) f.h->inventory.addInventory(i);
  QCOMPARE(itemNames(f.h->inventory.expiredShowInfo().dataList), (QStringList{u"older milk"_s, u"old milk"_s}));
  QCOMPARE(itemNames(f.h->inventory.expiringShowInfo().dataList), QStringList{u"soon"_s});
  QCOMPARE(itemNames(f.h->inventory.useUpShowInfo().dataList), QStringList{u"milk powder"_s});
  // Blanks only: no words, no section at all.
  QVERIFY(!InventoryController::filterShowInfo(u"   "_s, f.h->inventory.showList().first()));
  const auto inSection = InventoryController::filterShowInfo(u"milk"_s, f.h->inventory.showList().first());
  // Three items contain "milk", but the used-up milk powder is left out of an ordinary section and
  // is found only through the used-up view.
  QCOMPARE(itemNames(inSection->dataList).size(), 2);
  QVERIFY(inSection->isSearch);
  const auto inUsedUp = InventoryController::filterShowInfo(u"milk"_s, f.h->inventory.useUpShowInfo());
  QCOMPARE(itemNames(inUsedUp->dataList), QStringList{u"milk powder"_s});
  // An empty search text filters nothing away: the one section there is comes back.
  QCOMPARE(InventoryController::filterShowList(QString(), f.h->inventory.showList()).size(), 1);
}

void TestShoppingPantryHolders::selectionAndExpansion() {
  HolderFixture f;
  f.db->otherDao().updateInventoryGroup(uR"([{"name":"veg"}])"_s);
  f.h->inventory.load();
  auto used = item(u"used"_s, u"1"_s);
  used->weight = 0;
  auto fresh = item(u"fresh"_s, u"2"_s);
  f.h->inventory.addInventory(used);
  f.h->inventory.addInventory(fresh);
  auto& noGroup = f.h->inventory.showList().first();
  // Used-up items are hidden outside the used-up view and take no part in its selection.
  QCOMPARE(noGroup.dataListNoUseUpCount(), 1);
  // Selects what the user can see in the section, so the used-up item stays unselected and
  // isAllSelect is true without it.
  f.h->inventory.allSelectOnClick(noGroup);
  QVERIFY(fresh->isSelect);
  QVERIFY(!used->isSelect);
  QVERIFY(noGroup.isAllSelect());
  QVERIFY(!f.h->inventory.useUpShowInfo().isExitSelect());
  f.h->inventory.serAllSelect(false);
  // The call rebuilt the sections: the reference taken above points into the old list.
  QVERIFY(!f.h->inventory.showList().first().isExitSelect());
  // Expansion: the fixed views keep a setting, a group section its group (in memory).
  f.h->inventory.setAllIsOpen(true);
  QVERIFY(f.settings.useUpOpen && f.settings.expiredOpen && f.settings.expiringOpen);
  QVERIFY(*f.h->inventory.groupList().first()->isOpen);
  QVERIFY(f.h->inventory.isOpen(f.h->inventory.showList().first()));
  // The no-group section and "veg". The row's item list below still carries both items, the
  // used-up one included.
  QCOMPARE(f.h->inventory.sectionModel()->count(), 2);
  QCOMPARE(f.h->inventory.sectionModel()->row(0).value(u"items"_s).toList().size(), 2);
}

// A reminder is suggested only when it repeats among items with the same shelf life: 2 occurs
// twice in the first row, while 2 and 3 once each give none. Zero is no suggestion even when
// repeated.
void TestShoppingPantryHolders::remindDays_data() {
  QTest::addColumn<QList<qint64>>("remindDays");
  QTest::addColumn<qint64>("expected");  // -1: none
  QTest::newRow("2, 2, 3") << QList<qint64>{2, 2, 3} << qint64(2);
  QTest::newRow("2, 3") << QList<qint64>{2, 3} << qint64(-1);
  QTest::newRow("0, 0") << QList<qint64>{0, 0} << qint64(-1);
}

void TestShoppingPantryHolders::remindDays() {
  QFETCH(QList<qint64>, remindDays);
  QFETCH(qint64, expected);
  HolderFixture f;
  f.h->inventory.load();
  int n = 0;
  for (qint64 d : remindDays) {
    ++n;
    auto i = item(QString::number(n), QString::number(n * 100));
    i->expDay = 7;
    i->remindDay = d;
    f.h->inventory.addInventory(i);
  }
  // Has the same reminder but another shelf life. If it were counted, the row "2, 3" would see 2
  // twice and return 2 instead of none.
  auto other = item(u"other"_s, u"1"_s);
  other->expDay = 5;
  other->remindDay = 2;
  f.h->inventory.addInventory(other);
  QCOMPARE(f.h->inventory.findAutoUpdateRemindDay(7).value_or(-1), expected);
}

void TestShoppingPantryHolders::itemEdits() {
  HolderFixture f;
  f.db->otherDao().updateInventoryGroup(uR"([{"name":"veg"}])"_s);
  f.h->inventory.load();
  auto a = item(u"a"_s, u"100000000"_s, u"veg"_s);
  f.h->inventory.addInventory(a, false, u"manual"_s);
  // Compares pointers: the section holds the very object passed in, not a copy.
  QCOMPARE(f.h->inventory.showList()[1].dataList.first(), a);
  QVERIFY(f.h->inventory.showList()[0].dataList.isEmpty());
  QCOMPARE(f.analytics.names(), (QStringList{u"inventory_item_add_started"_s, u"inventory_item_add_finished"_s}));
  // A key too close to its neighbour renumbers the section and stores it.
  auto b = item(u"b"_s, u"99999999"_s, u"veg"_s);
  f.h->inventory.addInventory(b);
  QCOMPARE(b->index, u"0"_s);
  QCOMPARE(a->index, u"1000000"_s);
  QCOMPARE(f.db->inventoryDao().queryBean(a->uid)->index, u"1000000"_s);
  // The picker's "no group": top of the no-group section, stored without a group.
  f.h->inventory.changeGroup(a, std::nullopt);
  QCOMPARE(f.h->inventory.showList()[0].dataList.first(), a);
  QVERIFY(!f.db->inventoryDao().queryBean(a->uid)->group);
  // A group that names no section: top of the no-group section, name kept.
  b->group = u"nowhere"_s;
  f.h->inventory.updateInventory(b);
  QCOMPARE(f.h->inventory.showList()[0].dataList.first(), b);
  QCOMPARE(f.db->inventoryDao().queryBean(b->uid)->group, u"nowhere"_s);
  // Resetting a start date that is already today stores nothing.
  a->startDate = InventoryInfo::todayKey();
  // Writes the row directly, so the stored usn is the fixture's earlier number. With next raised
  // to 90, storing again would show up as a different usn; the row still has 7.
  f.db->inventoryDao().updateBean(*a);
  f.usn->next = 90;
  f.h->inventory.resetStartDate(a);
  QCOMPARE(f.db->inventoryDao().queryBean(a->uid)->usn, 7);
  // Three deleted: three tombstones, one sync.
  auto c = item(u"c"_s, u"5"_s);
  f.h->inventory.addInventory(c);
  // Taken just before the deletion, because the earlier edits may have started syncs of their own.
  const int syncs = f.session->syncStarts;
  f.h->inventory.delList({a, b, c});
  QCOMPARE(f.db->delDao().getDelList(DelType::inventory).size(), 3);
  QCOMPARE(f.session->syncStarts, syncs + 1);
  QVERIFY(f.h->inventory.listDataNull());
}

// Covers the four outcomes for a bought line: a used-up item is renewed, an item with an amount in
// the same unit is added to, an unknown name becomes a new item, and a stocked item given no
// amount is left alone.
void TestShoppingPantryHolders::transfer() {
  HolderFixture f;
  f.h->inventory.load();
  auto usedUp = item(u"Egg"_s, u"100"_s);
  usedUp->weight = 0;
  usedUp->startDate = MicroTime::fromUs(InventoryInfo::todayKey().us() - 5 * kDayUs);
  auto flour = item(u"Flour"_s, u"200"_s);
  flour->weight = 500;
  flour->unit = u"g"_s;
  auto rice = item(u"Rice"_s, u"300"_s);
  rice->weight = 1;
  for (const auto& i : {usedUp, flour, rice}) f.h->inventory.addInventory(i);
  // A named list that outlives the rows, since the rows refer to their lines by pointer.
  QList<TodoFoodInfo> lines{line(u"Egg"_s), line(u"Flour"_s, true, u"200g"_s), line(u"Salt"_s, false, u"适量"_s),
                            line(u"Rice"_s)};
  const auto rows = BuyTodoController::getTypeFoodListByTodoFoodInfo(lines);
  f.analytics.events.clear();
  f.h->inventory.addTodoFoodToInventory(rows);
  // The Egg line has no amount, so the weight becomes absent, meaning in stock without a figure,
  // and the start date moves to today for the fresh purchase.
  QVERIFY(!usedUp->weight);
  QCOMPARE(usedUp->startDate, InventoryInfo::todayKey());
  // 500 g in stock plus the 200g of the line. The line is already done, yet its amount counts.
  QCOMPARE(flour->weight, 700.0);
  // "适量" has no number to use as a weight, so it is kept in the new item's name.
  QCOMPARE(f.h->inventory.findInventoryName(u"Salt(适量)"_s).size(), 1);
  // Egg, Flour and Salt; the unchanged Rice is not counted.
  QCOMPARE(f.analytics.events.last().properties.value(u"added_count"_s).toInt(), 3);
  // Only an item that is not used up: nothing changes, recorded as cancelled.
  QList<TodoFoodInfo> riceOnly{line(u"Rice"_s)};
  f.h->inventory.addTodoFoodToInventory(BuyTodoController::getTypeFoodListByTodoFoodInfo(riceOnly));
  QCOMPARE(f.analytics.events.last().properties.value(u"outcome"_s).toString(), u"cancel"_s);
  QCOMPARE(rice->weight, 1.0);
}

void TestShoppingPantryHolders::groups() {
  HolderFixture f;
  f.h->inventory.load();
  f.h->inventory.addInventoryGroupList({u"g0"_s, u"g1"_s, u"g2"_s});
  // A reference to the controller's own list, so the indexes below follow every move, deletion and
  // addition.
  auto& groups = f.h->inventory.groupList();
  // The name checks return the message to show, and an empty string means the name is accepted.
  // Fifty characters are still allowed, fifty-one are not.
  QCOMPARE(f.h->inventory.checkRenameGroupName(u"g1"_s), u"名称已存在"_s);
  QCOMPARE(f.h->inventory.checkRenameGroupName(QString(50, u'x')), QString());
  QCOMPARE(f.h->inventory.checkRenameGroupName(QString(51, u'x')), u"最大长度为50"_s);
  QCOMPARE(f.h->inventory.checkAddGroupName(u"g2"_s), u"名称已存在"_s);
  // Leaves the order g1, g2, g0. The section of g0 is at 3, one further than its group, because
  // section 0 is the no-group section.
  f.h->inventory.moveGroupInfo(0, 2);
  QCOMPARE(groups[2]->name, u"g0"_s);
  QCOMPARE(f.h->inventory.showList()[3].groupName(), u"g0"_s);
  QVERIFY(!f.h->inventory.showList()[0].groupInfo);
  // An absent open state opens and is stored.
  groups[0]->isOpen.reset();
  f.h->inventory.updateGroupState(groups[0]);
  QVERIFY(f.db->otherDao().contentOf(OtherInfo::kPantryGroups)->startsWith(u"[{\"name\":\"g1\",\"isOpen\":true}"_s));
  // Deleting without the items: they go on top of the no-group section in their former order.
  const InventoryGroup g1 = groups[0];
  auto x = item(u"x"_s, u"100"_s, u"g1"_s);
  auto y = item(u"y"_s, u"200"_s, u"g1"_s);
  // Added in the opposite order to their keys, so the later checks show that the key decides and
  // not the time of adding.
  f.h->inventory.addInventory(y);
  f.h->inventory.addInventory(x);
  f.h->inventory.delGroup(g1, false);
  QCOMPARE(itemNames(f.h->inventory.showList()[0].dataList), (QStringList{u"x"_s, u"y"_s}));
  // The items keep the name of the deleted group, and that is what lets the group added next take
  // them back.
  QCOMPARE(x->group, u"g1"_s);
  // A new group of that name takes them back, in key order.
  f.h->inventory.addInventoryGroup(u"g1"_s);
  QCOMPARE(itemNames(f.h->inventory.showList().last().dataList), (QStringList{u"x"_s, u"y"_s}));
  QVERIFY(f.h->inventory.showList()[0].dataList.isEmpty());
  // Deleting with the items: rows and tombstones.
  f.h->inventory.delGroup(groups.last(), true);
  QCOMPARE(f.db->delDao().getDelList(DelType::inventory).size(), 2);
  QVERIFY(f.h->inventory.listDataNull());
  // After the deletions g2 is the first group left.
  QCOMPARE(InventoryController::delGroupMessage(groups[0]), u"是否要删除「g2」"_s);
}

void TestShoppingPantryHolders::renameRelabelsOnlyThatGroup() {
  HolderFixture f;
  f.db->otherDao().updateInventoryGroup(uR"([{"name":"veg"}])"_s);
  f.h->inventory.load();
  // An item without a group must not be swept up by the rename, neither in memory nor in the
  // database, so both are checked for each item.
  auto loose = item(u"loose"_s, u"1"_s);
  auto leek = item(u"leek"_s, u"2"_s, u"veg"_s);
  f.h->inventory.addInventory(loose);
  f.h->inventory.addInventory(leek);
  // Renaming from a filtered copy's group object: only the items of "veg" change.
  const auto filtered = InventoryController::filterShowInfo(u"leek"_s, f.h->inventory.showList()[1]);
  f.h->inventory.renameGroup(f.h->inventory.groupList().first(), u"greens"_s);
  QVERIFY(filtered);
  QCOMPARE(leek->group, u"greens"_s);
  QVERIFY(!loose->group);
  QVERIFY(!f.db->inventoryDao().queryBean(loose->uid)->group);
  QCOMPARE(f.db->inventoryDao().queryBean(leek->uid)->group, u"greens"_s);
  QVERIFY(f.db->otherDao().contentOf(OtherInfo::kPantryGroups)->contains(u"greens"_s));
}

// Runs with a QCoreApplication and needs no display. The class is declared in a source file, so
// its generated moc code has to be included below for Q_OBJECT to link.
QTEST_GUILESS_MAIN(TestShoppingPantryHolders)
#include "tst_shopping_pantry_holders.moc"
