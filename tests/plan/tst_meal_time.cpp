// The meal-time settings over a test notebook's holders: the name checks, add, rename with
// and without the plans, delete down to one, reorder keys, a failing add; then the page, and
// its delete button's question answered both ways.

#include "card_world.h"
#include "main_shell_fakes.h"
#include "plan_test_helpers.h"
#include "navigator_window.h"
#include "qml_page_harness.h"

#include "app/i18n/app_translation.h"
#include "data/info/other_info.h"
#include "pager/meal_time/meal_time_logic.h"

#include <QTest>

using namespace Qt::StringLiterals;
using plan_test::today;

namespace {
// The settings logic without a page, for tests that call it directly. Members are destroyed in
// reverse order, so logic goes before the kit, host and world it was given pointers to; keep it
// last.
struct MealFixture {
  QmlPageHarness harness;
  CardWorld world;
  FakeDialogHost host;
  DialogKit kit{nullptr};
  MealTimeLogic logic;

  MealFixture() {
    world.h->mealTimes.addDefMealTime();  // 早, 中, 晚
    world.h->loadAll();
    host.width = 600;
    kit.setHost(&host);
    logic.setMealTimes(&world.h->mealTimes);
    logic.setDialogs(&kit);
  }
  // The stored list, read back.
  QStringList stored() {
    // Reloads from the database first, so the names compared are those that were really saved and
    // not just the list left in memory by the last call.
    world.h->mealTimes.load();
    return logic.names();
  }
};

// The settings page on the program's page stack under the dialog layer, over a notebook with
// the three default meal times.
struct MealWindow : NavigatorWindow {
  // Belongs to this struct and not to the base, so it is destroyed before the base's window. That
  // is why the destructor has to close the window itself.
  CardWorld world;

  MealWindow() {
    world.h->mealTimes.addDefMealTime();  // 早, 中, 晚
    world.h->loadAll();
    // The session must be in place before the page is opened, since the page works on the notebook
    // it provides.
    harness->provide<SessionParts>(std::make_shared<WorldSession>(world));
    if (show()) open(u"pager/meal_time/MealTimePage.qml"_s);
  }
  // Runs while world is still alive, so the page is taken down before the data it shows.
  ~MealWindow() { close(); }
  // The delete button of the row showing that meal time.
  [[nodiscard]] QQuickItem* deleteButtonOf(const QString& name) const {
    // The delete buttons of all rows share one object name. The right one is found by climbing
    // from the button through its parents until one has a "name" property equal to the meal time.
    return page_input::firstShown(item, [&name](QQuickItem* i) {
      if (i->objectName() != u"mealTimeDelete"_s) return false;
      for (QQuickItem* row = i->parentItem(); row; row = row->parentItem())
        if (row->property("name").toString() == name) return true;
      return false;
    });
  }
};
}  // namespace

// The slots with MealFixture drive the logic directly; the others load the real page and read what
// it shows. Each slot builds its own notebook, so their order does not matter.
class TestMealTime : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void names_data() {
    QTest::addColumn<bool>("changed");  // rename rules, else add rules
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    // Adding allows 30 characters and renaming 50, each with its own message. The pairs 30/31 and
    // 50/51 sit on both sides of the limits.
    QTest::newRow("new 30") << false << QString(30, u'x') << QString();
    QTest::newRow("new 31") << false << QString(31, u'x') << u"最大长度为30"_s;
    QTest::newRow("changed 50") << true << QString(50, u'x') << QString();
    QTest::newRow("changed 51") << true << QString(51, u'x') << u"用餐时间最大长度为50"_s;
    QTest::newRow("new empty") << false << QString() << u"内容为空"_s;
    // Renaming to the unchanged name is refused as a duplicate, because the existing list still
    // contains the entry being renamed.
    QTest::newRow("own name") << true << u"Lunch"_s << u"名称已存在"_s;
    QTest::newRow("existing, new") << false << u"Lunch"_s << u"名称已存在"_s;
    // Names are compared exactly: another case, or a trailing blank as in the next row, makes a
    // different name.
    QTest::newRow("case only") << false << u"lunch"_s << QString();
    QTest::newRow("blank counts") << false << u"Lunch "_s << QString();
  }
  void names() {
    QFETCH(bool, changed);
    QFETCH(QString, name);
    QFETCH(QString, error);
    const QStringList existing{u"早"_s, u"Lunch"_s};
    QCOMPARE(changed ? MealTimeLogic::checkChangedName(name, existing) : MealTimeLogic::checkNewName(name, existing),
             error);
  }

  void addAppends() {
    MealFixture f;
    f.logic.add(u"夜宵"_s);
    QCOMPARE(f.stored(), (QStringList{u"早"_s, u"中"_s, u"晚"_s, u"夜宵"_s}));
    QCOMPARE(f.host.toasts, QStringList{u"创建成功"_s});
    // The loading dialog must be gone after a successful add as well.
    QVERIFY(!f.host.isKitDialogOnTop());
  }

  // A refused save: the loading dialog closes, the error shows, nothing unsaved stays listed.
  void failingAddClosesTheLoadingDialog() {
    MealFixture f;
    // Set up after the fixture, whose default meal times must still be saved. The save may update
    // the row or insert it, so both kinds of write are made to fail.
    f.world.db->exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON other BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    f.world.db->exec(u"CREATE TRIGGER refuse2 BEFORE INSERT ON other BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    f.logic.add(u"夜宵"_s);
    QVERIFY(!f.host.isKitDialogOnTop());
    QVERIFY(f.host.toasts.isEmpty());
    QCOMPARE(f.host.snacks.constLast().value(u"message"_s).toString(), u"保存失败,请稍后再试"_s);
    // Reads the names in memory without stored(), because a reload would drop an unsaved entry and
    // hide the mistake this line looks for.
    QCOMPARE(f.logic.names(), (QStringList{u"早"_s, u"中"_s, u"晚"_s}));
  }

  // An entry is written as meal time and recipe. With the plans, "早:egg" becomes "Breakfast:egg";
  // without them the plan keeps the old name, which is then no longer in the list.
  void renameWithPlans_data() {
    QTest::addColumn<bool>("withPlans");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("with plans") << true << QStringList{u"Breakfast:egg"_s};
    QTest::newRow("without") << false << QStringList{u"早:egg"_s};
  }
  void renameWithPlans() {
    QFETCH(bool, withPlans);
    QFETCH(QStringList, entries);
    MealFixture f;
    f.world.h->plans.addPlanRecipe(today(), u"早"_s, u"egg"_s);
    f.logic.rename(u"早"_s, u"Breakfast"_s, withPlans);
    QCOMPARE(f.stored(), (QStringList{u"Breakfast"_s, u"中"_s, u"晚"_s}));
    // Re-reads the plans so that the renamed entry is proved to be stored, not just changed in
    // memory.
    if (withPlans) f.world.h->plans.load();
    QCOMPARE(plan_test::entriesOf(f.world, today()), entries);
  }

  void deleteDownToOne() {
    MealFixture f;
    // Index 0 is the current first row each time: 早 goes, then 中, which leaves 晚. The third call
    // must change nothing, as the last meal time cannot be removed.
    f.logic.remove(0);
    f.logic.remove(0);
    QVERIFY(!f.logic.canDelete());
    f.logic.remove(0);
    QCOMPARE(f.stored(), QStringList{u"晚"_s});
  }

  // The row's delete button asks first; only "删除" deletes, and only that meal time.
  void deleteAsksFirst_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("cancel") << u"取消"_s << QStringList{u"早"_s, u"中"_s, u"晚"_s};
    QTest::newRow("delete") << u"删除"_s << QStringList{u"早"_s, u"晚"_s};
  }
  void deleteAsksFirst() {
    QFETCH(QString, answer);
    QFETCH(QStringList, left);
    MealWindow w;
    QVERIFY2(w.page(), qPrintable(w.harness->problems().join(u'\n')));
    QCOMPARE(w.page()->objectName(), u"mealTimePage"_s);
    // The middle row is used on purpose: an index that is off by one would delete a neighbour and
    // show up in the lists below.
    w.click(w.deleteButtonOf(u"中"_s));
    QQuickItem* question = w.shown(u"dialogContent"_s);
    QVERIFY(question);
    QCOMPARE(question->property("text").toString(), u"是否要删除「中」"_s);
    w.click(w.dialogButton(answer));
    // Waits for the dialog to disappear, since closing may take some frames after the click.
    QTRY_VERIFY(!w.shown(u"dialogContent"_s));
    auto* logic = w.page()->property("logic").value<MealTimeLogic*>();
    QVERIFY(logic);
    QCOMPARE(logic->names(), left);
    // The list was right in memory; after a reload the same comparison shows that the answer also
    // reached the database, or that cancelling left it alone.
    w.world.h->mealTimes.load();
    QCOMPARE(logic->names(), left);
    SL_VERIFY_NO_QML_PROBLEMS(*w.harness);
  }

  void firstToLastTakesTheLargestKey() {
    MealFixture f;
    // Moves 早 from the first to the last place. The order alone could be right by chance of equal
    // keys, so the end also checks that its new key is greater than that of 晚 before it.
    f.logic.move(0, 2);
    QCOMPARE(f.stored(), (QStringList{u"中"_s, u"晚"_s, u"早"_s}));
    const auto& list = f.world.h->mealTimes.mealTimeList();
    QVERIFY(SortInfo::compareKeys(list.at(2).index, list.at(1).index) > 0);
  }

  // A new account's meal times are made in the user's language after its first sync pass;
  // the page lists them and their rename dialog starts from that text.
  void newAccountDefaultsInTheUsersLanguage_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("English") << u"en_US"_s << QStringList{u"Breakfast"_s, u"Lunch"_s, u"Dinner"_s};
    QTest::newRow("German") << u"de_DE"_s << QStringList{u"Frühstück"_s, u"Mittagessen"_s, u"Abendessen"_s};
    QTest::newRow("Japanese") << u"ja_JP"_s << QStringList{u"朝食"_s, u"昼食"_s, u"夕食"_s};
  }
  void newAccountDefaultsInTheUsersLanguage() {
    QFETCH(QString, locale);
    QFETCH(QStringList, names);
    // Declared first so that it outlives the page and the notebook, which are destroyed before it.
    AppTranslation translation;
    translation.install(locale);
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = std::make_unique<CardWorld>();
    world->h->loadAll();
    // The translation has to be installed by now: the names are turned into text here and stored
    // as such, so a later change of language would not alter them.
    world->h->mealTimes.addDefaultsForNewAccount();
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    auto page = harness->load(u"pager/meal_time/MealTimePage.qml"_s);
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
    item->window()->resize(720, 800);
    item->setSize(QSizeF(720, 800));
    harness->settle();
    QStringList shown;
    // Walks the visual tree, because the rows a list view creates are child items of the view and
    // need not be its QObject children.
    QList<QQuickItem*> stack{item};
    QList<QQuickItem*> labels;
    while (!stack.isEmpty()) {
      QQuickItem* i = stack.takeLast();
      if (i->objectName() == u"mealTimeName"_s && i->isVisible()) labels << i;
      stack << i->childItems();
    }
    // The stack visits items in no useful order, so the labels are sorted by their height in the
    // scene to read them from top to bottom.
    std::sort(labels.begin(), labels.end(), [](QQuickItem* a, QQuickItem* b) {
      return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
    });
    for (QQuickItem* l : labels) shown << l->property("text").toString();
    QCOMPARE(shown, names);
    // What is stored is the translated text itself.
    const QString stored = world->daos.otherDao().contentOf(OtherInfo::kMealTimes).value_or(QString());
    for (const QString& name : names) QVERIFY2(stored.contains(name), qPrintable(stored));
    // Looks for the quoted default name, so only a stored value that is exactly 早 would fail here.
    QVERIFY(!stored.contains(u"\"早\""_s));
    // The page goes first, while the harness still records, so that warnings raised during
    // teardown count in the check that follows.
    page.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }

  void pageShows_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("mealTimes");
    QTest::newRow("720") << 720 << 3;
    QTest::newRow("1280") << 1280 << 3;
    QTest::newRow("one left") << 720 << 1;
  }
  void pageShows() {
    QFETCH(int, width);
    QFETCH(int, mealTimes);
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = std::make_unique<CardWorld>();
    // Makes three meal times; the loop below then deletes from the front until the row's count is
    // left, so "one left" deletes two.
    world->h->mealTimes.addDefMealTime();
    while (world->h->mealTimes.mealTimeList().size() > mealTimes) world->h->mealTimes.delMealTime(0);
    world->h->loadAll();
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    auto page = harness->load(u"pager/meal_time/MealTimePage.qml"_s);
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
    item->window()->resize(width, 800);
    item->setSize(QSizeF(width, 800));
    harness->settle();
    auto* list = QmlPageHarness::findItem(item, u"mealTimeList"_s);
    // The list stays at most 600 wide even in the 1280 window.
    QVERIFY(list && list->width() <= 600);
    auto* del = QmlPageHarness::findItem(item, u"mealTimeDelete"_s);
    QVERIFY(del);
    // The button must be disabled when one meal time remains, matching the refusal in
    // deleteDownToOne.
    QCOMPARE(del->isEnabled(), mealTimes > 1);
    // Each row's buttons show their icons (a code the program has no picture for draws nothing).
    for (const QString& button : {u"mealTimeDelete"_s, u"mealTimeEdit"_s}) {
      auto* found = QmlPageHarness::findItem(item, button);
      QVERIFY2(found, qPrintable(button));
      bool drawn = false;
      // The class is tested by name, which avoids including Qt's private headers. One image with a
      // source is enough for the button to count as drawn.
      for (QQuickItem* child : found->findChildren<QQuickItem*>())
        if (child->inherits("QQuickImage")) drawn = drawn || !child->property("source").toUrl().isEmpty();
      QVERIFY2(drawn, qPrintable(button));
    }
    page.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }
};

// The pages need a GUI application, so the guiless main would not do here.
QTEST_MAIN(TestMealTime)
#include "tst_meal_time.moc"
