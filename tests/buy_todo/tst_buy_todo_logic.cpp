// The shopping list screens' logics over a test notebook's holders: the page's controls,
// the two views' rows and taps, the home card's menu and delete button, and the line and
// group sheets.

#include "holder_fixture.h"
#include "model_watch.h"
#include "run_task.h"

#include "data/info/other_info.h"
#include "pager/buy_todo/buy_todo_pager_logic.h"
#include "view/popup/buy_todo_add_logic.h"
#include "view/popup/modify_type_food_logic.h"

#include <QCoroSignal>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// An empty amount leaves proportion unset instead of storing an empty string, so a line without an
// amount differs from one whose text is blank.
TodoFoodInfo line(const QString& name, const QString& amount = {}, bool done = false) {
  TodoFoodInfo l;
  l.isDone = done;
  l.name = name;
  if (!amount.isEmpty()) l.proportion = amount;
  return l;
}

BuyTodoInfo single(const QString& name, const QString& amount = {}, bool done = false) {
  BuyTodoInfo e;
  e.type = BuyTodoInfo::kTypeSingle;
  e.singFoodInfo = line(name, amount, done);
  return e;
}

BuyTodoInfo recipe(const QString& name, const QList<TodoFoodInfo>& lines) {
  BuyTodoInfo e;
  e.type = BuyTodoInfo::kTypeRecipe;
  TodoRecipeInfo g;
  g.name = name;
  g.todoFoodList = lines;
  e.todoRecipeInfo = g;
  return e;
}

// A shopping list over the fixture, shown by a page logic.
struct Shop : HolderFixture {
  // As a member of the derived struct, the page is destroyed before the fixture's holders, whose
  // addresses it keeps from the constructor on.
  BuyTodoPagerLogic page;
  // The flag exists for its initializer: declared after page, it starts the watch once the page is
  // built and before the constructor body hands it any list.
  const bool m_pageModelsWatched = ModelWatch::watchModelsOf(&page);
  // The grouping mode is chosen before the holders load, and the list is filled before the page
  // receives it, so a test starts with the page over a finished list.
  explicit Shop(const QList<BuyTodoInfo>& entries = {}, bool typeFood = true) {
    settings.typeFood = typeFood;
    h->inventory.load();
    h->buyTodo.load();
    set(entries);
    page.setShopping(&h->buyTodo);
    page.setPantry(&h->inventory);
  }
  // Writing straight into the list bypasses the controller's own edits, so what derives from it is
  // rebuilt by hand: the ingredient groups, then the done flag, and last the refresh and save.
  // Tests also call this midway to swap the list under logics that are already attached.
  void set(const QList<BuyTodoInfo>& entries) {
    h->buyTodo.buyTodoInfoList() = entries;
    h->buyTodo.loadFoodGroupList();
    h->buyTodo.updateIsExistDone();
    h->buyTodo.refreshAndSave();
  }
  BuyTodoController& shop() { return h->buyTodo; }
  // Reads the saved text through the DAO rather than the controller's memory, so comparing two
  // results shows whether an action wrote something different.
  std::optional<QString> stored() { return daos.otherDao().contentOf(OtherInfo::kShoppingList); }
  // The reference points into the model's own rows, so fetch it again after a tap or a new list
  // instead of holding it. QList::at asserts in debug builds on an index outside the list.
  const TodoFoodGroupRow& row(int i) { return page.foodModel()->rows().at(i); }
  // Matches the whole name and gives -1 when no group has it, which row() can't take.
  int position(const QString& name) {
    const auto& rows = page.foodModel()->rows();
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].name == name) return i;
    return -1;
  }
  // Looks through single entries and recipes alike and stops at the first match, so with the same
  // ingredient in two entries it gives the earlier line's key. An unknown name gives 0.
  qint64 keyOf(const QString& name) {
    for (const auto& r : page.entryModel()->rows())
      for (const auto& l : r.lines)
        if (l.name == name) return l.key;
    return 0;
  }
  // Goes by entries, not by ingredient groups, so a name appears once per done line: two ticked
  // rice lines give rice twice. It works in both grouping modes.
  QStringList doneNames() {
    QStringList out;
    for (const auto& r : page.entryModel()->rows())
      for (const auto& l : r.lines)
        if (l.isDone) out << l.name;
    return out;
  }
  // The item takes a fresh index from the inventory before it is added. Weight is optional, so an
  // item with no known amount can be told from one with zero left.
  void addPantry(const QString& name, std::optional<double> weight, const QString& unit) {
    auto item = std::make_shared<InventoryInfo>(InventoryInfo::create(h->inventory.getNewInventoryIndex(std::nullopt)));
    item->name = name;
    item->weight = weight;
    item->unit = unit;
    h->inventory.addInventory(item);
  }
};

// Lets a test decide when a slow query answers.
class Gate : public QObject {
  Q_OBJECT
Q_SIGNALS:
  void opened();
};

}  // namespace

// Qt Test runs each private slot as a case, and a slot ending in _data supplies the rows for the
// case of the same name. The cases share no state, as each builds its own Shop.
class TestBuyTodoLogic : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void pageControls_data();
  void pageControls();
  void editModeOpenedFromTheCardStays();
  void foodRows_data();
  void foodRows();
  void pantryTextOnTheCard();
  void groupTapsAndSelection();
  void cardRowsByIngredientAndByRecipe();
  void recipeTitleTap_data();
  void recipeTitleTap();
  void editModeTapsOpenSheetsInsteadOfTicking();
  void cardMenuAndDeleteButton();
  void addSheetSuggestions();
  void addSheetSlowQueryNeverOverwritesANewerName();
  void addAndEditLines();
  void groupSheetRenamesAndMerges();
};

// The last row puts the done line inside a recipe, so the done flag can't be worked out from
// single entries alone.
void TestBuyTodoLogic::pageControls_data() {
  QTest::addColumn<QList<BuyTodoInfo>>("entries");
  QTest::addColumn<bool>("empty");
  QTest::addColumn<bool>("existDone");
  QTest::newRow("empty list") << QList<BuyTodoInfo>{} << true << false;
  QTest::newRow("open lines") << QList<BuyTodoInfo>{single(u"egg"_s)} << false << false;
  QTest::newRow("a done line") << QList<BuyTodoInfo>{single(u"egg"_s), single(u"milk"_s, {}, true)} << false << true;
  QTest::newRow("done in a recipe") << QList<BuyTodoInfo>{recipe(u"soup"_s, {line(u"leek"_s, {}, true)})} << false
                                   << true;
}

void TestBuyTodoLogic::pageControls() {
  QFETCH(QList<BuyTodoInfo>, entries);
  QFETCH(bool, empty);
  QFETCH(bool, existDone);
  Shop s(entries);
  QCOMPARE(s.page.isListEmpty(), empty);
  QCOMPARE(s.page.isExistDone(), existDone);
  QVERIFY(!s.page.isEdit());
  // Clearing done lines leaves only open ones and the button's state follows.
  s.page.clearDone();
  // For the row with egg open and milk done, milk goes and egg stays. In the rows without done
  // lines the clearing must simply pass.
  QVERIFY(!s.page.isExistDone());
  QVERIFY(s.doneNames().isEmpty());
  // Toggled edit mode comes and goes.
  QSignalSpy edits(&s.page, &BuyTodoPagerLogic::editChanged);
  s.page.toggleEdit();
  QVERIFY(s.page.isEdit());
  s.page.toggleEdit();
  QVERIFY(!s.page.isEdit());
  // The spy was set up after the clearing, so it counts the two toggles alone: one signal each.
  QCOMPARE(edits.size(), 2);
}

void TestBuyTodoLogic::editModeOpenedFromTheCardStays() {
  Shop s({single(u"egg"_s)});
  s.page.setOpenedInEdit(true);
  QVERIFY(s.page.isEdit());
  // A page opened in edit mode is pinned there, so the toggle that would normally leave it has no
  // effect.
  s.page.toggleEdit();
  QVERIFY(s.page.isEdit());
}

void TestBuyTodoLogic::foodRows_data() {
  QTest::addColumn<QList<BuyTodoInfo>>("entries");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("amount");
  // The page's amount counts what is still to buy, while the card's amount adds up all lines of
  // the group, so the two differ only for a partly done group.
  QTest::addColumn<QString>("cardAmount");
  // True when there is something to unfold: several lines, or a single line that comes from a
  // recipe. One manual line gives false.
  QTest::addColumn<bool>("more");
  QTest::addColumn<QStringList>("members");
  QTest::newRow("one manual line") << QList<BuyTodoInfo>{single(u"egg"_s, u"2个"_s)} << u"egg"_s << u"2个"_s
                                   << u"2个"_s << false << QStringList{u"手动添加"_s};
  QTest::newRow("one recipe line") << QList<BuyTodoInfo>{recipe(u"soup"_s, {line(u"leek"_s, u"1根"_s)})}
                                   << u"leek"_s << u"1根"_s << u"1根"_s << true << QStringList{u"soup"_s};
  // Rice has 200g done and 300g open, so the page shows 300g and the card 200 + 300 = 500g.
  QTest::newRow("partly done") << QList<BuyTodoInfo>{single(u"rice"_s, u"200g"_s, true),
                                                     recipe(u"pilaf"_s, {line(u"rice"_s, u"300g"_s)})}
                               << u"rice"_s << u"300g"_s << u"500g"_s << true
                               << QStringList{u"pilaf"_s, u"手动添加"_s};
  // With no open line left, the page's amount falls back to the full sum, 200 + 100 = 300g,
  // instead of going blank.
  QTest::newRow("all done shows everything") << QList<BuyTodoInfo>{single(u"rice"_s, u"200g"_s, true),
                                                                   single(u"rice"_s, u"100g"_s, true)}
                                             << u"rice"_s << u"300g"_s << u"300g"_s << true
                                             << QStringList{u"手动添加"_s, u"手动添加"_s};
  // A count and a weight can't be summed, so they stand side by side, with the unit of the later
  // entry first: 100g was entered after 2个.
  QTest::newRow("count and weight") << QList<BuyTodoInfo>{single(u"egg"_s, u"2个"_s), single(u"egg"_s, u"100g"_s)}
                                    << u"egg"_s << u"100g+2个"_s << u"100g+2个"_s << true
                                    << QStringList{u"手动添加"_s, u"手动添加"_s};
}

void TestBuyTodoLogic::foodRows() {
  QFETCH(QList<BuyTodoInfo>, entries);
  QFETCH(QString, name);
  QFETCH(QString, amount);
  QFETCH(QString, cardAmount);
  QFETCH(bool, more);
  QFETCH(QStringList, members);
  Shop s(entries);
  // The entries of each data row share one ingredient name, so they must merge into a single
  // group; the checks on row 0 rely on that.
  QCOMPARE(s.page.foodModel()->count(), 1);
  const TodoFoodGroupRow& r = s.row(0);
  QCOMPARE(r.name, name);
  QCOMPARE(r.amount, amount);
  QCOMPARE(r.cardAmount, cardAmount);
  QCOMPARE(r.isMore, more);
  // Members newest first, the same before and after the lines got their index.
  QStringList labels;
  for (const auto& m : r.members) labels << m.label;
  QCOMPARE(labels, members);
}

void TestBuyTodoLogic::pantryTextOnTheCard() {
  Shop s({single(u"milk"_s), single(u"egg"_s)});
  // An item with nothing left is skipped, so no 0L turns up in the expected text.
  s.addPantry(u"milk"_s, 0, u"L"_s);
  s.addPantry(u"milk"_s, 1, u"L"_s);
  s.addPantry(u"milk"_s, 250, u"ml"_s);
  // Names must match in full: milk tea contains milk, yet its 3 cups stay out of the milk row.
  s.addPantry(u"milk tea"_s, 3, u"cup"_s);
  // In the pantry's own order (the newest item first).
  QCOMPARE(s.row(s.position(u"milk"_s)).pantryText, u"250ml+1L"_s);
  QCOMPARE(s.row(s.position(u"egg"_s)).pantryText, QString());
}

void TestBuyTodoLogic::groupTapsAndSelection() {
  Shop s({single(u"rice"_s, u"1kg"_s), recipe(u"pilaf"_s, {line(u"rice"_s, u"300g"_s, true)})});
  const int rice = s.position(u"rice"_s);
  // A partly done group: a tap marks every line done, a second opens them all again.
  s.page.groupTapped(rice);
  QCOMPARE(s.doneNames(), (QStringList{u"rice"_s, u"rice"_s}));
  QVERIFY(s.page.isExistDone());
  s.page.groupTapped(rice);
  QVERIFY(s.doneNames().isEmpty());
  QVERIFY(!s.page.isExistDone());
  // Opening is stored with the lines.
  s.page.groupOpenToggled(rice);
  QVERIFY(s.row(rice).isOpen);
  // This checks the raw saved text, so the key's name and its value written as the number 1 are
  // part of what is tested.
  QVERIFY(s.stored()->contains(u"\"open\":1"_s));
  // A member tap flips that one line only.
  s.page.memberTapped(s.row(rice).members.at(1).key);
  // Both lines were open before the tap, so a single name here shows that the other line was left
  // alone.
  QCOMPARE(s.doneNames(), QStringList{u"rice"_s});
  // Selecting (the transfer sheet's cells) marks the group in memory and saves nothing.
  const std::optional<QString> before = s.stored();
  s.page.groupSelectToggled(rice);
  QVERIFY(s.row(rice).isSelect);
  QCOMPARE(s.stored(), before);
  QCOMPARE(s.doneNames(), QStringList{u"rice"_s});
}

void TestBuyTodoLogic::cardRowsByIngredientAndByRecipe() {
  const QList<BuyTodoInfo> list{single(u"a"_s), single(u"b"_s), recipe(u"soup"_s, {line(u"c"_s), line(u"d"_s)}),
                                recipe(u"empty"_s, {})};
  // The ingredients a, b, c and d make four groups; the recipe without lines adds none.
  Shop byFood(list, true);
  BuyTodoCardLogic card;
  card.setShopping(&byFood.h->buyTodo);
  // Four groups, two per row; an odd count leaves the last row half full.
  QCOMPARE(card.rowCount(), 2);
  QCOMPARE(card.cardCells(1).size(), 2);
  // The list changes through the controller the card already holds, so the card must follow
  // without being attached again. Three groups at two per row still need two rows.
  byFood.set({single(u"a"_s), single(u"b"_s), single(u"c"_s)});
  QCOMPARE(card.rowCount(), 2);
  QCOMPARE(card.cardCells(1).size(), 1);
  // A row index past the end gives an empty list of cells rather than an error.
  QCOMPARE(card.cardCells(2).size(), 0);

  Shop byRecipe(list, false);
  BuyTodoCardLogic recipes;
  recipes.setShopping(&byRecipe.h->buyTodo);
  // One row per entry; a recipe group without lines gives none.
  QCOMPARE(recipes.rowCount(), 3);
  QCOMPARE(byRecipe.page.entryModel()->count(), 3);
  QCOMPARE(recipes.cardEntry(2).value(u"title"_s).toString(), u"soup"_s);
  QCOMPARE(recipes.cardEntry(2).value(u"lines"_s).toList().size(), 2);
}

void TestBuyTodoLogic::recipeTitleTap_data() {
  QTest::addColumn<QList<bool>>("before");
  QTest::addColumn<QList<bool>>("after");
  // A partly done recipe is opened again by a tap on its title, whereas a tap on a partly done
  // ingredient group marks all its lines done. The two rules differ, so don't merge them.
  QTest::newRow("some done: all open") << QList<bool>{true, false} << QList<bool>{false, false};
  QTest::newRow("all done: all open") << QList<bool>{true, true} << QList<bool>{false, false};
  QTest::newRow("none done: all done") << QList<bool>{false, false} << QList<bool>{true, true};
}

void TestBuyTodoLogic::recipeTitleTap() {
  QFETCH(QList<bool>, before);
  QFETCH(QList<bool>, after);
  Shop s({recipe(u"soup"_s, {line(u"leek"_s, {}, before[0]), line(u"salt"_s, {}, before[1])})}, false);
  s.page.recipeTapped(s.page.entryModel()->rows().at(0).key);
  // The lines are fetched after the tap, so the comparison sees the rows as they stand once the
  // model has been updated.
  const auto& lines = s.page.entryModel()->rows().at(0).lines;
  QCOMPARE((QList<bool>{lines[0].isDone, lines[1].isDone}), after);
  // The recipe's own done mark is derived: it holds only if both lines are done.
  QCOMPARE(s.page.entryModel()->rows().at(0).isDone, after[0] && after[1]);
  // The tap is saved and counted as a completion change of a recipe group.
  QCOMPARE(s.stored()->count(u"\"isDone\":true"_s), after.count(true));
  QCOMPARE(s.analytics.events.last().properties.value(u"source"_s).toString(), u"recipe_group"_s);
}

void TestBuyTodoLogic::editModeTapsOpenSheetsInsteadOfTicking() {
  Shop s({single(u"egg"_s), recipe(u"soup"_s, {line(u"leek"_s)})}, false);
  s.page.toggleEdit();
  s.page.lineTapped(s.keyOf(u"egg"_s));
  s.page.recipeTapped(s.keyOf(u"leek"_s));
  QVERIFY(s.doneNames().isEmpty());
  s.page.toggleEdit();
  // The same tap on the same line now ticks it, which shows that edit mode was what held it back
  // before.
  s.page.lineTapped(s.keyOf(u"egg"_s));
  QCOMPARE(s.doneNames(), QStringList{u"egg"_s});
}

void TestBuyTodoLogic::cardMenuAndDeleteButton() {
  Shop s;
  BuyTodoCardLogic card;
  card.setShopping(&s.h->buyTodo);
  // An empty list offers only the two ways to add something; the entries that need existing lines
  // appear once the list has some.
  QCOMPARE(card.menuItems(), (QStringList{u"从计划添加"_s, u"从库存添加"_s}));
  s.set({single(u"egg"_s), single(u"milk"_s)});
  QCOMPARE(card.menuItems(),
           (QStringList{u"从计划添加"_s, u"从库存添加"_s, u"加入库存"_s, u"编辑"_s, u"详情"_s}));
  // Without done lines the (invisible) delete button does nothing.
  const std::optional<QString> before = s.stored();
  card.deleteTapped();
  card.deleteLongPressed();
  QCOMPARE(s.shop().buyTodoInfoList().size(), 2);
  QCOMPARE(s.stored(), before);
  // With one, a tap clears the done lines only.
  s.page.lineTapped(s.keyOf(u"milk"_s));
  card.deleteTapped();
  QCOMPARE(s.shop().buyTodoInfoList().size(), 1);
  QCOMPARE(s.shop().buyTodoInfoList().first().singFoodInfo->name, u"egg"_s);
}

void TestBuyTodoLogic::addSheetSuggestions() {
  // In the list tomato adds up to 2 + 1 = 3个, with salad's 300g kept apart because its unit
  // differs.
  Shop s({recipe(u"soup"_s, {line(u"tomato"_s, u"2个"_s)}), recipe(u"salad"_s, {line(u"tomato"_s, u"300g"_s)}),
          single(u"tomato"_s, u"1个"_s)});
  BuyTodoAddLogic add;
  add.setShopping(&s.h->buyTodo);
  // The stub answers without suspending, so its units can be checked straight after init() without
  // running the event loop. Its g repeats a unit of the list and must be dropped, which leaves 斤
  // as the one addition.
  add.setUnitQuery([](QString name) -> QCoro::Task<QStringList> {
    co_return name == u"tomato"_s ? QStringList{u"斤"_s, u"g"_s} : QStringList{};
  });
  add.setInitialName(u"tomato"_s);
  add.init();
  // The list's units first, then those of recipes, each once.
  QCOMPARE(add.existingText(), u"清单中已有：3个+300g"_s);
  QCOMPARE(add.units(), (QStringList{u"个"_s, u"g"_s, u"斤"_s}));
  // With a name already given, the name field doesn't ask for the focus; a sheet opened without a
  // name does.
  QVERIFY(!add.focusName());
  // No such group: the line goes; an empty name hides it too but keeps the units.
  add.setNameText(u"carrot"_s);
  QCOMPARE(add.existingText(), QString());
  QVERIFY(add.units().isEmpty());
  // The units were emptied by carrot, so tomato is entered again first; otherwise clearing the
  // name would have no units to keep.
  add.setNameText(u"tomato"_s);
  add.setNameText(QString());
  QCOMPARE(add.existingText(), QString());
  QCOMPARE(add.units(), (QStringList{u"个"_s, u"g"_s, u"斤"_s}));
}

void TestBuyTodoLogic::addSheetSlowQueryNeverOverwritesANewerName() {
  Shop s;
  Gate gate;
  BuyTodoAddLogic add;
  add.setShopping(&s.h->buyTodo);
  // The name is taken by value because a coroutine's reference parameter could dangle once it
  // suspends. The gate is captured by reference and is declared before the logic, so it outlives
  // the stored query.
  add.setUnitQuery([&gate](QString name) -> QCoro::Task<QStringList> {
    if (name == u"to"_s) {
      auto opened = qCoro(&gate, &Gate::opened);
      // The query for "to" stops here until the test opens the gate, while the one for "tom"
      // answers at once. The older answer therefore arrives last.
      co_await std::move(opened);
      co_return QStringList{u"to-unit"_s};
    }
    co_return QStringList{name + u"-unit"_s};
  });
  add.init();
  add.setNameText(u"to"_s);
  add.setNameText(u"tom"_s);
  QCOMPARE(add.units(), QStringList{u"tom-unit"_s});
  Q_EMIT gate.opened();
  // Gives a resumption that was queued rather than direct its chance to run, so the late answer
  // has really come in before the units are compared again.
  QCoreApplication::processEvents();
  QCOMPARE(add.units(), QStringList{u"tom-unit"_s});
}

void TestBuyTodoLogic::addAndEditLines() {
  Shop s({recipe(u"soup"_s, {line(u"leek"_s, u"1根"_s)})}, false);
  BuyTodoAddLogic add;
  add.setShopping(&s.h->buyTodo);
  add.init();
  QVERIFY(add.isAdd());
  QVERIFY(add.focusName());
  // An empty name blocks; an empty amount does not.
  QVERIFY(!add.canConfirm());
  QVERIFY(!add.ok());
  QCOMPARE(s.shop().buyTodoInfoList().size(), 1);
  add.setNameText(u"egg"_s);
  QVERIFY(add.ok());
  QCOMPARE(s.shop().buyTodoInfoList().size(), 2);
  // A new line goes to the front of the list, ahead of the recipe that was there before.
  QCOMPARE(s.shop().buyTodoInfoList().first().singFoodInfo->name, u"egg"_s);
  QVERIFY(s.stored()->contains(u"egg"_s));
  QVERIFY(s.analytics.names().contains(u"shopping_item_add_finished"_s));

  // Renaming a recipe's line moves it to another ingredient group; the recipe keeps it.
  BuyTodoAddLogic edit;
  edit.setShopping(&s.h->buyTodo);
  // The key has to be set before init(), which fills the name and amount from that line and makes
  // the sheet an edit instead of an addition.
  edit.setLineKey(s.keyOf(u"leek"_s));
  edit.init();
  QVERIFY(!edit.isAdd());
  QCOMPARE(edit.nameText(), u"leek"_s);
  QCOMPARE(edit.amountText(), u"1根"_s);
  edit.setNameText(u"egg"_s);
  edit.setAmountText(u"3个"_s);
  QVERIFY(edit.ok());
  const auto& rows = s.page.entryModel()->rows();
  QCOMPARE(rows.size(), 2);
  QCOMPARE(rows.at(1).title, u"soup"_s);
  QCOMPARE(rows.at(1).lines.at(0).name, u"egg"_s);
  // The single egg and the recipe's renamed line now share one ingredient group of two lines,
  // although the list is shown by recipe: the groups are kept up in both modes.
  QCOMPARE(s.shop().typeFoodList().size(), 1);
  QCOMPARE(s.shop().typeFoodList().first().sonList.size(), 2);
}

void TestBuyTodoLogic::groupSheetRenamesAndMerges() {
  Shop s({single(u"onion"_s, u"1个"_s), recipe(u"soup"_s, {line(u"onion"_s, u"2个"_s)}), single(u"leek"_s)});
  ModifyTypeFoodLogic sheet;
  sheet.setShopping(&s.h->buyTodo);
  // The sheet finds its group by row position, not by name, so the position must come from the
  // current rows.
  sheet.setPosition(s.position(u"onion"_s));
  sheet.init();
  QCOMPARE(sheet.nameText(), u"onion"_s);
  // One field per line, newest first, as the row shows them.
  QCOMPARE(sheet.fields().size(), 2);
  QCOMPARE(sheet.fields().at(0).toMap().value(u"label"_s).toString(), u"数量(soup)"_s);
  QCOMPARE(sheet.fields().at(1).toMap().value(u"label"_s).toString(), u"数量(手动添加)"_s);
  // Nothing changes until the sheet is confirmed.
  const std::optional<QString> before = s.stored();
  // Field 1 is the manually added onion, since the recipe's line comes first; its 1个 becomes 5个.
  sheet.setAmount(1, u"5个"_s);
  sheet.setNameText(u"leek"_s);
  QCOMPARE(s.stored(), before);
  QCOMPARE(s.shop().typeFoodList().size(), 2);
  // Confirmed with the name of another group, the two merge.
  QVERIFY(sheet.apply());
  QCOMPARE(s.shop().typeFoodList().size(), 1);
  // Two onion lines and the leek line end up in one group, so merging loses no line.
  QCOMPARE(s.shop().typeFoodList().first().sonList.size(), 3);
  // The manual line's new 5个 plus the recipe's 2个 make 7个; the original leek line has no amount
  // and adds nothing.
  QCOMPARE(s.row(0).amount, u"7个"_s);
  QVERIFY(s.stored()->contains(u"5个"_s));
}

// Supplies main() with an application object, which signals and event processing rely on. The moc
// include after it is needed because classes with Q_OBJECT are declared in this source file rather
// than in a header.
QTEST_MAIN(TestBuyTodoLogic)
#include "tst_buy_todo_logic.moc"
