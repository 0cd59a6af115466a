/*
 * Checks pantry items, the stored pantry lists and the shopping list against fixed values. The
 * tests set up a record in memory, run its methods and compare the results, while a fake clock
 * supplies the day and a fake source supplies the usn. State and merge rules are driven by tables
 * of rows. The JSON tests read a text and compare what is written back, including entries that
 * cannot be read. Tests that turn a recipe into shopping entries start from one small recipe, so
 * their amounts can be followed by hand.
 */
#include "combined_weight/proportion_info.h"
#include "data/info/buy_todo_info.h"
#include "data/info/inventory_info.h"

#include "fake_usn_source.h"
#include "test_env.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Turns single quotes into double quotes, so a fixture cannot hold an apostrophe inside a text
// value.
QString js(const char16_t* text) { return QString::fromUtf16(text).replace(u'\'', u'"'); }
QString dump(const OrderedJson& j) { return Json::dump(j); }

// Noon UTC of a March 2024 day: the same calendar day in every usual time zone.
qint64 marchNoonUs(int day) { return (1709294400000LL + (day - 1) * 86400000LL) * 1000; }
// The day key (00:00 UTC) of a March 2024 day.
MicroTime marchKey(int day) { return MicroTime::fromMs(1709251200000LL + (day - 1) * 86400000LL); }

// Either part can be absent, because merge treats a missing count and a missing unit as separate
// cases.
ProportionInfo amount(std::optional<double> count, std::optional<QString> unit) {
  ProportionInfo p;
  p.count = count;
  p.unit = std::move(unit);
  return p;
}

RecipeInfo recipeWith(const std::optional<QString>& people) {
  RecipeInfo r;
  r.uid = u"r1"_s;
  r.recipeName = u"汤"_s;
  r.coverUri = u"local_c.jpg"_s;
  r.people = people;
  r.foodList = QList<FoodInfo>{FoodInfo(true, u"主料"_s, std::nullopt), FoodInfo(false, u"蛋"_s, u"2个"_s),
                               FoodInfo(false, u"盐"_s, u"适量"_s), FoodInfo(false, u""_s, u""_s)};
  return r;
}
}  // namespace

class TestPantryShoppingRecords : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test runs this before each test function and each data row, so a clock set in one does not
  // reach the next. The usn 5 is what inventoryCopyApplyCreate expects on a new item.
  void init() {
    m_env = std::make_unique<TestEnv>();
    FakeUsnSource::install(5);
  }
  void cleanup() { m_env.reset(); }

  // ---- pantry item states at the day boundaries ----

  void states_data() {
    QTest::addColumn<int>("today");
    // Values streamed into a row must have exactly the column's type, hence the spelled-out
    // std::optional<double> below.
    QTest::addColumn<std::optional<double>>("weight");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("text");
    // Start 1 March, shelf life 7 days, reminder 2 days: expires 8 March.
    QTest::newRow("5 March normal") << 5 << std::optional<double>(1.0) << u"normal"_s << u"3天后过期"_s;
    // 8 March minus the 2 reminder days is 6 March, the first day inside the lead; 5 March is
    // still outside it.
    QTest::newRow("6 March expiring") << 6 << std::optional<double>(1.0) << u"expiring"_s << u"2天后过期"_s;
    QTest::newRow("8 March expiring today") << 8 << std::optional<double>(1.0) << u"expiring"_s << u"今天过期"_s;
    // The expiry day itself still counts as expiring; expired begins the day after, with one day
    // gone.
    QTest::newRow("9 March expired") << 9 << std::optional<double>(1.0) << u"expired"_s << u"已过期1天"_s;
    // A weight of 0 decides the state before the date does, yet the text still counts the days: 11
    // - 8 = 3.
    QTest::newRow("11 March used up beats expired") << 11 << std::optional<double>(0.0) << u"useUp"_s << u"已过期3天"_s;
    // An absent weight is not read as 0, so the date decides and the same day gives expired.
    QTest::newRow("no weight is not used up") << 11 << std::optional<double>() << u"expired"_s << u"已过期3天"_s;
  }
  void states() {
    QFETCH(int, today);
    QFETCH(std::optional<double>, weight);
    QFETCH(QString, state);
    QFETCH(QString, text);
    m_env->clock().setUs(marchNoonUs(today));
    InventoryInfo item;
    item.startDate = marchKey(1);
    item.expDay = 7;
    item.remindDay = 2;
    item.weight = weight;
    QCOMPARE(inventoryTypeText(item.stateType()), u"InventoryType."_s + state);
    QCOMPARE(item.showExpirationDate(), text);
  }

  void stateEdges() {
    m_env->clock().setUs(marchNoonUs(7));
    // With neither a start date nor a shelf life there is no expiry date: the date checks answer
    // false and both texts are empty.
    InventoryInfo none;
    QVERIFY(!none.expirationDate());
    QVERIFY(!none.isExpired());
    QVERIFY(!none.isToExpire());
    QCOMPARE(none.showExpirationDate(), QString());
    QCOMPARE(none.getShowIconExpirationDate(), QString());

    // Without expDay the start date itself serves as the expiry date, so this item expires on 7
    // March.
    InventoryInfo today;
    today.startDate = marchKey(7);
    QCOMPARE(today.showExpirationDate(), u"今天过期"_s);
    QVERIFY(!today.isToExpire());  // no reminder lead
    // A lead of 0 differs from an absent one: 7 March minus 0 days is 7 March, so the item is due
    // that day but not yet on 6 March.
    today.remindDay = 0;
    QVERIFY(today.isToExpire());
    QCOMPARE(today.getShowIconExpirationDate(), u"过期：今天"_s);
    m_env->clock().setUs(marchNoonUs(6));
    QVERIFY(!today.isToExpire());
  }

  void showWeight() {
    // Without a weight there is no weight text, and nameAndWeightDiv shows the bare name with no
    // dash.
    InventoryInfo item;
    QVERIFY(!item.showWeight());
    item.name = u"米"_s;
    QCOMPARE(item.nameAndWeightDiv(), u"米"_s);
    item.weight = 2.0;
    item.unit = u"g"_s;
    QCOMPARE(item.showWeight(), std::optional<QString>(u"2g"_s));
    QCOMPARE(item.nameAndWeightDiv(), u"米 - 2g"_s);
    // One decimal is kept, with rounding: 0.26 becomes 0.3. With the unit absent, nothing follows
    // the number.
    item.weight = 0.26;
    item.unit.reset();
    QCOMPARE(item.showWeight(), std::optional<QString>(u"0.3"_s));
    item.weight = 0;
    QCOMPARE(item.showWeight(), std::optional<QString>(u"用完"_s));
  }

  void merge_data() {
    QTest::addColumn<std::optional<double>>("weight");
    QTest::addColumn<std::optional<QString>>("unit");
    QTest::addColumn<std::optional<double>>("count");
    QTest::addColumn<std::optional<QString>>("addUnit");
    QTest::addColumn<bool>("merged");
    QTest::addColumn<std::optional<double>>("newWeight");
    QTest::addColumn<std::optional<QString>>("newUnit");
    using W = std::optional<double>;
    using U = std::optional<QString>;
    // The added amount is converted into the item's unit: 200 g is 0.2 kg, which gives 1.2 kg.
    QTest::newRow("g into kg") << W(1) << U(u"kg"_s) << W(200) << U(u"g"_s) << true << W(1.2) << U(u"kg"_s);
    // Pieces cannot be converted to grams, so merge answers false and must leave the item as it
    // was.
    QTest::newRow("pieces into g") << W(500) << U(u"g"_s) << W(2) << U(u"个"_s) << false << W(500) << U(u"g"_s);
    // A used-up item takes over both count and unit of what is added, so the result is 200 g and
    // not 0.2 kg.
    QTest::newRow("used up restocked") << W(0) << U(u"kg"_s) << W(200) << U(u"g"_s) << true << W(200) << U(u"g"_s);
    // A count without a unit is taken to be in the item's own unit: 2 kg and 3 make 5 kg.
    QTest::newRow("count without unit") << W(2) << U(u"kg"_s) << W(3) << U() << true << W(5) << U(u"kg"_s);
    QTest::newRow("empty item keeps its unit") << W() << U(u"kg"_s) << W(3) << U(u""_s) << true << W(3) << U(u"kg"_s);
    QTest::newRow("empty item takes no unit") << W() << U() << W(3) << U() << true << W(3) << U();
    QTest::newRow("no count") << W(2) << U(u"kg"_s) << W() << U(u"g"_s) << false << W(2) << U(u"kg"_s);
  }
  void merge() {
    QFETCH(std::optional<double>, weight);
    QFETCH(std::optional<QString>, unit);
    QFETCH(std::optional<double>, count);
    QFETCH(std::optional<QString>, addUnit);
    QFETCH(bool, merged);
    QFETCH(std::optional<double>, newWeight);
    QFETCH(std::optional<QString>, newUnit);
    InventoryInfo item;
    item.weight = weight;
    item.unit = unit;
    QCOMPARE(item.merge(amount(count, addUnit)), merged);
    // Presence is compared first, so the next line cannot dereference an absent weight.
    // qFuzzyCompare absorbs the rounding in 1 + 0.2, but it does not suit an expected value of 0,
    // which no row has.
    QCOMPARE(item.weight.has_value(), newWeight.has_value());
    if (newWeight) QVERIFY(qFuzzyCompare(*item.weight, *newWeight));
    QCOMPARE(item.unit, newUnit);
  }

  void mergeRestartsShelfLife() {
    // Restocking a used-up item moves its start date from 1 March to the current day. The clock is
    // not set here, so the expected 7 March relies on the day TestEnv starts with.
    InventoryInfo item;
    item.weight = 0;
    item.unit = u"kg"_s;
    item.startDate = marchKey(1);
    QVERIFY(item.merge(amount(200, u"g"_s)));
    QCOMPARE(item.startDate, std::optional<MicroTime>(marchKey(7)));
  }

  // ---- pantry wire and row ----

  void inventoryWire() {
    // The literal pieces join to an expDay of 7.9, which must come in as 7. An isManualRemind of 0
    // must come in as absent, so its key is missing when the item is written again.
    const OrderedJson in =
        Json::parse(js(u"{'uid':'i','usn':1,'updateTime':2,'name':'米','weight':2,'startDate':1709251200000,'expDay':7."
                       u"9,'isManualRemind':0,'index':'1','ratio':0.1}"));
    const InventoryInfo item = InventoryInfo::receive(InventoryReceive::fromJson(in));
    QVERIFY(!item.isManualRemind.has_value());
    QCOMPARE(item.expDay, std::optional<qint64>(7));
    QCOMPARE(dump(item.toReceive().toJson()), js(u"{'uid':'i','usn':1,'updateTime':2,'name':'米','weight':2.0,'"
                                                 u"startDate':1709251200000,'expDay':7,'index':'1','ratio':0.1}"));
    // The row holds 1 for true and nothing for false, so false and unset look the same once
    // stored.
    InventoryInfo manual = item;
    manual.isManualRemind = true;
    QCOMPARE(manual.toTabData().isManualRemind, std::optional<qint64>(1));
    manual.isManualRemind = false;
    QVERIFY(!manual.toTabData().isManualRemind.has_value());
    QCOMPARE(InventoryInfo::tableData(item.toTabData()).toTabData(), item.toTabData());
    QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                             InventoryReceive::fromJson(Json::parse(js(u"{'uid':'i','usn':1,'updateTime':2}"))));
  }

  void inventoryCopyApplyCreate() {
    const InventoryInfo made = InventoryInfo::create(u"7"_s, u"肉"_s);
    QCOMPARE(made.usn, 5);
    QCOMPARE(made.group, std::optional<QString>(u"肉"_s));
    InventoryInfo other = made.copy();
    other.uid = u"other"_s;
    other.name = u"牛肉"_s;
    InventoryInfo target = made;
    // apply brings over the content but not the identity: target takes the new name and keeps its
    // own uid.
    target.apply(other);
    QCOMPARE(target.uid, made.uid);
    QCOMPARE(target.name, other.name);
  }

  void pantryGroupsKeepUnreadableEntries() {
    // Two entries are readable, the named one and the one with only isOpen. The numeric name and
    // the bare string are not, but they must come back in their old places when the list is
    // written.
    const QString text = js(u"[{'name':'菜','isOpen':true},{'name':5},'x',{'isOpen':false}]");
    KeptJsonList<InventoryGroupInfo> groups = InventoryGroupInfo::jsonToList(text);
    QCOMPARE(groups.values().size(), 2);
    QCOMPARE(groups.toJsonText(), text);
    QVERIFY(InventoryGroupInfo::jsonToList(u"nope"_s).isEmpty());
    const auto defaults = InventoryGroupInfo::defList();
    QCOMPARE(defaults.size(), 6);
    QCOMPARE(defaults.first().name, std::optional<QString>(u"🥬蔬菜"_s));
    QCOMPARE(defaults.last().isOpen, std::optional<bool>(true));
  }

  void cacheInventoryUse() {
    // Empty text and an object count as an empty list, while a wrong element and broken JSON
    // throw, each with its own error type.
    QVERIFY(CacheInventoryUseInfo::jsonToCacheInventoryUseList(u""_s).isEmpty());
    QVERIFY(CacheInventoryUseInfo::jsonToCacheInventoryUseList(u"{}"_s).isEmpty());
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, CacheInventoryUseInfo::jsonToCacheInventoryUseList(u"[1]"_s));
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, CacheInventoryUseInfo::jsonToCacheInventoryUseList(u"["_s));
    auto list = CacheInventoryUseInfo::jsonToCacheInventoryUseList(js(u"[{'n':'汤','r':'r1'},{'n':null}]"));
    QCOMPARE(list.size(), 2);
    QCOMPARE(CacheInventoryUseInfo::listToJson(list), js(u"[{'n':'汤','r':'r1'},{}]"));
    int loads = 0;
    list[0].loadRecipe([&](const QString& uid) -> std::optional<RecipeInfo> {
      ++loads;
      RecipeInfo r = recipeWith(std::nullopt);
      r.uid = uid;
      return r;
    });
    // The recipe is already loaded, so this second loader must not run: loads stays at 1 and the
    // first recipe still answers containFood.
    list[0].loadRecipe([&](const QString&) -> std::optional<RecipeInfo> {
      ++loads;
      return std::nullopt;
    });
    QCOMPARE(loads, 1);
    QVERIFY(list[0].containFood(u"蛋"_s));
    QVERIFY(!list[1].containFood(u"蛋"_s));
    QCOMPARE(list[1].toString(), u"CacheInventoryUseInfo{name: null, recipeId: null}"_s);
  }

  // ---- shopping list ----

  void groupFromRecipeScalesCopies() {
    // Two groups are made from the same recipe on purpose: had the first scaled the recipe's own
    // lines, the second would show 8个 instead of 4个.
    const RecipeInfo r = recipeWith(u"×2"_s);
    const TodoRecipeInfo first = TodoRecipeInfo::recipe(r);
    const TodoRecipeInfo second = TodoRecipeInfo::recipe(r);
    QCOMPARE(first.recipeId, std::optional<QString>(u"r1"_s));
    QCOMPARE(first.picUrl, std::optional<QString>(u"local_c.jpg"_s));
    // The heading and the blank line are left out, leaving egg and salt. "适量" has no number, so
    // scaling does not touch it.
    QCOMPARE(first.todoFoodList->size(), 2);
    QCOMPARE(first.todoFoodList->at(0).proportion, std::optional<QString>(u"4个"_s));
    QCOMPARE(first.todoFoodList->at(1).proportion, std::optional<QString>(u"适量"_s));
    QCOMPARE(second.todoFoodList->at(0).proportion, first.todoFoodList->at(0).proportion);
    QCOMPARE(r.foodList->at(1).proportion, std::optional<QString>(u"2个"_s));
    QVERIFY(!first.isDone());

    RecipeInfo divided = recipeWith(u"÷2"_s);
    QCOMPARE(TodoRecipeInfo::recipe(divided).todoFoodList->at(0).proportion, std::optional<QString>(u"1个"_s));
    RecipeInfo empty = recipeWith(std::nullopt);
    empty.foodList = QList<FoodInfo>();
    QVERIFY(TodoRecipeInfo::recipe(empty).todoFoodList->isEmpty());
    QVERIFY(TodoRecipeInfo::recipe(empty).isDone());
  }

  void pickUsesPlanWeight() {
    RecipeAddToTodoItem pick;
    pick.recipe = recipeWith(u"÷3"_s);
    (*pick.recipe->foodList)[1].isSelect = true;
    // A plan weight replaces the recipe's own servings: 2 × 1.5 = 3, and ÷3 is ignored. Once the
    // weight is reset, ÷3 applies again and 2 / 3 is shown as 0.67.
    pick.plan = PlanInfo();
    pick.plan->weight = 1.5;
    pick.name = u"午餐的汤"_s;
    const BuyTodoInfo entry = BuyTodoInfo::recipeSelect(pick);
    QCOMPARE(entry.type, BuyTodoInfo::kTypeRecipe);
    QVERIFY(!entry.todoRecipeInfo->picUrl.has_value());
    QCOMPARE(entry.todoRecipeInfo->name, pick.name);
    QCOMPARE(entry.todoRecipeInfo->todoFoodList->size(), 1);  // only the selected line
    QCOMPARE(entry.todoRecipeInfo->todoFoodList->at(0).proportion, std::optional<QString>(u"3个"_s));

    pick.plan->weight.reset();
    QCOMPARE(TodoRecipeInfo::recipeSelect(pick).todoFoodList->at(0).proportion, std::optional<QString>(u"0.67个"_s));
  }

  void pickOfDefaultListIsSingleLine() {
    RecipeAddToTodoItem pick;
    RecipeInfo r = recipeWith(std::nullopt);
    // The default ingredient lines hold nothing to buy, so the pick becomes one plain line that
    // carries the pick's name.
    r.foodList = FoodInfo::defFoodList();
    pick.recipe = r;
    pick.name = u"外卖"_s;
    const BuyTodoInfo entry = BuyTodoInfo::recipeSelect(pick);
    QCOMPARE(entry.type, BuyTodoInfo::kTypeSingle);
    QCOMPARE(dump(entry.toJson()), js(u"{'type':2,'singFoodInfo':{'isDone':false,'name':'外卖'}}"));
    // A pick with neither recipe nor name still gives a single line, whose name is an empty text
    // and not absent.
    RecipeAddToTodoItem nothing;
    QCOMPARE(BuyTodoInfo::recipeSelect(nothing).singFoodInfo->name, std::optional<QString>(u""_s));
  }

  void shoppingListKeepsUnreadableEntries() {
    const QString text =
        js(u"[{'type':1,'todoRecipeInfo':{'recipeId':'r','color':3.5,'todoFoodList':[{'isDone':true,'name':'a','open':"
           u"1,'index':4}]}},{'type':2,'singFoodInfo':{'isDone':false}},{'singFoodInfo':{'isDone':false}},{'type':2,'"
           u"singFoodInfo':{'name':'no isDone'}},{'type':2}]");
    KeptJsonList<BuyTodoInfo> list = BuyTodoInfo::buyTodoInfoJsonToList(text);
    // Five entries split into three values and two unreadable ones, and all five return in their
    // old order. Readable entries are written anew from their fields, which is why color 3.5 comes
    // back as 3.
    QCOMPARE(list.values().size(), 3);
    QCOMPARE(list.unreadableCount(), 2);
    QVERIFY(list.values().first().todoRecipeInfo->isDone());
    QCOMPARE(list.toJsonText(),
             js(u"[{'type':1,'todoRecipeInfo':{'recipeId':'r','color':3,'todoFoodList':[{'isDone':true,'name':'a','"
                u"open':1,'index':4}]}},{'type':2,'singFoodInfo':{'isDone':false}},{'singFoodInfo':{'isDone':false}},{'"
                u"type':2,'singFoodInfo':{'name':'no isDone'}},{'type':2}]"));
    QVERIFY(BuyTodoInfo::buyTodoInfoJsonToList(u"[]"_s).isEmpty());
    QVERIFY(BuyTodoInfo::buyTodoInfoJsonToList(u""_s).isEmpty());
    QVERIFY(BuyTodoInfo::buyTodoInfoJsonToList(u"{}"_s).isEmpty());
  }

private:
  std::unique_ptr<TestEnv> m_env;
};

QTEST_GUILESS_MAIN(TestPantryShoppingRecords)
#include "tst_pantry_shopping_records.moc"
