// The cooking view of a planned meal over a test notebook's holders: which page opens and
// what is marked, pages without a stored recipe, the indicator's place by width, the
// switch list and its rows, tag scopes, the ways back and the screen-awake hold.

#include "card_world.h"
#include "page_input.h"
#include "plan_test_helpers.h"
#include "qml_page_harness.h"
#include "page_input.h"
#include "text_fit.h"

#include "app/window/screen_awake_controller.h"
#include "pager/plan_details/plan_details_logic.h"
#include "pager/plan/plan_page_logic.h"
#include "app/navigation/navigator.h"

#include <QTest>

using namespace Qt::StringLiterals;
using plan_test::today;

namespace {
constexpr qint64 kDay = PlanController::kDayMs;

struct DetailsFixture {
  QmlPageHarness harness;
  CardWorld world;
  PlanDetailsLogic logic;
  QStringList ids;

  DetailsFixture() {
    world.h->mealTimes.addDefMealTime();
    ids = world.addRecipes(3, u"菜"_s);
    for (int i = 0; i < 3; ++i) world.h->plans.addPlanRecipe(today(), u"晚"_s, u"菜"_s + QString::number(i), ids.at(i));
    world.h->plans.addPlanRecipe(today(), u"中"_s, u"外卖"_s);  // no stored recipe
    world.h->loadAll();
    logic.setPlans(&world.h->plans);
  }
  QString uidOf(const QString& name) {
    for (const PlanInfo& e : world.h->plans.getPlanList(today()))
      for (const PlanInfo& r : e.recipeList.value_or(QList<PlanInfo>()))
        if (r.recipeName == name) return r.uid;
    return {};
  }
  QString pageUid(int i) { return logic.pages().at(i).toMap().value(u"uid"_s).toString(); }
};

// Today's dinner of two stored recipes, "菜0" and "菜1"; their ids.
QStringList planTwoRecipes(CardWorld& world) {
  world.h->mealTimes.addDefMealTime();
  const QStringList ids = world.addRecipes(2, u"菜"_s);
  world.h->plans.addPlanRecipe(today(), u"晚"_s, u"菜0"_s, ids.at(0));
  world.h->plans.addPlanRecipe(today(), u"晚"_s, u"菜1"_s, ids.at(1));
  return ids;
}

// The page opened, as a tap on the planned entry "菜1" of today's dinner opens it, at a width.
std::unique_ptr<QObject> openOnSecondEntry(QmlPageHarness& harness, CardWorld& world, int width, QString* uid) {
  for (const PlanInfo& e : world.h->plans.getPlanList(today()))
    for (const PlanInfo& r : e.recipeList.value_or(QList<PlanInfo>()))
      if (r.recipeName == u"菜1"_s) *uid = r.uid;
  auto page = harness.load(u"pager/plan_details/PlanDetailsPage.qml"_s,
                           {{u"routeArguments"_s, QVariantMap{{u"planTimeUtc"_s, today()},
                                                              {u"mealTimeName"_s, u"晚"_s},
                                                              {u"uid"_s, *uid}}}});
  if (auto* item = qobject_cast<QQuickItem*>(page.get())) {
    item->window()->resize(width, 800);
    item->setSize(QSizeF(width, 800));
    harness.settle();
  }
  return page;
}
}  // namespace

class TestPlanDetails : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void opening_data() {
    QTest::addColumn<QString>("entry");  // a recipe name, or a uid no entry has
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("marked");
    QTest::newRow("unknown uid") << u"?"_s << 0 << false;
    QTest::newRow("third entry") << u"菜2"_s << 2 << true;
    QTest::newRow("first entry") << u"菜0"_s << 0 << true;
  }
  void opening() {
    QFETCH(QString, entry);
    QFETCH(int, index);
    QFETCH(bool, marked);
    DetailsFixture f;
    const QString uid = entry == u"?"_s ? u"missing-uid"_s : f.uidOf(entry);
    f.logic.intoInit(today(), u"晚"_s, uid);
    QCOMPARE(f.logic.pagerState(), 1);
    QCOMPARE(f.logic.pages().size(), 3);
    QCOMPARE(f.logic.currentIndex(), index);
    QCOMPARE(f.logic.currentUid() == f.pageUid(index), marked);
    // A page change marks the page shown.
    f.logic.pageChanged(1);
    QCOMPARE(f.logic.currentUid(), f.pageUid(1));
    QCOMPARE(f.logic.currentRecipeId(), f.ids.at(1));
  }

  void entryWithoutRecipe() {
    DetailsFixture f;
    f.logic.intoInit(today(), u"中"_s, f.uidOf(u"外卖"_s));
    QCOMPARE(f.logic.pages().size(), 1);
    QCOMPARE(f.logic.pages().at(0).toMap().value(u"name"_s).toString(), u"外卖"_s);
    QVERIFY(f.logic.currentRecipeId().isEmpty());  // no more button
  }

  // The home card knows only the entry: its own day is found.
  void openedWithoutDay() {
    DetailsFixture f;
    f.logic.intoInit(0, u"晚"_s, f.uidOf(u"菜1"_s));
    QCOMPARE(f.logic.planTimeUtc(), today());
    QCOMPARE(f.logic.currentIndex(), 1);
  }

  void emptyCases_data() {
    QTest::addColumn<qint64>("dayOffset");
    QTest::addColumn<QString>("meal");
    QTest::addColumn<int>("state");
    QTest::newRow("day without entries") << qint64(5) << u"晚"_s << 2;
    QTest::newRow("meal time the day lacks") << qint64(0) << u"夜宵"_s << 1;
  }
  void emptyCases() {
    QFETCH(qint64, dayOffset);
    QFETCH(QString, meal);
    QFETCH(int, state);
    DetailsFixture f;
    f.logic.intoInit(today() + dayOffset * kDay, meal, {});
    QCOMPARE(f.logic.pagerState(), state);
    QVERIFY(f.logic.pages().isEmpty());
    QVERIFY(f.logic.currentRecipeId().isEmpty());
  }

  void indicatorPlace_data() {
    QTest::addColumn<qreal>("width");
    QTest::addColumn<bool>("column");
    QTest::newRow("800") << qreal(800) << false;
    QTest::newRow("801") << qreal(801) << true;
  }
  void indicatorPlace() {
    QFETCH(qreal, width);
    QFETCH(bool, column);
    QCOMPARE(PlanDetailsLogic::indicatorAsColumn(width), column);
  }

  // After a switch, the list still starts from the day the page was opened with, and the day
  // shown is no longer today.
  void switchKeepsTheOpeningDay() {
    DetailsFixture f;
    f.world.h->plans.addPlanRecipe(today() + kDay, u"早"_s, u"粥"_s);
    f.logic.intoInit(today(), u"晚"_s, {});
    QVERIFY(f.logic.isToday());  // the meal-time mark in the today colour
    f.logic.init(today() + kDay, u"早"_s);
    QVERIFY(!f.logic.isToday());
    QCOMPARE(f.logic.planTimeUtc(), today() + kDay);
    QCOMPARE(f.logic.intoPlanTimeUtc(), today());
    QCOMPARE(f.logic.currentUid(), f.pageUid(0));
    const QVariantList rows = PlanDetailsLogic::dayPickerRows(f.world.h->plans.afterPlan(f.logic.intoPlanTimeUtc()), today());
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).toMap().value(u"day"_s).toLongLong(), today());
  }

  void pickerRows() {
    DetailsFixture f;
    auto& plans = f.world.h->plans;
    plans.addNote(today() + kDay, u"只有备注"_s, {});
    plans.addPlanRecipe(today() + 2 * kDay, u"早"_s, u"gone"_s);
    plans.addPlanRecipe(today() + 2 * kDay, u"晚"_s, u"kept"_s);
    for (const PlanInfo& e : plans.getPlanList(today() + 2 * kDay))
      for (const PlanInfo& r : e.recipeList.value_or(QList<PlanInfo>()))
        if (r.recipeName == u"gone"_s) plans.delPlan(r);
    const QVariantList rows = PlanDetailsLogic::dayPickerRows(plans.afterPlan(today() + kDay), today());
    QCOMPARE(rows.size(), 2);
    QVERIFY(rows.at(0).toMap().value(u"heads"_s).toList().isEmpty());  // notes only: heading alone
    const QVariantList heads = rows.at(1).toMap().value(u"heads"_s).toList();
    QCOMPARE(heads.size(), 1);  // the emptied head has no button
    QCOMPARE(heads.at(0).toMap().value(u"mealTimeName"_s).toString(), u"晚"_s);
    QCOMPARE(heads.at(0).toMap().value(u"recipes"_s).toStringList(), QStringList{u"kept"_s});
  }

  // The sheets draw their rows without a QML warning: a heading per day, a button per head.
  void sheetsShow_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("row");
    QTest::addColumn<int>("rows");
    QTest::newRow("day picker's day") << u"pager/plan_details/PlanDayPickerRow.qml"_s << u"pickerHead"_s << 2;
    QTest::newRow("shift sheet") << u"pager/plan/PlanShiftSheet.qml"_s << u"shiftChoice"_s << 6;
  }
  void sheetsShow() {
    QFETCH(QString, path);
    QFETCH(QString, row);
    QFETCH(int, rows);
    DetailsFixture f;
    f.world.h->plans.addNote(today() + kDay, u"只有备注"_s, {});
    const QVariantList days = PlanDetailsLogic::dayPickerRows(f.world.h->plans.afterPlan(today()), today());
    auto sheet = f.harness.load(path, {{u"day"_s, days.value(0)}, {u"choices"_s, PlanPageLogic::shiftChoices()}});
    auto* item = qobject_cast<QQuickItem*>(sheet.get());
    QVERIFY2(item, qPrintable(f.harness.problems().join(u'\n')));
    f.harness.settle();
    int n = 0;
    const std::function<void(QQuickItem*)> count = [&](QQuickItem* i) {
      n += i->objectName() == row;
      for (QQuickItem* c : i->childItems()) count(c);
    };
    count(item);
    // The day picker: today's two heads; the notes-only day has its heading alone.
    QCOMPARE(n, rows);
    sheet.reset();
    SL_VERIFY_NO_QML_PROBLEMS(f.harness);
  }

  // The switch button opens the list sheet of the coming days; a meal time's button there
  // closes it and shows that meal.
  void switchSheetShowsThePickedMeal() {
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = std::make_unique<CardWorld>();
    planTwoRecipes(*world);
    world->h->plans.addPlanRecipe(today() + kDay, u"早"_s, u"粥"_s);
    world->h->plans.addNote(today() + 2 * kDay, u"只有备注"_s, {});
    world->h->loadAll();
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    auto root = harness->loadText(QmlPageHarness::kNavigatorLayer);
    auto* window = qobject_cast<QQuickItem*>(root.get());
    QVERIFY2(window, qPrintable(harness->problems().join(u'\n')));
    window->window()->resize(1280, 800);
    window->setSize(QSizeF(1280, 800));
    Navigator& navigator = *Navigator::instance();
    navigator.replaceAll(QmlPageHarness::moduleUrl(u"pager/plan_details/PlanDetailsPage.qml"_s),
                         {{u"routeArguments"_s, QVariantMap{{u"planTimeUtc"_s, today()}, {u"mealTimeName"_s, u"晚"_s}}}});
    const auto settle = [&] {
      harness->settle();
      QVERIFY(page_input::waitStill(window->window()));
      harness->settle();
    };
    settle();
    auto* page = qobject_cast<QQuickItem*>(navigator.currentItem());
    QVERIFY(page);
    auto* logic = page->property("logic").value<PlanDetailsLogic*>();
    const auto click = [&](QQuickItem* target) {
      QTest::mouseClick(window->window(), Qt::LeftButton, {},
                        target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
      settle();
    };
    // One row per day with content, made by the list sheet; a notes-only day has no button.
    const auto found = [&](const QString& name) {
      QList<QQuickItem*> out;
      const std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (i->objectName() == name && i->isVisible()) out << i;
        for (QQuickItem* c : i->childItems()) walk(c);
      };
      walk(window);
      return out;
    };
    QCOMPARE(found(u"planDetailsSwitch"_s).size(), 1);
    click(found(u"planDetailsSwitch"_s).first());
    QTRY_COMPARE(found(u"planDayPickerRow"_s).size(), 3);
    const QList<QQuickItem*> heads = found(u"pickerHead"_s);
    QCOMPARE(heads.size(), 2);  // today's dinner, tomorrow's breakfast
    click(heads.last());
    QTRY_COMPARE(logic->planTimeUtc(), today() + kDay);
    QCOMPARE(logic->mealTimeName(), u"早"_s);
    QTRY_VERIFY(found(u"planDayPickerRow"_s).isEmpty());
    navigator.attach(nullptr);
    root.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }

  void tagsNeverShared() {
    PlanDetailsLogic a;
    PlanDetailsLogic b;
    QVERIFY(a.tagPrefix() != b.tagPrefix());
    QVERIFY(a.tagPrefix().startsWith(u"plan-details-"_s));
  }

  void screenAwakeHold() {
    ScreenAwakeController awake([](bool) -> QCoro::Task<void> { co_return; });
    awake.didChangeAppLifecycleState(Qt::ApplicationActive);
    {
      PlanDetailsLogic logic;
      logic.setScreenAwake(&awake);
      QVERIFY(awake.isWanted());
      logic.close();
      QVERIFY(!awake.isWanted());
    }
    {
      PlanDetailsLogic logic;
      logic.setScreenAwake(&awake);
      QVERIFY(awake.isWanted());
    }
    QVERIFY(!awake.isWanted());  // gone with the page
  }

  // The more button offers the shown recipe's menu in its order, and a choice runs on the page
  // shown: "加入星标" stars that recipe, and the menu then offers "移除星标".
  void moreMenuRunsOnTheShownPage() {
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = std::make_unique<CardWorld>();
    const QStringList ids = planTwoRecipes(*world);
    world->h->loadAll();
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    QString second;
    auto page = openOnSecondEntry(*harness, *world, 1280, &second);
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
    auto* button = QmlPageHarness::findItem(item, u"planDetailsMoreButton"_s);
    QObject* menu = item->findChild<QObject*>(u"planDetailsMore"_s);
    QVERIFY(button && menu);
    QTRY_VERIFY(button->isEnabled());
    // Opened on the second entry: its page is shown and marked.
    auto* logic = item->property("logic").value<PlanDetailsLogic*>();
    QCOMPARE(logic->currentUid(), second);
    auto* pager = QmlPageHarness::findItem(item, u"planDetailsPager"_s);
    QCOMPARE(pager->property("currentIndex").toInt(), 1);
    // A plan change while cooking (a sync, an edit elsewhere) keeps the page and its mark.
    world->h->plans.updateAppPlanList();
    harness->settle();
    QCOMPARE(logic->currentUid(), second);
    QCOMPARE(pager->property("currentIndex").toInt(), 1);
    QMetaObject::invokeMethod(button, "clicked");
    harness->settle();
    QCOMPARE(menu->property("labels").toStringList(),
             (QStringList{u"编辑"_s, u"添加记录"_s, u"加入计划"_s, u"加入星标"_s, u"分享菜谱"_s, u"复制菜谱"_s,
                          u"删除菜谱"_s}));
    // Every entry is in view in the open menu, the last one too (no hidden scrolling).
    const auto entriesInView = [&] {
      auto* shown = qobject_cast<QQuickItem*>(menu->property("contentItem").value<QObject*>());
      if (!shown || !menu->property("opened").toBool()) return 0;
      const QRectF menuRect = shown->mapRectToScene(QRectF(0, 0, shown->width(), shown->height()));
      int inView = 0;
      for (QQuickItem* entry : shown->findChildren<QQuickItem*>(u"planDetailsMoreItem"_s)) {
        const QRectF r = entry->mapRectToScene(QRectF(0, 0, entry->width(), entry->height()));
        inView += entry->isVisible() && menuRect.contains(r) && r.bottom() <= item->window()->height();
      }
      return inView;
    };
    QTRY_COMPARE(entriesInView(), 7);
    QMetaObject::invokeMethod(menu, "dismiss");
    QMetaObject::invokeMethod(menu, "triggered", Q_ARG(QString, u"加入星标"_s));
    harness->settle();
    QTRY_VERIFY(world->h->recipes.getRecipe(ids.at(1), false)->todoTime.has_value());
    QVERIFY(!world->h->recipes.getRecipe(ids.at(0), false)->todoTime.has_value());
    QMetaObject::invokeMethod(button, "clicked");
    harness->settle();
    QVERIFY(menu->property("labels").toStringList().contains(u"移除星标"_s));
    QMetaObject::invokeMethod(menu, "dismiss");
    page.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }

  // A recipe deleted elsewhere after it was planned: its page says so and takes the entry off
  // the plan, instead of a page that finds no recipe.
  void deletedRecipeOffersRemoval() {
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = std::make_unique<CardWorld>();
    const QStringList ids = planTwoRecipes(*world);
    world->db->recipeDao().delBean(ids.at(1));
    world->h->loadAll();
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    QString second;
    auto page = openOnSecondEntry(*harness, *world, 720, &second);
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
    QVERIFY(!second.isEmpty());
    auto* pager = QmlPageHarness::findItem(item, u"planDetailsPager"_s);
    QTRY_COMPARE(pager->property("currentIndex").toInt(), 1);
    QQuickItem* gone = nullptr;
    QQuickItem* remove = nullptr;
    // The pager's pages are items of the view, not children of the page object.
    QTRY_VERIFY([&] {
      QList<QQuickItem*> stack{item};
      while (!stack.isEmpty()) {
        QQuickItem* i = stack.takeLast();
        if (!i->isVisible()) continue;
        if (i->objectName() == u"planDetailsGone"_s) gone = i;
        if (i->objectName() == u"planDetailsRemove"_s) remove = i;
        stack << i->childItems();
      }
      return gone && remove;
    }());
    QCOMPARE(gone->property("text").toString(), u"菜谱已删除"_s);
    QVERIFY(page_input::waitPlaced(remove));  // the pager may still be sliding the page in
    const int syncs = world->session->syncStarts;
    QTest::mouseClick(item->window(), Qt::LeftButton, {},
                      remove->mapToScene(QPointF(remove->width() / 2, remove->height() / 2)).toPoint());
    harness->settle();
    QCOMPARE(world->session->syncStarts, syncs + 1);  // the removal goes to the server too
    QStringList left;
    for (const PlanInfo& e : world->h->plans.getPlanList(today()))
      for (const PlanInfo& r : e.recipeList.value_or(QList<PlanInfo>())) left << r.recipeName.value_or(QString());
    QCOMPARE(left, QStringList{u"菜0"_s});
    QStringList stored;
    for (const auto& [day, list] : world->db->planDao().getAllPlan())
      for (const PlanInfo& e : list)
        for (const PlanInfo& r : e.recipeList.value_or(QList<PlanInfo>())) stored << r.recipeName.value_or(QString());
    QCOMPARE(stored, QStringList{u"菜0"_s});
    auto* logic = item->property("logic").value<PlanDetailsLogic*>();
    QTRY_COMPARE(logic->pages().size(), 1);
    page.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }

  void pageShows_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("meal");
    QTest::addColumn<QString>("indicator");  // the indicator's name, or the app bar's way back
    QTest::newRow("800") << 800 << u"晚"_s << u"planIndicatorStrip"_s;
    QTest::newRow("801") << 801 << u"晚"_s << u"planIndicatorColumn"_s;
    QTest::newRow("1280") << 1280 << u"晚"_s << u"planIndicatorColumn"_s;
    QTest::newRow("720 no recipe id") << 720 << u"中"_s << u"planIndicatorStrip"_s;
    QTest::newRow("meal without recipes") << 720 << u"夜宵"_s << QString();
  }
  void pageShows() {
    QFETCH(int, width);
    QFETCH(QString, meal);
    QFETCH(QString, indicator);
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = std::make_unique<CardWorld>();
    planTwoRecipes(*world);
    world->h->plans.addPlanRecipe(today(), u"中"_s, u"外卖"_s);
    world->h->loadAll();
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    auto page = harness->load(u"pager/plan_details/PlanDetailsPage.qml"_s,
                              {{u"routeArguments"_s, QVariantMap{{u"planTimeUtc"_s, today()}, {u"mealTimeName"_s, meal}}}});
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
    item->window()->resize(width, 800);
    item->setSize(QSizeF(width, 800));
    harness->settle();
    if (indicator.isEmpty()) {
      // No indicator, so the app bar carries the way back.
      auto* bar = qobject_cast<QQuickItem*>(item->property("header").value<QObject*>());
      QVERIFY(bar && bar->isVisible());
    } else {
      auto* found = QmlPageHarness::findItem(item, indicator);
      QVERIFY2(found && found->isVisible(), qPrintable(indicator));
    }
    page.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }

  // Every text of the cooking view fits or wraps, on a recipe's page and on the page of one
  // deleted elsewhere, in German, Japanese and English, at 720 and 1280 wide and at the default
  // and the largest text size.
  void textsFit_data() { text_fit::addRows(); }
  void textsFit() {
    QFETCH(int, width);
    auto harness = std::make_unique<QmlPageHarness>();
    auto reading = std::make_unique<text_fit::Conditions>(*harness);
    auto world = std::make_unique<CardWorld>();
    world->h->mealTimes.addDefMealTime();
    const QString dinner = world->h->mealTimes.getList().at(2).planMealTimeName;
    RecipeInfo full = CardWorld::sectionedRecipe();
    world->db->recipeDao().addBean(full);
    const QString gone = world->addRecipe(u"Suppe"_s).uid;
    world->h->plans.addPlanRecipe(today(), dinner, full.recipeName.value_or(QString()), full.uid);
    world->h->plans.addPlanRecipe(today(), dinner, u"Suppe"_s, gone);
    world->db->recipeDao().delBean(gone);
    world->h->loadAll();
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    auto page = harness->load(u"pager/plan_details/PlanDetailsPage.qml"_s,
                              {{u"routeArguments"_s, QVariantMap{{u"planTimeUtc"_s, today()}, {u"mealTimeName"_s, dinner}}}});
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
    item->window()->resize(width, 800);
    item->setSize(QSizeF(width, 800));
    reading->apply();
    auto* pager = QmlPageHarness::findItem(item, u"planDetailsPager"_s);
    QVERIFY(pager);
    for (const int shown : {0, 1}) {
      pager->setProperty("currentIndex", shown);
      QTRY_COMPARE(pager->property("currentIndex").toInt(), shown);
      // The page has slid in whole.
      QTRY_VERIFY(qAbs(pager->property("contentX").toReal() - shown * pager->width()) < 0.5);
      harness->settle();
      if (shown == 1) QTRY_VERIFY(page_input::shown(item, u"planDetailsGone"_s));
      const QStringList cut = text_fit::cutOnceStill(item);
      reading->shot(item, shown == 0 ? u"plan-details"_s : u"plan-details-gone"_s);
      QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));
      // The day switch and the menu button stand whole beside the meal's name: in the column
      // left of the pages (which lie over what reaches past it), else in the window.
      const qreal room = PlanDetailsLogic::indicatorAsColumn(width) ? pager->mapToScene(QPointF()).x() : qreal(width);
      for (const QString& name : {u"planDetailsSwitch"_s, u"planDetailsMoreButton"_s}) {
        QQuickItem* button = page_input::shown(item, name);
        QVERIFY2(button, qPrintable(name));
        const QRectF box = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
        QVERIFY2(box.left() >= 0 && box.right() <= room + 0.5,
                 qPrintable(u"%1 at %2..%3, room %4"_s.arg(name).arg(box.left()).arg(box.right()).arg(room)));
      }
    }
    page.reset();
    reading.reset();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }
};

QTEST_MAIN(TestPlanDetails)
#include "tst_plan_details.moc"
