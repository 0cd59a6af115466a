// The plan tab page loaded from its QML file over a test notebook's session, at the widths
// that switch its layout; any QML warning fails it.

#include "app/i18n/app_translation.h"
#include "app/session/session_parts.h"
#include "card_world.h"
#include "page_input.h"
#include "plan_test_helpers.h"
#include "pager/mark_plan/mark_plan_page_logic.h"
#include "pager/mark_plan/plan_calendar_model.h"
#include "pager/mark_plan/search_draw_controller.h"
#include "pager/mark_plan/search_select_inventory_logic.h"
#include "qml_page_harness.h"
#include "text_fit.h"
#include "view/widget/tag/tag_chip_flow.h"

#include "base/util/date_util.h"

#include <QGuiApplication>
#include <QHash>
#include <QQuickItem>
#include <QSignalSpy>
#include <QStyleHints>
#include <QQuickWindow>
#include <QTest>

#include <algorithm>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

struct Tab {
  std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
  std::unique_ptr<CardWorld> world = std::make_unique<CardWorld>();
  std::unique_ptr<QObject> page;
  QQuickItem* item = nullptr;
  MarkPlanPageLogic* logic = nullptr;

  // beforeLoad sets the harness up (a language, a text size) before the page is made.
  explicit Tab(int recipes, int width, bool mealTimes = true, const std::function<void(CardWorld&)>& seed = {},
               const std::function<void(QmlPageHarness&)>& beforeLoad = {}) {
    if (beforeLoad) beforeLoad(*harness);
    world->addRecipes(recipes, u"菜谱"_s);
    if (mealTimes) world->h->mealTimes.addDefMealTime();
    if (seed) seed(*world);
    world->h->loadAll();
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    page = harness->load(u"pager/mark_plan/MarkPlanPage.qml"_s);
    item = qobject_cast<QQuickItem*>(page.get());
    if (!item) return;
    item->window()->resize(width, 800);
    item->setSize(QSizeF(width, 800));
    harness->settle();
    logic = page->property("logic").value<MarkPlanPageLogic*>();
  }
  ~Tab() {
    page.reset();
    harness->settle();
  }
  [[nodiscard]] QQuickItem* find(const QString& name) const { return QmlPageHarness::findItem(item, name); }
  [[nodiscard]] bool shown(const QString& name) const {
    auto* found = find(name);
    return found && found->isVisible();
  }
  void click(QQuickItem* target, QPointF at = {-1, -1}) {
    if (at.x() < 0) at = QPointF(target->width() / 2, target->height() / 2);
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, target->mapToScene(at).toPoint());
    harness->settle();
  }
};

// The row a view has made for a model row (not one waiting in its pool), or null.
QQuickItem* madeRow(QQuickItem* list, int index) {
  QQuickItem* row = nullptr;
  QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
  return row;
}

// Each row a view has made and shows, against what its model row holds: empty when every one
// matches (and one at least was made), else the first that does not.
QString madeRowsShow(QQuickItem* list, int rowCount, const std::function<QStringList(int)>& held,
                     const std::function<QStringList(QQuickItem*)>& shown) {
  int checked = 0;
  for (int i = 0; i < rowCount; ++i) {
    QQuickItem* row = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, i));
    if (!row || !row->isVisible()) continue;
    const QStringList expected = held(i);
    const QStringList got = shown(row);
    if (got != expected) return QStringLiteral("row %1 shows %2, holds %3").arg(i).arg(got.join(u'|'), expected.join(u'|'));
    ++checked;
  }
  return checked > 0 ? QString() : QStringLiteral("no row made");
}

// The picture of a calendar row the view has made and shows, or null.
QQuickItem* dayPicture(QQuickItem* list, int index) {
  QQuickItem* row = madeRow(list, index);
  return row && row->isVisible() ? QmlPageHarness::findItem(row, u"calendarDay"_s) : nullptr;
}
// Each meal's names as a day's picture draws them, a line each.
QStringList mealLines(const QQuickItem* day) { return day ? day->property("mealLines").toStringList() : QStringList(); }
// Where a meal's lines stand in the day's picture.
QRectF linesRect(QQuickItem* day, int meal) {
  QRectF box;
  QMetaObject::invokeMethod(day, "linesRect", Q_RETURN_ARG(QRectF, box), Q_ARG(int, meal));
  return box;
}

}  // namespace

class TestMarkPlanPage : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void layoutAtEachWidth_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wide");
    QTest::newRow("720") << 720 << false;
    QTest::newRow("800") << 800 << false;
    QTest::newRow("801") << 801 << true;
    QTest::newRow("1280") << 1280 << true;
  }
  void layoutAtEachWidth() {
    QFETCH(int, width);
    QFETCH(bool, wide);
    Tab t(12, width);
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    QVERIFY(t.logic);
    QCOMPARE(t.logic->recipes(), &t.world->h->recipes);
    QCOMPARE(t.shown(u"dockedDraw"_s), wide);
    QCOMPARE(t.shown(u"bottomSearchBar"_s), !wide);
    QVERIFY(t.shown(u"calendarList"_s));
    QVERIFY(t.shown(u"pickerGrid"_s));
    QVERIFY(t.find(u"calendarRow7"_s));
    auto* picker = t.find(u"planPicker"_s);
    auto* column = t.find(u"calendarColumn"_s);
    QVERIFY(picker->width() > 100);
    QVERIFY(column->x() + column->width() <= picker->x());
    QVERIFY(picker->x() + picker->width() <= width + 0.5);
    // One search text: the drawer's field over 720, the bottom bar's at 800 and below.
    QCOMPARE(t.shown(u"drawSearchField"_s), wide);
    QCOMPARE(t.shown(u"bottomSearchField"_s), !wide);
    auto* draw = t.page->property("searchDraw").value<SearchDrawController*>();
    QVERIFY(draw);
    // The field's clear button shows only while the field holds a text.
    QVERIFY(!t.shown(u"searchClear"_s));
    draw->searchOnChange(u"菜谱1"_s);
    draw->debounce().fire(u"search_input"_s);
    t.harness->settle();
    auto* field = t.find(wide ? u"drawSearchField"_s : u"bottomSearchField"_s);
    QCOMPARE(field->property("text").toString(), u"菜谱1"_s);
    QCOMPARE(t.logic->listType(), SearchListType::SEARCH);
    QVERIFY(t.shown(u"pickerGrid"_s));
    QVERIFY(t.shown(u"searchClear"_s));
    auto* clear = t.find(u"searchClear"_s);
    QVERIFY(clear->width() > 0 && clear->height() > 0);
    QVERIFY(clear->mapToItem(field, QPointF(clear->width(), 0)).x() <= field->width() + 0.5);
    t.click(clear);
    t.harness->settle();
    QCOMPARE(field->property("text").toString(), QString());
    QVERIFY(!t.shown(u"searchClear"_s));
    QVERIFY(t.logic->listType() != SearchListType::SEARCH);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A language chosen while the tab is open: the texts made in C++ (the list's title, the
  // day captions) follow at once, not at the next start.
  void liveLanguageSwitch() {
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = std::make_unique<CardWorld>();
    auto translation = std::make_shared<AppTranslation>();
    harness->provide<AppTranslation>(translation);
    world->addRecipes(3, u"菜谱"_s);
    world->h->mealTimes.addDefMealTime();
    world->h->loadAll();
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    auto page = harness->load(u"pager/mark_plan/MarkPlanPage.qml"_s);
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
    item->window()->resize(720, 800);
    item->setSize(QSizeF(720, 800));
    harness->settle();
    const auto dateTexts = [&] {
      QStringList out;
      QList<QQuickItem*> stack{item};
      while (!stack.isEmpty()) {
        QQuickItem* i = stack.takeLast();
        if (i->objectName() == u"calendarDay"_s) out << i->property("shownDate").toString();
        stack << i->childItems();
      }
      out.sort();
      return out.join(u' ');
    };
    QCOMPARE(QmlPageHarness::findItem(item, u"pickerTitle"_s)->property("text").toString(), u"所有菜谱"_s);
    const QString chineseDates = dateTexts();
    QVERIFY(!chineseDates.isEmpty());
    translation->install(u"de_DE"_s);
    harness->engine().retranslate();
    harness->settle();
    QCOMPARE(QmlPageHarness::findItem(item, u"pickerTitle"_s)->property("text").toString(), u"Alle Rezepte"_s);
    QVERIFY2(dateTexts() != chineseDates, qPrintable(dateTexts()));
    // SL_PLAN_SHOTS names a folder: the German tab is saved there to be looked at.
    if (const QString folder = qEnvironmentVariable("SL_PLAN_SHOTS"); !folder.isEmpty())
      item->window()->grabWindow().save(folder + u"/plan-tab-de-720.png"_s);
    translation->install(u"zh_CN"_s);
    page.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }

  // A language chosen while the tab was closed: the session's calendar made its captions in
  // the old one, and the tab opened afterwards shows them in the new one.
  void languageChosenWhileTheTabWasClosed() {
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = std::make_unique<CardWorld>();
    world->addRecipes(1, u"菜谱"_s);
    world->h->mealTimes.addDefMealTime();
    world->h->loadAll();
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    const auto captions = [&](QQuickItem* item) {
      QStringList out;
      QList<QQuickItem*> stack{item};
      while (!stack.isEmpty()) {
        QQuickItem* i = stack.takeLast();
        if (i->objectName() == u"calendarDay"_s && i->isVisible()) out << i->property("shownDate").toString();
        stack << i->childItems();
      }
      return out.join(u' ');
    };
    auto page = harness->load(u"pager/mark_plan/MarkPlanPage.qml"_s);
    QVERIFY2(page, qPrintable(harness->problems().join(u'\n')));
    QVERIFY(captions(qobject_cast<QQuickItem*>(page.get())).contains(u"(明)"_s));
    page.reset();
    harness->settle();
    harness->env().services().translation->install(u"de_DE"_s);
    page = harness->load(u"pager/mark_plan/MarkPlanPage.qml"_s);
    QVERIFY2(page, qPrintable(harness->problems().join(u'\n')));
    const QString shown = captions(qobject_cast<QQuickItem*>(page.get()));
    harness->env().services().translation->install(u"zh_CN"_s);
    QVERIFY2(shown.contains(u"(Morgen)"_s), qPrintable(shown));
    page.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }

  // Every text of the tab fits or wraps in German (the longest words) and Japanese, at 720
  // and 1280 wide and at the default and the largest text size: nothing is cut to
  // "PICK A D…" or "12/28(Tomo…".
  void textsFitInEveryLanguageAndSize_data() { text_fit::addRows(); }
  void textsFitInEveryLanguageAndSize() {
    QFETCH(int, width);
    std::unique_ptr<text_fit::Conditions> reading;
    Tab t(3, width, true, {}, [&](QmlPageHarness& harness) {
      reading = std::make_unique<text_fit::Conditions>(harness);
    });
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    reading->apply();
    QVERIFY(t.shown(u"calendarDay"_s) && t.shown(u"chooseDateText"_s));
    const QStringList cut = text_fit::cutOnceStill(t.item);
    reading->shot(t.item, u"plan-tab"_s);
    reading.reset();
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // Tap a recipe, choose a meal time: the selected row shows it.
  void tapAndChooseAMealTime() {
    Tab t(3, 1280);
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    auto* grid = t.find(u"pickerGrid"_s);
    QTRY_VERIFY(grid->property("count").toInt() == 3);
    auto* content = grid->property("contentItem").value<QQuickItem*>();
    QQuickItem* card = nullptr;
    for (auto* child : content->childItems())
      if (child->property("index").toInt() == 0 && child->isVisible()) card = child;
    QVERIFY(card);
    t.click(card);
    auto* menu = t.page->findChild<QObject*>(u"mealTimeMenu"_s);
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(menu->property("labels").toStringList(), (QStringList{u"早"_s, u"中"_s, u"晚"_s}));
    QMetaObject::invokeMethod(menu, "triggered", Q_ARG(QString, u"中"_s));
    t.harness->settle();
    const qint64 today = date_util::utcToday().toMSecsSinceEpoch();
    bool planned = false;
    for (const PlanInfo& e : t.world->h->plans.getPlanList(today))
      planned = planned || (e.mealTimeName == u"中"_s && e.recipeList && e.recipeList->size() == 1);
    QVERIFY(planned);
    auto* list = t.find(u"calendarList"_s);
    QVERIFY(dayPicture(list, 7));
    QVERIFY(mealLines(dayPicture(list, 7)).value(0).startsWith(u"菜谱"_s));
    QMetaObject::invokeMethod(menu, "dismiss");
    QTRY_VERIFY(!menu->property("visible").toBool());
    // A second entry of that meal: a tap on a line of the selected day opens that line's entry.
    t.logic->onRecipeTap(1);
    t.logic->chooseMealTime(u"中"_s);
    t.harness->settle();
    QQuickItem* todayRow = dayPicture(list, 7);
    const QStringList names = mealLines(todayRow).value(0).split(u'\n');
    QCOMPARE(names.size(), 2);
    const QRectF box = linesRect(todayRow, 0);
    // The menu is made at its first opening.
    QVERIFY(!t.page->findChild<QObject*>(u"entryMenu"_s));
    for (int i : {1, 0}) {
      t.click(todayRow, QPointF(4, box.top() + box.height() * (i + 0.5) / 2));
      auto* entryMenu = t.page->findChild<QObject*>(u"entryMenu"_s);
      QVERIFY(entryMenu);
      QTRY_VERIFY(entryMenu->property("opened").toBool());
      QCOMPARE(entryMenu->property("headText").toString(), names.at(i));
      QMetaObject::invokeMethod(entryMenu, "dismiss");
      QTRY_VERIFY(!entryMenu->property("visible").toBool());
    }
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // The menu a tapped card opens takes the keyboard, as any menu: Esc closes it, the arrows
  // mark a meal time and Enter chooses it (the page's tap that closes the on-screen keyboard left the keys
  // with the page behind the menu).
  void aTappedCardsMenuTakesTheKeyboard() {
    Tab t(3, 720);
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    auto* grid = t.find(u"pickerGrid"_s);
    QTRY_VERIFY(grid->property("count").toInt() == 3);
    auto* content = grid->property("contentItem").value<QQuickItem*>();
    const auto card = [&] {
      QQuickItem* found = nullptr;
      for (auto* child : content->childItems())
        if (child->property("index").toInt() == 0 && child->isVisible()) found = child;
      return found;
    };
    QVERIFY(card());
    QQuickWindow* window = t.item->window();
    t.click(card());
    auto* menu = t.page->findChild<QObject*>(u"mealTimeMenu"_s);
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!menu->property("visible").toBool());
    // Past the double-click interval: the next press is a click of its own.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
    t.click(card());
    QTRY_VERIFY(menu->property("opened").toBool());
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Down);
    QTest::keyClick(window, Qt::Key_Up);
    QCOMPARE(menu->property("keyRow").toInt(), 0);
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_VERIFY(!menu->property("visible").toBool());
    bool planned = false;
    for (const PlanInfo& e : t.world->h->plans.getPlanList(date_util::utcToday().toMSecsSinceEpoch()))
      planned = planned || (e.mealTimeName == u"早"_s && e.recipeList && e.recipeList->size() == 1);
    QVERIFY(planned);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A right click opens the menu of what is under the pointer: an entry's line its entry's
  // menu, in the selected day and in another, the rest of a day's row the day's menu.
  void rightClickOpensTheMenuOfWhatIsUnderIt_data() {
    QTest::addColumn<bool>("selectedDay");
    QTest::newRow("the selected day") << true;
    QTest::newRow("another day") << false;
  }
  void rightClickOpensTheMenuOfWhatIsUnderIt() {
    QFETCH(bool, selectedDay);
    Tab t(2, 1280);
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    t.logic->onRecipeTap(0);
    t.logic->chooseMealTime(u"中"_s);
    t.logic->onRecipeTap(1);
    t.logic->chooseMealTime(u"中"_s);
    t.harness->settle();
    auto* list = t.find(u"calendarList"_s);
    QQuickItem* today = dayPicture(list, 7);
    QVERIFY(today);
    const QStringList names = mealLines(today).value(0).split(u'\n');
    QCOMPARE(names.size(), 2);
    if (!selectedDay) {
      // Another day becomes the selected one; today's picture is drawn again with the rows.
      t.click(t.find(u"calendarRow8"_s));
      today = dayPicture(list, 7);
      QVERIFY(today);
      QVERIFY(!today->property("selected").toBool());
    }
    const QRectF box = linesRect(today, 0);
    // Each menu is made at its first opening: one not made yet is not shown.
    const auto menu = [&](const QString& name) { return t.page->findChild<QObject*>(name); };
    const auto shown = [&](const QString& name, const char* property) {
      QObject* m = menu(name);
      return m && m->property(property).toBool();
    };
    QQuickWindow* window = t.item->window();
    const auto rightClick = [&](QQuickItem* on, QPointF at) {
      QTest::mouseClick(window, Qt::RightButton, {}, on->mapToScene(at).toPoint());
      t.harness->settle();
    };
    for (int i : {1, 0}) {
      rightClick(today, QPointF(4, box.top() + box.height() * (i + 0.5) / 2));
      QTRY_VERIFY(shown(u"entryMenu"_s, "opened"));
      QCOMPARE(menu(u"entryMenu"_s)->property("headText").toString(), names.at(i));
      QVERIFY(!shown(u"dayMenu"_s, "visible"));
      QMetaObject::invokeMethod(menu(u"entryMenu"_s), "dismiss");
      QTRY_VERIFY(!shown(u"entryMenu"_s, "visible"));
    }
    QRectF date;
    QMetaObject::invokeMethod(today, "dateRect", Q_RETURN_ARG(QRectF, date));
    QVERIFY(!date.isEmpty());
    rightClick(today, QPointF(4, date.center().y()));
    QTRY_VERIFY(shown(u"dayMenu"_s, "opened"));
    QVERIFY(!shown(u"entryMenu"_s, "visible"));
    auto* dayMenu = menu(u"dayMenu"_s);
    QMetaObject::invokeMethod(dayMenu, "dismiss");
    QTRY_VERIFY(!dayMenu->property("visible").toBool());
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A planned recipe deleted on another device: its line on the calendar is struck through,
  // its menu says it was deleted, opens no recipe page and takes the entry off the plan.
  void aDeletedRecipeShowsAsDeletedAndLeavesThePlan() {
    QStringList ids;
    Tab t(0, 1280, true, [&ids](CardWorld& w) {
      ids = w.addRecipes(2, u"菜"_s);
      w.h->plans.addPlanRecipe(plan_test::today(), u"中"_s, u"菜0"_s, ids.at(0));
      w.h->plans.addPlanRecipe(plan_test::today(), u"中"_s, u"菜1"_s, ids.at(1));
    });
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    plan_test::deleteAsSyncWould(*t.world, ids.at(1));
    t.harness->settle();
    auto* list = t.find(u"calendarList"_s);
    QQuickItem* today = dayPicture(list, 7);
    QVERIFY(today);
    QCOMPARE(mealLines(today), QStringList{u"菜0\n菜1"_s});
    QCOMPARE(today->property("struckNames").toStringList(), QStringList{u"菜1"_s});
    // Today is the selected day: a tap on the second line opens its entry's menu.
    const QRectF box = linesRect(today, 0);
    t.click(today, QPointF(4, box.top() + box.height() * 0.75));
    auto* entryMenu = t.page->findChild<QObject*>(u"entryMenu"_s);
    QTRY_VERIFY(entryMenu->property("opened").toBool());
    QCOMPARE(entryMenu->property("headText").toString(), u"菜1"_s);
    QVERIFY(!entryMenu->property("headTappable").toBool());
    QCOMPARE(entryMenu->property("headNote").toString(), u"菜谱已删除"_s);
    QCOMPARE(entryMenu->property("labels").toStringList(), (QStringList{u"移动"_s, u"复制"_s, u"从计划移除"_s}));
    QQuickItem* remove = nullptr;
    QTRY_VERIFY([&] {
      auto* items = qobject_cast<QQuickItem*>(entryMenu->property("contentItem").value<QObject*>());
      if (auto* menuItems = QmlPageHarness::findItem(items, u"planMenuItems"_s))
        for (QQuickItem* row : menuItems->property("contentItem").value<QQuickItem*>()->childItems())
          if (row->property("text").toString() == u"从计划移除"_s) remove = row;
      return remove != nullptr;
    }());
    // A second press within the double-click time of the first would be a double click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    QVERIFY(page_input::waitStill(t.item->window()));
    t.click(remove);
    QTRY_VERIFY(!entryMenu->property("visible").toBool());
    QCOMPARE(plan_test::entriesOf(*t.world, plan_test::today()), QStringList{u"中:菜0"_s});
    QCOMPARE(plan_test::storedEntries(*t.world), QStringList{u"菜0"_s});
    QTRY_COMPARE(mealLines(dayPicture(list, 7)), QStringList{u"菜0"_s});
    QVERIFY(dayPicture(list, 7)->property("struckNames").toStringList().isEmpty());
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A pick from the pantry: its chips in the drawer (wide) or under the calendar (narrow); a
  // recipe planned through the tab marks the chip of its food, through the session's wiring.
  void aPickShowsItsChipsAndMarksPlannedFoods_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("chips");
    QTest::newRow("narrow") << 720 << u"inventoryChipList"_s;
    QTest::newRow("wide") << 1280 << u"inventoryChips"_s;
  }
  void aPickShowsItsChipsAndMarksPlannedFoods() {
    QFETCH(int, width);
    QFETCH(QString, chips);
    QString uid;
    // Enough recipes for the chip's list to scroll.
    Tab t(200, width, true, [&uid](CardWorld& w) {
      InventoryInfo item = InventoryInfo::create(u"1"_s);
      item.name = u"菜谱1"_s;
      item.weight = 1;
      w.db->inventoryDao().addBean(item);
      uid = item.uid;
    });
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    auto* inventory = t.page->property("inventory").value<SearchSelectInventoryLogic*>();
    QVERIFY(inventory);
    inventory->reload({uid}, SearchSelectInventoryType::select);
    t.harness->settle();
    QCOMPARE(t.logic->listType(), SearchListType::SELECT_INVENTORY);
    QTRY_VERIFY(t.shown(chips));
    QCOMPARE(inventory->chipList().size(), 2);
    QVERIFY(!inventory->chipList().at(1).inUse);
    QCOMPARE(t.logic->picker()->rows().size(), 111);  // 菜谱1, 菜谱10.., 菜谱100..
    t.logic->onRecipeTap(0);
    t.logic->chooseMealTime(u"晚"_s);
    t.harness->settle();
    QVERIFY(inventory->chipList().at(1).inUse);
    QTRY_VERIFY(t.shown(u"inUseMark"_s));
    // The planned recipe heads the picker as already planned with the chosen chip's food.
    t.page->property("searchDraw").value<SearchDrawController*>()->tagInventoryOnClick(inventory->chipList().at(1).chipId);
    t.harness->settle();
    QTRY_VERIFY(t.shown(u"alreadyPlanned"_s));
    // In view, above the chip's title, not scrolled away by its growing in.
    QTRY_VERIFY(t.find(u"alreadyPlanned"_s)->mapToScene(QPointF()).y() >= 0);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // The pantry chip shows the pantry itself, in its plan-list mode: a tap on an item offers the
  // meal times and plans the item's name (no recipe); an empty pantry shows "库存为空".
  void thePantryViewPlansAnItemsName_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("narrow") << 720;
    QTest::newRow("wide") << 1280;
  }
  void thePantryViewPlansAnItemsName() {
    QFETCH(int, width);
    Tab t(3, width, true, [](CardWorld& w) {
      InventoryInfo item = InventoryInfo::create(u"1"_s);
      item.name = u"Kale"_s;
      item.weight = 2;
      w.db->inventoryDao().addBean(item);
    });
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    t.logic->onInventoryAll();
    t.harness->settle();
    QCOMPARE(t.logic->listType(), SearchListType::INVENTORY);
    QTRY_VERIFY(t.shown(u"pickerPantry"_s));
    QVERIFY(!t.shown(u"pickerGrid"_s));
    auto* pantry = t.find(u"pickerPantry"_s);
    QQuickItem* cell = nullptr;
    QTRY_VERIFY((cell = QmlPageHarness::findItem(pantry, u"inventoryItem"_s)) && cell->isVisible());
    // The plan tab's pantry has no editing of its own.
    QVERIFY(!QmlPageHarness::findItem(pantry, u"inventoryAdd"_s)->isVisible());
    QVERIFY(!QmlPageHarness::findItem(pantry, u"inventoryEdit"_s)->isVisible());
    t.click(cell);
    auto* menu = t.page->findChild<QObject*>(u"mealTimeMenu"_s);
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(menu->property("labels").toStringList(), (QStringList{u"早"_s, u"中"_s, u"晚"_s}));
    QCOMPARE(menu->property("headText").toString(), u"Kale"_s);
    QMetaObject::invokeMethod(menu, "triggered", Q_ARG(QString, u"晚"_s));
    t.harness->settle();
    const qint64 today = date_util::utcToday().toMSecsSinceEpoch();
    bool planned = false;
    for (const PlanInfo& e : t.world->h->plans.getPlanList(today))
      if (e.mealTimeName == u"晚"_s && e.recipeList)
        for (const PlanInfo& r : *e.recipeList) planned = planned || (r.recipeName == u"Kale"_s && !r.recipeId);
    QVERIFY(planned);
    QMetaObject::invokeMethod(menu, "dismiss");
    // The chip again: back to all recipes.
    t.logic->onInventoryAll();
    t.harness->settle();
    QVERIFY(!t.shown(u"pickerPantry"_s));
    QVERIFY(t.shown(u"pickerGrid"_s));
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  void anEmptyPantryViewSaysSo() {
    Tab t(3, 1280);
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    t.logic->onInventoryAll();
    t.harness->settle();
    QVERIFY(t.shown(u"pickerEmpty"_s));
    QVERIFY(!t.shown(u"pickerPantry"_s));
    QCOMPARE(t.logic->emptyText(), u"库存为空"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // The drawer's tag chips are made as far as it shows them and more as it scrolls; building the
  // tab again over the same session asks for no more than the first build did.
  void drawerTagChipsGrowWithTheScrollOnly() {
    const auto seed = [](CardWorld& w) {
      const QStringList ids = w.addRecipes(300, u"标签菜"_s);
      for (int t = 0; t < 300; ++t) {
        const TagInfo tag = w.addTag(u"标签"_s + QString::number(t));
        RecipeTagLinkInfo link = RecipeTagLinkInfo::newData(ids.at(t), tag.uid);
        w.db->recipeTagLinkTableDao().addBean(link);
      }
    };
    Tab t(0, 1280, true, seed);
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    QCOMPARE(t.logic->tagCount(), 300);
    // The drawer makes the chips beyond its sight over the frames after its first: the count
    // once no frame adds more.
    const auto grownCount = [&t] {
      int count = -1;
      for (int frames = 0; frames < 50; ++frames) {
        QSignalSpy drawn(t.item->window(), &QQuickWindow::frameSwapped);
        const bool framed = drawn.wait(300);
        t.harness->settle();
        const int now = t.logic->drawTags()->rowCount();
        if (!framed && now == count) break;
        count = now;
      }
      return count;
    };
    const int first = grownCount();
    QVERIFY(first > 0);
    QVERIFY(first < 300);
    // The same session's tab built again.
    for (int i = 0; i < 3; ++i) {
      t.page.reset();
      t.harness->settle();
      t.page = t.harness->load(u"pager/mark_plan/MarkPlanPage.qml"_s);
      t.item = qobject_cast<QQuickItem*>(t.page.get());
      t.item->window()->resize(1280, 800);
      t.item->setSize(QSizeF(1280, 800));
      t.harness->settle();
      QCOMPARE(grownCount(), first);
    }
    // Scrolled to its end, the drawer makes the next chips.
    auto* chips = t.find(u"drawTags"_s);
    QVERIFY(chips);
    auto* flick = chips->parentItem();
    while (flick && !flick->inherits("QQuickFlickable")) flick = flick->parentItem();
    QVERIFY(flick);
    flick->setProperty("contentY", flick->property("contentHeight").toReal() - flick->height());
    t.harness->settle();
    QTRY_VERIFY(t.logic->drawTags()->rowCount() > first);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // The drawer's chips behave as buttons: a tap chooses, Tab reaches a chip with its ring
  // and Space presses it, a long press or the right button asks for its menu. The tag chips
  // are one stop of Tab, drawn by their flow; the arrows move between them.
  void drawerChipsAnswerPointerAndKeyboard() {
    QStringList tagUids;
    const auto seed = [&tagUids](CardWorld& w) {
      const QStringList ids = w.addRecipes(3, u"标签菜"_s);
      for (const QString& name : {u"汤"_s, u"面"_s}) {
        const TagInfo tag = w.addTag(name);
        tagUids << tag.uid;
        RecipeTagLinkInfo link = RecipeTagLinkInfo::newData(ids.at(tagUids.size() - 1), tag.uid);
        w.db->recipeTagLinkTableDao().addBean(link);
      }
    };
    Tab t(0, 1280, true, seed);
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    auto* flow = t.find(u"drawTags"_s);
    QVERIFY(flow);
    const auto chipAt = [flow](const QString& name) {
      int index = -1;
      QMetaObject::invokeMethod(flow, "indexOfName", Q_RETURN_ARG(int, index), Q_ARG(QString, name));
      return index;
    };
    const auto chipPoint = [flow](int index) {
      QRectF box;
      QMetaObject::invokeMethod(flow, "chipRect", Q_RETURN_ARG(QRectF, box), Q_ARG(int, index));
      return flow->mapToScene(box.center()).toPoint();
    };
    QTRY_VERIFY(chipAt(u"汤"_s) >= 0 && chipAt(u"面"_s) >= 0);
    const int soup = chipAt(u"汤"_s);
    const int noodles = chipAt(u"面"_s);
    page_input::waitStill(t.item->window());
    QQuickWindow* window = t.item->window();
    QTest::mouseClick(window, Qt::LeftButton, {}, chipPoint(soup));
    t.harness->settle();
    QCOMPARE(t.logic->listType(), SearchListType::TAG);
    QCOMPARE(t.logic->chosenTag(), tagUids.at(0));
    QCOMPARE(flow->property("selectedUid").toString(), tagUids.at(0));
    // A press let go off the chip chooses nothing.
    QTest::mousePress(window, Qt::LeftButton, {}, chipPoint(noodles));
    QTest::mouseMove(window, chipPoint(noodles) + QPoint(0, 200));
    QTest::mouseRelease(window, Qt::LeftButton, {}, chipPoint(noodles) + QPoint(0, 200));
    t.harness->settle();
    QCOMPARE(t.logic->chosenTag(), tagUids.at(0));

    auto* random = t.find(u"randomChip"_s);
    QVERIFY(random);
    for (int i = 0; i < 60 && !random->hasActiveFocus(); ++i) QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY(random->hasActiveFocus());
    QVERIFY(random->property("visualFocus").toBool());
    QTest::keyClick(window, Qt::Key_Space);
    t.harness->settle();
    QCOMPARE(t.logic->listType(), SearchListType::All_RANDOM);
    // On to the tag chips: the ring on the first, the arrow to the next, Space chooses it.
    for (int i = 0; i < 60 && !flow->hasActiveFocus(); ++i) QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY(flow->hasActiveFocus());
    QCOMPARE(flow->property("currentIndex").toInt(), 0);
    QTest::keyClick(window, noodles > soup ? Qt::Key_Right : Qt::Key_Left);
    QCOMPARE(flow->property("currentIndex").toInt(), noodles);
    QTest::keyClick(window, Qt::Key_Space);
    t.harness->settle();
    QCOMPARE(t.logic->listType(), SearchListType::TAG);
    QCOMPARE(t.logic->chosenTag(), tagUids.at(1));
    // Tab leaves the chips at once, whatever their number.
    QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY(!flow->hasActiveFocus());

    t.click(random);
    QCOMPARE(t.logic->listType(), SearchListType::All_RANDOM);
    QSignalSpy menu(flow, SIGNAL(longClicked(QString, QPointF)));
    QTest::mouseClick(window, Qt::RightButton, {}, chipPoint(soup));
    QCOMPARE(menu.size(), 1);
    QCOMPARE(menu.at(0).at(0).toString(), tagUids.at(0));
    QCOMPARE(t.logic->listType(), SearchListType::All_RANDOM);  // the right button does not click
    QTest::mousePress(window, Qt::LeftButton, {}, chipPoint(soup));
    QTRY_COMPARE_WITH_TIMEOUT(menu.size(), 2, 3000);
    QTest::mouseRelease(window, Qt::LeftButton, {}, chipPoint(soup));
    t.harness->settle();
    QCOMPARE(t.logic->listType(), SearchListType::All_RANDOM);  // a long press does not click either
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // Choosing a tag draws again only the line of chips it stands in (and the line of the one
  // chosen before), not the whole flow; a name wider than the drawer is cut, its chip no wider.
  void choosingATagRedrawsOnlyItsLineOfChips() {
    QStringList tagUids;
    const QString longName = QString(u"Sehr lange Suppe "_s).repeated(8);
    const auto seed = [&tagUids, &longName](CardWorld& w) {
      const QStringList ids = w.addRecipes(30, u"标签菜"_s);
      for (int i = 0; i < 30; ++i) {
        const TagInfo tag = w.addTag(i == 12 ? longName : u"标签"_s + QString::number(i));
        tagUids << tag.uid;
        RecipeTagLinkInfo link = RecipeTagLinkInfo::newData(ids.at(i), tag.uid);
        w.db->recipeTagLinkTableDao().addBean(link);
      }
    };
    Tab t(0, 1280, true, seed);
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    auto* flow = qobject_cast<TagChipFlow*>(t.find(u"drawTags"_s));
    QVERIFY(flow);
    QTRY_COMPARE(flow->count(), 30);
    QTRY_VERIFY(flow->linesDrawn() > 0);
    t.harness->settle();
    const QRectF last = flow->chipRect(flow->count() - 1);
    QVERIFY2(last.y() > flow->chipRect(0).bottom(), "the chips take more than one line");
    for (int i = 0; i < flow->count(); ++i)
      QVERIFY2(flow->chipRect(i).right() <= flow->width() + 0.5, qPrintable(flow->chipName(i)));
    const int cut = flow->indexOfName(longName);
    QVERIFY(cut >= 0);
    QVERIFY2(flow->chipName(cut).endsWith(QChar(0x2026)), qPrintable(flow->chipName(cut)));
    QVERIFY(flow->chipName(cut).size() < longName.size());
    int before = flow->linesDrawn();
    t.logic->tagClick(flow->chipUid(0));
    t.harness->settle();
    QTRY_COMPARE(flow->linesDrawn(), before + 1);
    before = flow->linesDrawn();
    t.logic->tagClick(flow->chipUid(flow->count() - 1));
    t.harness->settle();
    QTRY_COMPARE(flow->linesDrawn(), before + 2);
    QTest::qWait(50);
    QCOMPARE(flow->linesDrawn(), before + 2);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // Each name is laid out once for the program: a tab made again, a new colour or a chosen
  // chip draws the chips from the names shaped before; a new font shapes them anew. A tab made
  // again paints no line of chips (the same lines are kept from before), a chip chosen and let
  // go again paints its line once, and a new colour paints every line anew.
  void drawerChipsShapeEachNameOnce() {
    const auto seed = [](CardWorld& w) {
      const QStringList ids = w.addRecipes(20, u"标签菜"_s);
      for (int i = 0; i < 20; ++i) {
        const TagInfo tag = w.addTag(u"汤面"_s + QString::number(i) + u" Suppe"_s);
        RecipeTagLinkInfo link = RecipeTagLinkInfo::newData(ids.at(i), tag.uid);
        w.db->recipeTagLinkTableDao().addBean(link);
      }
    };
    Tab t(0, 1280, true, seed);
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    auto* flow = qobject_cast<TagChipFlow*>(t.find(u"drawTags"_s));
    QVERIFY(flow);
    QTRY_COMPARE(flow->count(), 20);
    QTRY_VERIFY(flow->linesDrawn() > 0);
    t.harness->settle();
    const int shaped = TagChipFlow::namesShaped();
    const int painted = TagChipFlow::linesPainted();
    const QRectF firstBox = flow->chipRect(0);
    // What the chips show in the window.
    const auto chipsLook = [&flow, &t] {
      return t.item->window()->grabWindow().copy(flow->mapRectToScene(flow->boundingRect()).toAlignedRect());
    };
    const QImage firstLook = chipsLook();

    t.page.reset();
    t.harness->settle();
    t.page = t.harness->load(u"pager/mark_plan/MarkPlanPage.qml"_s);
    t.item = qobject_cast<QQuickItem*>(t.page.get());
    t.item->window()->resize(1280, 800);
    t.item->setSize(QSizeF(1280, 800));
    t.harness->settle();
    flow = qobject_cast<TagChipFlow*>(t.find(u"drawTags"_s));
    QVERIFY(flow);
    QTRY_COMPARE(flow->count(), 20);
    QTRY_VERIFY(flow->linesDrawn() > 0);
    t.harness->settle();
    QCOMPARE(TagChipFlow::namesShaped(), shaped);
    QCOMPARE(TagChipFlow::linesPainted(), painted);
    QCOMPARE(flow->chipRect(0), firstBox);
    QCOMPARE(chipsLook(), firstLook);

    // Chosen, another chosen, the first again: its line is painted chosen once.
    int before = TagChipFlow::linesPainted();
    t.logic->tagClick(flow->chipUid(0));
    t.harness->settle();
    QTRY_COMPARE(TagChipFlow::linesPainted(), before + 1);
    const QImage chosenLook = chipsLook();
    QVERIFY(chosenLook != firstLook);
    t.logic->tagClick(flow->chipUid(flow->count() - 1));
    t.harness->settle();
    before = TagChipFlow::linesPainted();
    t.logic->tagClick(flow->chipUid(0));
    t.harness->settle();
    QTRY_VERIFY(flow->linesDrawn() > 0);
    QCOMPARE(TagChipFlow::linesPainted(), before);
    QCOMPARE(chipsLook(), chosenLook);

    const int drawn = flow->linesDrawn();
    before = TagChipFlow::linesPainted();
    flow->setTextColor(QColor(0x12, 0x34, 0x56));
    t.logic->tagClick(flow->chipUid(3));
    t.harness->settle();
    QTRY_VERIFY(flow->linesDrawn() > drawn);
    QSet<qreal> lineTops;
    for (int i = 0; i < flow->count(); ++i) lineTops.insert(flow->chipRect(i).y());
    QCOMPARE(TagChipFlow::linesPainted(), before + int(lineTops.size()));
    QCOMPARE(TagChipFlow::namesShaped(), shaped);

    QFont bigger = flow->font();
    bigger.setPixelSize(bigger.pixelSize() + 7);
    flow->setFont(bigger);
    t.harness->settle();
    QVERIFY(TagChipFlow::namesShaped() >= shaped + 20);
    QVERIFY(flow->chipRect(0).width() > firstBox.width());
    QVERIFY(flow->chipRect(0).height() > firstBox.height());
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // The tag view hands its rows on as it scrolls: every row made shows exactly its own cards
  // (a tag's last row leaves its spare cells empty), at the top, at the end and back again,
  // and a tap on a card asks for that recipe's menu.
  // A tag's chip clicked in the drawer shows that tag's heading at the top of the picker, also
  // when the click builds the tag view from all recipes; clicked again, all recipes come back.
  void aChosenTagsHeadingComesToTheTop() {
    const auto seed = [](CardWorld& w) {
      for (int t = 0; t < 8; ++t) {
        const TagInfo tag = w.addTag(u"标签"_s + QString::number(t));
        for (const QString& id : w.addRecipes(9, u"标签%1菜"_s.arg(t))) {
          RecipeTagLinkInfo link = RecipeTagLinkInfo::newData(id, tag.uid);
          w.db->recipeTagLinkTableDao().addBean(link);
        }
      }
    };
    Tab t(0, 1280, true, seed);
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    auto* flow = qobject_cast<TagChipFlow*>(t.find(u"drawTags"_s));
    QVERIFY(flow);
    QTRY_COMPARE(flow->count(), 8);
    QTRY_VERIFY(flow->linesDrawn() > 0);
    t.harness->settle();
    QQuickWindow* window = t.item->window();
    // The heading the picker shows at its top.
    const auto topHeading = [&]() -> QString {
      auto* list = t.find(u"pickerTagList"_s);
      if (!list || !list->isVisible()) return u"(no tag view)"_s;
      const QPointF top = list->mapToScene(QPointF(list->width() / 2, 8));
      QList<QQuickItem*> todo = list->childItems();
      while (!todo.isEmpty()) {
        QQuickItem* it = todo.takeFirst();
        if (!it->isVisible()) continue;
        if (it->objectName() == u"pickerTagHeading"_s && it->contains(it->mapFromScene(top)))
          return it->property("title").toString();
        todo << it->childItems();
      }
      return u"(none)"_s;
    };
    for (const int chip : {5, 2, 4}) {
      const QRectF at = flow->chipRect(flow->indexOfName(u"标签"_s + QString::number(chip)));
      QTest::mouseClick(window, Qt::LeftButton, {}, flow->mapToScene(at.center()).toPoint());
      t.harness->settle();
      QTest::qWait(50);
      t.harness->settle();
      QCOMPARE(topHeading(), u"标签"_s + QString::number(chip));
      // Chosen again, the chip goes back to all recipes; the next chip starts from there.
      QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
      QTest::mouseClick(window, Qt::LeftButton, {}, flow->mapToScene(at.center()).toPoint());
      t.harness->settle();
      QTRY_COMPARE(topHeading(), u"(no tag view)"_s);
      QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    }
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  void tagViewRowsShowTheirOwnCardsWhileScrolling() {
    const auto seed = [](CardWorld& w) {
      const QList<int> sizes{7, 2, 11, 5, 9, 4, 13, 3};
      for (int t = 0; t < sizes.size(); ++t) {
        const TagInfo tag = w.addTag(u"标签"_s + QString::number(t));
        const QStringList ids = w.addRecipes(sizes.at(t), u"标签%1菜"_s.arg(t));
        for (const QString& id : ids) {
          RecipeTagLinkInfo link = RecipeTagLinkInfo::newData(id, tag.uid);
          w.db->recipeTagLinkTableDao().addBean(link);
        }
      }
    };
    Tab t(0, 1280, true, seed);
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    t.logic->tagClick(t.world->h->recipes.tagRecipeMap().first().tag.uid);
    t.harness->settle();
    auto* list = t.find(u"pickerTagList"_s);
    QVERIFY(list && list->isVisible());
    QAbstractItemModel* rows = t.logic->tagRows();
    const auto cardsRole = rows->roleNames().key("cards");
    const auto checkMadeRows = [&] {
      return madeRowsShow(
          list, rows->rowCount(),
          [&](int i) {
            QStringList expected;
            for (const RecipeGridRow::Values& card : rows->index(i, 0).data(cardsRole).value<RecipeCardList>().cards)
              expected << card.name;
            return expected;
          },
          [](QQuickItem* row) {
            QStringList shown;
            QList<QQuickItem*> todo = row->childItems();
            while (!todo.isEmpty()) {
              QQuickItem* it = todo.takeFirst();
              if (!it->isVisible()) continue;
              if (it->property("rowUid").isValid()) shown << it->property("name").toString();
              else todo << it->childItems();
            }
            return shown;
          });
    };
    QCOMPARE(checkMadeRows(), QString());
    const qreal end = list->property("originY").toReal() + list->property("contentHeight").toReal() - list->height();
    for (qreal y = 0; y <= end; y += 180) {
      list->setProperty("contentY", list->property("originY").toReal() + y);
      t.harness->settle();
      QCOMPARE(checkMadeRows(), QString());
    }
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    t.harness->settle();
    QCOMPARE(checkMadeRows(), QString());
    // A tap on the first shown card asks for its recipe's menu.
    QQuickItem* card = nullptr;
    for (int i = 0; i < rows->rowCount() && !card; ++i) {
      QQuickItem* row = nullptr;
      QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, i));
      QList<QQuickItem*> todo = row ? row->childItems() : QList<QQuickItem*>();
      while (!todo.isEmpty() && !card) {
        QQuickItem* it = todo.takeFirst();
        if (it->isVisible() && it->property("rowUid").isValid()) card = it;
        else todo << it->childItems();
      }
    }
    QVERIFY(card);
    const QString name = card->property("name").toString();
    t.click(card);
    QCOMPARE(t.logic->property("menuHead").toString(), name);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // Days of no meal up to three, of one entry up to three each: every calendar row made shows
  // exactly its own day's meals and lines, or "no plan", at the top, at the end and back again.
  void calendarRowsShowTheirOwnDayWhileScrolling() {
    QStringList ids;
    Tab t(0, 1280, true, [&](CardWorld& w) { ids = w.addRecipes(12, u"菜"_s); });
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    const QStringList meals{u"早"_s, u"中"_s, u"晚"_s};
    for (int d = -7; d < 21; ++d) {
      const int mealCount = (d + 7) % 4;
      for (int m = 0; m < mealCount; ++m)
        for (int e = 0; e <= (d + 7 + m) % 3; ++e) {
          const int r = (d + 7 + m + e) % int(ids.size());
          t.world->h->plans.addPlanRecipe(plan_test::today() + qint64(d) * PlanController::kDayMs, meals.at(m),
                                          u"菜"_s + QString::number(r), ids.at(r), 1.0, std::nullopt, false);
        }
    }
    t.world->h->plans.updateAppPlanList();
    t.harness->settle();
    auto* list = t.find(u"calendarList"_s);
    QVERIFY(list && list->isVisible());
    const auto* rows = list->property("model").value<QAbstractItemModel*>();
    QVERIFY(rows);
    const auto blocksRole = rows->roleNames().key("blocks");
    const auto checkMadeRows = [&] {
      return madeRowsShow(
          list, rows->rowCount(),
          [&](int i) {
            QStringList expected;
            for (const QVariant& block : rows->index(i, 0).data(blocksRole).toList())
              expected << block.toMap().value(u"lines"_s).toString();
            if (expected.isEmpty()) expected << u"无计划"_s;
            return expected;
          },
          [](QQuickItem* row) {
            const QQuickItem* day = QmlPageHarness::findItem(row, u"calendarDay"_s);
            if (!day) return QStringList();
            return day->property("noPlanShown").toBool() ? QStringList{u"无计划"_s} : mealLines(day);
          });
    };
    QCOMPARE(checkMadeRows(), QString());
    const qreal end = list->property("originY").toReal() + list->property("contentHeight").toReal() - list->height();
    QVERIFY(end > list->height());
    for (qreal y = 0; y <= end; y += 150) {
      list->setProperty("contentY", list->property("originY").toReal() + y);
      t.harness->settle();
      QCOMPARE(checkMadeRows(), QString());
    }
    for (qreal y = end; y >= 0; y -= 210) {
      list->setProperty("contentY", list->property("originY").toReal() + y);
      t.harness->settle();
      QCOMPARE(checkMadeRows(), QString());
    }
    // Rows handed on from day to day: the day's menu button stands on the selected day alone.
    const auto strayButtons = [list] {
      QStringList stray;
      const QQuickItem* rowsHolder = list->property("contentItem").value<QQuickItem*>();
      for (QQuickItem* row : rowsHolder->childItems()) {
        if (!row->objectName().startsWith(u"calendarRow"_s)) continue;
        bool button = false;
        QList<QQuickItem*> todo{row};
        while (!todo.isEmpty()) {
          QQuickItem* it = todo.takeFirst();
          button = button || (it->objectName() == u"dayMenuButton"_s && it->isVisible());
          todo += it->childItems();
        }
        if (button != row->property("selected").toBool()) stray << row->objectName();
      }
      return stray.join(u' ');
    };
    QCOMPARE(strayButtons(), QString());
    // Another day chosen: the rows handed on follow it.
    auto* calendar = t.page->property("calendar").value<QObject*>();
    QVERIFY(calendar);
    calendar->setProperty("selectedDay", plan_test::today() + 18 * PlanController::kDayMs);
    for (qreal y : {end, 0.0, end / 2, end}) {
      list->setProperty("contentY", list->property("originY").toReal() + y);
      t.harness->settle();
      QCOMPARE(strayButtons(), QString());
    }
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // Rows scrolled into sight are handed on from day to day, with other numbers and kinds of
  // blocks: a row's entry lines stand where the next frame draws them as soon as it is handed
  // on (under its date, one under the other, inside the row), and a right click on a line of
  // a row just scrolled in opens that entry's menu, not the day's.
  void rightClickOnALineOfARowScrolledIn() {
    QStringList ids;
    Tab t(0, 1280, true, [&](CardWorld& w) { ids = w.addRecipes(30, u"菜"_s); });
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    const QStringList meals{u"早"_s, u"中"_s, u"晚"_s};
    for (int d = -7; d < 21; ++d) {
      const qint64 day = plan_test::today() + qint64(d) * PlanController::kDayMs;
      const int mealCount = ((d + 7) * 3 + (d + 7) / 4) % 4;
      for (int m = 0; m < mealCount; ++m)
        for (int e = 0; e <= (d + 7 + 2 * m) % 5; ++e) {
          const int r = (d + 7) * 3 + m * 5 + e;
          t.world->h->plans.addPlanRecipe(day, meals.at(m), u"菜"_s + QString::number(r % 30), ids.at(r % 30), 1.0,
                                          std::nullopt, false);
        }
      if ((d + 7) % 5 == 2) t.world->h->plans.addNote(day, u"记"_s + QString::number(d), {}, false);
    }
    t.world->h->plans.updateAppPlanList();
    t.harness->settle();
    auto* list = t.find(u"calendarList"_s);
    QVERIFY(list && list->isVisible());
    const QRectF sight = list->mapRectToScene(QRectF(0, 0, list->width(), list->height()));
    QQuickWindow* window = t.item->window();

    struct Lines {
      QQuickItem* row;
      QStringList names;
      QRectF at;
      QRectF dateAt;
    };
    // Every meal's lines of the made rows, where they stand in the window now.
    const auto shownLines = [&] {
      QList<Lines> out;
      for (int i = 0; i < plan_calendar::kRowCount; ++i) {
        QQuickItem* day = dayPicture(list, i);
        if (!day) continue;
        QRectF date;
        QMetaObject::invokeMethod(day, "dateRect", Q_RETURN_ARG(QRectF, date));
        const QStringList shownMeals = mealLines(day);
        for (int m = 0; m < shownMeals.size(); ++m)
          out.append({madeRow(list, i), shownMeals.at(m).split(u'\n'), day->mapRectToScene(linesRect(day, m)),
                      day->mapRectToScene(date)});
      }
      std::sort(out.begin(), out.end(), [](const Lines& a, const Lines& b) { return a.at.top() < b.at.top(); });
      return out;
    };
    // Empty when each row's lines stand under its date, apart and inside it; else the first fault.
    const auto placementFault = [&](const QList<Lines>& lines) -> QString {
      for (qsizetype i = 0; i < lines.size(); ++i) {
        const Lines& l = lines.at(i);
        const QRectF dateAt = l.dateAt;
        const QRectF rowAt = l.row->mapRectToScene(QRectF(0, 0, l.row->width(), l.row->height()));
        if (l.at.top() < dateAt.bottom() || l.at.bottom() > rowAt.bottom() || l.at.height() <= 0)
          return l.row->objectName() + u" has a line text at "_s + QString::number(l.at.top());
        if (i > 0 && l.at.top() < lines.at(i - 1).at.bottom())
          return l.row->objectName() + u" has overlapping line texts"_s;
      }
      return {};
    };
    const auto menu = [&](const QString& name) { return t.page->findChild<QObject*>(name); };
    const auto shown = [&](const QString& name, const char* property) {
      QObject* m = menu(name);
      return m && m->property(property).toBool();
    };

    // The end as far as the view knows: its height of rows not made yet is an estimate.
    const auto end = [list] {
      return list->property("originY").toReal() + list->property("contentHeight").toReal() - list->height();
    };
    QVERIFY(end() - list->property("contentY").toReal() > 2 * list->height());
    int clicked = 0;
    for (qreal y = list->property("contentY").toReal() + 170; y <= end(); y += 170) {
      list->setProperty("contentY", y);
      t.harness->settle();
      const QList<Lines> before = shownLines();
      QVERIFY(!before.isEmpty());
      QCOMPARE(placementFault(before), QString());
      // A frame drawn moves nothing: no layout was left to it.
      window->grabWindow();
      const QList<Lines> drawn = shownLines();
      QCOMPARE(drawn.size(), before.size());
      for (qsizetype i = 0; i < drawn.size(); ++i) QCOMPARE(drawn.at(i).at, before.at(i).at);

      // The lowest line text in sight: the row scrolled in last.
      const Lines* target = nullptr;
      for (const Lines& l : before)
        if (sight.contains(l.at.topLeft() + QPointF(4, 1)) && sight.contains(l.at.bottomLeft() + QPointF(4, -1)))
          target = &l;
      if (!target) continue;
      const QStringList names = target->names;
      const int k = int(names.size()) - 1;
      const qreal lineHeight = target->at.height() / names.size();
      QTest::mouseClick(window, Qt::RightButton, {},
                        QPointF(target->at.left() + 4, target->at.top() + lineHeight * (k + 0.5)).toPoint());
      t.harness->settle();
      QTRY_VERIFY2(shown(u"entryMenu"_s, "opened"), qPrintable(target->row->objectName()));
      QVERIFY(!shown(u"dayMenu"_s, "visible"));
      QCOMPARE(menu(u"entryMenu"_s)->property("headText").toString(), names.at(k));
      QMetaObject::invokeMethod(menu(u"entryMenu"_s), "dismiss");
      QTRY_VERIFY(!shown(u"entryMenu"_s, "visible"));
      ++clicked;
    }
    QVERIFY(clicked > 3);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A day taller than the view is drawn as far as it is in sight: scrolled down it, each line
  // that comes into sight shows its name (pixels of the text's colour on the row), and a tap on
  // it (the day selected) opens that entry's menu.
  void aTallDayShowsAndOpensTheLinesScrolledIntoSight() {
    QStringList ids;
    Tab t(0, 1280, true, [&](CardWorld& w) { ids = w.addRecipes(150, u"菜"_s); });
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    for (int i = 0; i < 150; ++i)
      t.world->h->plans.addPlanRecipe(plan_test::today(), u"中"_s, u"菜"_s + QString::number(i), ids.at(i), 1.0,
                                      std::nullopt, false);
    t.world->h->plans.updateAppPlanList();
    t.harness->settle();
    auto* list = t.find(u"calendarList"_s);
    QVERIFY(list && list->isVisible());
    QQuickItem* row = madeRow(list, 7);
    QVERIFY(row);
    t.click(row, QPointF(20, 14));
    QVERIFY(row->property("selected").toBool());
    QQuickItem* day = dayPicture(list, 7);
    QVERIFY(day);
    const QStringList names = mealLines(day).value(0).split(u'\n');
    QCOMPARE(names.size(), 150);
    const QRectF box = linesRect(day, 0);
    QVERIFY(box.height() > 2 * list->height());
    const qreal lineHeight = box.height() / names.size();
    const auto menu = [&](const QString& name) { return t.page->findChild<QObject*>(name); };
    const auto shown = [&](const QString& name, const char* property) {
      QObject* m = menu(name);
      return m && m->property(property).toBool();
    };
    QQuickWindow* window = t.item->window();
    const QColor fill = row->property("color").value<QColor>();
    int checked = 0;
    for (qreal into = 0; into + list->height() / 2 < box.bottom(); into += 310) {
      list->setProperty("contentY", row->y() + into);
      t.harness->settle();
      QCOMPARE(dayPicture(list, 7), day);
      // The line halfway down the view.
      const QPointF mid = day->mapFromItem(list, QPointF(4, list->height() / 2));
      const int k = int((mid.y() - box.top()) / lineHeight);
      if (k < 0 || k >= names.size()) continue;
      const QPointF at(4, box.top() + lineHeight * (k + 0.5));
      const QImage frame = window->grabWindow();
      const QPoint lineStart = day->mapToScene(QPointF(0, at.y())).toPoint();
      int inked = 0;
      for (int x = 0; x < 40; ++x)
        for (int dy = -3; dy <= 3; ++dy)
          inked += QColor(frame.pixel(lineStart + QPoint(x, dy))) != fill;
      QVERIFY2(inked > 5, qPrintable(names.at(k)));
      QTest::mouseClick(window, Qt::LeftButton, {}, day->mapToScene(at).toPoint());
      t.harness->settle();
      QTRY_VERIFY2(shown(u"entryMenu"_s, "opened"), qPrintable(names.at(k)));
      QCOMPARE(menu(u"entryMenu"_s)->property("headText").toString(), names.at(k));
      QMetaObject::invokeMethod(menu(u"entryMenu"_s), "dismiss");
      QTRY_VERIFY(!shown(u"entryMenu"_s, "visible"));
      ++checked;
    }
    QVERIFY(checked > 5);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A plan added to a day binds that day's row alone, and the row keeps its picture whether
  // the day keeps its number of meals or gains one.
  void aPlanAddedBindsItsOwnDayAlone() {
    QStringList ids;
    Tab t(0, 1280, true, [&](CardWorld& w) {
      ids = w.addRecipes(4, u"菜"_s);
      for (int d = -1; d < 3; ++d)
        for (const QString& meal : {u"早"_s, u"中"_s})
          w.h->plans.addPlanRecipe(plan_test::today() + qint64(d) * PlanController::kDayMs, meal,
                                   u"菜"_s + QString::number(d + 1), ids.at(d + 1), 1.0, std::nullopt, false);
    });
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    auto* list = t.find(u"calendarList"_s);
    QVERIFY(list);
    const QList<int> rows{7, 8, 9};
    QHash<int, QQuickItem*> days;
    std::vector<std::unique_ptr<QSignalSpy>> rebinds;
    for (int r : rows) {
      days[r] = dayPicture(list, r);
      QVERIFY(days[r]);
      QCOMPARE(mealLines(days[r]).size(), 2);
      if (r != 7) rebinds.push_back(std::make_unique<QSignalSpy>(days[r], SIGNAL(blocksChanged())));
    }
    const qint64 today = plan_test::today();
    t.world->h->plans.addPlanRecipe(today, u"中"_s, u"菜3"_s, ids.at(3), 1.0, std::nullopt, true);
    t.harness->settle();
    QCOMPARE(mealLines(dayPicture(list, 7)), (QStringList{u"菜1"_s, u"菜1\n菜3"_s}));
    QCOMPARE(dayPicture(list, 7), days[7]);
    t.world->h->plans.addPlanRecipe(today, u"晚"_s, u"菜0"_s, ids.at(0), 1.0, std::nullopt, true);
    t.harness->settle();
    QCOMPARE(mealLines(dayPicture(list, 7)), (QStringList{u"菜1"_s, u"菜1\n菜3"_s, u"菜0"_s}));
    QCOMPARE(dayPicture(list, 7), days[7]);
    for (int r : rows) {
      if (r == 7) continue;
      QCOMPARE(dayPicture(list, r), days[r]);
      QCOMPARE(mealLines(days[r]).size(), 2);
    }
    for (const auto& spy : rebinds) QCOMPARE(spy->count(), 0);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // Pictures of the calendar column, light and dark, narrow and wide, for a person to look at
  // (not a check): meals of one and of many entries, a deleted recipe, a note, a day of a voice
  // entry alone and days without plans.
  void calendarScreenshots() {
    const QString dir = qEnvironmentVariable("SAVORLARK_SHOT_DIR");
    if (dir.isEmpty()) QSKIP("set SAVORLARK_SHOT_DIR to write pictures of the calendar");
    QStringList ids;
    Tab t(0, 1280, true, [&](CardWorld& w) {
      ids = w.addRecipes(8, u"菜"_s);
      const qint64 today = plan_test::today();
      const qint64 day = PlanController::kDayMs;
      for (int e = 0; e < 6; ++e) w.h->plans.addPlanRecipe(today, u"中"_s, u"菜"_s + QString::number(e), ids.at(e));
      w.h->plans.addPlanRecipe(today, u"晚"_s, u"菜7"_s, ids.at(7));
      w.h->plans.addNote(today + day, u"买菜，两行的备注：一直写下去直到它需要第二行才能放下这么多的字"_s, {});
      w.h->plans.addPlanRecipe(today + day, u"早"_s, u"菜6"_s, ids.at(6));
      w.h->plans.addVoice(today + 2 * day, u"voice.m4a"_s);
      for (int d = 3; d < 12; d += 2) w.h->plans.addPlanRecipe(today + d * day, u"早"_s, u"菜"_s + QString::number(d % 8), ids.at(d % 8));
      w.h->plans.addPlanRecipe(today - day, u"中"_s, u"菜5"_s, ids.at(5));
    });
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    plan_test::deleteAsSyncWould(*t.world, ids.at(7));
    t.harness->settle();
    auto theme = t.harness->loadText("import QtQuick\nimport Savorlark\nQtObject { property var theme: Theme }\n");
    auto* list = t.find(u"calendarList"_s);
    QVERIFY(list);
    for (const int width : {720, 1280}) {
      t.item->window()->resize(width, 800);
      t.item->setSize(QSizeF(width, 800));
      for (const int mode : {1, 2}) {
        theme->property("theme").value<QObject*>()->setProperty("appearanceOverride", mode);
        const QString look = (mode == 1 ? u"light_"_s : u"dark_"_s) + QString::number(width);
        for (const qreal y : {0.0, 700.0}) {
          QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 7), Q_ARG(int, 0));
          list->setProperty("contentY", list->property("contentY").toReal() + y);
          t.harness->settle();
          QTest::qWait(100);
          t.item->window()->grabWindow().save(dir + u"/calendar_"_s + look + (y > 0 ? u"_scrolled"_s : u""_s) + u".png"_s);
        }
      }
    }
  }

  void emptyNotebookShowsTheNewRecipeState() {
    Tab t(0, 720);
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    QVERIFY(t.shown(u"pickerEmpty"_s));
    QVERIFY(!t.shown(u"pickerGrid"_s));
    // A tag view without any tag's recipes: its own empty state.
    t.logic->tagClick(u"none"_s);
    t.harness->settle();
    QCOMPARE(t.logic->listType(), SearchListType::TAG);
    QVERIFY(t.shown(u"pickerEmpty"_s));
    QVERIFY(!t.shown(u"pickerTagList"_s));
    QCOMPARE(t.logic->emptyText(), u"没有匹配菜谱"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  void themeCardFollowsTheLogic() {
    Tab t(1, 801);
    QVERIFY2(t.item, qPrintable(t.harness->problems().join(u'\n')));
    QVERIFY(!t.shown(u"changeThemeCard"_s));
    t.logic->showChangeTheme();
    t.harness->settle();
    QVERIFY(t.shown(u"changeThemeCard"_s));
    t.logic->closeChangeTheme();
    t.harness->settle();
    QVERIFY(!t.shown(u"changeThemeCard"_s));
    // The settings page's way to the picker's size.
    t.logic->editRecipeSize();
    auto* sizePop = t.page->findChild<QObject*>(u"setMarkPlanRecipeListPop"_s);
    QVERIFY(sizePop);
    QTRY_VERIFY(sizePop->property("opened").toBool());
    QVERIFY(sizePop->property("columns").toInt() >= 1);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }
};

QTEST_MAIN(TestMarkPlanPage)
#include "tst_mark_plan_page.moc"
