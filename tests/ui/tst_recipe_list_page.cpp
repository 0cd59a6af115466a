// The recipe list page, loaded from its QML file over the session's real recipe holder: the
// worked example of a page test. Any QML warning (a missing role, a broken binding) fails it.

#include "app/session/session_parts.h"
#include "base/service/refresh_hub.h"
#include "card_world.h"
#include "pager/recipe_list/recipe_list_logic.h"
#include "view/widget/recipe_list/recipe_star_state.h"
#include "qml_page_harness.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Recipe {
  QString id;
  QString name;
  bool starred = false;
  std::optional<QString> pinyin;
};

// Stores the recipes and loads the holder over them.
void store(CardWorld& world, const QList<Recipe>& recipes) {
  for (const Recipe& recipe : recipes) {
    RecipeInfo r = RecipeInfo::newRecipe();
    r.uid = recipe.id;
    r.recipeName = recipe.name;
    r.recipeNamePingYin = recipe.pinyin;
    if (recipe.starred) r.todoTime = MicroTime::fromSeconds(1700000000);
    world.db->recipeDao().addBean(r);
  }
  world.h->recipes.load();
}

QStringList shownUids(QAbstractItemModel& model) {
  QStringList uids;
  for (int i = 0; i < model.rowCount(); ++i) uids << model.data(model.index(i, 0), model.roleNames().key("uid")).toString();
  return uids;
}

}  // namespace

class TestRecipeListPage : public QObject {
  Q_OBJECT

private:
  struct Loaded {
    std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
    std::unique_ptr<CardWorld> world = std::make_unique<CardWorld>();
    std::unique_ptr<QObject> page;
    RecipeListLogic* logic = nullptr;
    QQuickItem* list = nullptr;

    explicit Loaded(const QList<Recipe>& recipes) {
      store(*world, recipes);
      harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
      page = harness->load(u"pager/recipe_list/RecipeListPage.qml"_s);
      if (!page) return;
      logic = page->property("logic").value<RecipeListLogic*>();
      list = page->findChild<QQuickItem*>(u"recipeList"_s);
    }
    [[nodiscard]] QString emptyHint() const {
      auto* hint = page->findChild<QQuickItem*>(u"emptyHint"_s);
      return hint && hint->isVisible() ? hint->property("text").toString() : QString();
    }
  };

private Q_SLOTS:
  void showsTheRowsWithoutWarnings() {
    Loaded t({{u"a"_s, u"番茄炒蛋"_s, true}, {u"b"_s, u"Pancakes"_s}});
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QVERIFY(t.logic);
    QCOMPARE(t.logic->recipes(), &t.world->h->recipes);  // the session's holder, through Session
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
    QCOMPARE(t.logic->totalCount(), 2);
    QCOMPARE(t.list->property("count").toInt(), 2);
    QVERIFY(t.emptyHint().isEmpty());
    // The delegates were made and got their roles.
    auto* content = t.list->property("contentItem").value<QQuickItem*>();
    QVERIFY(content);
    QStringList names;
    // The rows' delegates (the content also holds the focus highlight).
    for (auto* delegate : content->childItems())
      if (delegate->property("uid").isValid()) names << delegate->property("name").toString();
    names.sort();
    QCOMPARE(names, (QStringList{u"Pancakes"_s, u"番茄炒蛋"_s}));
  }

  void emptyNotebookAndEmptyFilterShowDifferentHints() {
    Loaded empty({});
    QVERIFY2(empty.page, qPrintable(empty.harness->problems().join(u'\n')));
    QVERIFY(empty.logic->isEmpty());
    QVERIFY(!empty.emptyHint().isEmpty());
    const QString noRecipes = empty.emptyHint();
    SL_VERIFY_NO_QML_PROBLEMS(*empty.harness);
    empty.page.reset();
    empty.harness.reset();

    Loaded some({{u"a"_s, u"Soup"_s}});
    QVERIFY2(some.page, qPrintable(some.harness->problems().join(u'\n')));
    QVERIFY(some.emptyHint().isEmpty());
    some.logic->setFilterText(u"cake"_s);
    QVERIFY(some.logic->isFilteredEmpty());
    QVERIFY(!some.emptyHint().isEmpty());
    QVERIFY(some.emptyHint() != noRecipes);
    SL_VERIFY_NO_QML_PROBLEMS(*some.harness);
  }

  void filterMatchesNameOrPinyin_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("all") << QString() << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("blank is all") << u"  "_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("name, any case") << u"PAN"_s << QStringList{u"b"_s};
    QTest::newRow("pinyin") << u"fanqie"_s << QStringList{u"a"_s};
    QTest::newRow("han") << u"炒"_s << QStringList{u"a"_s};
    QTest::newRow("none") << u"xyz"_s << QStringList{};
  }
  void filterMatchesNameOrPinyin() {
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    Loaded t({{u"a"_s, u"番茄炒蛋"_s, false, u"fanqiechaodan"_s}, {u"b"_s, u"Pancakes"_s}, {u"c"_s, u"Soup"_s}});
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    auto* field = t.page->findChild<QQuickItem*>(u"filterField"_s);
    QVERIFY(field);
    field->setProperty("text", filter);  // through the page's binding, as typing does
    QCOMPARE(t.logic->filterText(), filter);
    QStringList uids = shownUids(*t.logic->model());
    uids.sort();  // the order is the holder's list order
    QCOMPARE(uids, shown);
    QCOMPARE(t.list->property("count").toInt(), shown.size());
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A long list on the desktop: a scroll bar, the keys with a visible place, the wheel, a
  // right click opening the recipe menu, and a star taken off leaving the list where it is.
  void longListDesktopConventions() {
    QList<Recipe> rows;
    for (int i = 0; i < 1800; ++i) rows.append({u"r"_s + QString::number(i), u"菜谱 "_s + QString::number(i), i % 3 == 0});
    Loaded t(rows);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QQuickWindow* window = t.list->window();
    auto* bar = t.page->findChild<QQuickItem*>(u"recipeListScrollBar"_s);
    QVERIFY(bar && bar->isVisible() && bar->opacity() > 0);

    QSignalSpy opened(t.page.get(), SIGNAL(openRecipe(QString)));
    t.list->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Down);
    QCOMPARE(t.list->property("currentIndex").toInt(), 0);
    auto* focus = t.page->findChild<QQuickItem*>(u"recipeListFocus"_s);
    if (!focus) focus = QmlPageHarness::findItem(t.list, u"recipeListFocus"_s);
    QVERIFY(focus && focus->isVisible());
    QTest::keyClick(window, Qt::Key_PageDown);
    const int afterPage = t.list->property("currentIndex").toInt();
    QVERIFY2(afterPage > 5, qPrintable(QString::number(afterPage)));
    QVERIFY(t.list->property("contentY").toReal() > 0);
    QTest::keyClick(window, Qt::Key_End);
    t.harness->settle();
    QCOMPARE(t.list->property("currentIndex").toInt(), 1799);
    QVERIFY(t.list->property("atYEnd").toBool());
    QTest::keyClick(window, Qt::Key_Home);
    t.harness->settle();
    QCOMPARE(t.list->property("currentIndex").toInt(), 0);
    QVERIFY(t.list->property("atYBeginning").toBool());
    QTest::keyClick(window, Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.constFirst().at(0).toString(), t.logic->model()->uidAt(0));

    // The wheel scrolls.
    const QPoint inside = t.list->mapToScene(QPointF(t.list->width() / 2, t.list->height() / 2)).toPoint();
    QWheelEvent wheel(inside, window->mapToGlobal(inside), {}, QPoint(0, -360), Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    QGuiApplication::sendEvent(window, &wheel);
    QTRY_VERIFY(t.list->property("contentY").toReal() > 100);

    // A right click on a row: the recipe menu of that row.
    auto* content = t.list->property("contentItem").value<QQuickItem*>();
    QQuickItem* shownRow = nullptr;
    for (auto* d : content->childItems()) {
      const qreal middle = d->mapToItem(t.list, QPointF(0, d->height() / 2)).y();
      if (d->property("uid").isValid() && d->isVisible() && middle > 0 && middle < t.list->height()) shownRow = d;
    }
    QVERIFY(shownRow);
    const QPoint rowCentre = shownRow->mapToScene(QPointF(shownRow->width() / 2, shownRow->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::RightButton, {}, rowCentre);
    auto* menu = t.page->findChild<QObject*>(u"recipeContextMenu"_s);
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(menu->property("headText").toString(), shownRow->property("name").toString());
    QVERIFY(menu->property("labels").toStringList().contains(u"删除"_s));
    QCOMPARE(opened.size(), 1);  // the right click did not open the recipe as well
    QMetaObject::invokeMethod(menu, "dismiss");
    QTRY_VERIFY(!menu->property("visible").toBool());
    QTest::mouseClick(window, Qt::LeftButton, {}, rowCentre);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.constLast().at(0).toString(), shownRow->property("uid").toString());

    // A star goes: the rows stay and so does the list.
    const qreal before = t.list->property("contentY").toReal();
    const QString starredId = shownRow->property("uid").toString();
    auto& recipes = t.world->h->recipes;
    recipes.updateRecipeTodo(starredId, recipes.isRecipeStarred(starredId) ? std::nullopt
                                                                          : std::optional(MicroTime::fromSeconds(1)));
    t.harness->settle();
    QCOMPARE(shownRow->property("starred").toBool(), recipes.isRecipeStarred(starredId));
    QCOMPARE(t.list->property("contentY").toReal(), before);
    QCOMPARE(t.list->property("count").toInt(), 1800);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // The search field keeps clear of the window's edges.
  void searchFieldHasRoom() {
    Loaded t({{u"a"_s, u"Soup"_s}});
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    auto* field = t.page->findChild<QQuickItem*>(u"filterField"_s);
    const QRectF inPage = field->mapRectToItem(qobject_cast<QQuickItem*>(t.page.get()),
                                               QRectF(0, 0, field->width(), field->height()));
    QVERIFY(inPage.left() >= 12);
    QVERIFY(qobject_cast<QQuickItem*>(t.page.get())->width() - inPage.right() >= 12);
    QVERIFY(inPage.top() >= 4);
  }

  // The page follows its holder: a recipe stored through it shows at once, lists of other ids
  // leave the rows alone, and a session that ends takes the rows along.
  void followsTheHolder() {
    Loaded t({{u"a"_s, u"Soup"_s}});
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    auto& recipes = t.world->h->recipes;
    QSignalSpy resets(t.logic->model(), &QAbstractItemModel::modelReset);
    RecipeInfo bread = RecipeInfo::newRecipe();
    bread.uid = u"b"_s;
    bread.recipeName = u"Bread"_s;
    recipes.insertRecipe(bread);
    QCOMPARE(t.list->property("count").toInt(), 2);
    QCOMPARE(t.logic->totalCount(), 2);

    t.world->db->recipeDao().delBean(u"b"_s, false);  // behind the holder's back
    Q_EMIT recipes.listsChanged({RecipeController::TAG_CHECK_LIST});
    QCOMPARE(t.list->property("count").toInt(), 2);
    QCOMPARE(resets.size(), 0);

    // The session ends: Session lets go, and the page shows nothing of it.
    t.world->h.reset();
    QCOMPARE(t.logic->recipes(), nullptr);
    QCOMPARE(t.list->property("count").toInt(), 0);
    QVERIFY(t.logic->isEmpty());
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // The logic on its own, as a test or another page's C++ makes it: a holder set as its
  // property, the filter narrowing without resetting the model.
  void logicOverAHolder() {
    QmlPageHarness harness;
    CardWorld world;
    store(world, {{u"a"_s, u"Tomato soup"_s}, {u"b"_s, u"Pancakes"_s}, {u"c"_s, u"Soup"_s, false, u"tang"_s}});
    RecipeListLogic logic;
    QVERIFY(logic.isEmpty());  // no holder, no rows
    logic.setRecipes(&world.h->recipes);
    QCOMPARE(logic.totalCount(), 3);
    QSignalSpy resets(logic.model(), &QAbstractItemModel::modelReset);
    QSignalSpy listChanged(&logic, &RecipeListLogic::listChanged);
    for (const QString& typed : {u"s"_s, u"so"_s, u"sou"_s, u"soup"_s}) logic.setFilterText(typed);
    QStringList soups = shownUids(*logic.model());
    soups.sort();
    QCOMPARE(soups, (QStringList{u"a"_s, u"c"_s}));
    QCOMPARE(resets.size(), 0);  // rows left; nothing rebuilt
    QCOMPARE(listChanged.size(), 4);
    logic.setFilterText(u"TANG"_s);
    QCOMPARE(shownUids(*logic.model()), QStringList{u"c"_s});
    QCOMPARE(logic.model()->uidAt(0), u"c"_s);
    QCOMPARE(logic.model()->uidAt(1), QString());
    logic.setFilterText(u"xyz"_s);
    QVERIFY(logic.isFilteredEmpty());
    QVERIFY(!logic.isEmpty());

    // The rows are the holder's, in its list order.
    logic.setFilterText(QString());
    QStringList order;
    for (const auto& row : world.h->recipes.sortedShowRecipeInfoList()) order << row->id;
    QCOMPARE(shownUids(*logic.model()), order);

    logic.setRecipes(nullptr);
    QVERIFY(logic.isEmpty());
  }

  // A cover's star follows the holder's star changes of its own recipe; without a holder the
  // star the list was loaded with stands.
  void starFollowsTheHolder() {
    QmlPageHarness harness;
    CardWorld world;
    store(world, {{u"a"_s, u"Soup"_s}, {u"b"_s, u"Bread"_s, true}});
    RecipeStarState star;
    star.setRecipeId(u"a"_s);
    star.setIsStarred(true);
    QVERIFY(star.starred());  // nothing to ask yet
    star.setRecipes(&world.h->recipes);
    QVERIFY(!star.starred());
    QSignalSpy changed(&star, &RecipeStarState::starredChanged);
    world.h->recipes.updateRecipeTodo(u"b"_s, std::nullopt);  // another recipe's star
    QCOMPARE(changed.size(), 0);
    world.h->recipes.updateRecipeTodo(u"a"_s, MicroTime::fromSeconds(5));
    QCOMPARE(changed.size(), 1);
    QVERIFY(star.starred());
    world.h.reset();  // the session ends
    QVERIFY(star.starred());  // the loaded star again
    QCOMPARE(star.recipes(), nullptr);
  }

  // The harness itself must catch what the page tests rely on it for.
  void harnessFailsOnMissingRoleAndWarnings_data() {
    QTest::addColumn<QByteArray>("qml");
    QTest::newRow("missing role") << QByteArray(
        "import QtQuick\n"
        "ListView { width: 100; height: 100; model: ListModel { ListElement { name: \"x\" } }\n"
        "  delegate: Item { required property string title; width: 10; height: 10 } }\n");
    QTest::newRow("binding error") << QByteArray("import QtQuick\nItem { width: undefinedThing.width }\n");
    QTest::newRow("console warning") << QByteArray(
        "import QtQuick\nItem { Component.onCompleted: console.warn(\"x\") }\n");
    QTest::newRow("unknown type") << QByteArray("import QtQuick\nNoSuchType {}\n");
  }
  void harnessFailsOnMissingRoleAndWarnings() {
    QFETCH(QByteArray, qml);
    QmlPageHarness harness;
    auto object = harness.loadText(qml);
    QVERIFY(!harness.problems().isEmpty());
  }

  void harnessPassesCleanQml() {
    QmlPageHarness harness;
    auto object = harness.loadText("import QtQuick\nimport Savorlark\nItem { property var hub: RefreshHub }\n");
    QVERIFY(object);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
    // The singleton is the registered service, not a copy.
    QCOMPARE(object->property("hub").value<QObject*>(), ServiceRegistry::global().find<RefreshHub>().get());
  }
};

QTEST_MAIN(TestRecipeListPage)
#include "tst_recipe_list_page.moc"
