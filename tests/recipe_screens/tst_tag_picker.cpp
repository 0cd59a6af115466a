// The tag picker: what closing writes (the choice against the tags it opened with, 300 ms
// after the sheet has gone), the home form, notices from the tag holder while it is open, and
// the sheet itself without a QML warning.

#include "app/session/session_parts.h"
#include "card_world.h"
#include "pager/tag/tag_select_pager_logic.h"
#include "pager/tag/tag_select_pop.h"
#include "page_input.h"
#include "qml_page_harness.h"
#include "run_task.h"
#include "data/settings/kv_data.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

TagInfo tagOf(const QString& uid) {
  TagInfo t;
  t.uid = uid;
  t.tagName = uid;
  return t;
}
QList<TagInfo> tagsOf(const QStringList& uids) {
  QList<TagInfo> out;
  for (const QString& uid : uids) out << tagOf(uid);
  return out;
}
QStringList uidsOf(const QList<TagInfo>& tags) {
  QStringList out;
  for (const TagInfo& t : tags) out << t.uid;
  return out;
}

// A tree of two top tags, the first with a child, and one recipe linked to "A".
struct PickerWorld {
  QmlPageHarness harness;
  CardWorld world;
  QString recipeId;
  QHash<QString, QString> uid;

  PickerWorld() {
    recipeId = world.addRecipe(u"Soup"_s).uid;
    auto add = [&](const QString& name, const QString& key, const QString& parent) {
      TagInfo t = TagInfo::newData(name, key, parent.isEmpty() ? 0 : 1,
                                   parent.isEmpty() ? std::nullopt : std::optional(uid.value(parent)));
      world.db->tagDao().addBean(t);
      uid.insert(name, t.uid);
    };
    add(u"A"_s, u"200"_s, {});
    add(u"A1"_s, u"100"_s, u"A"_s);
    add(u"B"_s, u"300"_s, {});
    tags().load();
    tags().linkRecipeTag(recipeId, uid[u"A"_s]);
    tags().load();
    world.h->recipes.load();
  }
  TagController& tags() { return world.h->tags; }
  ShowRecipeRow row() { return world.h->recipes.getShowRecipeInfoFormMemory(recipeId); }
  QStringList linkedNames() {
    QStringList names;
    for (const TagInfo& t : tags().queryRecipeTagList(recipeId)) names << t.tagName;
    return names;
  }
  std::unique_ptr<TagSelectPagerLogic> recipeForm() {
    ShowRecipeRow r = row();
    return std::make_unique<TagSelectPagerLogic>(tags(), &world.h->recipes, TagSelectPagerLogic::Recipe,
                                                 tags().selectRecipeTag(*r), r);
  }
};

}  // namespace

class TestTagPicker : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void closeDiff_data() {
    QTest::addColumn<QStringList>("initial");
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<QStringList>("added");
    QTest::newRow("no change") << QStringList{u"a"_s, u"b"_s} << QStringList{u"a"_s, u"b"_s} << QStringList{}
                               << QStringList{};
    QTest::newRow("reordered") << QStringList{u"a"_s, u"b"_s} << QStringList{u"b"_s, u"a"_s} << QStringList{}
                               << QStringList{};
    QTest::newRow("one added") << QStringList{u"a"_s} << QStringList{u"a"_s, u"c"_s} << QStringList{}
                               << QStringList{u"c"_s};
    QTest::newRow("one removed") << QStringList{u"a"_s, u"b"_s} << QStringList{u"b"_s} << QStringList{u"a"_s}
                                 << QStringList{};
    QTest::newRow("swapped") << QStringList{u"a"_s} << QStringList{u"b"_s} << QStringList{u"a"_s}
                             << QStringList{u"b"_s};
    QTest::newRow("all gone") << QStringList{u"a"_s, u"b"_s} << QStringList{} << QStringList{u"a"_s, u"b"_s}
                              << QStringList{};
    QTest::newRow("from none") << QStringList{} << QStringList{u"a"_s} << QStringList{} << QStringList{u"a"_s};
  }
  void closeDiff() {
    QFETCH(QStringList, initial);
    QFETCH(QStringList, selection);
    QFETCH(QStringList, removed);
    QFETCH(QStringList, added);
    const auto diff = TagSelectPagerLogic::closeDiff(tagsOf(initial), tagsOf(selection));
    QCOMPARE(uidsOf(diff.removed), removed);
    QCOMPARE(uidsOf(diff.added), added);
  }

  // Choosing writes nothing until the sheet has closed, then 300 ms later; a tag chosen and
  // unchosen again writes nothing; the recipe carries the choice at once.
  void recipeFormWritesAfterClosing() {
    PickerWorld w;
    auto logic = w.recipeForm();
    QVERIFY(logic->onTagSelect(w.uid[u"A"_s]));
    logic->onTagClick(w.uid[u"B"_s]);
    logic->onTagClick(w.uid[u"A1"_s]);
    logic->onTagClick(w.uid[u"A1"_s]);  // chosen, then unchosen
    // Tree order, and the recipe follows every change.
    QCOMPARE(uidsOf(logic->selection()), (QStringList{w.uid[u"A"_s], w.uid[u"B"_s]}));
    QCOMPARE(uidsOf(*w.row()->tags), uidsOf(logic->selection()));
    QCOMPARE(w.linkedNames(), QStringList{u"A"_s});
    logic->onClose();
    logic.reset();  // the sheet and its state are gone; the write is not
    QCOMPARE(w.linkedNames(), QStringList{u"A"_s});
    QTRY_COMPARE(w.linkedNames(), (QStringList{u"A"_s, u"B"_s}));
  }

  // Opening and closing without a change writes no link, yet the untagged list is looked at
  // again; so is a chip removed in the header and chosen again from the tree.
  void noChangeWritesNothing() {
    PickerWorld w;
    const QString untagged = w.world.addRecipe(u"Bread"_s).uid;
    w.world.h->recipes.load();
    QVERIFY(w.world.h->recipes.isContainsNoTagRecipeList(untagged));
    // Out of the untagged list by a stale tag list; the close looks again with the real one.
    ShowRecipeRow bread = w.world.h->recipes.getShowRecipeInfoFormMemory(untagged);
    bread->tags = QList<TagInfo>{*w.tags().getTagPrioritizeMemory(w.uid[u"B"_s])};
    w.world.h->recipes.modifyToNoTagRecipeList(bread);
    QVERIFY(!w.world.h->recipes.isContainsNoTagRecipeList(untagged));
    auto logic = std::make_unique<TagSelectPagerLogic>(w.tags(), &w.world.h->recipes, TagSelectPagerLogic::Recipe,
                                                       QList<TagInfo>(), bread);
    QSignalSpy linksWritten(&w.tags(), &TagController::treeChanged);
    logic->onClose();  // the choice (none) is the recipe's at once
    QVERIFY(bread->tags && bread->tags->isEmpty());
    QTRY_VERIFY(w.world.h->recipes.isContainsNoTagRecipeList(untagged));
    QTest::qWait(50);  // nothing may come: time for a stray write to land
    QCOMPARE(linksWritten.size(), 0);

    auto again = w.recipeForm();
    again->removeSelectTag(w.uid[u"A"_s]);
    again->onTagClick(w.uid[u"A"_s]);
    QSignalSpy refreshed(&w.tags(), &TagController::treeChanged);
    again->onClose();
    QTest::qWait(350);  // nothing may come: time for a stray write to land
    QCOMPARE(refreshed.size(), 0);  // no link written
    QCOMPARE(w.linkedNames(), QStringList{u"A"_s});
  }

  // A tag deleted while the sheet is open leaves the choice and ends up removed (its link went
  // with it); a renamed one shows its new name; a child is chosen without its parent.
  void noticesWhileOpen() {
    PickerWorld w;
    auto logic = w.recipeForm();
    logic->onTagClick(w.uid[u"A1"_s]);
    QCOMPARE(uidsOf(logic->selection()), (QStringList{w.uid[u"A"_s], w.uid[u"A1"_s]}));
    logic->removeSelectTag(w.uid[u"A"_s]);
    QCOMPARE(uidsOf(logic->selection()), QStringList{w.uid[u"A1"_s]});  // the child alone
    TagInfo renamed = *w.tags().getTagPrioritizeMemory(w.uid[u"A1"_s]);
    renamed.tagName = u"A1 new"_s;
    w.tags().updateTag(renamed);
    QCOMPARE(logic->selectionRows().at(0).toMap().value(u"name"_s).toString(), u"A1 new"_s);
    logic->onTagClick(w.uid[u"B"_s]);
    w.tags().delTag(*w.tags().getTagPrioritizeMemory(w.uid[u"B"_s]));
    QCOMPARE(uidsOf(logic->selection()), QStringList{w.uid[u"A1"_s]});
    QVERIFY(!logic->tree()->rows().isEmpty());
    logic->onClose();
    QTRY_COMPARE(w.linkedNames(), QStringList{u"A1 new"_s});
  }

  // After a renumbering a key "0" is the number 0: the picker orders as the tree does.
  void orderAfterARenumbering() {
    PickerWorld w;
    TagInfo a = *w.tags().getTagPrioritizeMemory(w.uid[u"A"_s]);
    TagInfo b = *w.tags().getTagPrioritizeMemory(w.uid[u"B"_s]);
    b.index = u"-1000000"_s;
    a.index = u"0"_s;
    w.tags().updateTag(b);
    w.tags().updateTag(a);
    auto logic = w.recipeForm();
    logic->onTagClick(w.uid[u"B"_s]);
    QCOMPARE(uidsOf(logic->selection()), (QStringList{w.uid[u"B"_s], w.uid[u"A"_s]}));
  }

  // The home form: a tap shows the tag on the home list and closes; nothing is stored, even
  // for the tag already shown.
  void homeFormChoosesAndCloses() {
    PickerWorld w;
    TagSelectPagerLogic logic(w.tags(), &w.world.h->recipes, TagSelectPagerLogic::HomeRecipeList,
                              QList<TagInfo>{*w.tags().getTagPrioritizeMemory(w.uid[u"B"_s])}, nullptr);
    QSignalSpy chosen(&logic, &TagSelectPagerLogic::homeTagChosen);
    QSignalSpy close(&logic, &TagSelectPagerLogic::closeRequested);
    logic.onTagClick(w.uid[u"B"_s]);
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0).at(0).toString(), w.uid[u"B"_s]);
    QCOMPARE(close.size(), 1);
    logic.onClose();
    QTest::qWait(350);  // nothing may come: time for a stray write to land
    QCOMPARE(w.linkedNames(), QStringList{u"A"_s});
  }

  // The sheet through the program's dialog layer: the recipe form's header, a tap in the tree,
  // "完成" closing it, and the links written afterwards; no QML warning.
  void sheetInTheDialogLayer() {
    PickerWorld w;
    w.harness.provide<SessionParts>(std::make_shared<WorldSession>(w.world));
    auto root = w.harness.loadText(QmlPageHarness::kNavigatorLayer);
    QVERIFY2(root, qPrintable(w.harness.problems().join(u'\n')));
    auto picked = TagSelectPop::selectRecipeTag(w.harness.dialogs(), w.tags(), &w.world.h->recipes, w.row());
    w.harness.settle();
    auto* rootItem = qobject_cast<QQuickItem*>(root.get());
    QQuickItem* sheet = nullptr;
    QTRY_VERIFY((sheet = QmlPageHarness::findItem(rootItem, u"tagSelectSheet"_s)));
    auto* title = QmlPageHarness::findItem(sheet, u"pickerTitle"_s);
    QVERIFY(title && title->property("text").toString().contains(u"Soup"_s));
    auto* logic = sheet->property("logic").value<TagSelectPagerLogic*>();
    QVERIFY(logic);
    logic->onTagClick(w.uid[u"B"_s]);
    w.harness.settle();
    auto* done = QmlPageHarness::findItem(sheet, u"pickerDone"_s);
    QVERIFY(done);
    QMetaObject::invokeMethod(done, "clicked");
    const QList<TagInfo> result = runTask(std::move(picked));
    QCOMPARE(uidsOf(result), (QStringList{w.uid[u"A"_s], w.uid[u"B"_s]}));
    QTRY_COMPARE(w.linkedNames(), (QStringList{u"A"_s, u"B"_s}));
    SL_VERIFY_NO_QML_PROBLEMS(w.harness);
  }

  // In the sheet, a right click on a chip opens its menu and leaves the recipe's tags as they
  // were; a left click chooses it.
  void rightClickOnAChipOnlyOpensItsMenu() {
    PickerWorld w;
    w.harness.provide<SessionParts>(std::make_shared<WorldSession>(w.world));
    auto root = w.harness.loadText(QmlPageHarness::kNavigatorLayer);
    QVERIFY2(root, qPrintable(w.harness.problems().join(u'\n')));
    auto* rootItem = qobject_cast<QQuickItem*>(root.get());
    rootItem->window()->resize(800, 700);
    rootItem->setSize({800, 700});
    auto picked = TagSelectPop::selectRecipeTag(w.harness.dialogs(), w.tags(), &w.world.h->recipes, w.row());
    QQuickItem* sheet = nullptr;
    QTRY_VERIFY((sheet = QmlPageHarness::findItem(rootItem, u"tagSelectSheet"_s)));
    auto* logic = sheet->property("logic").value<TagSelectPagerLogic*>();
    QQuickItem* chip = nullptr;
    QTRY_VERIFY((chip = QmlPageHarness::findItem(sheet, u"tagChip_B"_s)) && chip->isVisible() && chip->width() > 0);
    QVERIFY(page_input::waitPlaced(chip));  // the sheet has come up
    w.harness.settle();
    const QPoint centre = chip->mapToScene({chip->width() / 2, chip->height() / 2}).toPoint();
    // A left click chooses the chip, a second one unchooses it.
    QTest::mouseClick(rootItem->window(), Qt::LeftButton, {}, centre);
    w.harness.settle();
    QTRY_COMPARE(uidsOf(logic->selection()), (QStringList{w.uid[u"A"_s], w.uid[u"B"_s]}));
    QTest::mouseClick(rootItem->window(), Qt::LeftButton, {}, centre);
    w.harness.settle();
    QTRY_COMPARE(uidsOf(logic->selection()), QStringList{w.uid[u"A"_s]});
    QTest::mouseClick(rootItem->window(), Qt::RightButton, {}, centre);
    w.harness.settle();
    QTest::qWait(50);  // nothing may change: time for a stray press to act
    QCOMPARE(uidsOf(logic->selection()), QStringList{w.uid[u"A"_s]});
    QMetaObject::invokeMethod(QmlPageHarness::findItem(sheet, u"pickerDone"_s), "clicked");
    runTask(std::move(picked));
    SL_VERIFY_NO_QML_PROBLEMS(w.harness);
  }

  // "分类显示菜谱数量" and "子分类显示时另起一行" as stored: with both on, the sheet's chips show
  // their counts and a parent's name stands above its children; with both off, no count,
  // and the parent's name leads its children's row.
  void tagPreferencesShapeTheSheet_data() {
    QTest::addColumn<bool>("on");
    QTest::newRow("both on") << true;
    QTest::newRow("both off") << false;
  }
  void tagPreferencesShapeTheSheet() {
    QFETCH(bool, on);
    PickerWorld w;
    w.tags().linkRecipeTag(w.recipeId, w.uid[u"B"_s]);
    w.tags().load();
    KVData::instance().setIsShowTagRecipeCount(on);
    KVData::instance().setIsTagGroupSingle(on);
    w.harness.provide<SessionParts>(std::make_shared<WorldSession>(w.world));
    auto root = w.harness.loadText(QmlPageHarness::kNavigatorLayer);
    QVERIFY2(root, qPrintable(w.harness.problems().join(u'\n')));
    auto* rootItem = qobject_cast<QQuickItem*>(root.get());
    rootItem->window()->resize(800, 700);
    rootItem->setSize({800, 700});
    auto picked = TagSelectPop::selectRecipeTag(w.harness.dialogs(), w.tags(), &w.world.h->recipes, w.row());
    QQuickItem* sheet = nullptr;
    QTRY_VERIFY((sheet = QmlPageHarness::findItem(rootItem, u"tagSelectSheet"_s)));
    QQuickItem* tree = QmlPageHarness::findItem(sheet, u"pickerTree"_s);
    QTRY_VERIFY(QmlPageHarness::findItem(tree, u"tagChip_B"_s));
    QTRY_VERIFY(QmlPageHarness::findItem(tree, u"tagChip_A1"_s));
    w.harness.settle();
    QQuickItem* count = QmlPageHarness::findItem(QmlPageHarness::findItem(tree, u"tagChip_B"_s), u"chipCount"_s);
    QVERIFY(count);
    QCOMPARE(count->isVisible(), on);
    QQuickItem* parent = QmlPageHarness::findItem(tree, u"parentTag"_s);
    QQuickItem* child = QmlPageHarness::findItem(tree, u"tagChip_A1"_s);
    QVERIFY(parent && child);
    const bool besideChild = qAbs(parent->mapToScene({0, 0}).y() - child->mapToScene({0, 0}).y()) < 1;
    QCOMPARE(besideChild, !on);
    QMetaObject::invokeMethod(QmlPageHarness::findItem(sheet, u"pickerDone"_s), "clicked");
    runTask(std::move(picked));
    KVData::instance().setIsShowTagRecipeCount(true);
    KVData::instance().setIsTagGroupSingle(true);
    SL_VERIFY_NO_QML_PROBLEMS(w.harness);
  }
};

QTEST_MAIN(TestTagPicker)
#include "tst_tag_picker.moc"
