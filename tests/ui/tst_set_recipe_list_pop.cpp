// The home list-style pop-up: the values it opens with, each control storing at once and
// redrawing the home list behind it, and the pop-up drawn without a QML warning.

#include "app/session/session_parts.h"
#include "card_world.h"
#include "model_watch.h"
#include "pager/home/set_recipe_list_pop.h"
#include "pager/recipe_list/recipe_list_page_logic.h"
#include "qml_page_harness.h"

#include <QQuickItem>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A notebook of three recipes made in the order C, A, B, with the pop-up's state over it.
struct PopWorld {
  QmlPageHarness harness;
  CardWorld world;
  SetRecipeListPopState state;

  PopWorld(double contentWidth = 900, double windowWidth = 1280) {
    int made = 0;
    for (const QString& name : {u"C"_s, u"A"_s, u"B"_s}) {
      RecipeInfo r = RecipeInfo::newRecipe();
      r.recipeName = name;
      r.createTime = MicroTime::fromSeconds(1700000000 + 100 * ++made);
      r.lastCheckTime = r.createTime;
      world.db->recipeDao().addBean(r);
    }
    world.h->loadAll();
    state.setRecipes(&world.h->recipes);
    state.setContentWidth(contentWidth);
    state.setWindowWidth(windowWidth);
  }
};

QStringList shownNames(RecipeListPageLogic& list) {
  QStringList names;
  auto* model = list.model();
  for (int i = 0; i < model->rowCount(); ++i) names << model->data(model->index(i, 0), model->roleNames().key("name")).toString();
  return names;
}

void click(QQuickItem* item) {
  QVERIFY(item);
  QMetaObject::invokeMethod(item, "clicked");
}

}  // namespace

class TestSetRecipeListPop : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Nothing stored: cards, newest first, as many columns as the size class's cards fill.
  void opensWithTheStoredValues_data() {
    QTest::addColumn<int>("showType");
    QTest::addColumn<int>("sortType");
    QTest::addColumn<double>("storedWidth");
    QTest::addColumn<int>("columns");
    QTest::newRow("nothing stored") << -1 << -1 << 0.0 << 5;  // 900 / 200, rounded
    QTest::newRow("300 wide cards") << 1 << 2 << 300.0 << 3;
    QTest::newRow("list by name") << 0 << 0 << 450.0 << 2;
    QTest::newRow("cards too small") << 1 << 1 << 10.0 << 11;  // held to 900 / 80
  }
  void opensWithTheStoredValues() {
    QFETCH(int, showType);
    QFETCH(int, sortType);
    QFETCH(double, storedWidth);
    QFETCH(int, columns);
    PopWorld w;
    QCOMPARE(w.state.showType(), 0);  // before initState
    QCOMPARE(w.state.columnCount(), 1);
    if (showType >= 0) w.world.settings.showType = static_cast<RecipeListShowType>(showType);
    if (sortType >= 0) w.world.settings.sortType = static_cast<RecipeListSortType>(sortType);
    w.world.settings.gridRecipeSize = storedWidth;
    w.state.initState();
    QCOMPARE(w.state.showType(), showType >= 0 ? showType : 1);
    QCOMPARE(w.state.sortType(), sortType >= 0 ? sortType : 2);
    QCOMPARE(w.state.columnCount(), columns);
    QCOMPARE(w.state.maxColumnCount(), 11);
  }

  // Each choice is stored at once and the home list behind follows it.
  void choicesAreStoredAndRedrawTheList() {
    PopWorld w;
    RecipeListPageLogic list;
    QVERIFY(ModelWatch::watchModelsOf(&list));
    list.setRecipes(&w.world.h->recipes);
    w.state.initState();
    QVERIFY(list.gridLayout());
    QCOMPARE(shownNames(list), (QStringList{u"B"_s, u"A"_s, u"C"_s}));

    w.state.chooseShowType(0);
    QCOMPARE(w.world.settings.showType, RecipeListShowType::list);
    QVERIFY(!list.gridLayout());
    w.state.chooseShowType(1);
    QVERIFY(list.gridLayout());

    w.state.chooseColumnCount(2.6);  // the slider's value, rounded
    QCOMPARE(w.state.columnCount(), 3);
    QCOMPARE(w.world.settings.gridRecipeSize, 300.0);
    QCOMPARE(list.homeGridRecipeSize(), 300.0);
    w.state.chooseColumnCount(40);  // never past what fits
    QCOMPARE(w.state.columnCount(), 11);

    w.state.chooseSortType(0);
    QCOMPARE(w.world.settings.sortType, RecipeListSortType::name);
    QCOMPARE(shownNames(list), (QStringList{u"A"_s, u"B"_s, u"C"_s}));
    w.state.chooseSortType(7);  // no such order: nothing changes
    QCOMPARE(w.state.sortType(), 0);
  }

  // Where one column fits, the slider's only value is 1 and the card is the whole width.
  void oneColumnWhenOnlyOneFits() {
    PopWorld w(60, 600);
    w.state.initState();
    QCOMPARE(w.state.maxColumnCount(), 1);
    QCOMPARE(w.state.columnCount(), 1);
    w.state.chooseColumnCount(3);
    QCOMPARE(w.state.columnCount(), 1);
    QCOMPARE(w.world.settings.gridRecipeSize, 60.0);
  }

  // Without a stored width the home grid takes the size class's card, not a fixed one.
  void theGridFallsBackToTheSizeClass_data() {
    QTest::addColumn<int>("size");
    QTest::addColumn<double>("windowWidth");
    QTest::addColumn<double>("width");
    QTest::newRow("medium, wide") << int(GridItemSize::medium) << 1280.0 << 180.0;  // 900 / 5
    QTest::newRow("big, wide") << int(GridItemSize::big) << 1280.0 << 300.0;       // 900 / 3
    QTest::newRow("small, narrow") << int(GridItemSize::small) << 700.0 << 900.0 / 9;
  }
  void theGridFallsBackToTheSizeClass() {
    QFETCH(int, size);
    QFETCH(double, windowWidth);
    QFETCH(double, width);
    MemoryHolderSettings settings;
    settings.sizeType = static_cast<GridItemSize>(size);
    QCOMPARE(RecipeListPageLogic::gridItemWidth(settings, 900, windowWidth), width);
    settings.gridRecipeSize = 250;
    QCOMPARE(RecipeListPageLogic::gridItemWidth(settings, 900, windowWidth), 250.0);
  }

  // The pop-up itself: the stored values selected; "列表" hides the size slider, "网格"
  // brings it back with the count it had; a sort chip stores its order.
  void thePopUpDrawsAndStores() {
    PopWorld w;
    w.harness.provide<SessionParts>(std::make_shared<WorldSession>(w.world));
    auto pop = w.harness.load(u"pager/home/SetRecipeListPop.qml"_s,
                              {{u"recipes"_s, QVariant::fromValue<QObject*>(&w.world.h->recipes)},
                               {u"contentWidth"_s, 900.0},
                               {u"windowWidth"_s, 1280.0}});
    QVERIFY2(pop, qPrintable(w.harness.problems().join(u'\n')));
    auto* item = qobject_cast<QQuickItem*>(pop.get());
    item->setWidth(600);
    w.harness.settle();
    const auto find = [item](const QString& name) { return QmlPageHarness::findItem(item, name); };
    QVERIFY(find(u"showGrid"_s)->property("isSelect").toBool());
    QVERIFY(!find(u"showList"_s)->property("isSelect").toBool());
    QVERIFY(find(u"sortCreateTime"_s)->property("isSelect").toBool());
    QVERIFY(find(u"sizeSection"_s)->isVisible());
    QCOMPARE(find(u"columnSlider"_s)->property("value").toReal(), 5.0);
    QCOMPARE(find(u"columnSlider"_s)->property("to").toReal(), 11.0);

    click(find(u"showList"_s));
    w.harness.settle();
    QCOMPARE(w.world.settings.showType, RecipeListShowType::list);
    QVERIFY(!find(u"sizeSection"_s)->isVisible());
    click(find(u"showGrid"_s));
    w.harness.settle();
    QVERIFY(find(u"sizeSection"_s)->isVisible());
    QCOMPARE(find(u"columnCount"_s)->property("text").toString(), u"5"_s);

    click(find(u"sortLastTime"_s));
    w.harness.settle();
    QCOMPARE(w.world.settings.sortType, RecipeListSortType::lastTime);
    QVERIFY(find(u"sortLastTime"_s)->property("isSelect").toBool());
    QVERIFY(!find(u"sortCreateTime"_s)->property("isSelect").toBool());
    SL_VERIFY_NO_QML_PROBLEMS(w.harness);
  }
};

QTEST_MAIN(TestSetRecipeListPop)
#include "tst_set_recipe_list_pop.moc"
