// The transfer sheets, the amount factor sheets, the portion dialog and the planned-recipes
// page loaded from their QML files over a test notebook; any QML warning fails a case.

#include "app/session/session_parts.h"
#include "card_world.h"
#include "loaded_page.h"

#include "app/navigation/navigator.h"
#include "base/util/date_util.h"
#include "main_shell_fakes.h"
#include "pager/details/details_ports.h"
#include "run_task.h"
#include "view/kit/dialog_kit.h"
#include "view/services/page_ports.h"
#include "pager/recipe_add_to_todo/recipe_add_to_todo_logic.h"
#include "view/popup/adjust_food_dialog.h"
#include "view/popup/todo_add_to_inventory_view.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Fixture that each case below builds for itself: a page harness inherited from LoadedPage plus a
// notebook world of its own, so no shopping line, pantry item or plan carries over between cases.
// The world is a member of the derived struct, so it is created after the inherited harness and
// destroyed before it.
struct Pages : LoadedPage {
  std::unique_ptr<CardWorld> world = std::make_unique<CardWorld>();

  Pages() {
    world->h->mealTimes.addDefMealTime();
    world->h->loadAll();
    // Registered before any page is loaded, because pages such as the planned-recipes page get no
    // logic from the test and depend on what the harness provides. The session refers to this
    // world and does not replace it.
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
  }
  // The inherited page would otherwise be destroyed after the world, since base members go last.
  // Dropping it here and letting the harness settle means pending work runs while the world still
  // exists.
  ~Pages() {
    page.reset();
    harness->settle();
  }
  void addLine(const QString& name, const QString& amount = u"1"_s) {
    BuyTodoInfo entry;
    entry.type = BuyTodoInfo::kTypeSingle;
    entry.singFoodInfo = TodoFoodInfo{false, name, amount, {}, {}};
    world->h->buyTodo.addFoodToList(entry);
  }
  // The map holds a plain pointer, so the test keeps ownership of the logic. Passing the same
  // object to a sheet's body and then to its head is what carries the picks from one to the other.
  static QVariantMap with(QObject* logic) { return {{u"logic"_s, QVariant::fromValue(logic)}}; }
};

}  // namespace

// Qt Test runs each private slot as a case and calls a slot ending in _data first to supply the
// rows of its namesake.
class TestBuyTodoTransferPages : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Both heads and bodies, empty and with something to pick; a tap on a group picks it and
  // the head counts it.
  void shoppingToPantrySheet() {
    Pages p;
    TodoAddToInventoryLogic logic;
    logic.setShopping(&p.world->h->buyTodo);
    logic.setPantry(&p.world->h->inventory);
    // Loaded while the list is still empty, so the same page is seen going from its empty sign to
    // the groups once lines are added.
    QVERIFY(p.load(u"view/popup/TodoAddToInventoryBody.qml"_s, Pages::with(&logic)));
    QVERIFY(p.shown(u"todoAddToInventoryEmpty"_s));
    p.addLine(u"egg"_s);
    p.addLine(u"milk"_s);
    p.harness->settle();
    QVERIFY(!p.shown(u"todoAddToInventoryEmpty"_s));
    p.click(p.find(u"todoGroup_1"_s));
    QCOMPARE(logic.selectCount(), 1);
    SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
    // The head is a separate QML file that sees only the logic; its "(1)" therefore proves that
    // the tap in the body reached the shared state.
    QVERIFY(p.load(u"view/popup/TodoAddToInventoryHead.qml"_s, Pages::with(&logic)));
    auto* ok = p.find(u"todoAddToInventoryOk"_s);
    QVERIFY(ok && ok->isEnabled());
    QCOMPARE(ok->property("text").toString(), u"添加(1)"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
  }

  void boughtAmountsKeepTheirUnits_data() {
    QTest::addColumn<QString>("line");        // the shopping line, "name:amount"
    QTest::addColumn<QStringList>("before");  // pantry items, "name:weight:unit"
    // Must be written in sorted order, because the case sorts both the held and the stored items
    // before comparing.
    QTest::addColumn<QStringList>("after");
    QTest::newRow("a new item") << u"beef:500g"_s << QStringList{} << QStringList{u"beef:500:g"_s};
    // Same name and same unit: 1 kg bought on top of 2 kg gives one item of 3 kg.
    QTest::newRow("added to the item") << u"rice:1kg"_s << QStringList{u"rice:2:kg"_s} << QStringList{u"rice:3:kg"_s};
    // Units are not converted: 6个 cannot be added to an item kept in kg, so that item stays at 1
    // and a second egg item appears.
    QTest::newRow("another unit, a new item")
        << u"egg:6个"_s << QStringList{u"egg:1:kg"_s} << QStringList{u"egg:1:kg"_s, u"egg:6:个"_s};
    // An amount without a number moves into the name in brackets and leaves weight and unit empty,
    // hence the two bare colons at the end.
    QTest::newRow("no number") << u"salt:少许"_s << QStringList{} << QStringList{u"salt(少许)::"_s};
  }
  // The sheet's "添加": the picked group's amount reaches the pantry with its unit, held and
  // stored, and the line leaves the list.
  void boughtAmountsKeepTheirUnits() {
    QFETCH(QString, line);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    Pages p;
    InventoryController& pantry = p.world->h->inventory;
    for (const QString& text : before) {
      const QStringList parts = text.split(u':');
      auto item = std::make_shared<InventoryInfo>(InventoryInfo::create(pantry.getNewInventoryIndex(std::nullopt)));
      item->name = parts[0];
      item->weight = parts[1].toDouble();
      item->unit = parts[2];
      pantry.addInventory(item);
    }
    // Splits at the first colon only: "beef:500g" gives the name "beef" and the amount "500g",
    // with number and unit still joined as on a real line.
    p.addLine(line.section(u':', 0, 0), line.section(u':', 1));
    TodoAddToInventoryLogic logic;
    logic.setShopping(&p.world->h->buyTodo);
    logic.setPantry(&pantry);
    QVERIFY(p.load(u"view/popup/TodoAddToInventoryBody.qml"_s, Pages::with(&logic)));
    p.click(p.find(u"todoGroup_0"_s));
    QVERIFY(p.load(u"view/popup/TodoAddToInventoryHead.qml"_s, Pages::with(&logic)));
    p.click(p.find(u"todoAddToInventoryOk"_s));
    // Absent fields become empty text, and QString::number writes 3.0 as "3", which is why the
    // expected rows hold no decimals.
    const auto text = [](const InventoryInfo& i) -> QString {
      return i.name.value_or(QString()) + u':' + (i.weight ? QString::number(*i.weight) : QString()) + u':' +
             i.unit.value_or(QString());
    };
    QStringList held;
    for (const auto& section : pantry.showList())
      for (const auto& item : section.dataList) held << text(*item);
    held.sort();
    QStringList stored;
    // Read straight from the database rather than through the controller, so a change made only in
    // memory fails the case.
    for (const InventoryInfo& item : p.world->db->inventoryDao().queryAllBean()) stored << text(item);
    stored.sort();
    QCOMPARE(held, after);
    QCOMPARE(stored, after);
    QVERIFY(p.world->h->buyTodo.buyTodoInfoList().isEmpty());
    SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
  }

  void usedUpToShoppingSheet() {
    Pages p;
    AddInventoryToTodoLogic logic;
    logic.setShopping(&p.world->h->buyTodo);
    logic.setPantry(&p.world->h->inventory);
    QVERIFY(p.load(u"view/popup/AddInventoryToTodoBody.qml"_s, Pages::with(&logic)));
    QVERIFY(p.shown(u"addInventoryToTodoEmpty"_s));
    auto item = std::make_shared<InventoryInfo>(InventoryInfo::create(p.world->h->inventory.getNewInventoryIndex(std::nullopt)));
    item->name = u"salt"_s;
    // A weight of 0 is what makes this item a used-up one that the sheet offers.
    item->weight = 0;
    p.world->h->inventory.addInventory(item);
    p.harness->settle();
    QVERIFY(!p.shown(u"addInventoryToTodoEmpty"_s));
    p.click(p.find(u"addInventoryToTodoCell"_s));
    QCOMPARE(logic.selectCount(), 1);
    QVERIFY(p.load(u"view/popup/AddInventoryToTodoHead.qml"_s, Pages::with(&logic)));
    QCOMPARE(p.find(u"addInventoryToTodoOk"_s)->property("text").toString(), u"加入采购(1)"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
  }

  void factorSheets_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("720") << 720;
    QTest::newRow("1280") << 1280;
  }
  void factorSheets() {
    QFETCH(int, width);
    Pages p;
    // A heading without an amount, then one ingredient. Index 1 is thus the first real ingredient,
    // which pickLine_1 and lines[1] below rely on.
    const QList<FoodInfo> lines{FoodInfo(true, u"食材"_s, std::nullopt), FoodInfo(false, u"面粉"_s, u"200g"_s)};
    AdJustFoodCoefficientLogic factor(2.0, false, lines);
    QVERIFY(p.load(u"view/popup/AdJustFoodCoefficient.qml"_s, Pages::with(&factor), width));
    QVERIFY(p.shown(u"factorReset"_s));
    QVERIFY(p.shown(u"factorPick"_s));
    p.click(p.find(u"factorOk"_s));
    SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
    QVERIFY(p.load(u"view/popup/SelectFoodMulPeople.qml"_s, Pages::with(&factor), width));
    QVERIFY(p.find(u"pickLine_1"_s));
    QVERIFY(p.load(u"view/popup/SelectFoodMulPeopleHead.qml"_s, {}, width));
    AdjustFoodPopupLogic amount(lines[1]);
    QVERIFY(p.load(u"view/popup/AdjustFoodPopup.qml"_s, Pages::with(&amount), width));
    AdJustPlanWeightLogic portions;
    QVERIFY(p.load(u"view/popup/AdJustPlanWeight.qml"_s, Pages::with(&portions), width));
    // Nothing has been typed, so confirming has to leave the not-a-number message in the logic.
    p.click(p.find(u"weightPortionOk"_s));
    QCOMPARE(portions.errorText(), u"输入内容不是数字"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
  }

  // The pantry's used-up head opens the used-up sheet over the program's overlay.
  void pantryUsedUpHeadOpensTheSheet() {
    Pages p;
    auto item = std::make_shared<InventoryInfo>(InventoryInfo::create(p.world->h->inventory.getNewInventoryIndex(std::nullopt)));
    item->name = u"salt"_s;
    item->weight = 0;
    p.world->h->inventory.addInventory(item);
    auto layer = p.harness->loadText(QmlPageHarness::kNavigatorLayer);
    auto* root = qobject_cast<QQuickItem*>(layer.get());
    QVERIFY(root);
    root->window()->resize(1000, 800);
    root->setSize({1000, 800});
    Navigator::instance()->replaceAll(QmlPageHarness::moduleUrl(u"pager/inventory/InventoryPage.qml"_s), {{u"pageType"_s, 0}});
    p.harness->settle();
    QQuickItem* shop = nullptr;
    // The item is looked up again on every retry, since the page may not have built it yet; the
    // assignment keeps the last result for the call below.
    QTRY_VERIFY((shop = QmlPageHarness::findItem(root, u"inventoryHeadShop"_s)) && shop->isVisible());
    // Pressed through its signal: the head may lie below the fold of the list.
    QMetaObject::invokeMethod(shop, "clicked");
    QTRY_VERIFY(QmlPageHarness::findItem(root, u"addInventoryToTodoBody"_s));
    p.harness->dialogs().backWith();
    p.harness->settle();
    // Closes the sheet first, then swaps the inventory page out while its world is still alive, so
    // the final check also covers warnings raised on teardown.
    Navigator::instance()->replaceAll(QmlPageHarness::moduleUrl(u"view/widget/PagerLoading.qml"_s));
    p.harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
  }

  // The detail page's servings entry opens the factor sheet through the program's ports.
  void detailsServingsOpensTheFactorSheet() {
    Pages p;
    FakeDialogHost host;
    DialogKit kit(nullptr);
    kit.setHost(&host);
    QObject context;
    const PagePorts pagePorts;
    auto ports = pagePorts.details(&context, [] { return Navigator::instance().get(); }, [&kit] { return &kit; });
    // The call returns a task that is still waiting for the dialog, yet the route is already on
    // the fake host, so it can be inspected before any answer is given.
    auto shown = ports->adjustServings(2.0, true, {FoodInfo(false, u"面粉"_s, u"200g"_s)});
    QCOMPARE(host.routes.size(), 1);
    QCOMPARE(host.routes.first().route.properties.value(u"child"_s).toUrl(),
             QmlPageHarness::moduleUrl(u"view/popup/AdJustFoodCoefficient.qml"_s));
    // The answer has to be given before runTask, which waits for the task to finish.
    host.back(adjust_food::toResult({AdjustFoodActivity::val, u"×3"_s}));
    const auto result = runTask(std::move(shown));
    QVERIFY(result);
    QCOMPARE(result->peopleText, std::optional<QString>(u"×3"_s));
  }

  // The page at both widths, empty and with a planned recipe ticked by its header.
  void plannedRecipesPage_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("720") << 720;
    QTest::newRow("1280") << 1280;
  }
  void plannedRecipesPage() {
    QFETCH(int, width);
    Pages p;
    QVERIFY(p.load(u"pager/recipe_add_to_todo/RecipeAddToTodoPage.qml"_s, {}, width));
    QVERIFY(p.shown(u"recipeAddToTodoEmpty"_s));
    QVERIFY(!p.find(u"recipeAddToTodoAdd"_s)->isEnabled());
    RecipeInfo r = RecipeInfo::newRecipe();
    r.recipeName = u"soup"_s;
    // The heading is not counted: ticking the recipe selects leek and salt, giving the "(2)" on
    // the button.
    r.foodList = QList<FoodInfo>{FoodInfo(true, u"主料"_s, std::nullopt), FoodInfo(false, u"leek"_s, u"1根"_s),
                                 FoodInfo(false, u"salt"_s, u"2g"_s)};
    p.world->db->recipeDao().addBean(r);
    // Planned for today because the page lists plans from today on, and tied to the stored recipe
    // by its uid, which is where the lines come from.
    p.world->h->plans.addPlanRecipe(date_util::utcToday().toMSecsSinceEpoch(), u"午餐"_s, u"soup"_s, r.uid);
    QVERIFY(p.load(u"pager/recipe_add_to_todo/RecipeAddToTodoPage.qml"_s, {}, width));
    QVERIFY(p.shown(u"recipeAddToTodoCard"_s));
    p.click(p.find(u"recipeAddToTodoCheckBox"_s));
    auto* add = p.find(u"recipeAddToTodoAdd"_s);
    QVERIFY(add->isEnabled());
    QCOMPARE(add->property("text").toString(), u"加入采购(2)"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
  }
};

// Supplies main() with the application object; the moc file is included below because the Q_OBJECT
// class is defined in this source file, not in a header.
QTEST_MAIN(TestBuyTodoTransferPages)
#include "tst_buy_todo_transfer_pages.moc"
