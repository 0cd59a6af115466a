// The pantry pages and sheets loaded from their QML files over a test notebook's session; any
// QML warning fails a case.

#include "app/navigation/navigator.h"
#include "app/session/session_parts.h"
#include "app/shell/main_shell_ports.h"
#include "base/util/date_util.h"
#include "card_world.h"
#include "pager/inventory/inventory_logic.h"
#include "loaded_page.h"
#include "main_shell_fakes.h"
#include "navigator_window.h"
#include "refused_writes.h"
#include "text_fit.h"
#include "view/popup/inventory_item_handle.h"
#include "page_input.h"

#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStyleHints>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Pages : LoadedPage {
  std::unique_ptr<CardWorld> world;

  explicit Pages(const QStringList& items, const QStringList& groups = {}, const QString& dbPath = u":memory:"_s)
      : world(std::make_unique<CardWorld>(dbPath)) {
    world->h->loadAll();
    if (!groups.isEmpty()) world->h->inventory.addInventoryGroupList(groups);
    for (const QString& spec : items) {
      const QStringList parts = spec.split(u'@');
      const std::optional<QString> group = parts.size() > 1 ? std::optional<QString>(parts[1]) : std::nullopt;
      auto i = std::make_shared<InventoryInfo>(
          InventoryInfo::create(world->h->inventory.getNewInventoryIndex(group), group));
      i->name = parts[0];
      i->weight = 2;
      world->h->inventory.addInventory(i);
    }
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
  }
  ~Pages() {
    page.reset();
    harness->settle();
  }
  [[nodiscard]] QString uidOf(const QString& name) const {
    for (const auto& s : world->h->inventory.showList())
      for (const auto& i : s.dataList)
        if (i->name == name) return i->uid;
    return {};
  }
};

// Every shown item of this name under the window, top to bottom.
QList<QQuickItem*> shownAll(QQuickWindow* window, const QString& name) {
  QList<QQuickItem*> out;
  QList<QQuickItem*> stack{window->contentItem()};
  while (!stack.isEmpty()) {
    QQuickItem* i = stack.takeLast();
    if (!i->isVisible()) continue;
    if (i->objectName() == name) out << i;
    stack << i->childItems();
  }
  std::sort(out.begin(), out.end(),
            [](QQuickItem* a, QQuickItem* b) { return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y(); });
  return out;
}

// A window over a notebook whose pantry holds the given items (name, amount) in no group, with
// "连续输入" off: the add sheet's tests open it from the pantry page.
struct AddSheetWindow : NavigatorWindow {
  CardWorld world;
  InventoryController& pantry = world.h->inventory;
  explicit AddSheetWindow(const QList<std::pair<QString, std::optional<double>>>& items) {
    world.h->loadAll();
    pantry.setIsContinuity(false);
    for (const auto& [name, weight] : items) {
      auto info = std::make_shared<InventoryInfo>(InventoryInfo::create(pantry.getNewInventoryIndex(std::nullopt)));
      info->name = name;
      info->weight = weight;
      pantry.addInventory(info);
    }
    harness->provide<SessionParts>(std::make_shared<WorldSession>(world));
  }
  ~AddSheetWindow() { close(); }
  // The pantry page, then its add sheet with the keyboard in the name field.
  [[nodiscard]] bool openAddSheet() {
    if (!show()) return false;
    open(u"pager/inventory/InventoryPage.qml"_s);
    if (!page() || !shown(u"inventoryAdd"_s)) return false;
    click(shown(u"inventoryAdd"_s));
    return QTest::qWaitFor([this] {
             return shown(u"addInventoryPop"_s) && item->window()->activeFocusItem() == shown(u"addName"_s);
           }) &&
           page_input::waitStill(item->window());
  }
};

}  // namespace

class TestPantryPages : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void emptyPantryShowsTheEmptyView();
  void tabSearchEditAndSelectionBar_data();
  void tabSearchEditAndSelectionBar();
  void selectionBarSharesTheWidthOrScrolls();
  void searchShowsTheItemsWhoseNameHoldsAWord_data();
  void searchShowsTheItemsWhoseNameHoldsAWord();
  void searchFindsAnItemByItsNewName();
  void pickPages_data();
  void pickPages();
  void groupAndSortPages();
  void deleteGroupStartsOnCancel();
  void addSheetKeys_data();
  void addSheetKeys();
  void keepAddingSwitchStandsOut_data();
  void keepAddingSwitchStandsOut();
  void keepAddingSwitchByTheKeyboard();
  void keepAddingSwitchClickOpensNothingElse();
  void planTabItemMenu_data();
  void planTabItemMenu();
  void itemMenuButton_data();
  void itemMenuButton();
  void eachCellOfARowAnswersForItsItem_data();
  void eachCellOfARowAnswersForItsItem();
  void listByTheKeyboard_data();
  void listByTheKeyboard();
  void listByTheKeyboardFarDown();
  void sheets_data();
  void sheets();
  void aDateBeyondTheRangeBlanksNothing();
  void expiryCalendarMarksTodayAndTheChosenDay();
  void refusedWriteKeepsTheStoredAmount_data();
  void refusedWriteKeepsTheStoredAmount();
  void textsFit_data();
  void textsFit();
  void itemSheetLinesInTheLanguage_data();
  void itemSheetLinesInTheLanguage();
};

void TestPantryPages::emptyPantryShowsTheEmptyView() {
  Pages p({});
  QVERIFY2(p.load(u"pager/inventory/InventoryPage.qml"_s), qPrintable(p.harness->problems().join(u'\n')));
  QVERIFY(p.shown(u"inventoryEmpty"_s));
  QVERIFY(!p.shown(u"inventoryTopBar"_s));
  QVERIFY(!p.shown(u"inventoryAdd"_s));
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
}

void TestPantryPages::tabSearchEditAndSelectionBar_data() {
  QTest::addColumn<int>("width");
  QTest::newRow("720") << 720;
  QTest::newRow("1280") << 1280;
}

void TestPantryPages::tabSearchEditAndSelectionBar() {
  QFETCH(int, width);
  Pages p({u"leek@veg"_s, u"rice"_s}, {u"veg"_s});
  QVERIFY2(p.load(u"pager/inventory/InventoryPage.qml"_s, {}, width), qPrintable(p.harness->problems().join(u'\n')));
  auto* logic = p.page->property("logic").value<InventoryLogic*>();
  QVERIFY(logic);
  QVERIFY(p.shown(u"inventoryList"_s));
  QVERIFY(p.shown(u"inventoryAdd"_s));
  QVERIFY(!p.shown(u"inventorySelectBar"_s));
  // Typing hides the hint and the add button and shows the clear button; clearing brings them back.
  QVERIFY(p.shown(u"inventorySearchHint"_s));
  p.click(p.find(u"inventorySearch"_s));
  for (const char key : {'l', 'e', 'e', 'k'}) QTest::keyClick(p.item->window(), key);
  p.harness->settle();
  QCOMPARE(logic->searchText(), u"leek"_s);
  QVERIFY(!p.shown(u"inventorySearchHint"_s));
  QVERIFY(!p.shown(u"inventoryAdd"_s));
  QVERIFY(p.shown(u"inventorySearchClear"_s));
  p.click(p.find(u"inventorySearchClear"_s));
  QCOMPARE(logic->searchText(), QString());
  QVERIFY(p.shown(u"inventorySearchHint"_s));
  QVERIFY(p.shown(u"inventoryAdd"_s));
  // Edit mode: the selection bar with its buttons disabled until something is marked.
  p.click(p.find(u"inventoryEdit"_s));
  QVERIFY(logic->edit());
  QVERIFY(p.shown(u"inventorySelectBar"_s));
  QVERIFY(!p.shown(u"inventoryAdd"_s));
  QVERIFY(!p.find(u"selectBar_del"_s)->isEnabled());
  p.click(p.find(u"inventoryItem"_s));
  QCOMPARE(logic->selectCount(), 1);
  QVERIFY(p.find(u"selectBar_del"_s)->isEnabled());
  p.click(p.find(u"selectBar_useUp"_s));
  QCOMPARE(logic->selectCount(), 0);
  p.click(p.find(u"inventoryEdit"_s));
  QVERIFY(!logic->edit());
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
}

// The four buttons share the width while their texts fit; a page too narrow for them gets a
// row that scrolls sideways, each button as wide as its text, none squeezed.
void TestPantryPages::selectionBarSharesTheWidthOrScrolls() {
  Pages p({u"leek"_s});
  QVERIFY2(p.load(u"pager/inventory/InventoryPage.qml"_s, {}, 720), qPrintable(p.harness->problems().join(u'\n')));
  auto* logic = p.page->property("logic").value<InventoryLogic*>();
  logic->onEditClick();
  p.harness->settle();
  auto* row = p.find(u"inventorySelectBarRow"_s);
  QVERIFY(row && row->isVisible());
  QTRY_VERIFY(row->width() > 0);
  const QStringList buttons{u"selectBar_del"_s, u"selectBar_useUp"_s, u"selectBar_move"_s, u"selectBar_buy"_s};
  for (const QString& name : buttons) QCOMPARE(p.find(name)->width(), row->width() / 4);
  QCOMPARE(row->property("contentWidth").toReal(), row->width());

  p.item->setSize(QSizeF(120, 800));
  p.harness->settle();
  QVERIFY(row->width() <= 120);
  qreal sum = 0;
  for (const QString& name : buttons) {
    auto* button = p.find(name);
    QCOMPARE(button->width(), button->implicitWidth());
    sum += button->width();
  }
  QVERIFY(sum > row->width());
  QCOMPARE(row->property("contentWidth").toReal(), sum);
  // The last button can be brought into view.
  row->setProperty("contentX", sum - row->width());
  p.harness->settle();
  auto* buy = p.find(u"selectBar_buy"_s);
  QTRY_VERIFY(buy->mapToItem(row, QPointF(buy->width(), 0)).x() <= row->width() + 0.5);
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
}

namespace {

// The names the list shows, sorted: a drawn row's cells' first lines, a selecting cell's name text.
QStringList shownNames(QQuickItem* page) {
  QStringList names;
  for (QQuickItem* row : shownAll(page->window(), u"inventoryRowPicture"_s))
    for (const QVariant& cell : row->property("shownTexts").toList()) names << cell.toStringList().value(0);
  for (QQuickItem* text : shownAll(page->window(), u"inventoryName"_s)) names << text->property("text").toString();
  names.sort();
  return names;
}

// A pantry of Latin, accented and Chinese names over two sections and the used-up view.
const QStringList kSearchItems{u"Tomato"_s,  u"tomato paste"_s, u"Crème fraîche"_s, u"creme"_s, u"ab"_s,
                               u"cd"_s,      u"番茄@veg"_s,     u"番茄酱@veg"_s,     u"鸡蛋@veg"_s, u"milk@veg"_s};

}  // namespace

void TestPantryPages::searchShowsTheItemsWhoseNameHoldsAWord_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QStringList>("names");
  QStringList all;
  for (const QString& spec : kSearchItems) all << spec.section(u'@', 0, 0);
  all.sort();
  QTest::newRow("empty: everything") << QString() << all;
  QTest::newRow("blanks only: no word, nothing") << u"  "_s << QStringList{};
  QTest::newRow("case counts") << u"Tomato"_s << QStringList{u"Tomato"_s};
  QTest::newRow("lower case") << u"tomato"_s << QStringList{u"tomato paste"_s};
  QTest::newRow("accents count") << u"Crème"_s << QStringList{u"Crème fraîche"_s};
  QTest::newRow("no accent") << u"creme"_s << QStringList{u"creme"_s};
  QTest::newRow("Chinese") << u"番茄"_s << QStringList{u"番茄"_s, u"番茄酱"_s};
  QTest::newRow("inside a name") << u"茄酱"_s << QStringList{u"番茄酱"_s};
  QTest::newRow("any of two words") << u"番茄  鸡蛋"_s << QStringList{u"番茄"_s, u"番茄酱"_s, u"鸡蛋"_s};
  // Two names side by side in one section never make one.
  QTest::newRow("not across names bc") << u"bc"_s << QStringList{};
  QTest::newRow("not across names da") << u"da"_s << QStringList{};
  QTest::newRow("used up: its view only") << u"milk"_s << QStringList{u"milk"_s};
}

// The search field filters the list as the holder's rule says: an item shows when its name
// holds any word of the text as typed (case and accents count), used-up items in their view.
void TestPantryPages::searchShowsTheItemsWhoseNameHoldsAWord() {
  QFETCH(QString, text);
  QFETCH(QStringList, names);
  Pages p(kSearchItems, {u"veg"_s});
  p.world->h->inventory.useUp(p.world->h->inventory.findByUid(p.uidOf(u"milk"_s)));
  // The used-up view shows its items only while open.
  p.world->h->inventory.setAllIsOpen(true);
  QVERIFY2(p.load(u"pager/inventory/InventoryPage.qml"_s, {}, 1280), qPrintable(p.harness->problems().join(u'\n')));
  // A first search, so that the one checked comes after the page has searched once.
  p.find(u"inventorySearch"_s)->setProperty("text", u"o"_s);
  p.harness->settle();
  p.find(u"inventorySearch"_s)->setProperty("text", text);
  p.harness->settle();
  QTRY_COMPARE(shownNames(p.item), names);
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
}

// An item renamed after a search is found by its new name at the next keystroke, and no longer
// by its old one.
void TestPantryPages::searchFindsAnItemByItsNewName() {
  Pages p({u"leek"_s, u"rice@veg"_s}, {u"veg"_s});
  QVERIFY2(p.load(u"pager/inventory/InventoryPage.qml"_s, {}, 1280), qPrintable(p.harness->problems().join(u'\n')));
  QQuickItem* search = p.find(u"inventorySearch"_s);
  search->setProperty("text", u"rice"_s);
  p.harness->settle();
  QTRY_COMPARE(shownNames(p.item), QStringList{u"rice"_s});
  // Renamed as the item sheet stores it, then searched for.
  const auto renameAndSearch = [&](const QString& from, const QString& to, const QString& text) {
    const InventoryItem item = p.world->h->inventory.findByUid(p.uidOf(from));
    item->name = to;
    p.world->h->inventory.updateInventory(item);
    search->setProperty("text", text);
    p.harness->settle();
  };
  renameAndSearch(u"rice"_s, u"wild rice"_s, u"wild"_s);
  QTRY_COMPARE(shownNames(p.item), QStringList{u"wild rice"_s});
  renameAndSearch(u"leek"_s, u"chive"_s, u"leek"_s);
  QTRY_COMPARE(shownNames(p.item), QStringList{});
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
}

void TestPantryPages::pickPages_data() {
  QTest::addColumn<int>("pageType");
  QTest::addColumn<QString>("button");
  QTest::newRow("select to buy") << int(InventoryPageType::selectToBuyTodo) << u"inventoryBuy"_s;
  QTest::newRow("select to plan") << int(InventoryPageType::selectToPlan) << u"inventoryPlanDone"_s;
}

void TestPantryPages::pickPages() {
  QFETCH(int, pageType);
  QFETCH(QString, button);
  Pages p({u"egg"_s, u"milk"_s});
  QVERIFY2(p.load(u"pager/inventory/InventoryPage.qml"_s, {{u"pageType"_s, pageType}}),
           qPrintable(p.harness->problems().join(u'\n')));
  QVERIFY(p.shown(u"inventoryBack"_s));
  QVERIFY(!p.shown(u"inventoryEdit"_s));
  QVERIFY(p.shown(u"inventoryCheck"_s));
  p.click(p.find(u"inventoryItem"_s));
  QVERIFY(p.shown(button));
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
}

void TestPantryPages::planTabItemMenu_data() {
  QTest::addColumn<int>("height");
  QTest::newRow("800 high") << 800;
  QTest::newRow("600 high") << 600;
}

// The plan tab's pantry view (no main window's logic): the item menu shows all seven entries,
// "删除" too, and "搜索菜谱" searches recipes for the item's name on a page of its own.
void TestPantryPages::planTabItemMenu() {
  QFETCH(int, height);
  Pages p({u"egg"_s, u"milk"_s});
  p.harness->provide<MainShellPorts>(p.world->ports);
  auto root = p.harness->loadText(QmlPageHarness::kNavigatorLayer);
  auto* item = qobject_cast<QQuickItem*>(root.get());
  QVERIFY2(item, qPrintable(p.harness->problems().join(u'\n')));
  QQuickWindow* window = item->window();
  window->resize(720, height);
  item->setSize(QSizeF(720, height));
  Navigator::instance()->replaceAll(QmlPageHarness::moduleUrl(u"pager/inventory/InventoryPage.qml"_s),
                                    {{u"pageType"_s, int(InventoryPageType::planList)}});
  p.harness->settle();
  QVERIFY(page_input::waitStill(window));
  p.harness->settle();
  const auto rightClick = [&](QQuickItem* target) {
    // Two presses within the double-click time would make the second a double click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    QTest::mouseClick(window, Qt::RightButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    p.harness->settle();
  };
  const auto click = [&](QQuickItem* target) {
    // Two presses within the double-click time would make the second a double click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    QTest::mouseClick(window, Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    p.harness->settle();
  };
  const QList<QQuickItem*> cells = shownAll(window, u"inventoryItem"_s);
  QCOMPARE(cells.size(), 2);
  rightClick(cells.first());
  QQuickItem* list = nullptr;
  QTRY_VERIFY((list = shownAll(window, u"menuItems"_s).value(0)));
  // The entries within the menu's box and the window, once the menu has opened.
  const auto inView = [&] {
    const QRectF listBox = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    QStringList names;
    for (QQuickItem* entry : shownAll(window, u"floatMenuItem"_s)) {
      const QRectF r = entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height()));
      if (listBox.contains(r) && r.bottom() <= window->height()) names << entry->property("modelData").toString();
    }
    return names;
  };
  QTRY_COMPARE(inView(), (QStringList{u"编辑"_s, u"加入采购"_s, u"加入计划"_s, u"搜索菜谱"_s, u"移动"_s, u"排序"_s, u"删除"_s}));
  QQuickItem* search = nullptr;
  for (QQuickItem* entry : shownAll(window, u"floatMenuItem"_s))
    if (entry->property("modelData").toString() == u"搜索菜谱"_s) search = entry;
  click(search);
  QTRY_COMPARE(Navigator::instance()->currentItem()->objectName(), u"searchPage"_s);
  p.harness->settle();
  auto* page = qobject_cast<QQuickItem*>(Navigator::instance()->currentItem());
  QCOMPARE(QmlPageHarness::findItem(page, u"searchBox"_s)->property("text").toString(), u"egg"_s);
  // Its bar leads back to the pantry view.
  QVERIFY(QmlPageHarness::findItem(page, u"searchPageBar"_s)->isVisible());
  Navigator::instance()->back();
  p.harness->settle();
  QVERIFY(page_input::waitStill(window));
  QCOMPARE(Navigator::instance()->currentItem()->objectName(), u"inventoryPage"_s);
  Navigator::instance()->attach(nullptr);
  root.reset();
  p.harness->settle();
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
}

void TestPantryPages::itemMenuButton_data() {
  QTest::addColumn<bool>("hoverFirst");
  QTest::newRow("pointer over it first") << true;
  QTest::newRow("a tap without hover") << false;
}

// The tab's cells show their menu button; the pointer over one makes the button itself, and a
// press of it (or a touch tap on its icon before any hover) opens that item's menu.
void TestPantryPages::itemMenuButton() {
  QFETCH(bool, hoverFirst);
  Pages p({u"egg"_s, u"milk"_s});
  QVERIFY2(p.load(u"pager/inventory/InventoryPage.qml"_s), qPrintable(p.harness->problems().join(u'\n')));
  QQuickWindow* window = p.item->window();
  QVERIFY(page_input::waitStill(window));
  const QList<QQuickItem*> cells = shownAll(window, u"inventoryItem"_s);
  QCOMPARE(cells.size(), 2);
  // The button's place: the cell's right end, where its icon is drawn.
  QQuickItem* cell = cells.first();
  const QPoint at = cell->mapToScene(QPointF(cell->width() - 8 - 24, cell->height() / 2)).toPoint();
  if (hoverFirst) {
    QTest::mouseMove(window, at);
    QQuickItem* button = nullptr;
    QTRY_VERIFY((button = shownAll(window, u"inventoryItemMore"_s).value(0)));
    QVERIFY(button->contains(button->mapFromScene(at)));
  } else {
    QVERIFY(shownAll(window, u"inventoryItemMore"_s).isEmpty());
  }
  QTest::mouseClick(window, Qt::LeftButton, {}, at);
  p.harness->settle();
  QTRY_VERIFY(!shownAll(window, u"menuItems"_s).isEmpty());
  QStringList names;
  for (QQuickItem* entry : shownAll(window, u"floatMenuItem"_s)) names << entry->property("modelData").toString();
  QVERIFY2(names.contains(u"编辑"_s), qPrintable(names.join(u", "_s)));
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
}

void TestPantryPages::eachCellOfARowAnswersForItsItem_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("right click") << u"right"_s;
  QTest::newRow("menu icon") << u"icon"_s;
  QTest::newRow("menu key") << u"key"_s;
  QTest::newRow("long press") << u"long"_s;
}

// A row of two items is drawn as one picture: each of its cells asks for the menu of its own
// item, whether by pointer or by keyboard (Right moves the ring from the first cell to the
// second).
void TestPantryPages::eachCellOfARowAnswersForItsItem() {
  QFETCH(QString, how);
  Pages p({u"egg"_s, u"milk"_s});
  QVERIFY2(p.load(u"pager/inventory/InventoryPage.qml"_s), qPrintable(p.harness->problems().join(u'\n')));
  QQuickWindow* window = p.item->window();
  QVERIFY(page_input::waitStill(window));
  QCOMPARE(shownAll(window, u"inventoryRowPicture"_s).size(), 1);
  QList<QQuickItem*> cells = shownAll(window, u"inventoryItem"_s);
  QCOMPARE(cells.size(), 2);
  std::sort(cells.begin(), cells.end(), [](QQuickItem* a, QQuickItem* b) {
    return a->mapToScene(QPointF()).x() < b->mapToScene(QPointF()).x();
  });
  QQuickItem* second = cells.at(1);
  const QPoint middle = second->mapToScene(QPointF(second->width() / 3, second->height() / 2)).toPoint();
  if (how == u"right"_s) {
    QTest::mouseClick(window, Qt::RightButton, {}, middle);
  } else if (how == u"icon"_s) {
    QTest::mouseClick(window, Qt::LeftButton, {},
                      second->mapToScene(QPointF(second->width() - 8 - 24, second->height() / 2)).toPoint());
  } else if (how == u"long"_s) {
    QTest::mousePress(window, Qt::LeftButton, {}, middle);
    QTest::qWait(QGuiApplication::styleHints()->mousePressAndHoldInterval() + 300);
    QTest::mouseRelease(window, Qt::LeftButton, {}, middle);
  } else {
    QQuickItem* list = shownAll(window, u"inventoryList"_s).value(0);
    QVERIFY(list);
    list->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Home);
    QTest::keyClick(window, Qt::Key_Right);
    p.harness->settle();
    const QList<QQuickItem*> rings = shownAll(window, u"focusRing"_s);
    QCOMPARE(rings.size(), 1);
    const QRectF ring = rings.first()->mapRectToScene(QRectF(0, 0, rings.first()->width(), rings.first()->height()));
    QVERIFY(second->mapRectToScene(QRectF(0, 0, second->width(), second->height())).contains(ring.center()));
    QTest::keyClick(window, Qt::Key_Menu);
  }
  p.harness->settle();
  QQuickItem* head = nullptr;
  QTRY_VERIFY((head = shownAll(window, u"menuHead"_s).value(0)));
  // The second cell holds the item listed second.
  QStringList order;
  for (const QVariant& cell : shownAll(window, u"inventoryRowPicture"_s).first()->property("shownTexts").toList())
    order << cell.toStringList().value(0);
  QCOMPARE(order.size(), 2);
  QCOMPARE(head->property("text").toString(), order.at(1));
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
}

void TestPantryPages::listByTheKeyboard_data() {
  QTest::addColumn<int>("width");
  QTest::newRow("720") << 720;
  QTest::newRow("1280") << 1280;
}

// The list is one Tab stop: the arrows move its ring over the heads and the items, across the
// two cells of a row and from row to row; Enter opens or closes a section, the menu key opens
// the menu of what the ring is on, Esc gives the keyboard back to the list, and while
// selecting Enter marks the item under the ring.
void TestPantryPages::listByTheKeyboard() {
  QFETCH(int, width);
  Pages p({u"egg"_s, u"milk"_s, u"leek@veg"_s, u"rice@veg"_s}, {u"veg"_s});
  QVERIFY2(p.load(u"pager/inventory/InventoryPage.qml"_s, {}, width), qPrintable(p.harness->problems().join(u'\n')));
  auto* logic = p.page->property("logic").value<InventoryLogic*>();
  QVERIFY(logic);
  QQuickWindow* window = p.item->window();
  QVERIFY(page_input::waitStill(window));
  QQuickItem* list = p.find(u"inventoryList"_s);
  QVERIFY(list);
  const auto inList = [&](QQuickItem* i) { return i && (i == list || list->isAncestorOf(i)); };
  // Tab from the page's start: one stop in the list (the list, with its current row), then on
  // past it.
  const auto onList = [&] {
    QQuickItem* f = window->activeFocusItem();
    return inList(f) && !f->inherits("QQuickAbstractButton");
  };
  p.item->forceActiveFocus();
  QStringList passed;
  for (int i = 0; i < 12 && !onList(); ++i) {
    QTest::keyClick(window, Qt::Key_Tab);
    passed << (window->activeFocusItem() ? window->activeFocusItem()->objectName() : u"-"_s);
  }
  QVERIFY2(onList(), qPrintable(passed.join(u", "_s)));
  for (int i = 0; i < 3; ++i) {
    QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY2(!onList(), "Tab stayed in the list");
  }
  QStringList back;
  for (int i = 0; i < 6 && !onList(); ++i) {
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    QQuickItem* f = window->activeFocusItem();
    back << (f ? f->objectName() + u":"_s + QString::fromLatin1(f->metaObject()->className()) : u"-"_s);
  }
  QVERIFY2(onList(), qPrintable(back.join(u", "_s)));

  // The ring and the item it stands on; the name drawn in that cell.
  const auto ring = [&]() -> QQuickItem* {
    const QList<QQuickItem*> rings = shownAll(window, u"focusRing"_s);
    return rings.size() == 1 ? rings.first() : nullptr;
  };
  const auto ringOn = [&]() -> QString {
    QQuickItem* r = ring();
    if (!r) return u"(no ring)"_s;
    const QPointF centre = r->mapToScene(QPointF(r->width() / 2, r->height() / 2));
    for (const QString& button : {u"inventoryHeadAdd"_s, u"inventoryHeadShop"_s, u"inventoryHeadKnife"_s})
      for (QQuickItem* b : shownAll(window, button))
        if (b->contains(b->mapFromScene(centre))) return button;
    for (QQuickItem* head : shownAll(window, u"inventoryHead"_s))
      if (head->contains(head->mapFromScene(centre)))
        return u"head:"_s + QmlPageHarness::findItem(head, u"inventoryHeadTitle"_s)->property("text").toString();
    for (QQuickItem* picture : shownAll(window, u"inventoryRowPicture"_s)) {
      const QPointF at = picture->mapFromScene(centre);
      if (!picture->contains(at)) continue;
      const QVariantList texts = picture->property("shownTexts").toList();
      int cell = -1;
      QMetaObject::invokeMethod(picture, "cellAt", Q_RETURN_ARG(int, cell), Q_ARG(qreal, at.x()), Q_ARG(qreal, at.y()));
      return cell >= 0 && cell < texts.size() ? texts.at(cell).toStringList().value(0) : u"(between cells)"_s;
    }
    for (QQuickItem* cell : shownAll(window, u"inventoryItem"_s))
      if (cell->contains(cell->mapFromScene(centre))) return cell->property("cell").toMap().value(u"name"_s).toString();
    return u"(nothing)"_s;
  };
  const auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
    QTest::keyClick(window, key, mods);
    p.harness->settle();
  };
  // The rows as drawn: a|b (the items of no group, under no head), the head of veg with its add
  // button, c|d.
  QList<QStringList> rows;
  for (QQuickItem* picture : shownAll(window, u"inventoryRowPicture"_s)) {
    QStringList names;
    for (const QVariant& cell : picture->property("shownTexts").toList()) names << cell.toStringList().value(0);
    rows << names;
  }
  QCOMPARE(rows.size(), 2);
  QCOMPARE(rows.at(0).size(), 2);
  QCOMPARE(rows.at(1).size(), 2);
  const QString a = rows[0][0], b = rows[0][1], c = rows[1][0], d = rows[1][1];
  const QString veg = u"head:veg"_s, add = u"inventoryHeadAdd"_s;
  // Where the ring goes, key by key, from where Tab put it (the first row in sight).
  QCOMPARE(ringOn(), a);
  press(Qt::Key_End);
  QCOMPARE(ringOn(), d);
  press(Qt::Key_Home);
  QCOMPARE(ringOn(), a);
  QStringList way;
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Down,
                            Qt::Key_Up, Qt::Key_End, Qt::Key_Up, Qt::Key_Left}) {
    press(key);
    way << ringOn();
  }
  // Down at the last row stays; Up from the right-hand column lands on the head's button.
  QCOMPARE(way, (QStringList{veg, add, c, d, c, c, veg, d, add, veg}));

  // Enter on the head closes the section and opens it again; the ring stays on the head.
  QCOMPARE(shownAll(window, u"inventoryRowPicture"_s).size(), 2);
  press(Qt::Key_Return);
  QTRY_COMPARE(shownAll(window, u"inventoryRowPicture"_s).size(), 1);
  QCOMPARE(ringOn(), u"head:veg"_s);
  press(Qt::Key_Space);
  QTRY_COMPARE(shownAll(window, u"inventoryRowPicture"_s).size(), 2);
  // The menu key on the head opens the head's menu, Shift+F10 on an item the item's.
  press(Qt::Key_Menu);
  QQuickItem* head = nullptr;
  QTRY_VERIFY((head = shownAll(window, u"menuHead"_s).value(0)));
  QCOMPARE(head->property("text").toString(), u"veg"_s);
  press(Qt::Key_Escape);
  QTRY_VERIFY(shownAll(window, u"menuHead"_s).isEmpty());
  QTRY_VERIFY(onList());
  press(Qt::Key_Down);
  press(Qt::Key_Right);
  QCOMPARE(ringOn(), d);
  press(Qt::Key_F10, Qt::ShiftModifier);
  QTRY_VERIFY((head = shownAll(window, u"menuHead"_s).value(0)));
  QCOMPARE(head->property("text").toString(), d);
  press(Qt::Key_Escape);
  QTRY_VERIFY(shownAll(window, u"menuHead"_s).isEmpty());
  QTRY_VERIFY(onList());
  // Up keeps the column: onto the head's add button, which Enter presses.
  press(Qt::Key_Up);
  QCOMPARE(ringOn(), add);
  QQuickItem* addButton = shownAll(window, add).value(0);
  QVERIFY(addButton);
  QSignalSpy pressed(addButton, SIGNAL(clicked()));
  press(Qt::Key_Return);
  QCOMPARE(pressed.size(), 1);
  QVERIFY(onList());
  press(Qt::Key_Down);

  // While selecting, Enter marks the item under the ring, and only it.
  p.click(p.find(u"inventoryEdit"_s));
  QVERIFY(logic->edit());
  list->forceActiveFocus(Qt::TabFocusReason);
  p.harness->settle();
  QCOMPARE(ringOn(), d);
  press(Qt::Key_Return);
  QCOMPARE(logic->selectCount(), 1);
  QCOMPARE(logic->selectList().value(0)->name, d);
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
}

// A long list: End and Home go to the far ends, the view scrolls along and the ring stands on
// the button or item it names.
void TestPantryPages::listByTheKeyboardFarDown() {
  QStringList items, groups;
  for (int i = 0; i < 24; ++i) items << u"item%1"_s.arg(i);
  for (int g = 0; g < 10; ++g) groups << u"group%1"_s.arg(g);
  Pages p(items, groups);
  QVERIFY2(p.load(u"pager/inventory/InventoryPage.qml"_s, {}, 720), qPrintable(p.harness->problems().join(u'\n')));
  QQuickWindow* window = p.item->window();
  QVERIFY(page_input::waitStill(window));
  QQuickItem* list = p.find(u"inventoryList"_s);
  list->forceActiveFocus(Qt::TabFocusReason);
  const auto ringCentre = [&]() -> QPointF {
    const QList<QQuickItem*> rings = shownAll(window, u"focusRing"_s);
    if (rings.size() != 1) return {-1, -1};
    QQuickItem* r = rings.first();
    return r->mapToScene(QPointF(r->width() / 2, r->height() / 2));
  };
  const auto centreOf = [](QQuickItem* i) { return i->mapToScene(QPointF(i->width() / 2, i->height() / 2)); };
  const auto press = [&](Qt::Key key) {
    QTest::keyClick(window, key);
    p.harness->settle();
  };
  const auto lastAdd = [&] {
    const QList<QQuickItem*> adds = shownAll(window, u"inventoryHeadAdd"_s);
    return adds.isEmpty() ? QPointF(-2, -2) : centreOf(adds.last());
  };
  const auto onAShownItem = [&](QPointF at) {
    for (QQuickItem* cell : shownAll(window, u"inventoryItem"_s))
      if (cell->contains(cell->mapFromScene(at))) return cell;
    return static_cast<QQuickItem*>(nullptr);
  };
  press(Qt::Key_End);
  QCOMPARE(ringCentre(), lastAdd());
  press(Qt::Key_Home);
  QList<QQuickItem*> cells = shownAll(window, u"inventoryItem"_s);
  QVERIFY(!cells.isEmpty());
  QCOMPARE(onAShownItem(ringCentre()), cells.first());
  press(Qt::Key_End);
  const QPointF end = ringCentre();
  QCOMPARE(end, lastAdd());
  // A page up goes past the ten heads to the items above them, in sight.
  press(Qt::Key_PageUp);
  const QPointF up = ringCentre();
  QVERIFY2(up.y() < end.y() && up.y() > 0 && onAShownItem(up), qPrintable(u"%1,%2"_s.arg(up.x()).arg(up.y())));
  press(Qt::Key_PageDown);
  const QPointF down = ringCentre();
  QVERIFY2(down.y() > up.y() && down.y() < window->height(), qPrintable(u"%1,%2"_s.arg(down.x()).arg(down.y())));
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
}

void TestPantryPages::groupAndSortPages() {
  Pages p({u"leek@veg"_s, u"rice"_s}, {u"veg"_s, u"meat"_s});
  QVERIFY2(p.load(u"pager/inventory/InventoryGroupPage.qml"_s), qPrintable(p.harness->problems().join(u'\n')));
  QVERIFY(p.shown(u"groupSortList"_s));
  QVERIFY(!p.shown(u"groupPageEmpty"_s));
  QVERIFY(p.find(u"groupRename"_s));
  QVERIFY2(p.load(u"pager/inventory/InventorySortPage.qml"_s, {{u"itemUid"_s, p.uidOf(u"leek"_s)}}),
           qPrintable(p.harness->problems().join(u'\n')));
  QVERIFY(p.shown(u"inventorySortList"_s));
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
}

// The group page's delete question: the keyboard starts on "取消", so Enter alone keeps the
// group and its items; "确定" with the box ticked removes both.
void TestPantryPages::deleteGroupStartsOnCancel() {
  // The pages go before the notebook they are bound to.
  struct GroupWindow : NavigatorWindow {
    CardWorld world;
    ~GroupWindow() { close(); }
  } w;
  InventoryController& pantry = w.world.h->inventory;
  w.world.h->loadAll();
  pantry.addInventoryGroupList({u"veg"_s});
  auto leek = std::make_shared<InventoryInfo>(InventoryInfo::create(pantry.getNewInventoryIndex(u"veg"_s), u"veg"_s));
  leek->name = u"leek"_s;
  pantry.addInventory(leek);
  w.harness->provide<SessionParts>(std::make_shared<WorldSession>(w.world));
  QVERIFY2(w.show(), qPrintable(w.harness->problems().join(u'\n')));
  w.open(u"pager/inventory/InventoryGroupPage.qml"_s);
  QVERIFY2(w.page(), qPrintable(w.harness->problems().join(u'\n')));
  QQuickWindow* window = w.item->window();
  const auto leekCount = [&] {
    int n = 0;
    for (const auto& s : pantry.showList())
      for (const auto& i : s.dataList) n += i->name == u"leek"_s;
    return n;
  };

  w.click(w.shown(u"groupDelete"_s));
  QTRY_VERIFY(w.shown(u"checkboxDialog"_s));
  QTRY_COMPARE(window->activeFocusItem(), w.shown(u"checkboxDialogCancel"_s));
  QTest::keyClick(window, Qt::Key_Return);
  QTRY_VERIFY(!w.shown(u"checkboxDialog"_s));
  w.harness->settle();
  QCOMPARE(pantry.groupNames(), QStringList{u"veg"_s});
  QCOMPARE(leekCount(), 1);

  w.click(w.shown(u"groupDelete"_s));
  QTRY_VERIFY(w.shown(u"checkboxDialogBox"_s));
  w.click(w.shown(u"checkboxDialogBox"_s));
  w.click(w.shown(u"checkboxDialogOk"_s));
  QTRY_VERIFY(!w.shown(u"checkboxDialog"_s));
  QTRY_COMPARE(pantry.groupNames(), QStringList{});
  QCOMPARE(leekCount(), 0);
  QVERIFY(w.shown(u"groupPageEmpty"_s));
  SL_VERIFY_NO_QML_PROBLEMS(*w.harness);
}

void TestPantryPages::addSheetKeys_data() {
  QTest::addColumn<QStringList>("steps");  // keys pressed, "type:…" types a text
  QTest::addColumn<QString>("items");      // the pantry after, newest first, "name weight unit remark"
  const QString before = u"rice 2"_s;
  QTest::newRow("Enter moves on to the amount and the unit, Enter adds")
      << QStringList{u"type:leek"_s, u"Return"_s, u"type:3"_s, u"Return"_s, u"type:kg"_s, u"Return"_s}
      << u"leek 3 kg|rice 2"_s;
  QTest::newRow("Esc after typing") << QStringList{u"type:leek"_s, u"Tab"_s, u"type:3"_s, u"Return"_s, u"Esc"_s}
                                    << before;
  QTest::newRow("Enter in the unit moves on to the remark, Enter adds")
      << QStringList{u"click:addRemarkButton"_s, u"focus:addName"_s, u"type:leek"_s, u"Return"_s, u"type:3"_s,
                     u"Return"_s, u"type:kg"_s, u"Return"_s, u"type:fresh"_s, u"Return"_s}
      << u"leek 3 kg fresh|rice 2"_s;
  // Tab: the fields, then the group, expiry and remark buttons, then the confirm button.
  QTest::newRow("Tab to the confirm button, Enter")
      << QStringList{u"type:leek"_s, u"tab:addConfirm"_s, u"Return"_s} << u"leek|rice 2"_s;
}

void TestPantryPages::keepAddingSwitchStandsOut_data() {
  QTest::addColumn<bool>("dark");
  QTest::newRow("light") << false;
  QTest::newRow("dark") << true;
}

// The add sheet's "连续输入" switch, off, can be seen in either scheme: its handle and the edge
// of its track stand out from the sheet behind them (the WCAG ratio for a control's parts, 3).
void TestPantryPages::keepAddingSwitchStandsOut() {
  QFETCH(bool, dark);
  AddSheetWindow w({{u"rice"_s, std::nullopt}});
  QVERIFY2(w.show(), qPrintable(w.harness->problems().join(u'\n')));
  auto& services = w.harness->env().services();
  services.kvData->setCustomAppearance(dark ? AppThemeMode::dark : AppThemeMode::light);
  services.refreshHub->refresh(u"ThemeControllerTag"_s);
  const auto lightScheme = qScopeGuard([&] {
    services.kvData->setCustomAppearance(AppThemeMode::system);
    services.refreshHub->refresh(u"ThemeControllerTag"_s);
  });
  w.open(u"pager/inventory/InventoryPage.qml"_s);
  QVERIFY2(w.page(), qPrintable(w.harness->problems().join(u'\n')));
  w.click(w.shown(u"inventoryAdd"_s));
  QQuickItem* toggle = nullptr;
  QTRY_VERIFY((toggle = w.shown(u"continuousSwitch"_s)));
  QVERIFY(page_input::waitStill(toggle->window()));
  QVERIFY(!toggle->property("value").toBool());
  auto* track = QmlPageHarness::findItem(toggle, u"switchTrack"_s);
  auto* handle = QmlPageHarness::findItem(toggle, u"switchHandle"_s);
  QVERIFY(track && handle);
  // The colours on screen, once the scheme's change of colour has ended.
  QTest::qWait(300);
  const QImage shot = toggle->window()->grabWindow();
  const qreal dpr = shot.devicePixelRatio();
  const auto at = [&](QQuickItem* item, QPointF p) {
    const QPointF s = item->mapToScene(p) * dpr;
    return shot.pixelColor(int(s.x()), int(s.y()));
  };
  const QColor behind = at(track, QPointF(-4, track->height() / 2));
  const QColor handleInk = at(handle, QPointF(handle->width() / 2, handle->height() / 2));
  const QColor edge = at(track, QPointF(track->width() / 2, 0.5));
  QVERIFY2(text_fit::contrastRatio(handleInk, behind) >= 3, qPrintable(u"handle %1 on %2"_s.arg(handleInk.name(), behind.name())));
  QVERIFY2(text_fit::contrastRatio(edge, behind) >= 3, qPrintable(u"track edge %1 on %2"_s.arg(edge.name(), behind.name())));
  QTest::keyClick(toggle->window(), Qt::Key_Escape);
  QTRY_VERIFY(!w.shown(u"addInventoryPop"_s));
}

// The "连续输入" switch is a Tab stop of the add sheet: Shift+Tab from the name reaches it with
// its ring, and Space turns it on and off; a click does not leave a ring behind.
void TestPantryPages::keepAddingSwitchByTheKeyboard() {
  AddSheetWindow w({{u"rice"_s, std::nullopt}});
  InventoryController& pantry = w.pantry;
  QVERIFY2(w.openAddSheet(), qPrintable(w.harness->problems().join(u'\n')));
  QQuickWindow* window = w.item->window();
  QQuickItem* toggle = w.shown(u"continuousSwitch"_s);
  QVERIFY(toggle);
  auto* ring = QmlPageHarness::findItem(toggle, u"focusRing"_s);
  QVERIFY(ring);
  QVERIFY(!ring->isVisible());
  for (int i = 0; i < 12 && window->activeFocusItem() != toggle; ++i) QTest::keyClick(window, Qt::Key_Backtab);
  QCOMPARE(window->activeFocusItem(), toggle);
  QVERIFY(ring->isVisible());
  QTest::keyClick(window, Qt::Key_Space);
  QTRY_VERIFY(toggle->property("value").toBool());
  QVERIFY(pantry.isContinuity());
  QTest::keyClick(window, Qt::Key_Space);
  QTRY_VERIFY(!toggle->property("value").toBool());
  QVERIFY(!pantry.isContinuity());
  w.shown(u"addName"_s)->forceActiveFocus();
  w.click(toggle);
  QTRY_VERIFY(toggle->property("value").toBool());
  QVERIFY(!ring->isVisible());
  QTest::keyClick(window, Qt::Key_Escape);
  QTRY_VERIFY(!w.shown(u"addInventoryPop"_s));
  SL_VERIFY_NO_QML_PROBLEMS(*w.harness);
}

// A click on the switch turns it on and off and does nothing else: the sheet grows or shrinks
// with the group's items, and the same release once opened the pantry item that came to stand
// under the pointer.
void TestPantryPages::keepAddingSwitchClickOpensNothingElse() {
  QList<std::pair<QString, std::optional<double>>> items;
  for (int i = 0; i < 24; ++i) items.append({u"item %1"_s.arg(i), i + 1});
  AddSheetWindow w(items);
  QVERIFY2(w.openAddSheet(), qPrintable(w.harness->problems().join(u'\n')));
  QQuickItem* toggle = w.shown(u"continuousSwitch"_s);
  QVERIFY(toggle);
  for (const bool on : {true, false}) {
    w.click(toggle);
    QTRY_COMPARE(toggle->property("value").toBool(), on);
    QVERIFY(page_input::waitStill(toggle->window()));
    w.harness->settle();
    QVERIFY2(!w.shown(u"editInventoryWeight"_s), on ? "turned on" : "turned off");
    QVERIFY(w.shown(u"addInventoryPop"_s));
  }
  QTest::keyClick(toggle->window(), Qt::Key_Escape);
  QTRY_VERIFY(!w.shown(u"addInventoryPop"_s));
  SL_VERIFY_NO_QML_PROBLEMS(*w.harness);
}

// The pantry's add sheet by the keyboard: Enter in a field moves on to the next one and in the
// last one adds the item, as the sheet's default button; Esc leaves the pantry as it was.
void TestPantryPages::addSheetKeys() {
  QFETCH(QStringList, steps);
  QFETCH(QString, items);
  AddSheetWindow w({{u"rice"_s, 2}});
  InventoryController& pantry = w.pantry;
  QVERIFY2(w.openAddSheet(), qPrintable(w.harness->problems().join(u'\n')));
  QQuickWindow* window = w.item->window();
  const auto focusedIs = [&](const QString& name) {
    return window->activeFocusItem() && window->activeFocusItem()->objectName() == name;
  };
  for (const QString& step : std::as_const(steps)) {
    if (step.startsWith(u"type:"_s)) w.type(step.mid(5));
    else if (step == u"Return"_s) QTest::keyClick(window, Qt::Key_Return);
    else if (step == u"Tab"_s) QTest::keyClick(window, Qt::Key_Tab);
    else if (step == u"Esc"_s) QTest::keyClick(window, Qt::Key_Escape);
    else if (step.startsWith(u"click:"_s)) w.click(w.shown(step.mid(6)));
    else if (step.startsWith(u"focus:"_s)) QTRY_VERIFY(w.shown(step.mid(6)) && (w.shown(step.mid(6))->forceActiveFocus(), focusedIs(step.mid(6))));
    else if (step.startsWith(u"tab:"_s)) {
      for (int i = 0; i < 12 && !focusedIs(step.mid(4)); ++i) QTest::keyClick(window, Qt::Key_Tab);
      QVERIFY2(focusedIs(step.mid(4)), qPrintable(step));
    }
    w.harness->settle();
  }
  QTRY_VERIFY(!w.shown(u"addInventoryPop"_s));
  QStringList shown;
  for (const auto& section : pantry.showList())
    for (const auto& i : section.dataList) {
      QStringList parts{i->name.value_or(QString())};
      if (i->weight) parts << QString::number(*i->weight);
      if (i->unit && !i->unit->isEmpty()) parts << *i->unit;
      if (i->remark && !i->remark->isEmpty()) parts << *i->remark;
      shown << parts.join(u' ');
    }
  QCOMPARE(shown.join(u'|'), items);
  SL_VERIFY_NO_QML_PROBLEMS(*w.harness);
}

void TestPantryPages::sheets_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("width");
  for (int width : {600, 1280}) {
    const QByteArray w = QByteArray::number(width);
    QTest::newRow(QByteArray("add " + w).constData()) << u"view/popup/AddInventoryPop.qml"_s << width;
    QTest::newRow(QByteArray("amount " + w).constData()) << u"view/popup/EditInventoryWeight.qml"_s << width;
    QTest::newRow(QByteArray("group " + w).constData()) << u"view/popup/SelectInventoryGroupPop.qml"_s << width;
    QTest::newRow(QByteArray("expiry " + w).constData()) << u"view/popup/SelectInventoryDatePop.qml"_s << width;
  }
}

void TestPantryPages::sheets() {
  QFETCH(QString, path);
  QFETCH(int, width);
  Pages p({u"leek@veg"_s}, {u"veg"_s});
  auto* handle = new InventoryItemHandle(p.world->h->inventory.findByUid(p.uidOf(u"leek"_s)));
  QVariantMap props{{u"pantry"_s, QVariant::fromValue(&p.world->h->inventory)}};
  if (path.contains(u"AddInventory"_s)) {
    props.insert(u"editItem"_s, QVariant::fromValue(handle));
    props.insert(u"isAdd"_s, false);
  } else if (!path.contains(u"Group"_s)) {
    props.insert(u"item"_s, QVariant::fromValue(handle));
  }
  QVERIFY2(p.load(path, props, width),
           qPrintable(p.harness->problems().join(u'\n')));
  p.harness->settle();
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
  p.page.reset();
  delete handle;
}

// The expiry calendar of a wide window: weeks start on Monday as in the plan's pickers, today
// keeps its own mark whichever day is chosen, and the chosen day (none before a choice) is
// marked and becomes the item's expiry.
void TestPantryPages::expiryCalendarMarksTodayAndTheChosenDay() {
  Pages p({u"leek"_s});
  const QString uid = p.uidOf(u"leek"_s);
  auto handle = std::make_unique<InventoryItemHandle>(p.world->h->inventory.findByUid(uid));
  QVERIFY2(p.load(u"view/popup/SelectInventoryDatePop.qml"_s,
                  {{u"pantry"_s, QVariant::fromValue(&p.world->h->inventory)},
                   {u"item"_s, QVariant::fromValue(handle.get())}},
                  1280),
           qPrintable(p.harness->problems().join(u'\n')));
  const QDate today = date_util::today().date();
  // A cell's day, from its yyyymmdd stamp.
  const auto dayOf = [](QQuickItem* cell) {
    const int stamp = cell->property("stamp").toInt();
    return QDate(stamp / 10000, stamp / 100 % 100, stamp % 100);
  };
  // The grid's cells in order, each as its date with "today" and "chosen" for its marks.
  const auto cells = [&] {
    QList<std::pair<QDate, QString>> out;
    QList<QQuickItem*> stack{p.item};
    while (!stack.isEmpty()) {
      QQuickItem* i = stack.takeFirst();
      if (i->objectName() == u"dateCell"_s) {
        QStringList marks;
        for (const auto& [mark, word] : {std::pair{u"dateTodayMark"_s, u"today"_s}, std::pair{u"dateChosenMark"_s, u"chosen"_s}})
          if (auto* m = QmlPageHarness::findItem(i, mark); m && m->isVisible()) marks << word;
        out << std::pair{dayOf(i), marks.join(u' ')};
      }
      stack << i->childItems();
    }
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto marked = [&](const QString& word) {
    QList<QDate> out;
    for (const auto& [date, marks] : cells())
      if (marks.split(u' ').contains(word)) out << date;
    return out;
  };
  const auto before = cells();
  QCOMPARE(before.size(), 42);
  QCOMPARE(before.first().first.dayOfWeek(), 1);
  QVERIFY(before.first().first <= QDate(today.year(), today.month(), 1));
  QCOMPARE(marked(u"today"_s), QList<QDate>{today});
  QCOMPARE(marked(u"chosen"_s), QList<QDate>{});
  const QDate later = today.addDays(5);
  QQuickItem* cell = nullptr;
  QList<QQuickItem*> stack{p.item};
  while (!stack.isEmpty()) {
    QQuickItem* i = stack.takeFirst();
    if (i->objectName() == u"dateCell"_s && dayOf(i) == later) cell = i;
    stack << i->childItems();
  }
  QVERIFY(cell);
  p.click(cell);
  QTRY_COMPARE(marked(u"chosen"_s), QList<QDate>{later});
  QCOMPARE(marked(u"today"_s), QList<QDate>{today});
  QCOMPARE(p.world->h->inventory.findByUid(uid)->expDay, std::optional<qint64>(5));
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
  p.page.reset();
}

// A row whose start date lies near the 64-bit limit (another program, a damaged file) shows
// without a date; the rest of the pantry shows as before (it all went blank).
void TestPantryPages::aDateBeyondTheRangeBlanksNothing() {
  Pages p({u"leek"_s, u"rice"_s});
  p.world->db->exec(u"UPDATE inventory SET start_date = 9223372036854775807, exp_day = 3 WHERE name = 'leek'"_s);
  p.world->h->inventory.load();
  p.harness->settle();
  QVERIFY(!p.uidOf(u"leek"_s).isEmpty());
  QVERIFY(!p.uidOf(u"rice"_s).isEmpty());
  QVERIFY(!p.world->h->inventory.findByUid(p.uidOf(u"leek"_s))->startDate);
  QVERIFY2(p.load(u"pager/inventory/InventoryPage.qml"_s), qPrintable(p.harness->problems().join(u'\n')));
  QVERIFY(p.shown(u"inventoryList"_s));
  QVERIFY(!p.shown(u"inventoryEmpty"_s));
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
}

void TestPantryPages::refusedWriteKeepsTheStoredAmount_data() {
  QTest::addColumn<bool>("locked");
  QTest::addColumn<QString>("message");
  QTest::newRow("locked by another program") << true << u"无法保存：笔记本正被另一个程序使用"_s;
  QTest::newRow("read-only") << false << u"无法保存：没有写入权限"_s;
}

// A press of the amount sheet's buttons while the notebook refuses writes: the program goes
// on, says why, and the sheet and the held item keep what is stored.
void TestPantryPages::refusedWriteKeepsTheStoredAmount() {
  QFETCH(bool, locked);
  QFETCH(QString, message);
  const auto kind = locked ? RefusedWrites::Kind::locked : RefusedWrites::Kind::readOnly;
  QTemporaryDir dir;
  const QString path = dir.filePath(u"db.sqlite"_s);
  Pages p({u"leek"_s}, {}, path);
  const QString uid = p.uidOf(u"leek"_s);
  auto handle = std::make_unique<InventoryItemHandle>(p.world->h->inventory.findByUid(uid));
  QVERIFY2(p.load(u"view/popup/EditInventoryWeight.qml"_s,
                  {{u"pantry"_s, QVariant::fromValue(&p.world->h->inventory)},
                   {u"item"_s, QVariant::fromValue(handle.get())}}),
           qPrintable(p.harness->problems().join(u'\n')));
  FakeDialogHost host;
  host.width = 600;  // snack bars go to the page at once
  p.harness->dialogs().setHost(&host);
  const auto stored = [&] { return p.world->db->inventoryDao().queryBean(uid)->weight; };
  {
    RefusedWrites refused(*p.world->db, path, kind);
    p.click(p.find(u"weightPlus"_s));
    QCOMPARE(host.snacks.size(), 1);
    QCOMPARE(host.snacks.constLast().value(u"message"_s).toString(), message);
    QCOMPARE(handle->item()->weight, std::optional<double>(2));
    QCOMPARE(p.find(u"weightField"_s)->property("text").toString(), u"2"_s);
    p.click(p.find(u"weightUseUp"_s));
    QCOMPARE(host.snacks.size(), 2);
    QCOMPARE(handle->item()->weight, std::optional<double>(2));
  }
  QCOMPARE(stored(), std::optional<double>(2));
  // Once the notebook takes writes again the same button stores.
  p.click(p.find(u"weightPlus"_s));
  QCOMPARE(handle->item()->weight, std::optional<double>(3));
  QCOMPARE(stored(), std::optional<double>(3));
  QCOMPARE(host.snacks.size(), 2);
  p.harness->dialogs().releaseHost(&host);
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
  p.page.reset();
}

// Every text of the pantry fits or wraps, with groups, amounts and expiry days and in edit
// mode, in German, Japanese and English, at 720 and 1280 wide and at the default and the
// largest text size.
void TestPantryPages::textsFit_data() { text_fit::addRows(); }

void TestPantryPages::textsFit() {
  QFETCH(int, width);
  Pages p({u"Lauch@Gemüse"_s, u"Reis"_s}, {u"Gemüse"_s});
  for (const qint64 days : {3, 400}) {
    auto i = std::make_shared<InventoryInfo>(InventoryInfo::create(p.world->h->inventory.getNewInventoryIndex(std::nullopt)));
    i->name = u"Milch%1"_s.arg(days);
    i->weight = 1.5;
    i->unit = u"l"_s;
    i->startDate = MicroTime::fromUs(InventoryInfo::todayKey().us() - 10 * InventoryInfo::kDayUs);
    i->expDay = days;
    i->remindDay = 3;
    p.world->h->inventory.addInventory(i);
  }
  text_fit::Conditions reading(*p.harness);
  QVERIFY2(p.load(u"pager/inventory/InventoryPage.qml"_s, {}, width), qPrintable(p.harness->problems().join(u'\n')));
  reading.apply();
  for (const bool edit : {false, true}) {
    if (edit) p.click(p.find(u"inventoryEdit"_s));
    QCOMPARE(p.shown(u"inventorySelectBar"_s), edit);
    const QStringList cut = text_fit::cutOnceStill(p.item);
    reading.shot(p.item, edit ? u"pantry-edit"_s : u"pantry"_s);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));
  }
  // The item sheet of one with an expiry day and a reminder: the two lines beside the
  // calendar button ran over the remark button.
  auto handle = std::make_unique<InventoryItemHandle>(p.world->h->inventory.findByUid(p.uidOf(u"Milch3"_s)));
  QVERIFY2(p.load(u"view/popup/AddInventoryPop.qml"_s,
                  {{u"pantry"_s, QVariant::fromValue(&p.world->h->inventory)},
                   {u"editItem"_s, QVariant::fromValue(handle.get())}, {u"isAdd"_s, false}}, width),
           qPrintable(p.harness->problems().join(u'\n')));
  reading.apply();
  QVERIFY(!p.find(u"addExpiry"_s)->property("text").toString().isEmpty());
  const QStringList cut = text_fit::cutOnceStill(p.item);
  reading.shot(p.item, u"pantry-item-sheet"_s);
  QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
  p.page.reset();
}

// The item sheet's expiry and reminder lines read as the language writes them, its colon
// included (the Chinese full-width one was added to every language's words).
void TestPantryPages::itemSheetLinesInTheLanguage_data() {
  QTest::addColumn<QString>("table");
  QTest::addColumn<QString>("expiry");    // how the first line starts, before the date
  QTest::addColumn<QString>("reminder");  // the second line
  QTest::newRow("German") << u"de_DE"_s << u"Ablauf: "_s << u"Erinnerung: 3 Tage vorher"_s;
  QTest::newRow("English") << u"en_US"_s << u"Expires: "_s << u"Reminder: 3 days ahead"_s;
  QTest::newRow("Chinese") << u"zh_CN"_s << u"过期："_s << u"提醒：提前3天"_s;
}

void TestPantryPages::itemSheetLinesInTheLanguage() {
  QFETCH(QString, table);
  QFETCH(QString, expiry);
  QFETCH(QString, reminder);
  Pages p({});
  auto i = std::make_shared<InventoryInfo>(InventoryInfo::create(p.world->h->inventory.getNewInventoryIndex(std::nullopt)));
  i->name = u"Milch"_s;
  i->startDate = InventoryInfo::todayKey();
  i->expDay = 5;
  i->remindDay = 3;
  p.world->h->inventory.addInventory(i);
  auto* translation = p.harness->env().services().translation.get();
  translation->install(table);
  const auto restore = qScopeGuard([translation] { translation->install(u"zh_CN"_s); });
  auto handle = std::make_unique<InventoryItemHandle>(p.world->h->inventory.findByUid(p.uidOf(u"Milch"_s)));
  QVERIFY2(p.load(u"view/popup/AddInventoryPop.qml"_s,
                  {{u"pantry"_s, QVariant::fromValue(&p.world->h->inventory)},
                   {u"editItem"_s, QVariant::fromValue(handle.get())}, {u"isAdd"_s, false}}),
           qPrintable(p.harness->problems().join(u'\n')));
  const QStringList lines = p.find(u"addExpiry"_s)->property("text").toString().split(u'\n');
  QCOMPARE(lines.size(), 2);
  QVERIFY2(lines.first().startsWith(expiry) && lines.first().size() > expiry.size(), qPrintable(lines.first()));
  QCOMPARE(lines.last(), reminder);
  SL_VERIFY_NO_QML_PROBLEMS(*p.harness);
  p.page.reset();
}

QTEST_MAIN(TestPantryPages)
#include "tst_pantry_pages.moc"
