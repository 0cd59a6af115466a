// The shopping list page, the home card's pieces and the sheets loaded from their QML files
// on the navigator's stack under the dialog layer, over a test notebook's session; any QML
// warning fails a case.

#include "card_world.h"
#include "main_shell_fakes.h"
#include "navigator_window.h"
#include "qml_page_harness.h"
#include "refused_writes.h"
#include "text_fit.h"

#include "app/session/session_parts.h"
#include "data/info/other_info.h"
#include "pager/buy_todo/buy_todo_pager_logic.h"
#include "view/services/qml_services.h"

#include <QQuickItem>
#include <QScopeGuard>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

BuyTodoInfo single(const QString& name, const QString& amount = {}, bool done = false) {
  BuyTodoInfo e;
  e.type = BuyTodoInfo::kTypeSingle;
  e.singFoodInfo = TodoFoodInfo{done, name, amount.isEmpty() ? std::nullopt : std::optional(amount), {}, {}};
  return e;
}

BuyTodoInfo recipe(const QString& name, const QStringList& lines) {
  BuyTodoInfo e;
  e.type = BuyTodoInfo::kTypeRecipe;
  TodoRecipeInfo g;
  g.name = name;
  QList<TodoFoodInfo> list;
  for (const QString& l : lines) list << TodoFoodInfo{false, l, u"1个"_s, {}, {}};
  g.todoFoodList = list;
  e.todoRecipeInfo = g;
  return e;
}

// The home card's pieces over the session's lists, as the home page puts them together.
const QByteArray kCard = R"(
import QtQuick
import Savorlark
Column {
    width: 400
    property alias logic: card
    BuyTodoCardLogic { id: card; shopping: Session.shopping; pantry: Session.pantry; kit: DialogKit; ports: ShellPorts }
    BuyTodoCardList { logic: card; width: 400 }
    Repeater {
        model: card.rowCount
        delegate: BuyTodoCardRow { required property int index; logic: card; item: index; width: 400 }
    }
}
)";

BuyTodoInfo recipeWith(const QString& name, const QList<std::pair<QString, QString>>& lines) {
  BuyTodoInfo e = recipe(name, {});
  QList<TodoFoodInfo> list;
  for (const auto& [food, amount] : lines) list << TodoFoodInfo{false, food, amount, {}, {}};
  e.todoRecipeInfo->todoFoodList = list;
  return e;
}


// The program's arrangement over a world's session.
struct ShopWindow : NavigatorWindow {
  std::unique_ptr<CardWorld> w;
  std::shared_ptr<WorldSession> session;

  ShopWindow(const QList<BuyTodoInfo>& entries, bool typeFood, int width = 720, const QString& dbPath = u":memory:"_s)
      : w(std::make_unique<CardWorld>(dbPath)), session(std::make_shared<WorldSession>(*w)) {
    w->settings.typeFood = typeFood;
    w->h->loadAll();
    BuyTodoController& shop = w->h->buyTodo;
    shop.buyTodoInfoList() = entries;
    shop.loadFoodGroupList();
    shop.updateIsExistDone();
    shop.refreshAndSave();
    harness->provide<SessionParts>(session);
    harness->provide<MainShellPorts>(w->ports);
    show(width);
  }
  ~ShopWindow() { close(); }
  // Every shown item of this name, top to bottom.
  [[nodiscard]] QList<QQuickItem*> shownAll(const QString& name) const {
    QList<QQuickItem*> out;
    QList<QQuickItem*> stack{item->window()->contentItem()};
    while (!stack.isEmpty()) {
      QQuickItem* i = stack.takeLast();
      if (!i->isVisible()) continue;
      if (i->objectName() == name) out << i;
      stack << i->childItems();
    }
    std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) {
      return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    return out;
  }
  // The by-ingredient rows as the page shows them: "name amount", done ones with "✓".
  [[nodiscard]] QStringList shownGroups() const {
    QStringList out;
    for (QQuickItem* row : shownAll(u"buyTodoFoodRow"_s)) {
      QString text = QmlPageHarness::findItem(row, u"foodRowName"_s)->property("text").toString();
      QQuickItem* amount = QmlPageHarness::findItem(row, u"foodRowAmount"_s);
      if (amount->isVisible()) text += u' ' + amount->property("text").toString();
      if (row->property("done").toBool()) text += u" ✓"_s;
      out << text;
    }
    return out;
  }
  // The item of a shown menu or sheet whose text is this label.
  [[nodiscard]] QQuickItem* shownText(const QString& objectName, const QString& text) const {
    for (QQuickItem* i : shownAll(objectName))
      if (i->property("text").toString() == text || i->property("modelData").toString() == text) return i;
    return nullptr;
  }
  [[nodiscard]] std::optional<QString> stored() const {
    return w->daos.otherDao().contentOf(OtherInfo::kShoppingList);
  }
  [[nodiscard]] BuyTodoPagerLogic* logic() const {
    QObject* top = page();
    return top ? top->property("logic").value<BuyTodoPagerLogic*>() : nullptr;
  }
  // The home card's pieces over this session, over the shopping page in the window.
  std::unique_ptr<QObject> card() {
    open(u"pager/buy_todo/BuyTodoPager.qml"_s);
    auto view = harness->loadText(kCard);
    if (auto* shown = qobject_cast<QQuickItem*>(view.get())) shown->setParentItem(item);
    harness->settle();
    return view;
  }
};

}  // namespace

class TestBuyTodoPages : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void pageModes_data();
  void pageModes();
  void openedInEditMode();
  void emptyList();
  void addSheetAndClearAllDialog();
  void addSheetKeepsWhatWasTyped_data();
  void addSheetKeepsWhatWasTyped();
  void recipeNameDialogRenames();
  void groupSheetKeepsAmounts_data();
  void groupSheetKeepsAmounts();
  void sheetKeys_data();
  void sheetKeys();
  void sheets_data();
  void sheets();
  void cardTitleAndRows();
  void cardTipsFollowTheList();
  void refusedTickKeepsTheList_data();
  void refusedTickKeepsTheList();
  void refusedAddKeepsTheSheet_data() { refusedTickKeepsTheList_data(); }
  void refusedAddKeepsTheSheet();
  void textsFit_data();
  void textsFit();
  void toPantrySheetTextsFit_data();
  void toPantrySheetTextsFit();
};

void TestBuyTodoPages::pageModes_data() {
  QTest::addColumn<bool>("typeFood");
  QTest::addColumn<int>("width");
  QTest::newRow("by ingredient 720") << true << 720;
  QTest::newRow("by ingredient 1280") << true << 1280;
  QTest::newRow("by recipe 720") << false << 720;
  QTest::newRow("by recipe 1280") << false << 1280;
}

void TestBuyTodoPages::pageModes() {
  QFETCH(bool, typeFood);
  QFETCH(int, width);
  ShopWindow s({single(u"egg"_s, u"2个"_s), recipe(u"soup"_s, {u"leek"_s, u"egg"_s})}, typeFood, width);
  s.open(u"pager/buy_todo/BuyTodoPager.qml"_s);
  QVERIFY2(s.logic(), qPrintable(s.harness->problems().join(u'\n')));
  const QString list = typeFood ? u"buyTodoFoodList"_s : u"buyTodoEntryList"_s;
  QVERIFY(s.shown(list));
  QVERIFY(!s.shown(u"buyTodoEditHint"_s));
  QVERIFY(s.shown(u"buyTodoClearAll"_s));
  QVERIFY(s.shown(u"buyTodoShare"_s));
  // Edit mode: the hint, no bottom bar, a check mark; the by-ingredient body sorts by drag.
  s.click(s.shown(u"buyTodoEdit"_s));
  QVERIFY(s.logic()->isEdit());
  QVERIFY(s.shown(u"buyTodoEditHint"_s));
  QVERIFY(!s.shown(u"buyTodoClearAll"_s));
  if (typeFood) QVERIFY(s.shown(u"buyTodoSortList"_s));
  s.click(s.shown(u"buyTodoEdit"_s));
  QVERIFY(!s.logic()->isEdit());
  QVERIFY(s.shown(u"buyTodoClearAll"_s));
  // A tap on a row ticks it.
  s.click(s.shown(typeFood ? u"foodRowHead"_s : u"entryLine"_s));
  QVERIFY(s.logic()->isExistDone());
  QVERIFY(s.shown(u"buyTodoClearDone"_s)->isEnabled());
  // The grouping changes under the open page.
  s.w->h->buyTodo.updateIsTypeFood(!typeFood);
  s.w->h->buyTodo.refreshAndSave();
  s.harness->settle();
  QVERIFY(s.shown(typeFood ? u"buyTodoEntryList"_s : u"buyTodoFoodList"_s));
  SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
}

void TestBuyTodoPages::openedInEditMode() {
  ShopWindow s({single(u"egg"_s)}, true);
  auto analytics = std::make_shared<FakeAnalyticsRecorder>();
  s.harness->provide(std::make_shared<Telemetry>(analytics));
  s.open(u"pager/buy_todo/BuyTodoPager.qml"_s, {{u"routeArguments"_s, QVariantMap{{u"isEdit"_s, true}}}});
  QVERIFY(s.logic());
  // Once drawn, the page is counted as a view of the shopping surface, once.
  QCOMPARE(analytics->events.size(), 1);
  QCOMPARE(analytics->events.first().name, u"product_surface_viewed"_s);
  QVERIFY(FakeAnalyticsRecorder::line(analytics->events.first()).contains(u"shopping"_s));
  QVERIFY(s.logic()->isEdit());
  QVERIFY(s.shown(u"buyTodoEditHint"_s));
  QVERIFY(!s.shown(u"buyTodoAdd"_s));
  QVERIFY(!s.shown(u"buyTodoEdit"_s));
  QVERIFY(!s.shown(u"buyTodoClearAll"_s));
  SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
}

void TestBuyTodoPages::emptyList() {
  ShopWindow s({}, true);
  s.open(u"pager/buy_todo/BuyTodoPager.qml"_s);
  QVERIFY(s.logic());
  QVERIFY(!s.shown(u"buyTodoClearAll"_s)->isEnabled());
  QVERIFY(!s.shown(u"buyTodoClearDone"_s)->isEnabled());
  QVERIFY(s.shown(u"buyTodoShare"_s)->isEnabled());
  QVERIFY(!s.shown(u"buyTodoNoData"_s));
  s.click(s.shown(u"buyTodoEdit"_s));
  QVERIFY(s.shown(u"buyTodoNoData"_s));
  SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
}

void TestBuyTodoPages::addSheetAndClearAllDialog() {
  ShopWindow s({single(u"egg"_s)}, true);
  s.open(u"pager/buy_todo/BuyTodoPager.qml"_s);
  QVERIFY(s.logic());
  s.click(s.shown(u"buyTodoAdd"_s));
  QVERIFY(s.shown(u"buyTodoAddPop"_s));
  QVERIFY(s.shown(u"buyTodoAddName"_s));
  QVERIFY(!s.shown(u"buyTodoAddConfirm"_s)->isEnabled());
  s.click(s.shown(u"buyTodoAddCancel"_s));
  QVERIFY(s.dialogs->routes().isEmpty());
  QCOMPARE(s.w->h->buyTodo.buyTodoInfoList().size(), 1);
  // Clearing everything asks first; "清理" empties the list.
  s.click(s.shown(u"buyTodoClearAll"_s));
  QCOMPARE(s.shown(u"dialogContent"_s)->property("text").toString(), u"清理全部食物，包括已完成的和未完成的。"_s);
  s.click(s.shown(u"dialogButton1"_s));
  QVERIFY(s.dialogs->routes().isEmpty());
  QVERIFY(s.w->h->buyTodo.buyTodoInfoList().isEmpty());
  QVERIFY(!s.shown(u"buyTodoClearAll"_s)->isEnabled());
  SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
}

namespace {
// The single lines the list holds, "name:amount", in its order.
QStringList shoppingLines(BuyTodoController& shop) {
  QStringList out;
  for (const BuyTodoInfo& e : shop.buyTodoInfoList())
    if (e.singFoodInfo)
      out << e.singFoodInfo->name.value_or(QString()) + u':' + e.singFoodInfo->proportion.value_or(QString());
  return out;
}
}  // namespace

void TestBuyTodoPages::addSheetKeepsWhatWasTyped_data() {
  QTest::addColumn<QString>("amount");
  QTest::addColumn<bool>("confirm");
  QTest::addColumn<QStringList>("lines");
  QTest::newRow("cancel") << u"500g"_s << false << QStringList{u"milk:1L"_s};
  QTest::newRow("name and amount") << u"500g"_s << true << QStringList{u"egg:500g"_s, u"milk:1L"_s};
  QTest::newRow("name alone") << QString() << true << QStringList{u"egg:"_s, u"milk:1L"_s};
}

// What is typed into the add sheet becomes the line: its name and its amount with the unit.
void TestBuyTodoPages::addSheetKeepsWhatWasTyped() {
  QFETCH(QString, amount);
  QFETCH(bool, confirm);
  QFETCH(QStringList, lines);
  ShopWindow s({single(u"milk"_s, u"1L"_s)}, true);
  s.open(u"pager/buy_todo/BuyTodoPager.qml"_s);
  QVERIFY(s.logic());
  s.click(s.shown(u"buyTodoAdd"_s));
  QVERIFY(s.shown(u"buyTodoAddPop"_s));
  // The name field has the focus at opening; Enter moves on to the amount.
  s.type(u"egg"_s);
  QTest::keyClick(s.item->window(), Qt::Key_Return);
  s.type(amount);
  QCOMPARE(s.shown(u"buyTodoAddName"_s)->property("text").toString(), u"egg"_s);
  QCOMPARE(s.shown(u"buyTodoAddAmount"_s)->property("text").toString(), amount);
  s.click(s.shown(confirm ? u"buyTodoAddConfirm"_s : u"buyTodoAddCancel"_s));
  QVERIFY(s.dialogs->routes().isEmpty());
  BuyTodoController& shop = s.w->h->buyTodo;
  QCOMPARE(shoppingLines(shop), lines);
  shop.load();
  QCOMPARE(shoppingLines(shop), lines);
  SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
}

void TestBuyTodoPages::recipeNameDialogRenames() {
  ShopWindow s({recipe(u"soup"_s, {u"leek"_s})}, false);
  s.open(u"pager/buy_todo/BuyTodoPager.qml"_s);
  QVERIFY(s.logic());
  // A right click on the recipe's title asks for its new name, prefilled.
  s.click(s.shown(u"entryRecipeTitle"_s), Qt::RightButton);
  QTRY_VERIFY(s.shown(u"textInputDialog"_s));
  QQuickItem* field = QmlPageHarness::findItem(s.shown(u"textInputDialog"_s), u"dialogField"_s);
  QVERIFY(field);
  QCOMPARE(field->property("text").toString(), u"soup"_s);
  field->forceActiveFocus();
  QTest::keySequence(s.item->window(), QKeySequence::SelectAll);
  for (const char c : {'s', 't', 'e', 'w'}) QTest::keyClick(s.item->window(), c);
  s.harness->settle();
  s.click(s.shown(u"dialogOk"_s));
  QTRY_COMPARE(s.w->h->buyTodo.buyTodoInfoList().first().todoRecipeInfo->name, u"stew"_s);
  QVERIFY(s.dialogs->routes().isEmpty());
  SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
}

void TestBuyTodoPages::groupSheetKeepsAmounts_data() {
  QTest::addColumn<QString>("leaveBy");
  QTest::addColumn<bool>("applied");
  QTest::newRow("update button") << u"modifyTypeFoodConfirm"_s << true;
  QTest::newRow("Enter") << u"Enter"_s << true;
  QTest::newRow("cancel button") << u"modifyTypeFoodCancel"_s << false;
  QTest::newRow("Esc") << u"Esc"_s << false;
}

void TestBuyTodoPages::groupSheetKeepsAmounts() {
  QFETCH(QString, leaveBy);
  QFETCH(bool, applied);
  ShopWindow s({recipeWith(u"soup"_s, {{u"leek"_s, u"1根"_s}, {u"egg"_s, u"930g"_s}}),
                recipeWith(u"stew"_s, {{u"egg"_s, u"2个"_s}, {u"salt"_s, u"80g"_s}})},
               true);
  s.open(u"pager/buy_todo/BuyTodoPager.qml"_s);
  QVERIFY(s.logic());
  const QStringList before{u"leek 1根"_s, u"egg 2个+930g"_s, u"salt 80g"_s};
  QCOMPARE(s.shownGroups(), before);
  // The egg group's lines, opened, newest first.
  QQuickItem* eggRow = s.shownAll(u"buyTodoFoodRow"_s).at(1);
  s.click(QmlPageHarness::findItem(eggRow, u"foodRowOpen"_s));
  const auto memberLabels = [&] {
    QStringList out;
    for (QQuickItem* m : s.shownAll(u"foodRowMemberLabel"_s)) out << m->property("text").toString();
    return out;
  };
  QCOMPARE(memberLabels(), (QStringList{u"stew"_s, u"soup"_s}));
  // Right click on the group, "修改": its name and one amount per line.
  s.click(QmlPageHarness::findItem(s.shownAll(u"buyTodoFoodRow"_s).at(1), u"foodRowHead"_s), Qt::RightButton);
  s.click(s.shownText(u"floatMenuItem"_s, u"修改"_s));
  QTRY_VERIFY(s.shown(u"modifyTypeFoodTodoPop"_s));
  QCOMPARE(s.shown(u"modifyTypeFoodTitle"_s)->property("text").toString(), u"修改"_s);
  const QList<QQuickItem*> amounts = s.shownAll(u"modifyTypeFoodAmount"_s);
  QCOMPARE(amounts.size(), 2);
  QCOMPARE(amounts.at(0)->property("text").toString(), u"2个"_s);
  QCOMPARE(amounts.at(1)->property("text").toString(), u"930g"_s);
  QQuickItem* name = s.shown(u"modifyTypeFoodName"_s);
  name->forceActiveFocus();
  QTest::keyClick(s.item->window(), Qt::Key_End);
  QTest::keyClick(s.item->window(), 's');
  amounts.at(0)->forceActiveFocus();
  QTest::keySequence(s.item->window(), QKeySequence::SelectAll);
  for (const char c : {'3', 'g'}) QTest::keyClick(s.item->window(), c);
  s.harness->settle();
  // Nothing changes while the sheet is open.
  QCOMPARE(s.shownGroups(), before);
  const std::optional<QString> storedBefore = s.stored();
  if (leaveBy == u"Enter"_s) QTest::keyClick(s.item->window(), Qt::Key_Return);
  else if (leaveBy == u"Esc"_s) QTest::keyClick(s.item->window(), Qt::Key_Escape);
  else s.click(s.shown(leaveBy));
  s.harness->settle();
  QTRY_VERIFY(s.dialogs->routes().isEmpty());
  const QStringList after =
      applied ? QStringList{u"leek 1根"_s, u"eggs 933g"_s, u"salt 80g"_s} : before;
  QCOMPARE(s.shownGroups(), after);
  if (applied) {
    QVERIFY(s.stored()->contains(u"\"eggs\""_s));
    QVERIFY(s.stored()->contains(u"3g"_s));
  } else {
    QCOMPARE(s.stored(), storedBefore);
  }
  const QStringList membersShown = memberLabels();
  QCOMPARE(membersShown, (QStringList{u"stew"_s, u"soup"_s}));
  // A tick, then the page left and opened again: every amount and the done mark stay.
  s.click(QmlPageHarness::findItem(s.shownAll(u"buyTodoFoodRow"_s).at(0), u"foodRowHead"_s));
  QStringList ticked = after;
  ticked[0] += u" ✓"_s;
  QCOMPARE(s.shownGroups(), ticked);
  s.open(u"pager/buy_todo/BuyTodoPager.qml"_s);
  QCOMPARE(s.shownGroups(), ticked);
  QCOMPARE(memberLabels(), membersShown);
  SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
}

void TestBuyTodoPages::sheetKeys_data() {
  QTest::addColumn<QString>("sheet");      // add, group (the milk group) or toPantry
  QTest::addColumn<QStringList>("steps");  // keys pressed, "type:…" types a text
  QTest::addColumn<QString>("list");       // the shopping lines after, "name:amount"
  QTest::addColumn<QString>("pantry");     // the pantry's item names after
  const QString before = u"milk:1L egg:2个"_s;
  QTest::newRow("add: Enter moves on, Enter adds")
      << u"add"_s << QStringList{u"type:leek"_s, u"Return"_s, u"type:300g"_s, u"Return"_s}
      << u"leek:300g milk:1L egg:2个"_s << QString();
  QTest::newRow("add: Enter after the name alone, Enter adds")
      << u"add"_s << QStringList{u"type:leek"_s, u"Return"_s, u"Return"_s} << u"leek: milk:1L egg:2个"_s << QString();
  QTest::newRow("add: nothing typed, Enter stays, Esc")
      << u"add"_s << QStringList{u"Return"_s, u"open"_s, u"Esc"_s} << before << QString();
  QTest::newRow("add: Esc after typing") << u"add"_s << QStringList{u"type:leek"_s, u"Return"_s, u"type:300g"_s, u"Esc"_s}
                                         << before << QString();
  // Tab: the name, the amount, then "取消" and the add button.
  QTest::newRow("add: Tab to 取消, Enter")
      << u"add"_s << QStringList{u"type:leek"_s, u"Tab"_s, u"type:300g"_s, u"Tab"_s, u"Return"_s} << before << QString();
  QTest::newRow("add: Tab to 添加, Enter")
      << u"add"_s << QStringList{u"type:leek"_s, u"Tab"_s, u"type:300g"_s, u"Tab"_s, u"Tab"_s, u"Return"_s}
      << u"leek:300g milk:1L egg:2个"_s << QString();
  QTest::newRow("group: Enter in the name") << u"group"_s << QStringList{u"End"_s, u"type:s"_s, u"Return"_s}
                                            << u"milks:1L egg:2个"_s << QString();
  QTest::newRow("group: Enter in the amount")
      << u"group"_s << QStringList{u"Tab"_s, u"End"_s, u"type:5"_s, u"Return"_s} << u"milk:1L5 egg:2个"_s << QString();
  QTest::newRow("group: Esc") << u"group"_s << QStringList{u"End"_s, u"type:s"_s, u"Esc"_s} << before << QString();
  // With nothing ticked the add button waits: the keyboard starts on the first group's check
  // box (not on the tip's "查看详情" above it), Space ticks it, Enter adds as the default button.
  QTest::newRow("to pantry: a box ticked, Enter")
      << u"toPantry"_s << QStringList{u"on:todoGroupCheck"_s, u"Space"_s, u"Return"_s} << u"egg:2个"_s << u"milk"_s;
  QTest::newRow("to pantry: a box ticked, Esc")
      << u"toPantry"_s << QStringList{u"on:todoGroupCheck"_s, u"Space"_s, u"Esc"_s} << before << QString();
}

// The shopping list's sheets by the keyboard alone: Enter in the last field (or on a check
// box) confirms, as the dialog's default button, an earlier field's Enter moves on, Esc
// leaves everything as it was.
void TestBuyTodoPages::sheetKeys() {
  QFETCH(QString, sheet);
  QFETCH(QStringList, steps);
  QFETCH(QString, list);
  QFETCH(QString, pantry);
  ShopWindow s({single(u"milk"_s, u"1L"_s), single(u"egg"_s, u"2个"_s)}, true);
  // The shopping-to-pantry sheet is opened from the home card's menu, the others on the page.
  std::unique_ptr<QObject> view;
  if (sheet == u"toPantry"_s) {
    view = s.card();
    QVERIFY2(view, qPrintable(s.harness->problems().join(u'\n')));
  } else {
    s.open(u"pager/buy_todo/BuyTodoPager.qml"_s);
    QVERIFY(s.logic());
  }
  if (sheet == u"add"_s) {
    s.click(s.shown(u"buyTodoAdd"_s));
    QTRY_VERIFY(s.shown(u"buyTodoAddPop"_s));
  } else if (sheet == u"group"_s) {
    s.click(QmlPageHarness::findItem(s.shownAll(u"buyTodoFoodRow"_s).at(0), u"foodRowHead"_s), Qt::RightButton);
    s.click(s.shownText(u"floatMenuItem"_s, u"修改"_s));
    QTRY_VERIFY(s.shown(u"modifyTypeFoodTodoPop"_s));
    QCOMPARE(s.shown(u"modifyTypeFoodName"_s)->property("text").toString(), u"milk"_s);
  } else {
    s.click(s.shown(u"buyTodoCardMenu"_s));
    QTRY_VERIFY(s.shownText(u"floatMenuItem"_s, u"加入库存"_s));
    s.click(s.shownText(u"floatMenuItem"_s, u"加入库存"_s));
    QTRY_VERIFY(s.shown(u"todoAddToInventoryBody"_s));
  }
  QQuickWindow* window = s.item->window();
  QVERIFY(page_input::waitStill(window));
  s.harness->settle();
  for (const QString& step : std::as_const(steps)) {
    if (step.startsWith(u"type:"_s)) s.type(step.mid(5));
    else if (step == u"Return"_s) QTest::keyClick(window, Qt::Key_Return);
    else if (step == u"Tab"_s) QTest::keyClick(window, Qt::Key_Tab);
    else if (step == u"Esc"_s) QTest::keyClick(window, Qt::Key_Escape);
    else if (step == u"Space"_s) QTest::keyClick(window, Qt::Key_Space);
    else if (step == u"End"_s) QTest::keyClick(window, Qt::Key_End);
    else if (step == u"open"_s) QVERIFY2(!s.dialogs->routes().isEmpty(), "the sheet closed");
    // "on:name": that control has the keyboard, with its ring.
    else if (step.startsWith(u"on:"_s)) {
      QTRY_VERIFY(window->activeFocusItem());
      QCOMPARE(window->activeFocusItem()->objectName(), step.mid(3));
      QVERIFY(window->activeFocusItem()->property("visualFocus").toBool());
    }
    // "tab:name": Tab until that control has the keyboard, as a user reaches it.
    else if (step.startsWith(u"tab:"_s)) {
      const auto focused = [&] { return window->activeFocusItem() && window->activeFocusItem()->objectName() == step.mid(4); };
      for (int i = 0; i < 10 && !focused(); ++i) QTest::keyClick(window, Qt::Key_Tab);
      QVERIFY2(focused(), qPrintable(step));
    }
    s.harness->settle();
  }
  QTRY_VERIFY(s.dialogs->routes().isEmpty());
  QStringList lines;
  for (const BuyTodoInfo& e : s.w->h->buyTodo.buyTodoInfoList())
    if (e.singFoodInfo)
      lines << e.singFoodInfo->name.value_or(QString()) + u':' + e.singFoodInfo->proportion.value_or(QString());
  QCOMPARE(lines.join(u' '), list);
  QStringList names;
  for (const auto& section : s.w->h->inventory.showList())
    for (const auto& i : section.dataList) names << i->name.value_or(QString());
  QCOMPARE(names.join(u' '), pantry);
  view.reset();
  SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
}

void TestBuyTodoPages::sheets_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("width");
  for (int width : {720, 1280}) {
    QTest::addRow("add %d", width) << u"view/popup/BuyTodoAddPop.qml"_s << width;
    QTest::addRow("group %d", width) << u"view/popup/ModifyTypeFoodTodoPop.qml"_s << width;
  }
}

void TestBuyTodoPages::sheets() {
  QFETCH(QString, path);
  QFETCH(int, width);
  ShopWindow s({single(u"egg"_s, u"2个"_s), recipe(u"soup"_s, {u"egg"_s})}, true, width);
  s.open(u"pager/buy_todo/BuyTodoPager.qml"_s);
  QVERIFY(s.logic());
  const QVariantMap props{{u"shopping"_s, QVariant::fromValue(&s.w->h->buyTodo)},
                          {u"pantry"_s, QVariant::fromValue(&s.w->h->inventory)},
                          {u"position"_s, 0},
                          {u"initialName"_s, u"egg"_s}};
  QVariantMap given = props;
  if (path.contains(u"Modify"_s)) {
    given.remove(u"pantry"_s);
    given.remove(u"initialName"_s);
  } else {
    given.remove(u"position"_s);
  }
  const int route = s.harness->dialogs().showCupBottomSheetNoScroll(QmlPageHarness::moduleUrl(path), given);
  QVERIFY(route >= 0);
  s.harness->settle();
  if (path.contains(u"Modify"_s)) {
    QCOMPARE(s.shown(u"modifyTypeFoodName"_s)->property("text").toString(), u"egg"_s);
  } else {
    // Opened with a name: what the list holds of it shows at once.
    QCOMPARE(s.shown(u"buyTodoAddExisting"_s)->property("text").toString(), u"清单中已有：3个"_s);
    QVERIFY(s.shown(u"buyTodoAddConfirm"_s)->isEnabled());
  }
  s.harness->dialogs().back();
  s.harness->settle();
  QVERIFY(s.dialogs->routes().isEmpty());
  SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
}

void TestBuyTodoPages::cardTitleAndRows() {
  ShopWindow s({single(u"a"_s), single(u"b"_s), single(u"c"_s, {}, true)}, true);
  auto view = s.card();
  QVERIFY2(view, qPrintable(s.harness->problems().join(u'\n')));
  auto* cardItem = qobject_cast<QQuickItem*>(view.get());
  QCOMPARE(QmlPageHarness::findItem(cardItem, u"buyTodoCardDelete"_s)->opacity() > 0, true);
  int rows = 0;
  for (QQuickItem* child : cardItem->childItems())
    if (child->objectName() == u"buyTodoCardRow"_s) ++rows;
  QCOMPARE(rows, 2);
  // A tap on a cell ticks its group, and the cell shows it at once.
  s.click(QmlPageHarness::findItem(cardItem, u"foodCell"_s));
  QVERIFY(s.w->h->buyTodo.typeFoodList().first().isDone());
  QCOMPARE(QmlPageHarness::findItem(cardItem, u"buyTodoFoodRow"_s)->property("done").toBool(), true);
  s.click(QmlPageHarness::findItem(cardItem, u"foodCell"_s));
  QVERIFY(!s.w->h->buyTodo.typeFoodList().first().isDone());
  // The delete button clears the done line and fades out.
  s.click(QmlPageHarness::findItem(cardItem, u"buyTodoCardDelete"_s));
  QCOMPARE(s.w->h->buyTodo.buyTodoInfoList().size(), 2);
  QTRY_COMPARE(QmlPageHarness::findItem(cardItem, u"buyTodoCardDelete"_s)->opacity(), 0.0);
  // Invisible, it still takes presses but asks nothing: a right click opens no dialog.
  s.click(QmlPageHarness::findItem(cardItem, u"buyTodoCardDelete"_s), Qt::RightButton);
  QVERIFY(s.dialogs->routes().isEmpty());
  QCOMPARE(s.w->h->buyTodo.buyTodoInfoList().size(), 2);
  // With a done line again, the right click asks before clearing everything.
  s.w->h->buyTodo.updateSingFood(*s.w->h->buyTodo.buyTodoInfoList().first().singFoodInfo);
  s.harness->settle();
  s.click(QmlPageHarness::findItem(cardItem, u"buyTodoCardDelete"_s), Qt::RightButton);
  QCOMPARE(s.shown(u"dialogContent"_s)->property("text").toString(), u"清理全部食物，包括已完成的和未完成的。"_s);
  s.click(s.shown(u"dialogButton0"_s));
  QVERIFY(s.dialogs->routes().isEmpty());
  QCOMPARE(s.w->h->buyTodo.buyTodoInfoList().size(), 2);
  view.reset();
  SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
}

// Under the card's title: how to mark a line bought until one is ticked, then how to clear
// what was bought while a line is done; closing that tip hides it for good.
void TestBuyTodoPages::cardTipsFollowTheList() {
  ShopWindow s({single(u"a"_s), single(u"b"_s)}, true);
  auto view = s.card();
  QVERIFY2(view, qPrintable(s.harness->problems().join(u'\n')));
  auto* cardItem = qobject_cast<QQuickItem*>(view.get());
  QQuickItem* doneTip = QmlPageHarness::findItem(cardItem, u"doneBuyTodoTip"_s);
  QQuickItem* clearTip = QmlPageHarness::findItem(cardItem, u"clearBuyTodoTip"_s);
  QVERIFY(doneTip && clearTip);
  QVERIFY(doneTip->isVisible() && doneTip->height() > 0);
  QVERIFY(!clearTip->isVisible());
  s.click(QmlPageHarness::findItem(cardItem, u"foodCell"_s));
  QVERIFY(s.w->h->buyTodo.typeFoodList().first().isDone());
  QTRY_VERIFY(clearTip->isVisible());
  QVERIFY(!doneTip->isVisible());
  QCOMPARE(doneTip->height(), 0.0);
  // Unticked again, the ticking tip stays away: it was followed.
  s.click(QmlPageHarness::findItem(cardItem, u"foodCell"_s));
  QVERIFY(!s.w->h->buyTodo.typeFoodList().first().isDone());
  QVERIFY(!clearTip->isVisible());
  QVERIFY(!doneTip->isVisible());
  s.click(QmlPageHarness::findItem(cardItem, u"foodCell"_s));
  QTRY_VERIFY(clearTip->isVisible());
  s.click(QmlPageHarness::findItem(clearTip, u"bubbleClose"_s));
  QTRY_VERIFY(!clearTip->isVisible());
  QVERIFY(!s.harness->env().services().noSqlData->isShowClearBuyTodoTip());
  view.reset();
  SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
}

void TestBuyTodoPages::refusedTickKeepsTheList_data() {
  QTest::addColumn<bool>("locked");
  QTest::addColumn<QString>("message");
  QTest::newRow("locked by another program") << true << u"无法保存：笔记本正被另一个程序使用"_s;
  QTest::newRow("read-only") << false << u"无法保存：没有写入权限"_s;
}

// A tick on the shopping page and on the home card while the notebook refuses writes: the
// program goes on, says why, and both show the list as stored.
void TestBuyTodoPages::refusedTickKeepsTheList() {
  QFETCH(bool, locked);
  QFETCH(QString, message);
  QTemporaryDir dir;
  const QString path = dir.filePath(u"db.sqlite"_s);
  ShopWindow s({single(u"egg"_s), recipe(u"soup"_s, {u"leek"_s})}, false, 720, path);
  s.open(u"pager/buy_todo/BuyTodoPager.qml"_s);
  QVERIFY2(s.logic(), qPrintable(s.harness->problems().join(u'\n')));
  FakeDialogHost host;
  host.width = 600;  // snack bars go to the page at once
  s.harness->dialogs().setHost(&host);
  const auto storedText = [&] { return s.w->db->otherDao().contentOf(OtherInfo::kShoppingList); };
  const auto before = storedText();
  const auto anyDone = [&] {
    for (const BuyTodoInfo& e : s.w->h->buyTodo.buyTodoInfoList()) {
      if (e.singFoodInfo && e.singFoodInfo->isDone) return true;
      if (e.todoRecipeInfo && e.todoRecipeInfo->isDone()) return true;
    }
    return false;
  };
  std::unique_ptr<QObject> view;
  {
    RefusedWrites refused(*s.w->db, path, locked ? RefusedWrites::Kind::locked : RefusedWrites::Kind::readOnly);
    // The shopping page's row.
    s.click(s.shown(u"entryLine"_s));
    QCOMPARE(host.snacks.size(), 1);
    QCOMPARE(host.snacks.constLast().value(u"message"_s).toString(), message);
    QVERIFY(!anyDone());
    QVERIFY(!s.logic()->isExistDone());
    // The home card's row.
    view = s.harness->loadText(kCard);
    QVERIFY2(view, qPrintable(s.harness->problems().join(u'\n')));
    auto* cardItem = qobject_cast<QQuickItem*>(view.get());
    cardItem->setParentItem(s.item);
    s.harness->settle();
    s.click(QmlPageHarness::findItem(cardItem, u"entryLine"_s));
    QCOMPARE(host.snacks.size(), 2);
    QVERIFY(!anyDone());
  }
  QCOMPARE(storedText(), before);
  // Writes go through again: the same tap ticks and stores.
  s.click(QmlPageHarness::findItem(qobject_cast<QQuickItem*>(view.get()), u"entryLine"_s));
  QVERIFY(anyDone());
  QVERIFY(storedText() != before);
  QCOMPARE(host.snacks.size(), 2);
  s.harness->dialogs().releaseHost(&host);
  view.reset();
  SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
}

// The add sheet's confirm while the notebook refuses writes: the program goes on, says why,
// the list holds what is stored and the sheet stays open with what was typed, so the same
// confirm stores it once writes go through again.
void TestBuyTodoPages::refusedAddKeepsTheSheet() {
  QFETCH(bool, locked);
  QFETCH(QString, message);
  QTemporaryDir dir;
  const QString path = dir.filePath(u"db.sqlite"_s);
  ShopWindow s({single(u"milk"_s, u"1L"_s)}, true, 720, path);
  s.open(u"pager/buy_todo/BuyTodoPager.qml"_s);
  QVERIFY2(s.logic(), qPrintable(s.harness->problems().join(u'\n')));
  BuyTodoController& shop = s.w->h->buyTodo;
  const auto before = s.stored();
  s.click(s.shown(u"buyTodoAdd"_s));
  QVERIFY(s.shown(u"buyTodoAddPop"_s));
  s.type(u"egg"_s);
  QTest::keyClick(s.item->window(), Qt::Key_Return);
  s.type(u"2"_s);
  {
    // Only the snack bar goes to a host of the test's; the sheet stays on the window's.
    DialogHost* window = s.harness->dialogs().dialogHost();
    FakeDialogHost host;
    host.width = 600;
    s.harness->dialogs().setHost(&host);
    const auto release = qScopeGuard([&] { s.harness->dialogs().setHost(window); });
    RefusedWrites refused(*s.w->db, path, locked ? RefusedWrites::Kind::locked : RefusedWrites::Kind::readOnly);
    s.click(s.shown(u"buyTodoAddConfirm"_s));
    QCOMPARE(host.snacks.size(), 1);
    QCOMPARE(host.snacks.constLast().value(u"message"_s).toString(), message);
    QCOMPARE(shoppingLines(shop), QStringList{u"milk:1L"_s});
    QVERIFY(s.shown(u"buyTodoAddPop"_s));
    QCOMPARE(s.shown(u"buyTodoAddName"_s)->property("text").toString(), u"egg"_s);
  }
  QCOMPARE(s.stored(), before);
  s.click(s.shown(u"buyTodoAddConfirm"_s));
  QTRY_VERIFY(s.dialogs->routes().isEmpty());
  shop.load();
  QCOMPARE(shoppingLines(shop), (QStringList{u"egg:2"_s, u"milk:1L"_s}));
  SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
}

// Every text of the list fits or wraps, by ingredient and by recipe, in edit mode too, in
// German, Japanese and English, at 720 and 1280 wide and at the default and the largest text
// size.
void TestBuyTodoPages::textsFit_data() { text_fit::addRows(); }

void TestBuyTodoPages::textsFit() {
  QFETCH(int, width);
  for (const bool typeFood : {true, false}) {
    ShopWindow s({single(u"Eier"_s, u"2"_s), single(u"Milch"_s, u"1 l"_s, true),
                  recipeWith(u"Suppe"_s, {{u"Lauch"_s, u"300 g"_s}, {u"Eier"_s, u"1"_s}})},
                 typeFood, width);
    text_fit::Conditions reading(*s.harness);
    s.open(u"pager/buy_todo/BuyTodoPager.qml"_s);
    QVERIFY2(s.logic(), qPrintable(s.harness->problems().join(u'\n')));
    auto* page = qobject_cast<QQuickItem*>(s.page());
    reading.apply();
    for (const bool edit : {false, true}) {
      if (edit) s.click(s.shown(u"buyTodoEdit"_s));
      QCOMPARE(s.logic()->isEdit(), edit);
      const QStringList cut = text_fit::cutOnceStill(page);
      reading.shot(page, u"shopping-%1%2"_s.arg(typeFood ? u"food"_s : u"recipe"_s, edit ? u"-edit"_s : QString()));
      QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));
    }
    SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
  }
}

// The shopping-to-pantry sheet opened from the home card's menu: its title, subtitle, tip and
// groups fit or wrap in the same languages, widths and text sizes.
void TestBuyTodoPages::toPantrySheetTextsFit_data() { text_fit::addRows(); }

void TestBuyTodoPages::toPantrySheetTextsFit() {
  QFETCH(int, width);
  ShopWindow s({single(u"Eier"_s, u"2"_s), single(u"Milch"_s, u"1 l"_s)}, true, width);
  text_fit::Conditions reading(*s.harness);
  auto view = s.card();
  QVERIFY2(view, qPrintable(s.harness->problems().join(u'\n')));
  reading.apply();
  s.click(s.shown(u"buyTodoCardMenu"_s));
  const QString toPantry = qtTrId("加入库存");
  QTRY_VERIFY(s.shownText(u"floatMenuItem"_s, toPantry));
  s.click(s.shownText(u"floatMenuItem"_s, toPantry));
  QQuickItem* head = nullptr;
  QTRY_VERIFY((head = s.shown(u"todoAddToInventoryHead"_s)));
  QVERIFY(page_input::waitStill(head->window()));
  QQuickItem* sheet = head;
  while (sheet->parentItem() && sheet->objectName() != u"dialogRoute"_s) sheet = sheet->parentItem();
  const QStringList cut = text_fit::cutOnceStill(sheet);
  reading.shot(sheet, u"to-pantry-sheet"_s);
  QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));
  // The title and subtitle keep left of the add button (a line drawn wider runs under it).
  auto* ok = s.shown(u"todoAddToInventoryOk"_s);
  QVERIFY(ok);
  const qreal okLeft = ok->mapToItem(head, QPointF(0, 0)).x();
  for (const QString& name : {u"todoAddToInventoryTitle"_s, u"todoAddToInventorySubtitle"_s}) {
    auto* text = QmlPageHarness::findItem(head, name);
    QVERIFY2(text, qPrintable(name));
    const qreal right = text->mapToItem(head, QPointF(0, 0)).x() + text->property("contentWidth").toReal();
    QVERIFY2(right <= okLeft + 0.5, qPrintable(u"%1 runs to %2, the button stands at %3"_s.arg(name).arg(right).arg(okLeft)));
  }
  QTest::keyClick(head->window(), Qt::Key_Escape);
  QTRY_VERIFY(s.dialogs->routes().isEmpty());
  view.reset();
  SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
}

QTEST_MAIN(TestBuyTodoPages)
#include "tst_buy_todo_pages.moc"
