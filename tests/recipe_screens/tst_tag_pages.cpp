// The tag sort page's placements (keys, renumbering, lifting, putting under, drops out of
// range), the tag recipe lists' link switching and counts, the tag page's modes, and the
// pages themselves without a QML warning.

#include "app/session/session_parts.h"
#include "card_world.h"
#include "controller/user_controller.h"
#include "controller/user_session_host.h"
#include "model_watch.h"
#include "pager/tag/tag_recipe_list_logic.h"
#include "pager/tag/tag_sort_pager_state.h"
#include "qml_page_harness.h"
#include "text_fit.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A tree given as (name, key, parent name) in order; loads the tag holder.
struct TreeWorld {
  QmlPageHarness harness;
  CardWorld world;
  QHash<QString, QString> uid;

  explicit TreeWorld(const QList<std::tuple<QString, QString, QString>>& tags) {
    for (const auto& [name, key, parent] : tags) {
      TagInfo t = TagInfo::newData(name, key, parent.isEmpty() ? 0 : 1,
                                   parent.isEmpty() ? std::nullopt : std::optional(uid.value(parent)));
      world.db->tagDao().addBean(t);
      uid.insert(name, t.uid);
    }
    world.h->tags.load();
    world.h->recipes.load();
  }
  TagController& tags() { return world.h->tags; }
  // The tree as "name:key" per top tag, children in brackets.
  QStringList shape() {
    QStringList out;
    for (const TagInfo& top : tags().tagList()) {
      QStringList kids;
      if (top.sonTagList)
        for (const TagInfo& c : *top.sonTagList) kids << c.tagName + u":"_s + c.index.value_or(QString());
      out << top.tagName + u":"_s + top.index.value_or(QString()) + (kids.isEmpty() ? QString() : u"["_s + kids.join(u',') + u"]"_s);
    }
    return out;
  }
  // What storage holds after a reload.
  QStringList storedShape() {
    tags().load();
    return shape();
  }
};

}  // namespace

class TestTagPages : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void moveTopTagBetweenTwo() {
    TreeWorld w({{u"A"_s, u"100"_s, {}}, {u"B"_s, u"200"_s, {}}, {u"C"_s, u"300"_s, {}}});
    TagSortPagerState state;
    QVERIFY(ModelWatch::watchModelsOf(&state));
    state.setTags(&w.tags());
    QVERIFY(state.onListReorder(2, 1));  // C between A and B
    QTRY_COMPARE(w.shape(), (QStringList{u"A:100"_s, u"C:150"_s, u"B:200"_s}));
    QCOMPARE(w.storedShape(), (QStringList{u"A:100"_s, u"C:150"_s, u"B:200"_s}));
  }

  void childPlacements_data() {
    QTest::addColumn<int>("newItem");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QStringList>("shape");
    QTest::newRow("into a group without children")
        << 0 << u"B"_s << QStringList{u"A:100[a2:2000000]"_s, u"B:200[a1:100000000]"_s};
    QTest::newRow("after the last child")
        << 1 << u"A"_s << QStringList{u"A:100[a2:2000000,a1:3000000]"_s, u"B:200"_s};
    QTest::newRow("before the first child")
        << 0 << u"A"_s << QStringList{u"A:100[a1:1000000,a2:2000000]"_s, u"B:200"_s};
  }
  void childPlacements() {
    QFETCH(int, newItem);
    QFETCH(QString, target);
    QFETCH(QStringList, shape);
    TreeWorld w({{u"A"_s, u"100"_s, {}}, {u"a1"_s, u"1000000"_s, u"A"_s}, {u"a2"_s, u"2000000"_s, u"A"_s},
                 {u"B"_s, u"200"_s, {}}});
    TagSortPagerState state;
    QVERIFY(ModelWatch::watchModelsOf(&state));
    state.setTags(&w.tags());
    QVERIFY(state.onItemReorder(0, 0, newItem, target == u"A"_s ? 0 : 1));
    QTRY_COMPARE(w.shape(), shape);
    QCOMPARE(w.storedShape(), shape);
  }

  // Neighbours whose keys differ by 1: that group is renumbered and stored first, then the
  // child goes to the midpoint of its new neighbours.
  void crowdedGroupIsRenumberedFirst() {
    TreeWorld w({{u"A"_s, u"100"_s, {}}, {u"a1"_s, u"10"_s, u"A"_s}, {u"a2"_s, u"11"_s, u"A"_s},
                 {u"B"_s, u"200"_s, {}}, {u"b1"_s, u"5"_s, u"B"_s}});
    TagSortPagerState state;
    QVERIFY(ModelWatch::watchModelsOf(&state));
    state.setTags(&w.tags());
    QVERIFY(state.onItemReorder(0, 1, 1, 0));  // b1 between a1 and a2
    const QStringList expected{u"A:100[a1:0,b1:500000,a2:1000000]"_s, u"B:200"_s};
    QTRY_COMPARE(w.shape(), expected);
    QCOMPARE(w.storedShape(), expected);
  }

  // Lifting: the child stands right before its former parent; lifting the only child leaves
  // the parent without children. A crowded top level is renumbered first.
  void lifting() {
    {
      TreeWorld w({{u"A"_s, u"100000000"_s, {}}, {u"a1"_s, u"5"_s, u"A"_s}, {u"B"_s, u"200000000"_s, {}}});
      TagSortPagerState state;
      QVERIFY(ModelWatch::watchModelsOf(&state));
      state.setTags(&w.tags());
      QVERIFY(state.liftChild(w.uid[u"a1"_s]));
      const QStringList expected{u"a1:99000000"_s, u"A:100000000"_s, u"B:200000000"_s};
      QTRY_COMPARE(w.shape(), expected);
      QCOMPARE(w.storedShape(), expected);
    }
    {
      TreeWorld w({{u"A"_s, u"10"_s, {}}, {u"B"_s, u"11"_s, {}}, {u"b1"_s, u"5"_s, u"B"_s}});
      TagSortPagerState state;
      QVERIFY(ModelWatch::watchModelsOf(&state));
      state.setTags(&w.tags());
      QVERIFY(state.liftChild(w.uid[u"b1"_s]));
      const QStringList expected{u"A:0"_s, u"b1:500000"_s, u"B:1000000"_s};
      QTRY_COMPARE(w.shape(), expected);
      QCOMPARE(w.storedShape(), expected);
    }
  }

  // Putting a top tag under a parent with children: first, with the first key − 1000000.
  // A top tag with children does not go under another.
  void puttingUnder() {
    TreeWorld w({{u"A"_s, u"100"_s, {}}, {u"a1"_s, u"5000000"_s, u"A"_s}, {u"B"_s, u"200"_s, {}},
                 {u"C"_s, u"300"_s, {}}});
    TagSortPagerState state;
    QVERIFY(ModelWatch::watchModelsOf(&state));
    state.setTags(&w.tags());
    QVERIFY(!state.putUnder(w.uid[u"A"_s], w.uid[u"B"_s]));
    QVERIFY(state.putUnder(w.uid[u"C"_s], w.uid[u"A"_s]));
    const QStringList expected{u"A:100[C:4000000,a1:5000000]"_s, u"B:200"_s};
    QTRY_COMPARE(w.shape(), expected);
    QCOMPARE(w.storedShape(), expected);
  }

  // A row dragged onto another row of the flat list: a group onto another group's row takes
  // that group's place; a child takes the place of the child it is dropped on, onto a header
  // goes to the end of the group before it, past the last row to the end of the last group.
  void dropRow_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("order");
    // Rows: 0 A, 1 a1, 2 a2, 3 B, 4 b1, 5 C.
    QTest::newRow("group onto a later group") << 0 << 5 << QStringList{u"B[b1]"_s, u"C"_s, u"A[a1,a2]"_s};
    QTest::newRow("group onto an earlier group's child") << 3 << 1 << QStringList{u"B[b1]"_s, u"A[a1,a2]"_s, u"C"_s};
    QTest::newRow("child down within its group") << 1 << 2 << QStringList{u"A[a2,a1]"_s, u"B[b1]"_s, u"C"_s};
    QTest::newRow("child up within its group") << 2 << 1 << QStringList{u"A[a2,a1]"_s, u"B[b1]"_s, u"C"_s};
    QTest::newRow("child before another group's child") << 1 << 4 << QStringList{u"A[a2]"_s, u"B[a1,b1]"_s, u"C"_s};
    QTest::newRow("child onto the next header") << 4 << 5 << QStringList{u"A[a1,a2]"_s, u"B[b1]"_s, u"C"_s};
    QTest::newRow("child onto a header: end of the group before") << 4 << 3
                                                                 << QStringList{u"A[a1,a2,b1]"_s, u"B"_s, u"C"_s};
    QTest::newRow("child past the last row") << 1 << 6 << QStringList{u"A[a2]"_s, u"B[b1]"_s, u"C[a1]"_s};
  }
  void dropRow() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, order);
    TreeWorld w({{u"A"_s, u"100000000"_s, {}}, {u"a1"_s, u"1000000"_s, u"A"_s}, {u"a2"_s, u"2000000"_s, u"A"_s},
                 {u"B"_s, u"200000000"_s, {}}, {u"b1"_s, u"1000000"_s, u"B"_s}, {u"C"_s, u"300000000"_s, {}}});
    TagSortPagerState state;
    QVERIFY(ModelWatch::watchModelsOf(&state));
    state.setTags(&w.tags());
    state.dropRow(from, to);
    const auto names = [&] {
      QStringList out;
      for (const TagInfo& top : w.tags().tagList()) {
        QStringList kids;
        if (top.sonTagList)
          for (const TagInfo& c : *top.sonTagList) kids << c.tagName;
        out << top.tagName + (kids.isEmpty() ? QString() : u"["_s + kids.join(u',') + u"]"_s);
      }
      return out;
    };
    QTRY_COMPARE(names(), order);
    w.tags().load();  // and so it was stored
    QCOMPARE(names(), order);
  }

  // A drop out of range changes nothing.
  void outOfRangeDropChangesNothing() {
    TreeWorld w({{u"A"_s, u"100"_s, {}}, {u"a1"_s, u"5"_s, u"A"_s}, {u"B"_s, u"200"_s, {}}});
    TagSortPagerState state;
    QVERIFY(ModelWatch::watchModelsOf(&state));
    state.setTags(&w.tags());
    const QStringList before = w.shape();
    QVERIFY(!state.onListReorder(0, 2));
    QVERIFY(!state.onListReorder(-1, 0));
    QVERIFY(!state.onItemReorder(3, 0, 0, 1));
    QVERIFY(!state.onItemReorder(0, 0, 2, 1));  // B has no child: only place 0
    QVERIFY(!state.onItemReorder(0, 0, 0, 5));
    QCOMPARE(w.shape(), before);
    QCOMPARE(w.storedShape(), before);
  }

  // The add/remove page: a recipe tapped twice is linked, then unlinked (two writes), leaving
  // and rejoining the untagged list; a tag's own links only.
  void linkSwitching() {
    TreeWorld w({{u"A"_s, u"100"_s, {}}, {u"a1"_s, u"5"_s, u"A"_s}});
    const QString soup = w.world.addRecipe(u"Soup"_s).uid;
    w.world.h->recipes.load();
    w.tags().linkRecipeTag(soup, w.uid[u"a1"_s]);
    const QString bread = w.world.addRecipe(u"Bread"_s).uid;
    w.tags().load();
    w.world.h->recipes.load();
    TagRecipeListLogic logic;
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    logic.setRecipes(&w.world.h->recipes);
    logic.setTags(&w.tags());
    logic.onAllClick();
    QCOMPARE(logic.allCount(), 2);
    QCOMPARE(logic.noTagCount(), 1);
    logic.onTagClick(w.uid[u"A"_s]);  // the child's recipe is not A's own
    QCOMPARE(logic.shown()->count(), 0);
    QCOMPARE(logic.chosenTagUid(), w.uid[u"A"_s]);
    logic.onNoTagClick();
    QCOMPARE(logic.shown()->count(), 1);
    logic.onToRecipeModifyTagClick(bread, w.uid[u"A"_s]);
    QVERIFY(logic.recipeHasTag(bread, w.uid[u"A"_s]));
    QCOMPARE(logic.noTagCount(), 0);
    QCOMPARE(w.tags().queryRecipeTagList(bread).size(), 1);
    logic.onToRecipeModifyTagClick(bread, w.uid[u"A"_s]);
    QVERIFY(!logic.recipeHasTag(bread, w.uid[u"A"_s]));
    QCOMPARE(logic.noTagCount(), 1);
    QCOMPARE(w.tags().queryRecipeTagList(bread).size(), 0);
  }

  // Modes: "编辑" enters delete mode, the bar switches to rename, the mode survives a tab
  // switch, and a browse tap switches to "详情".
  void modes() {
    TagLogic logic;
    QCOMPARE(logic.mode(), int(TagLogic::Common));
    QCOMPARE(logic.onTagClick(), int(TagLogic::Common));
    QCOMPARE(logic.currentTab(), 1);
    logic.setCurrentTab(0);
    logic.onEditClick();
    QCOMPARE(logic.mode(), int(TagLogic::Del));
    QVERIFY(!logic.tagListTip().isEmpty());
    logic.onTabCallback(1);
    QCOMPARE(logic.mode(), int(TagLogic::Rename));
    logic.setCurrentTab(1);
    logic.setCurrentTab(0);
    QCOMPARE(logic.mode(), int(TagLogic::Rename));
    QCOMPARE(logic.onTagClick(), int(TagLogic::Rename));
    QCOMPARE(logic.currentTab(), 0);
    logic.onTabCallback(7);
    QCOMPARE(logic.mode(), int(TagLogic::Rename));
    logic.onEditClick();
    QCOMPARE(logic.mode(), int(TagLogic::Common));
  }

  // Whatever is done on the tag page, leaving it starts one automatic sync, and only then.
  void leavingTheTagPageSyncsOnce() {
    TreeWorld w({{u"A"_s, u"100"_s, {}}, {u"B"_s, u"200"_s, {}}});
    const QString soup = w.world.addRecipe(u"Soup"_s).uid;
    w.world.h->recipes.load();
    auto user = std::make_shared<UserController>(std::make_shared<BasicUserSessionHost>());
    // As the session's user, leaving the test's usn source in place.
    w.harness.provide<UserController>(user);
    int passes = 0;
    connect(user.get(), &UserController::isSyncingChanged, this, [&] {
      if (user->isSyncing()) ++passes;
    });
    w.harness.provide<SessionParts>(std::make_shared<WorldSession>(w.world));
    auto page = w.harness.load(u"pager/tag/TagPage.qml"_s, {{u"tab"_s, 1}});
    QVERIFY2(page, qPrintable(w.harness.problems().join(u'\n')));
    auto* logic = page->property("logic").value<TagLogic*>();
    QCOMPARE(logic->user(), user.get());
    auto* list = page->property("recipeList").value<TagRecipeListLogic*>();
    list->onToRecipeModifyTagClick(soup, w.uid[u"A"_s]);
    QMetaObject::invokeMethod(page.get(), "tagTapped", Q_ARG(QVariant, w.uid[u"A"_s]));
    logic->setCurrentTab(0);
    logic->onEditClick();
    logic->onEditClick();
    w.harness.settle();
    QCOMPARE(passes, 0);
    page.reset();
    QTRY_COMPARE(passes, 1);
    QTest::qWait(50);  // nothing more may come: time for a second pass
    QCOMPARE(passes, 1);
    SL_VERIFY_NO_QML_PROBLEMS(w.harness);
  }

  // The chosen tag of the recipe list follows the tree: renamed, its name and its cards' tag
  // names change at once; deleted, the list shows all recipes instead of an empty page.
  void chosenTagFollowsRenameAndDelete() {
    TreeWorld w({{u"A"_s, u"100"_s, {}}, {u"B"_s, u"200"_s, {}}});
    const QString soup = w.world.addRecipe(u"Soup"_s).uid;
    w.world.h->recipes.load();
    w.tags().linkRecipeTag(soup, w.uid[u"A"_s]);
    w.tags().load();
    w.world.h->recipes.load();
    w.harness.provide<SessionParts>(std::make_shared<WorldSession>(w.world));
    auto page = w.harness.load(u"pager/tag/TagPage.qml"_s, {{u"tab"_s, 1}});
    QVERIFY2(page, qPrintable(w.harness.problems().join(u'\n')));
    auto* list = page->property("recipeList").value<TagRecipeListLogic*>();
    QMetaObject::invokeMethod(page.get(), "tagTapped", Q_ARG(QVariant, w.uid[u"A"_s]));
    w.harness.settle();
    QCOMPARE(list->chosenTagName(), u"A"_s);
    TagInfo renamed = *w.tags().getTagPrioritizeMemory(w.uid[u"A"_s]);
    renamed.tagName = u"A2"_s;
    w.tags().updateTag(renamed);
    w.harness.settle();
    QCOMPARE(list->chosenTagName(), u"A2"_s);
    const ShowRecipeRow row = w.world.h->recipes.getShowRecipeInfoFormMemory(soup);
    QVERIFY(row && row->tags && !row->tags->isEmpty());
    QCOMPARE(row->tags->first().tagName, u"A2"_s);
    w.tags().delTag(*w.tags().getTagPrioritizeMemory(w.uid[u"A"_s]));
    w.harness.settle();
    QTRY_COMPARE(list->contentType(), int(TagRecipeListLogic::All));
    SL_VERIFY_NO_QML_PROBLEMS(w.harness);
  }

  // The pages over the session build without a warning: the tag page on both tabs, the add
  // page for a tag, the sort page.
  void pagesWithoutWarnings() {
    TreeWorld w({{u"A"_s, u"100"_s, {}}, {u"a1"_s, u"5"_s, u"A"_s}, {u"B"_s, u"200"_s, {}}});
    const QString soup = w.world.addRecipe(u"Soup"_s).uid;
    w.world.h->recipes.load();
    w.tags().linkRecipeTag(soup, w.uid[u"A"_s]);
    w.tags().load();
    w.world.h->recipes.load();
    w.harness.provide<SessionParts>(std::make_shared<WorldSession>(w.world));
    {
      auto page = w.harness.load(u"pager/tag/TagPage.qml"_s, {{u"tab"_s, 1}});
      QVERIFY2(page, qPrintable(w.harness.problems().join(u'\n')));
      auto* logic = page->property("logic").value<TagLogic*>();
      QCOMPARE(logic->currentTab(), 1);
      auto* list = page->property("recipeList").value<TagRecipeListLogic*>();
      QCOMPARE(list->contentType(), int(TagRecipeListLogic::All));
      QCOMPARE(list->shown()->count(), 1);
      QMetaObject::invokeMethod(page.get(), "tagTapped", Q_ARG(QVariant, w.uid[u"A"_s]));
      w.harness.settle();
      QCOMPARE(list->chosenTagUid(), w.uid[u"A"_s]);
      logic->setCurrentTab(0);
      w.harness.settle();
      SL_VERIFY_NO_QML_PROBLEMS(w.harness);
      auto add = w.harness.load(u"pager/tag/TagAddRecipeListPage.qml"_s,
                                {{u"logic"_s, QVariant::fromValue<QObject*>(list)},
                                 {u"tagUid"_s, w.uid[u"A"_s]},
                                 {u"tagName"_s, u"A"_s}});
      QVERIFY2(add, qPrintable(w.harness.problems().join(u'\n')));
      SL_VERIFY_NO_QML_PROBLEMS(w.harness);
    }
    auto sort = w.harness.load(u"pager/tag/TagSortPager.qml"_s);
    QVERIFY2(sort, qPrintable(w.harness.problems().join(u'\n')));
    auto* rows = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(sort.get()), u"sortList"_s);
    QVERIFY(rows);
    QCOMPARE(rows->property("count").toInt(), 3);
    SL_VERIFY_NO_QML_PROBLEMS(w.harness);
  }

  // The tag page without tags reads whole: its two buttons were a fixed 200 wide, and the
  // German "Vorgeschlagene Kategorien" was cut short.
  void emptyPageTextsFit_data() { text_fit::addRows(); }
  void emptyPageTextsFit() {
    QFETCH(int, width);
    TreeWorld w({});
    w.harness.provide<SessionParts>(std::make_shared<WorldSession>(w.world));
    text_fit::Conditions reading(w.harness);
    auto page = w.harness.load(u"pager/tag/TagPage.qml"_s, {{u"tab"_s, 0}});
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(w.harness.problems().join(u'\n')));
    item->window()->resize(width, 800);
    item->setSize(QSizeF(width, 800));
    reading.apply();
    QVERIFY(QmlPageHarness::findItem(item, u"addRecommend"_s));
    const QStringList cut = text_fit::cutOnceStill(item);
    reading.shot(item, u"tags-empty"_s);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));
    SL_VERIFY_NO_QML_PROBLEMS(w.harness);
  }
};

QTEST_MAIN(TestTagPages)
#include "tst_tag_pages.moc"
