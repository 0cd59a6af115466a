// The shopping ↔ pantry transfer sheets over a test notebook's holders: bought groups go to
// the pantry all or nothing, used-up items come back as shopping lines.

#include "card_world.h"
#include "qml_page_harness.h"

#include "view/popup/todo_add_to_inventory_view.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A world with a shopping list of single lines "name[:amount]" (first given on top) and a
// pantry of items "name[:amount][!]" ("!" used up).
struct World {
  QmlPageHarness env;  // registry, fixed clock, folders
  CardWorld world;

  World(const QStringList& lines, const QStringList& items = {}) {
    world.h->loadAll();
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
      const QStringList parts = it->split(u':');
      BuyTodoInfo entry;
      entry.type = BuyTodoInfo::kTypeSingle;
      entry.singFoodInfo = TodoFoodInfo{false, parts[0], parts.size() > 1 ? std::optional<QString>(parts[1]) : std::nullopt,
                                        {}, {}};
      shopping().addFoodToList(entry);
    }
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
      QString name = *it;
      const bool usedUp = name.endsWith(u'!');
      if (usedUp) name.chop(1);
      const QStringList parts = name.split(u':');
      auto item = std::make_shared<InventoryInfo>(InventoryInfo::create(pantry().getNewInventoryIndex(std::nullopt)));
      item->name = parts[0];
      item->weight = usedUp ? std::optional<double>(0) : parts.size() > 1 ? std::optional<double>(parts[1].toDouble()) : std::nullopt;
      pantry().addInventory(item);
    }
  }
  BuyTodoController& shopping() { return world.h->buyTodo; }
  InventoryController& pantry() { return world.h->inventory; }

  // The shopping lines "name[:amount]" in list order.
  QStringList lines() {
    QStringList out;
    for (const BuyTodoInfo& e : shopping().buyTodoInfoList()) {
      if (e.singFoodInfo)
        out << e.singFoodInfo->name.value_or(QString()) +
                   (e.singFoodInfo->proportion ? u":"_s + *e.singFoodInfo->proportion : QString());
      if (e.todoRecipeInfo)
        for (const TodoFoodInfo& l : e.todoRecipeInfo->todoFoodList.value_or(QList<TodoFoodInfo>()))
          out << l.name.value_or(QString());
    }
    return out;
  }
  // The held pantry items "name[:weight]", sorted, and what storage holds, sorted.
  static QString itemText(const InventoryInfo& i) {
    return i.name.value_or(QString()) + (i.weight ? u":"_s + QString::number(*i.weight) : QString());
  }
  QStringList heldItems() {
    QStringList out;
    for (const auto& s : pantry().showList())
      for (const auto& i : s.dataList) out << itemText(*i);
    out.sort();
    return out;
  }
  QStringList storedItems() {
    QStringList out;
    for (const InventoryInfo& i : world.db->inventoryDao().queryAllBean()) out << itemText(i);
    out.sort();
    return out;
  }
  int groupIndex(const QString& name) {
    const auto& groups = shopping().typeFoodList();
    for (int i = 0; i < groups.size(); ++i)
      if (groups[i].name == name) return i;
    return -1;
  }
};

}  // namespace

class TestBuyTodoTransfer : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void emptyListHasNothingToMove() {
    World w({});
    TodoAddToInventoryLogic logic;
    logic.setShopping(&w.shopping());
    logic.setPantry(&w.pantry());
    QVERIFY(logic.groups().isEmpty());
    QCOMPARE(logic.selectCount(), 0);
    QVERIFY(!logic.confirm());
  }

  // Two picked groups: all their lines leave the list, done or not; the other group stays.
  void pickedGroupsMoveToThePantry() {
    World w({u"milk:1L"_s, u"egg:2"_s, u"rice"_s, u"egg:3"_s}, {u"egg:4"_s});
    // One of the egg lines is done: it goes too.
    w.shopping().buyTodoInfoList()[1].singFoodInfo->isDone = true;
    w.shopping().loadFoodGroupList();
    TodoAddToInventoryLogic logic;
    logic.setShopping(&w.shopping());
    logic.setPantry(&w.pantry());
    logic.toggle(w.groupIndex(u"egg"_s));
    logic.toggle(w.groupIndex(u"milk"_s));
    QCOMPARE(logic.selectCount(), 2);
    QVERIFY(logic.confirm());
    QCOMPARE(w.lines(), QStringList{u"rice"_s});
    QCOMPARE(w.heldItems(), (QStringList{u"egg:9"_s, u"milk:1"_s}));
    QCOMPARE(w.storedItems(), w.heldItems());
  }

  // A store refused part-way: nothing is added, in memory or storage, and every line stays,
  // so moving the groups again cannot add the first one twice.
  void refusedStoreChangesNothing() {
    World w({u"apple:2"_s, u"pear:3"_s, u"leek"_s}, {u"apple:1"_s});
    w.world.db->exec(u"CREATE TRIGGER refuse BEFORE INSERT ON inventory WHEN NEW.name = 'pear' "
                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    TodoAddToInventoryLogic logic;
    logic.setShopping(&w.shopping());
    logic.setPantry(&w.pantry());
    logic.toggle(w.groupIndex(u"apple"_s));
    logic.toggle(w.groupIndex(u"pear"_s));
    const QStringList before = w.heldItems();
    QVERIFY(!logic.confirm());
    QCOMPARE(w.heldItems(), before);
    QCOMPARE(w.storedItems(), before);
    QCOMPARE(w.lines(), (QStringList{u"apple:2"_s, u"pear:3"_s, u"leek"_s}));
    QCOMPARE(logic.selectCount(), 2);
    // Once the store takes it, the retry moves each group once.
    w.world.db->exec(u"DROP TRIGGER refuse"_s);
    QVERIFY(logic.confirm());
    QCOMPARE(w.heldItems(), (QStringList{u"apple:3"_s, u"pear:3"_s}));
    QCOMPARE(w.lines(), QStringList{u"leek"_s});
  }

  // Three used-up items become three lines without amounts on top, the last picked first.
  void usedUpItemsBackOnTheList() {
    World w({u"rice"_s}, {u"salt!"_s, u"oil!"_s, u"sugar!"_s, u"flour:2"_s});
    AddInventoryToTodoLogic logic;
    logic.setShopping(&w.shopping());
    logic.setPantry(&w.pantry());
    QVERIFY(!logic.isEmpty());
    QCOMPARE(logic.model()->rowCount(), 2);  // three items, two a row
    for (const InventoryItem& item : w.pantry().useUpShowInfo().dataList) logic.toggle(item->uid);
    QCOMPARE(logic.selectCount(), 3);
    QStringList names;
    for (const InventoryItem& item : w.pantry().useUpShowInfo().dataList) names.prepend(item->name.value_or(QString()));
    QCOMPARE(logic.confirm(), 3);
    QCOMPARE(w.lines(), names + QStringList{u"rice"_s});
    QCOMPARE(logic.selectCount(), 0);
  }

  // A list that cannot be stored is reported, not thrown into the sheet.
  void usedUpAddThatCannotBeStored() {
    World w({}, {u"salt!"_s});
    w.world.db->exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON other BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    w.world.db->exec(u"CREATE TRIGGER refuseNew BEFORE INSERT ON other BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    AddInventoryToTodoLogic logic;
    logic.setShopping(&w.shopping());
    logic.setPantry(&w.pantry());
    logic.toggle(w.pantry().useUpShowInfo().dataList.first()->uid);
    QCOMPARE(logic.confirm(), -1);
  }

  void noUsedUpItems() {
    World w({}, {u"flour:2"_s});
    AddInventoryToTodoLogic logic;
    logic.setShopping(&w.shopping());
    logic.setPantry(&w.pantry());
    QVERIFY(logic.isEmpty());
    QCOMPARE(logic.selectCount(), 0);
    QCOMPARE(logic.confirm(), 0);
  }
};

QTEST_MAIN(TestBuyTodoTransfer)
#include "tst_buy_todo_transfer.moc"
