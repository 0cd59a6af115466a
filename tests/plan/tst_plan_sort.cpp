// One day's sort over a test notebook's plan holder: which meal time is chosen first, the
// rows of both columns, and the exact keys a drop gives (with the renumbering when the
// neighbours are too close); then the page at both widths.

#include "card_world.h"
#include "plan_test_helpers.h"
#include "qml_page_harness.h"

#include "pager/plan/plan_sort_logic.h"

#include <QTest>

using namespace Qt::StringLiterals;
using plan_test::today;

namespace {

// Bundles a test notebook with the sort logic under test. Members are destroyed in reverse order,
// so logic goes before the world whose plan controller it points to; keep it declared last.
struct SortFixture {
  QmlPageHarness harness;
  CardWorld world;
  PlanSortLogic logic;

  SortFixture() { world.h->mealTimes.addDefMealTime(); }
  PlanController& plans() { return world.h->plans; }
  // Call this after the plans are added: it loads from storage first, then hands the logic its
  // meal time, day and plans. An empty meal leaves the first choice to the logic.
  void start(const QString& meal = {}) {
    world.h->loadAll();
    logic.setInitialMealTime(meal);
    logic.setDay(today());
    logic.setPlans(&plans());
  }
  // The lunch head's recipes keyed as given, in that order.
  void lunchWithKeys(const QStringList& keys) {
    // The number in each name is the starting position, so r2 at the front of a result shows that
    // the third recipe moved there. Lunch must be empty beforehand, because the loop below pairs
    // key i with recipe i.
    for (int i = 0; i < keys.size(); ++i) plans().addPlanRecipe(today(), u"午餐"_s, u"r"_s + QString::number(i));
    for (PlanInfo& head : plans().getPlanList(today()))
      if (head.mealTimeName == u"午餐"_s)
        for (int i = 0; i < keys.size(); ++i) {
          (*head.recipeList)[i].index = keys.at(i);
          plans().updatePlan((*head.recipeList)[i], false);
        }
  }
  // A row without a title yields an empty string, so it still counts in the comparison.
  QStringList titles(const QVariantList& rows) {
    QStringList out;
    for (const QVariant& r : rows) out << r.toMap().value(u"title"_s).toString();
    return out;
  }
  // The stored lunch recipes as "name=key", in order, read back from storage.
  QStringList storedLunch() {
    // Loading again makes the result show what was stored, not what the holder had in memory. It
    // also replaces the holder's list, so check that list before calling this.
    world.h->plans.load();
    QStringList out;
    for (const PlanInfo& head : plans().getPlanList(today()))
      if (head.mealTimeName == u"午餐"_s)
        for (const PlanInfo& r : head.recipeList.value_or(QList<PlanInfo>()))
          out << r.recipeName.value_or(QString()) + u"="_s + r.index.value_or(QString());
    return out;
  }
};

}  // namespace

// Every test builds its own notebook, so data rows share no plans or keys.
class TestPlanSort : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void firstChoice_data() {
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("header");
    QTest::addColumn<QStringList>("right");
    QTest::newRow("none: first entry") << QString() << u"早餐"_s << QStringList{u"egg"_s};
    QTest::newRow("from a recipe's menu") << u"晚餐"_s << u"晚餐"_s << QStringList{u"fish"_s, u"rice"_s};
    // The header keeps the given name, while the right column falls back to the first entry's
    // recipes. No left title equals that name, so no head may be highlighted.
    QTest::newRow("a name no entry bears") << u"夜宵"_s << u"夜宵"_s << QStringList{u"egg"_s};
  }
  void firstChoice() {
    QFETCH(QString, given);
    QFETCH(QString, header);
    QFETCH(QStringList, right);
    SortFixture f;
    f.plans().addPlanRecipe(today(), u"早餐"_s, u"egg"_s);
    f.plans().addPlanRecipe(today(), u"晚餐"_s, u"fish"_s);
    f.plans().addPlanRecipe(today(), u"晚餐"_s, u"rice"_s);
    f.start(given);
    QCOMPARE(f.logic.rightHeader(), header);
    QCOMPARE(f.titles(f.logic.rightRows()), right);
    QCOMPARE(f.titles(f.logic.leftRows()), (QStringList{u"早餐"_s, u"晚餐"_s}));
    // Only the chosen meal time's head is highlighted.
    for (const QVariant& row : f.logic.leftRows())
      QCOMPARE(row.toMap().value(u"highlighted"_s).toBool(), row.toMap().value(u"title"_s).toString() == header);
  }

  // The default meal times exist here, yet without plans they must give no rows.
  void emptyDay() {
    SortFixture f;
    f.start();
    QVERIFY(f.logic.leftRows().isEmpty());
    QVERIFY(f.logic.rightRows().isEmpty());
  }

  void tapChoosesHead() {
    SortFixture f;
    f.plans().addPlanRecipe(today(), u"早餐"_s, u"egg"_s);
    f.plans().addPlanRecipe(today(), u"晚餐"_s, u"fish"_s);
    f.start();
    // Heads count from 0. The start with no meal chose 早餐, so picking 1 must visibly change the
    // right column.
    f.logic.selectHead(1);
    QCOMPARE(f.logic.rightHeader(), u"晚餐"_s);
    QCOMPARE(f.titles(f.logic.rightRows()), QStringList{u"fish"_s});
  }

  // "to" is the position after the move: from 2 to 1 turns r0, r1, r2 into r0, r2, r1.
  void dropKeys_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QStringList>("stored");
    // The new key is the midpoint, (3000000 + 4000000) / 2 = 3500000, and the neighbours keep
    // theirs.
    QTest::newRow("between 3000000 and 4000000")
        << QStringList{u"3000000"_s, u"4000000"_s, u"5000000"_s} << 2 << 1
        << QStringList{u"r0=3000000"_s, u"r2=3500000"_s, u"r1=4000000"_s};
    // With nothing above, the key is the first one less a step: 3000000 - 1000000 = 2000000.
    QTest::newRow("to the top") << QStringList{u"3000000"_s, u"4000000"_s, u"5000000"_s} << 2 << 0
                                << QStringList{u"r2=2000000"_s, u"r0=3000000"_s, u"r1=4000000"_s};
    // The neighbours are renumbered and stored first, then the entry goes between them.
    QTest::newRow("neighbours 1 apart") << QStringList{u"10"_s, u"11"_s, u"50"_s} << 2 << 1
                                        << QStringList{u"r0=0"_s, u"r2=500000"_s, u"r1=1000000"_s};
  }
  void dropKeys() {
    QFETCH(QStringList, keys);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QStringList, stored);
    SortFixture f;
    f.lunchWithKeys(keys);
    f.start(u"午餐"_s);
    f.logic.moveRecipe(from, to);
    QCOMPARE(f.storedLunch(), stored);
  }

  // A refused store leaves the stored order as it was, and the page shows that order.
  void refusedStoreKeepsTheOrder() {
    SortFixture f;
    f.lunchWithKeys({u"3000000"_s, u"4000000"_s, u"5000000"_s});
    f.start(u"午餐"_s);
    // Created only after the setup has been stored, since from here on SQLite aborts each UPDATE
    // on the plan table. Reads still work.
    f.world.db->exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON plan BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    f.logic.moveRecipe(2, 0);
    QCOMPARE(f.titles(f.logic.rightRows()), (QStringList{u"r0"_s, u"r1"_s, u"r2"_s}));
    // The holder's own list too, which every other plan view draws.
    QCOMPARE(plan_test::entriesOf(f.world, today()), (QStringList{u"午餐:r0"_s, u"午餐:r1"_s, u"午餐:r2"_s}));
    // This comes last because storedLunch() reloads the holder, which would hide a wrong order
    // left in memory.
    QCOMPARE(f.storedLunch(), (QStringList{u"r0=3000000"_s, u"r1=4000000"_s, u"r2=5000000"_s}));
  }

  void pageShows_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("720") << 720;
    QTest::newRow("1280") << 1280;
  }
  void pageShows() {
    QFETCH(int, width);
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = std::make_unique<CardWorld>();
    world->h->mealTimes.addDefMealTime();
    world->h->plans.addPlanRecipe(today(), u"午餐"_s, u"番茄炒蛋"_s);
    world->h->loadAll();
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    auto page = harness->load(u"pager/plan/PlanSortPage.qml"_s,
                              {{u"routeArguments"_s, QVariantMap{{u"planTimeUtc"_s, today()}}}});
    auto* item = qobject_cast<QQuickItem*>(page.get());
    // A failed load leaves item null, and the message then lists the problems the harness
    // collected.
    QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
    item->window()->resize(width, 800);
    item->setSize(QSizeF(width, 800));
    harness->settle();
    QVERIFY(QmlPageHarness::findItem(item, u"rightSortColumn"_s)->isVisible());
    // The page is destroyed before the final check, so QML problems raised during its teardown are
    // counted too.
    page.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }
};

QTEST_MAIN(TestPlanSort)
#include "tst_plan_sort.moc"
