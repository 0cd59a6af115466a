// The pantry screens' logics over a test notebook's holders with a fixed clock: the list's
// entry order and filter, selection and its actions, the amount sheet, the add sheet, the
// pickers, the group and sort pages, and the holder's edits they rely on.

#include "holder_fixture.h"
#include "model_watch.h"
#include "data/info/record_stamps.h"

#include "base/util/date_util.h"
#include "data/info/food_info.h"
#include "pager/inventory/inventory_group_logic.h"
#include "pager/inventory/inventory_list_model.h"
#include "pager/inventory/inventory_logic.h"
#include "pager/inventory/inventory_sort_logic.h"
#include "view/popup/add_inventory_pop_logic.h"
#include "view/popup/edit_inventory_weight_logic.h"
#include "view/popup/inventory_group_choice.h"
#include "view/popup/inventory_pickers_logic.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kDayUs = InventoryInfo::kDayUs;

// A pantry over the fixture: groups, then items "name[@group][:amount][!daysToExpiry]".
struct Pantry : HolderFixture {
  // Groups are made before the items so that an item's "@group" finds its section. An item may
  // also name a group that does not exist; it is added all the same, which the adoption test uses.
  explicit Pantry(const QStringList& groups = {}, const QStringList& items = {}) {
    h->inventory.load();
    if (!groups.isEmpty()) h->inventory.addInventoryGroupList(groups);
    // Added in reverse so the list shows them in the given order (each lands on top).
    for (auto it = items.crbegin(); it != items.crend(); ++it) add(*it);
  }
  InventoryController& pantry() { return h->inventory; }

  // Reads the spec from its end, cutting off each part it has taken, so the parts must stand in
  // the documented order. "cabbage@veg!-2" gives expiry -2, then no amount, then group veg and the
  // name cabbage. A missing part stays empty, which is not the same as zero: "salt:0" is used up,
  // "salt" merely has no amount.
  InventoryItem add(const QString& spec) {
    QString rest = spec;
    std::optional<qint64> expiry;
    if (const int at = rest.indexOf(u'!'); at >= 0) {
      expiry = rest.mid(at + 1).toLongLong();
      rest = rest.left(at);
    }
    std::optional<double> weight;
    if (const int at = rest.indexOf(u':'); at >= 0) {
      weight = rest.mid(at + 1).toDouble();
      rest = rest.left(at);
    }
    std::optional<QString> group;
    if (const int at = rest.indexOf(u'@'); at >= 0) {
      group = rest.mid(at + 1);
      rest = rest.left(at);
    }
    // The sort key is asked for before the item is added, for the group it will join. The holder
    // and the caller share the one object, so a test can change fields through the result and the
    // holder sees them, as the reminder test does.
    auto item = std::make_shared<InventoryInfo>(InventoryInfo::create(h->inventory.getNewInventoryIndex(group), group));
    item->name = rest;
    item->weight = weight;
    // Days count from today, so a negative number is already past. With a reminder of 3 days, "!2"
    // falls among the expiring items and "!-2" among the expired ones.
    if (expiry) {
      item->startDate = InventoryInfo::todayKey();
      item->expDay = *expiry;
      item->remindDay = 3;
    }
    h->inventory.addInventory(item);
    return item;
  }
  // Searches the sections in display order and returns the first match, so tests that look items
  // up by name need distinct names. An unknown name gives a null string.
  QString uidOf(const QString& name) const {
    for (const auto& s : h->inventory.showList())
      for (const auto& i : s.dataList)
        if (i->name == name) return i->uid;
    return {};
  }
  InventoryItem itemOf(const QString& name) const { return h->inventory.findByUid(uidOf(name)); }
  QVariantMap named(const QString& group) const { return inventory_group_choice::named(group); }
};

// The rows as text: "head:T(n)", "items:a|b", "divider", "gap".
QStringList shape(const QList<InventoryRow>& rows) {
  QStringList out;
  for (const auto& r : rows) {
    switch (r.kind) {
    case InventoryRow::head: out << u"head:"_s + r.title + u"("_s + QString::number(r.count) + u")"_s; break;
    case InventoryRow::divider: out << u"divider"_s; break;
    case InventoryRow::gap: out << u"gap"_s; break;
    // One such row is one line of the grid, not a whole section: a group of four can come out as
    // "items:c|b" and "items:a|leek".
    case InventoryRow::items: {
      QStringList names;
      for (const auto& c : r.cells()) names << c.name;
      out << u"items:"_s + names.join(u'|');
      break;
    }
    }
  }
  return out;
}

// Builds the rows straight from the holder, without a view or a model instance, so order and
// filter are tested on their own.
QStringList shownRows(Pantry& p, InventoryListType type, const QString& search = {}, bool selecting = false) {
  return shape(InventoryListModel::buildRows(p.pantry(), {type, selecting, search}));
}

QStringList names(const QList<InventoryItem>& items) {
  QStringList out;
  for (const auto& i : items) out << i->name.value_or(QString());
  return out;
}

}  // namespace

// Qt Test runs each slot once for every row made by the slot of the same name ending in "_data";
// slots without such a partner run once. Each test makes its own Pantry, so none depends on what
// an earlier one left behind.
class TestPantryLogic : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void entryOrderByUse_data();
  void entryOrderByUse();
  void searchFiltersByWords_data();
  void searchFiltersByWords();
  void selectionActions();
  void leavingEditClearsMarksWithOneSync();
  void deletingTheLastItemLeavesEdit();
  void amountSheetSteps_data();
  void amountSheetSteps();
  void amountSheetTypingAndSync();
  void addSheetAmountParsing_data();
  void addSheetAmountParsing();
  void addSheetSameNameAndPicks();
  void addSheetContinuousInput();
  void addSheetEditStoresOnCloseWithoutSync();
  void unitRanking();
  void reminderLadderAndFrequency_data();
  void reminderLadderAndFrequency();
  void expiryPickerChips();
  void datePickCountsCalendarDays();
  void customDaysBounded_data();
  void customDaysBounded();
  void groupPickerTypedAnswer();
  void groupNamesRefused_data();
  void groupNamesRefused();
  void groupDeleteWithAndWithoutItems();
  void defaultGroupsAdoptItems();
  void orphanedItemStaysPut();
  void sortPageDrops();
};

// ---------------------------------------------------------------- the list

void TestPantryLogic::entryOrderByUse_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QStringList>("rows");
  // loose (no group), veg: cabbage (expired 2 days ago) and leek (expiring), meat: empty,
  // used up: salt (no group).
  const QStringList tab{u"head:🔴过期(1)"_s,    u"items:cabbage"_s, u"head:🟡临期(1)"_s, u"items:leek"_s,
                        u"divider"_s,          u"gap"_s,           u"items:loose"_s,    u"head:veg(2)"_s,
                        u"items:cabbage|leek"_s, u"head:meat(0)"_s, u"head:🫙用完(1)"_s, u"items:salt"_s};
  // Expired and expiring items show twice, in their view and in their group: cabbage stands under
  // its own heading and again in veg. Used-up salt shows only in its view, and the empty meat
  // group keeps a heading with 0.
  QTest::newRow("tab: expired, expiring, sections, used up") << int(InventoryListType::inventoryPager) << tab;
  // For shopping the used-up items lead, since they are the likeliest to be bought, and the two
  // expiry views move behind the groups. This order has no divider.
  QTest::newRow("select to buy: used up, sections, expired, expiring")
      << int(InventoryListType::selectToBuyTodo)
      << QStringList{u"head:🫙用完(1)"_s, u"items:salt"_s,        u"gap"_s,        u"items:loose"_s,
                     u"head:veg(2)"_s,    u"items:cabbage|leek"_s, u"head:meat(0)"_s, u"head:🔴过期(1)"_s,
                     u"items:cabbage"_s,  u"head:🟡临期(1)"_s,     u"items:leek"_s};
}

void TestPantryLogic::entryOrderByUse() {
  QFETCH(int, type);
  QFETCH(QStringList, rows);
  Pantry p({u"veg"_s, u"meat"_s}, {u"loose"_s, u"cabbage@veg!-2"_s, u"leek@veg!2"_s, u"salt:0"_s});
  // Every view open, so each shows its items.
  p.settings.useUpOpen = p.settings.expiredOpen = p.settings.expiringOpen = true;
  QCOMPARE(shownRows(p, InventoryListType(type)), rows);
}

void TestPantryLogic::searchFiltersByWords_data() {
  QTest::addColumn<QString>("search");
  QTest::addColumn<QStringList>("rows");
  // An item stays when its name contains one of the words: Egg and Egg2 match the first, rice the
  // second, and milk is dropped. Headings count the matches, so veg shows 1.
  QTest::newRow("words at spaces") << u"Egg rice"_s
                                   << QStringList{u"gap"_s, u"items:Egg|rice"_s, u"head:veg(1)"_s, u"items:Egg2"_s};
  // Without a match the list has no rows at all, not even the gap or the group headings.
  QTest::newRow("case-sensitive") << u"egg"_s << QStringList{};
  QTest::newRow("used-up items only in the used-up view")
      << u"salt"_s << QStringList{u"head:🫙用完(1)"_s, u"items:salt"_s};
}

void TestPantryLogic::searchFiltersByWords() {
  QFETCH(QString, search);
  QFETCH(QStringList, rows);
  Pantry p({u"veg"_s}, {u"Egg"_s, u"rice"_s, u"milk"_s, u"Egg2@veg"_s, u"salt:0"_s});
  // A closed view would show its heading without the salt row expected here.
  p.settings.useUpOpen = true;
  QCOMPARE(shownRows(p, InventoryListType::inventoryPager, search), rows);
}

void TestPantryLogic::selectionActions() {
  Pantry p({u"veg"_s}, {u"X"_s, u"A@veg"_s, u"B@veg"_s, u"C@veg"_s});
  p.h->buyTodo.load();
  InventoryLogic logic;
  QVERIFY(ModelWatch::watchModelsOf(&logic));
  logic.setPantry(&p.pantry());
  logic.setShopping(&p.h->buyTodo);
  // The page type alone turns selecting on; no press on edit is needed.
  logic.setPageType(int(InventoryPageType::selectToBuyTodo));
  QVERIFY(logic.selecting());
  QVERIFY(!logic.hasBuyMark());
  // Marked in the order C, A, B, and X in the no-group section: they arrive in display order,
  // sections in order.
  for (const QString& n : {u"C"_s, u"A"_s, u"B"_s, u"X"_s}) logic.toggleMark(p.uidOf(n));
  QCOMPARE(logic.selectCount(), 4);
  QVERIFY(logic.hasBuyMark());
  QCOMPARE(logic.selectBuy(), 4);
  QStringList shopping;
  for (const auto& e : p.h->buyTodo.buyTodoInfoList()) shopping << e.singFoodInfo->name.value_or(QString());
  QCOMPARE(shopping, (QStringList{u"X"_s, u"A"_s, u"B"_s, u"C"_s}));
  // Buying uses up the marks, so the next action starts from an empty selection.
  QCOMPARE(logic.selectCount(), 0);

  // Moving marked items to no group puts them first among the items without a group.
  logic.toggleMark(p.uidOf(u"B"_s));
  logic.selectMove(inventory_group_choice::noGroup());
  // Section 0 is the one for items without a group. B lands above X, and the move has cleared its
  // mark.
  QCOMPARE(names(p.pantry().showList()[0].dataList), (QStringList{u"B"_s, u"X"_s}));
  QVERIFY(!p.itemOf(u"B"_s)->isSelect);
  // A closed picker moves nothing.
  logic.toggleMark(p.uidOf(u"A"_s));
  // An invalid variant is the answer of a closed picker and differs from noGroup(), which is a
  // choice. The mark on A survives it, and the plan step below relies on that.
  logic.selectMove(QVariant());
  QCOMPARE(p.itemOf(u"A"_s)->group, std::optional<QString>(u"veg"_s));
  // The pick-to-plan page hands the uids and clears the marks.
  logic.setPageType(int(InventoryPageType::selectToPlan));
  QCOMPARE(logic.selectPlan(), QStringList{p.uidOf(u"A"_s)});
  QVERIFY(!p.itemOf(u"A"_s)->isSelect);
}

void TestPantryLogic::leavingEditClearsMarksWithOneSync() {
  Pantry p({}, {u"A"_s, u"B"_s});
  InventoryLogic logic;
  SyncRequests syncs;
  QVERIFY(ModelWatch::watchModelsOf(&logic));
  logic.setPantry(&p.pantry());
  // Handed over by property name, so a misspelt name would still compile.
  logic.setProperty("syncs", QVariant::fromValue(&syncs));
  QVERIFY(!logic.selecting());
  logic.onEditClick();
  QVERIFY(logic.selecting());
  // Entering edit mode asks for no sync. The second click, which leaves it, clears the mark on A
  // and asks for exactly one.
  QCOMPARE(p.session->syncStarts, 0);
  logic.toggleMark(p.uidOf(u"A"_s));
  QCOMPARE(logic.selectCount(), 1);
  logic.onEditClick();
  QVERIFY(!p.itemOf(u"A"_s)->isSelect);
  QCOMPARE(p.session->syncStarts, 1);
  QCOMPARE(logic.selectCount(), 0);
}

void TestPantryLogic::deletingTheLastItemLeavesEdit() {
  Pantry p({}, {u"A"_s, u"B"_s});
  InventoryLogic logic;
  QVERIFY(ModelWatch::watchModelsOf(&logic));
  logic.setPantry(&p.pantry());
  logic.onEditClick();
  logic.toggleMark(p.uidOf(u"A"_s));
  logic.delSelect();
  // B is still there, so edit mode goes on. Deleting B empties the pantry and ends the mode, as
  // there is nothing left to select.
  QVERIFY(logic.edit());
  logic.toggleMark(p.uidOf(u"B"_s));
  logic.delSelect();
  QVERIFY(!logic.edit());
  QVERIFY(p.pantry().listDataNull());
}

// ---------------------------------------------------------------- the amount sheet

void TestPantryLogic::amountSheetSteps_data() {
  QTest::addColumn<QString>("start");  // "" no amount
  QTest::addColumn<double>("step");
  QTest::addColumn<QString>("presses");  // + - u (used-up button)
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("change");
  QTest::newRow("no amount, +") << u""_s << 1.0 << u"+"_s << u"1"_s << u"添加了1g"_s;
  // An absent amount counts as nothing, and the result stops at 0 instead of going to -1.
  QTest::newRow("no amount, −") << u""_s << 1.0 << u"-"_s << u"0"_s << u"🫙已用完"_s;
  // The second press takes the first one back and restores "no amount", not 0; with nothing
  // changed, the change label is hidden.
  QTest::newRow("used up, then not") << u""_s << 1.0 << u"uu"_s << u""_s << u""_s;
  // Added as plain doubles, three times 0.1 gives 0.30000000000000004, so the result has to be
  // rounded to read 0.3. In the next row the way back would leave about 2.8e-17 without rounding,
  // which is not zero, and the item would not count as used up.
  QTest::newRow("0.1 three times") << u""_s << 0.1 << u"+++"_s << u"0.3"_s << u"添加了0.3g"_s;
  QTest::newRow("0.1 up and down is used up") << u""_s << 0.1 << u"+++---"_s << u"0"_s << u"🫙已用完"_s;
  // The label reports what was really taken: the amount stops at 0, so it says 2 and not the step
  // of 10.
  QTest::newRow("2 − 10") << u"2"_s << 10.0 << u"-"_s << u"0"_s << u"减少了2g（🫙已用完"_s;
}

void TestPantryLogic::amountSheetSteps() {
  QFETCH(QString, start);
  QFETCH(double, step);
  QFETCH(QString, presses);
  QFETCH(QString, field);
  QFETCH(QString, change);
  Pantry p({}, {start.isEmpty() ? u"flour"_s : u"flour:"_s + start});
  const InventoryItem item = p.itemOf(u"flour"_s);
  // Unit and step are set before the logic receives the item, since the sheet starts from what the
  // item holds at that moment.
  item->unit = u"g"_s;
  item->ratio = step;
  // Declared before the logic that is given its address, so it outlives it.
  InventoryItemHandle handle(item);
  EditInventoryWeightLogic logic;
  logic.setPantry(&p.pantry());
  logic.setItem(&handle);
  for (QChar c : presses) {
    if (c == u'+') logic.plus();
    if (c == u'-') logic.minus();
    if (c == u'u') logic.useUpClick();
  }
  QCOMPARE(logic.weightText(), field);
  QCOMPARE(logic.showModifyCount() ? logic.modifyCount() : QString(), change);
  // Each press was stored.
  const auto stored = p.db->inventoryDao().queryAllBean();
  // Compares with a row read back from the database, so a press that changed only the object in
  // memory would be noticed.
  QCOMPARE(stored.first().weight, item->weight);
}

void TestPantryLogic::amountSheetTypingAndSync() {
  Pantry p({}, {u"milk:5"_s});
  const InventoryItem item = p.itemOf(u"milk"_s);
  InventoryItemHandle handle(item);
  EditInventoryWeightLogic logic;
  SyncRequests syncs;
  logic.setPantry(&p.pantry());
  logic.setItem(&handle);
  logic.setProperty("syncs", QVariant::fromValue(&syncs));
  // The change is measured from the amount the sheet opened with: 8 against 5 is 3 added. Typing 5
  // again returns to the start, and the label goes.
  logic.setWeightText(u"8"_s);
  QCOMPARE(logic.modifyCount(), u"添加了3"_s);
  logic.setWeightText(u"5"_s);
  QVERIFY(!logic.showModifyCount());
  // A typo keeps the amount and says why.
  logic.setWeightText(u"5x"_s);
  QCOMPARE(item->weight, std::optional<double>(5));
  QCOMPARE(logic.weightError(), u"只支持数字"_s);
  // Only an empty text clears it.
  logic.setWeightText(QString());
  QVERIFY(!item->weight);
  QVERIFY(logic.weightError().isEmpty());

  // The close syncs only when the item changed since the last sync.
  p.session->last = item->usn;
  // Earlier steps may have asked for syncs of their own, so only the difference from here on
  // counts.
  const int before = p.session->syncStarts;
  logic.closed();
  QCOMPARE(p.session->syncStarts, before);
  // The item counts as changed when its usn is above the session's last one. Equal numbers, as
  // before, mean it is already synced; one less is enough to ask again.
  p.session->last = item->usn - 1;
  logic.closed();
  QCOMPARE(p.session->syncStarts, before + 1);

  // The step is remembered on the item.
  logic.chooseStep(10);
  QCOMPARE(item->ratio, std::optional<double>(10));
  // A second sheet over the same item opens with the step of 10, which shows that the value was
  // kept on the item and not in the logic.
  EditInventoryWeightLogic again;
  again.setPantry(&p.pantry());
  again.setItem(&handle);
  QCOMPARE(again.step(), 10.0);
}

// ---------------------------------------------------------------- the add sheet

void TestPantryLogic::addSheetAmountParsing_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<bool>("saves");
  QTest::addColumn<QVariant>("weight");
  // A comma is read as the decimal point, so "1,5" is stored as 1.5, whereas the full-width stop
  // in the next row is refused. An empty text is no error: the item is saved without an amount.
  QTest::newRow("comma") << u"1,5"_s << true << QVariant(1.5);
  QTest::newRow("full-width stop") << u"1。5"_s << false << QVariant();
  QTest::newRow("letters") << u"2kg"_s << false << QVariant();
  QTest::newRow("empty") << u""_s << true << QVariant();
}

void TestPantryLogic::addSheetAmountParsing() {
  QFETCH(QString, typed);
  QFETCH(bool, saves);
  QFETCH(QVariant, weight);
  Pantry p;
  // Made before the logic, which receives only a pointer to it.
  RecordStamps stamps;
  AddInventoryPopLogic logic;
  logic.setProperty("stamps", QVariant::fromValue(&stamps));
  QVERIFY(ModelWatch::watchModelsOf(&logic));
  logic.setPantry(&p.pantry());
  // Comes after the pantry is set and, in the tests that use them, after the group or the edited
  // item, because the sheet takes its starting values from these.
  logic.init();
  logic.setNameText(u"rice"_s);
  logic.setWeightText(typed);
  // The result tells whether the sheet may close. Here false means that the input was refused;
  // with continuous input it is false after a successful save too, so it is not a general sign of
  // failure.
  QCOMPARE(logic.done(), saves);
  QCOMPARE(!logic.weightError().isEmpty(), !saves);
  const auto stored = p.db->inventoryDao().queryAllBean();
  QCOMPARE(stored.size(), saves ? 1 : 0);
  if (saves) QCOMPARE(stored.first().weight ? QVariant(*stored.first().weight) : QVariant(), weight);
  if (saves) QCOMPARE(p.session->syncStarts, 1);
}

void TestPantryLogic::addSheetSameNameAndPicks() {
  Pantry p({}, {u"egg:6"_s, u"egg roll:1"_s, u"milk:2"_s});
  RecordStamps stamps;
  AddInventoryPopLogic logic;
  logic.setProperty("stamps", QVariant::fromValue(&stamps));
  QVERIFY(ModelWatch::watchModelsOf(&logic));
  logic.setPantry(&p.pantry());
  logic.init();
  // Exact and trimmed, never "contains".
  logic.setNameText(u" egg "_s);
  QCOMPARE(logic.sameNames().size(), 1);
  QCOMPARE(logic.sameNames().first().toMap().value(u"uid"_s).toString(), p.uidOf(u"egg"_s));

  // Pick A (egg), type, pick B (milk): A has its values back; the sheet updates B.
  logic.use(p.uidOf(u"egg"_s));
  QVERIFY(logic.updateMode());
  QCOMPARE(logic.confirmText(), u"更新"_s);
  logic.setWeightText(u"1"_s);
  // The rename has to be undone as well: the lookup of "egg" further down goes by name and would
  // find nothing if the item were still called "eggs".
  logic.setNameText(u"eggs"_s);
  logic.use(p.uidOf(u"milk"_s));
  QCOMPARE(p.itemOf(u"egg"_s)->weight, std::optional<double>(6));
  QCOMPARE(logic.weightText(), u"2"_s);
  // Closing without "更新" restores the picked item too.
  logic.setWeightText(u"9"_s);
  // Nothing was confirmed, so the typed 9 is dropped and milk is back at 2.
  logic.closed();
  QCOMPARE(p.itemOf(u"milk"_s)->weight, std::optional<double>(2));
  // Nothing new was added.
  QCOMPARE(p.db->inventoryDao().queryAllBean().size(), 3);
}

void TestPantryLogic::addSheetContinuousInput() {
  Pantry p({u"veg"_s}, {u"leek@veg"_s});
  RecordStamps stamps;
  AddInventoryPopLogic logic;
  logic.setProperty("stamps", QVariant::fromValue(&stamps));
  QVERIFY(ModelWatch::watchModelsOf(&logic));
  logic.setPantry(&p.pantry());
  logic.setGroupName(u"veg"_s);
  logic.init();
  logic.setContinuous(true);
  // The switch is kept in the settings, so it also holds for the next sheet.
  QVERIFY(p.settings.continuity);
  for (const QString& n : {u"a"_s, u"b"_s, u"c"_s}) {
    logic.setNameText(n);
    QVERIFY(!logic.done());  // the sheet stays open
    QCOMPARE(logic.nameText(), QString());
    QCOMPARE(logic.groupLabel(), u"veg"_s);
  }
  // Each saved item goes to the top of its group, so the three entries stand in reverse order
  // above leek.
  QCOMPARE(names(p.pantry().showList()[1].dataList), (QStringList{u"c"_s, u"b"_s, u"a"_s, u"leek"_s}));
  // The preview shows the same group two cells to a line, hence two rows for four items.
  QCOMPARE(shape(logic.preview()->rows()), (QStringList{u"head:veg(4)"_s, u"items:c|b"_s, u"items:a|leek"_s}));
  // After "使用" and "更新", the next entry is a new item again.
  logic.setNameText(u"leek"_s);
  logic.use(p.uidOf(u"leek"_s));
  // The update went through, yet the sheet stays open because continuous input is on. Leaving
  // update mode matters here: otherwise the next entry would overwrite leek.
  QVERIFY(!logic.done());
  QVERIFY(!logic.updateMode());
  QCOMPARE(logic.confirmText(), u"添加"_s);
}

void TestPantryLogic::addSheetEditStoresOnCloseWithoutSync() {
  Pantry p({}, {u"tofu:1"_s});
  const InventoryItem item = p.itemOf(u"tofu"_s);
  InventoryItemHandle handle(item);
  // Switched on deliberately, so that the last check shows an edit sheet ignoring it.
  p.settings.continuity = true;
  RecordStamps stamps;
  AddInventoryPopLogic logic;
  logic.setProperty("stamps", QVariant::fromValue(&stamps));
  QVERIFY(ModelWatch::watchModelsOf(&logic));
  logic.setPantry(&p.pantry());
  // Edit mode and the item are set before init(), which makes the sheet start with the values of
  // tofu instead of an empty form.
  logic.setIsAdd(false);
  logic.setEditItem(&handle);
  logic.init();
  QCOMPARE(logic.confirmText(), u"更新"_s);
  // The edited item itself is never listed as a same name.
  QVERIFY(logic.sameNames().isEmpty());
  logic.setRemarkText(u"firm"_s);
  // An edit is kept when the sheet closes without a confirmation, whereas an item picked in the
  // add sheet is restored in that case.
  logic.closed();  // Esc
  QCOMPARE(p.db->inventoryDao().queryAllBean().first().remark, std::optional<QString>(u"firm"_s));
  QCOMPARE(p.session->syncStarts, 0);
  // Continuous input never keeps an edit sheet open.
  QVERIFY(logic.done());
}

void TestPantryLogic::unitRanking() {
  // A recipe unit wins unless a pantry unit occurs more than 40 times more often.
  QCOMPARE(AddInventoryPopLogic::rankUnits({{u"个"_s, 1}}, {{u"g"_s, 41}, {u"个"_s, 3}}),
           (QStringList{u"个"_s, u"g"_s}));
  QCOMPARE(AddInventoryPopLogic::rankUnits({{u"个"_s, 1}}, {{u"g"_s, 42}}), (QStringList{u"g"_s, u"个"_s}));
  QCOMPARE(AddInventoryPopLogic::rankUnits({}, {}), QStringList());
  // The holder's query matches the name literally, so a pattern character is plain text.
  Pantry p;
  // Read as an SQL pattern, "a%" would match "ab" too and bring in the unit g. Matched literally
  // it finds one food, whose proportion "2个" yields the unit without its number.
  RecipeInfo r = RecipeInfo::newRecipe();
  r.recipeName = u"cake"_s;
  FoodInfo literal, other;
  literal.name = u"a%"_s;
  literal.proportion = u"2个"_s;
  other.name = u"ab"_s;
  other.proportion = u"3g"_s;
  r.foodList = QList<FoodInfo>{literal, other};
  p.db->recipeDao().addBean(r);
  const auto units = p.pantry().recipeFoodUnits(u"a%"_s);
  QCOMPARE(units.size(), 1);
  QCOMPARE(units.first().first, u"个"_s);
}

// ---------------------------------------------------------------- the pickers

void TestPantryLogic::reminderLadderAndFrequency_data() {
  QTest::addColumn<qint64>("expDay");
  QTest::addColumn<qint64>("remind");
  // The rows stand on both sides of each step: up to 7 days the reminder equals the shelf life, up
  // to 21 it is 7, up to 60 it is 14, up to 90 it is 30, and beyond that 60.
  for (auto [exp, remind] : QList<std::pair<qint64, qint64>>{
           {5, 5}, {7, 7}, {8, 7}, {21, 7}, {22, 14}, {60, 14}, {61, 30}, {90, 30}, {91, 60}})
    QTest::addRow("%lld", exp) << exp << remind;
}

void TestPantryLogic::reminderLadderAndFrequency() {
  QFETCH(qint64, expDay);
  QFETCH(qint64, remind);
  Pantry p;
  // The pantry is still empty, so there are no habits to learn from and the fixed ladder decides.
  QCOMPARE(InventoryDatePickLogic::autoRemindDay(&p.pantry(), expDay), remind);
  // Two other items of that shelf life reminding 10 days ahead and one 5 days: 10.
  for (qint64 r : {10, 10, 5}) {
    const InventoryItem i = p.add(u"x"_s);
    i->expDay = expDay;
    i->remindDay = r;
  }
  // The most frequent value wins over the ladder. It is not limited by the shelf life either: the
  // row with 5 days expects 10 as well.
  QCOMPARE(InventoryDatePickLogic::autoRemindDay(&p.pantry(), expDay), 10);
}

void TestPantryLogic::expiryPickerChips() {
  Pantry p({}, {u"beans"_s});
  const InventoryItem item = p.itemOf(u"beans"_s);
  InventoryItemHandle handle(item);
  InventoryDatePickLogic logic;
  logic.setPantry(&p.pantry());
  logic.setItem(&handle);
  // One tap fills three fields: the shelf life, today as its start, and the reminder, which the
  // ladder sets to 7 for seven days.
  logic.tapExpPreset(7);
  QCOMPARE(item->expDay, std::optional<qint64>(7));
  QCOMPARE(item->remindDay, std::optional<qint64>(7));
  QCOMPARE(item->startDate, std::optional<MicroTime>(InventoryInfo::todayKey()));
  // Tapped again: no shelf life, no start, and the automatic reminder goes too.
  logic.tapExpPreset(7);
  QVERIFY(!item->expDay && !item->startDate && !item->remindDay);
  // A custom shelf life of 45 switched off and on again without a dialog.
  logic.setCustomExp(45);
  // The last chip is the custom one, and it carries the number entered.
  QCOMPARE(logic.expChips().last().toMap().value(u"label"_s).toString(), u"45天后"_s);
  // The wheel stands on the expiration date, its first year being a year back.
  const QDate due = date_util::today().date().addDays(45);
  QCOMPARE(logic.pickerDate(), due);
  // The wheel positions count from zero: years from firstYear(), months and days one less than in
  // the calendar. With 2024 as the first year, 10 March 2025 stands at 1, 2, 9.
  QCOMPARE(logic.wheelIndexes(), (QList<int>{due.year() - logic.firstYear(), due.month() - 1, due.day() - 1}));
  QCOMPARE(logic.firstYear(), date_util::today().date().year() - 1);
  // False means that no dialog is needed, because the custom number is already known. The first
  // tap only switches it off: the item loses its shelf life while the chip keeps 45, and the
  // second tap brings it back from there.
  QVERIFY(!logic.tapCustomExp());
  QVERIFY(!item->expDay);
  QCOMPARE(logic.expChips().last().toMap().value(u"label"_s).toString(), u"45天后"_s);
  QVERIFY(!logic.tapCustomExp());
  QCOMPARE(item->expDay, std::optional<qint64>(45));
  // A manual reminder stays until "清除".
  logic.tapRemindPreset(3);
  // For 90 days the ladder would give 30, but the reminder chosen by hand stays at 3. clearAll()
  // also forgets that it was chosen, so the same tap afterwards does give 30.
  logic.tapExpPreset(90);
  QCOMPARE(item->remindDay, std::optional<qint64>(3));
  logic.clearAll();
  logic.tapExpPreset(90);
  QCOMPARE(item->remindDay, std::optional<qint64>(30));
  // Yesterday in the calendar: expired one day.
  logic.chooseDate(date_util::today().date().addDays(-1));
  // A date before today gives a negative shelf life, which the headline turns into a positive
  // count of days since expiry.
  QCOMPARE(item->expDay, std::optional<qint64>(-1));
  QCOMPARE(logic.headLine(), u"已过期1天"_s);
}

void TestPantryLogic::datePickCountsCalendarDays() {
  // Ten days ahead across the spring change is ten days, not nine.
  const QByteArray tz = qgetenv("TZ");
  // The zone is an environment variable of the whole process, and tzset() makes the C library read
  // it again. The former value is put back at the end, including the case that none was set,
  // because later tests work with local dates.
  qputenv("TZ", "Europe/Berlin");
  tzset();
  {
    Pantry p({}, {u"jam"_s});
    // The clock counts in microseconds, hence the factor on Qt's milliseconds.
    p.env.clock().setUs(QDateTime(QDate(2024, 3, 25), QTime(0, 0)).addDays(-5).toMSecsSinceEpoch() * 1000);
    const InventoryItem item = p.itemOf(u"jam"_s);
    InventoryItemHandle handle(item);
    InventoryDatePickLogic logic;
    logic.setPantry(&p.pantry());
    logic.setItem(&handle);
    logic.chooseDate(date_util::today().date().addDays(10));
    QCOMPARE(item->expDay, std::optional<qint64>(10));
  }
  if (tz.isNull())
    qunsetenv("TZ");
  else
    qputenv("TZ", tz);
  tzset();
}

void TestPantryLogic::customDaysBounded_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("error");
  QTest::newRow("ok") << u"45"_s << QString();
  // The limit itself passes, here on the negative side, which stands for dates already gone by.
  // One day beyond it, as in the next row, is refused with the limit in the message. An empty
  // result means accepted.
  QTest::newRow("negative ok") << u"-36500"_s << QString();
  QTest::newRow("too far") << u"36501"_s << u"最多36500天"_s;
  QTest::newRow("fraction") << u"1.5"_s << u"只支持数字"_s;
}

void TestPantryLogic::customDaysBounded() {
  QFETCH(QString, text);
  QFETCH(QString, error);
  QCOMPARE(InventoryDatePickLogic::checkDays(text), error);
}

void TestPantryLogic::groupPickerTypedAnswer() {
  // A group named like the "no group" label is still that group.
  Pantry p({u"无分组"_s, u"veg"_s}, {u"kale"_s});
  InventoryGroupPickLogic pick;
  pick.setPantry(&p.pantry());
  pick.setMarkCurrent(true);
  QVERIFY(pick.isSelected(u"无分组"_s));  // no current group marks the label's chip
  // Whether there is a group is a flag apart from the name, so a group that happens to be called
  // like the label cannot be taken for "no group".
  pick.setHasGroup(true);
  pick.setGroup(u"veg"_s);
  QVERIFY(pick.isSelected(u"veg"_s) && !pick.isSelected(u"无分组"_s));
  InventoryLogic logic;
  QVERIFY(ModelWatch::watchModelsOf(&logic));
  logic.setPantry(&p.pantry());
  // chosen() answers with a named group even for this text, so kale moves into section 1, the
  // group of that name. Only noGroup(), used below, takes the group away.
  logic.moveItem(p.uidOf(u"kale"_s), pick.chosen(u"无分组"_s));
  QCOMPARE(p.itemOf(u"kale"_s)->group, std::optional<QString>(u"无分组"_s));
  QCOMPARE(names(p.pantry().showList()[1].dataList), QStringList{u"kale"_s});
  logic.moveItem(p.uidOf(u"kale"_s), pick.noGroup());
  QVERIFY(!p.itemOf(u"kale"_s)->group);
}

// ---------------------------------------------------------------- groups and sorting

void TestPantryLogic::groupNamesRefused_data() {
  QTest::addColumn<bool>("rename");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QString>("error");
  QTest::newRow("add: existing") << false << u"veg"_s << u"名称已存在"_s;
  // The limit of 50 is inclusive: 51 characters are refused, and the 50 of the next row pass with
  // an empty error.
  QTest::newRow("add: 51 characters") << false << QString(51, u'x') << u"最大长度为50"_s;
  QTest::newRow("add: 50 characters") << false << QString(50, u'x') << QString();
  // The unchanged name is refused like any other that is taken, so a caller should not ask for a
  // rename when nothing was edited.
  QTest::newRow("rename: own name") << true << u"veg"_s << u"名称已存在"_s;
  QTest::newRow("rename: 51 characters") << true << QString(51, u'x') << u"最大长度为50"_s;
}

void TestPantryLogic::groupNamesRefused() {
  QFETCH(bool, rename);
  QFETCH(QString, name);
  QFETCH(QString, error);
  Pantry p({u"veg"_s});
  QCOMPARE(rename ? p.pantry().checkRenameGroupName(name) : p.pantry().checkAddGroupName(name), error);
}

void TestPantryLogic::groupDeleteWithAndWithoutItems() {
  Pantry p({u"veg"_s, u"meat"_s}, {u"loose"_s, u"leek@veg"_s, u"beef@meat"_s});
  // With false the items outlive their group: leek moves to the items without a group, above
  // loose. With true, as for meat below, beef is deleted with the group, and two items remain
  // stored.
  p.pantry().delGroupNamed(u"veg"_s, false);
  QCOMPARE(p.pantry().groupNames(), QStringList{u"meat"_s});
  QCOMPARE(names(p.pantry().showList()[0].dataList), (QStringList{u"leek"_s, u"loose"_s}));
  p.pantry().delGroupNamed(u"meat"_s, true);
  QVERIFY(!p.itemOf(u"beef"_s));
  QCOMPARE(p.db->inventoryDao().queryAllBean().size(), 2);
}

void TestPantryLogic::defaultGroupsAdoptItems() {
  Pantry p({}, {u"steak@🥩肉"_s, u"other"_s});
  InventoryGroupLogic logic;
  logic.setPantry(&p.pantry());
  // The group named by steak does not exist yet, and the page lists only real groups, not names
  // found on items.
  QVERIFY(logic.groups().isEmpty());
  p.pantry().addInventoryDefGroup();
  QCOMPARE(logic.groups(), (QStringList{u"🥬蔬菜"_s, u"🥩肉"_s, u"🥚蛋奶"_s, u"🍝米面"_s, u"🥟速食"_s, u"🧂调料"_s}));
  // Section 0 holds the items without a group, so index 2 is the second default group, the one
  // steak had named all along.
  QCOMPARE(names(p.pantry().showList()[2].dataList), QStringList{u"steak"_s});
  // Dragging the first group last puts its section last; the no-group section stays first.
  logic.reorder(0, 5);
  // The target 5 is the position in the finished list of six, so the dragged group ends up last.
  QCOMPARE(logic.groups().last(), u"🥬蔬菜"_s);
  QVERIFY(!p.pantry().showList().first().groupInfo);
  QCOMPARE(p.pantry().showList().last().groupName(), std::optional<QString>(u"🥬蔬菜"_s));
}

void TestPantryLogic::orphanedItemStaysPut() {
  Pantry p({}, {u"a"_s, u"orphan"_s, u"b"_s});
  const InventoryItem orphan = p.itemOf(u"orphan"_s);
  orphan->group = u"gone"_s;
  p.pantry().updateInventory(orphan);
  // Read after the update that stored the missing group, so the comparison below covers only the
  // edit of the amount.
  const QString key = orphan->index.value_or(QString());
  EditInventoryWeightLogic weight;
  InventoryItemHandle handle(orphan);
  weight.setPantry(&p.pantry());
  weight.setItem(&handle);
  weight.plus();
  // An item whose group is missing shows among those without one, in its old place. Changing its
  // amount must neither give it a new key nor move it to the top.
  QCOMPARE(names(p.pantry().showList()[0].dataList), (QStringList{u"a"_s, u"orphan"_s, u"b"_s}));
  QCOMPARE(orphan->index.value_or(QString()), key);
  // A group made later under that name still takes it back.
  p.pantry().addInventoryGroup(u"gone"_s);
  // The item kept the name "gone" all the time, so the new group picks it up without any change to
  // the item.
  QCOMPARE(names(p.pantry().showList()[1].dataList), QStringList{u"orphan"_s});
}

void TestPantryLogic::sortPageDrops() {
  Pantry p({u"veg"_s, u"meat"_s}, {u"loose"_s, u"beef@meat"_s, u"pork@meat"_s, u"lamb@meat"_s});
  InventorySortLogic sort;
  sort.setPantry(&p.pantry());
  // From the menu the no-group section is chosen; from an item its section.
  QCOMPARE(sort.chosen(), 0);
  sort.setItemUid(p.uidOf(u"pork"_s));
  // The sections count from 0 for no group, then veg, then meat, so pork leads to 2.
  QCOMPARE(sort.chosen(), 2);
  QCOMPARE(sort.rightHeader(), u"meat"_s);
  QVERIFY(sort.leftRows()[2].toMap().value(u"highlighted"_s).toBool());
  QVERIFY(!sort.leftRows()[0].toMap().value(u"draggable"_s).toBool());
  // Nothing goes above the no-group section.
  sort.leftReorder(2, 0);
  // The drop onto position 0 is ignored as a whole, not shifted to the nearest allowed place: meat
  // would otherwise stand first already.
  QCOMPARE(p.pantry().groupNames(), (QStringList{u"veg"_s, u"meat"_s}));
  // Positions on the left include the no-group row, so 1 is the first place a group can take.
  sort.leftReorder(2, 1);
  QCOMPARE(p.pantry().groupNames(), (QStringList{u"meat"_s, u"veg"_s}));
  // An item dropped between two keys 1e6 apart takes the midpoint.
  auto& meat = p.pantry().showList()[1].dataList;
  meat[0]->index = u"1000000"_s;
  meat[1]->index = u"2000000"_s;
  meat[2]->index = u"3000000"_s;
  // Lamb moves from the third place to the second, between beef at 1000000 and pork at 2000000,
  // and gets (1000000 + 2000000) / 2 = 1500000. Keys are set by hand above so that the gap is
  // known.
  sort.rightReorder(2, 1);
  // The list is a reference to the holder's own section, so the new order shows without fetching
  // it again.
  QCOMPARE(names(meat), (QStringList{u"beef"_s, u"lamb"_s, u"pork"_s}));
  QCOMPARE(meat[1]->index, std::optional<QString>(u"1500000"_s));
}

QTEST_MAIN(TestPantryLogic)
#include "tst_pantry_logic.moc"
