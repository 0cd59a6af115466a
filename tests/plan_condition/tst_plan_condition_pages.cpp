// The conditions page, its date sheet and the generated plan's preview loaded from their QML
// files over a test notebook's session, at 720 and 1280 wide; any QML warning fails them.
#include "model_watch.h"
#include "page_input.h"
#include "plan_condition_world.h"
#include "qml_page_harness.h"
#include "run_task.h"

#include "app/navigation/navigator.h"
#include "app/i18n/app_translation.h"
#include "pager/plan_condition/create_condition_logic.h"
#include "pager/plan_condition/plan_condition_logic.h"
#include "pager/plan_condition/plan_condition_to_plan_logic.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;
using plan_condition_test::addRule;

namespace {

struct Shown {
  std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
  std::unique_ptr<CardWorld> world = std::make_unique<CardWorld>();
  std::unique_ptr<PlanConditionToPlanState> generation;
  std::unique_ptr<QObject> page;
  QQuickItem* item = nullptr;

  void open(const QString& path, int width, const QVariantMap& properties = {}) {
    page = harness->load(path, properties);
    item = qobject_cast<QQuickItem*>(page.get());
    if (!item) return;
    item->window()->resize(width, 800);
    item->setSize(QSizeF(width, 800));
    harness->settle();
  }
  // The generated plan's preview over the world's ticked rules for the given days.
  void openPreview(const QList<qint64>& days, int width) {
    generation = std::make_unique<PlanConditionToPlanState>(
        std::make_unique<HolderPlanConditionSource>(&world->h->planConditions), days, 4);
    runTask(generation->load());
    open(u"pager/plan_condition/PlanConditionToPlanPage.qml"_s, width,
         {{u"generation"_s, QVariant::fromValue<QObject*>(generation.get())}});
  }
  ~Shown() {
    page.reset();
    harness->settle();
  }
  [[nodiscard]] QQuickItem* find(const QString& name) const { return QmlPageHarness::findItem(item, name); }
  void click(QQuickItem* target) {
    // A frame first: layouts that changed with the last click are placed when it is drawn.
    item->window()->requestUpdate();
    QTest::qWait(40);
    harness->settle();
    QTest::mouseClick(item->window(), Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    harness->settle();
  }
  // SL_PLAN_CONDITION_SHOTS names a folder: each page is saved there to be looked at.
  void shot(const QString& name) {
    const QString folder = qEnvironmentVariable("SL_PLAN_CONDITION_SHOTS");
    if (folder.isEmpty() || !item) return;
    item->window()->grabWindow().save(folder + u"/"_s + name + u".png"_s);
  }
};

// The visible cards of the recipe grids under root, by the picture each shows.
QStringList cardCovers(QQuickItem* root) {
  QStringList out;
  const std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
    if (i->objectName() == u"gridCard"_s && i->isVisible()) out << i->property("imageUri").toString();
    for (auto* c : i->childItems()) walk(c);
  };
  walk(root);
  return out;
}

int visibleCount(QQuickItem* root, const QString& name) {
  int n = 0;
  const std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
    if (i->objectName() == name && i->isVisible()) ++n;
    for (auto* c : i->childItems()) walk(c);
  };
  walk(root);
  return n;
}

// The navigator layer with the main window's rule for the keyboard: the pages' scope holds it
// unless a dialog of the layer shows, so the pages take it back by themselves as one closes.
const QByteArray kWindowLayer = R"(
import QtQuick
import Savorlark
Item {
    FocusScope {
        anchors.fill: parent
        focus: !dialogs.focus
        AppNavigatorHost { anchors.fill: parent; focus: true }
    }
    FocusScope {
        id: dialogs
        anchors.fill: parent
        focus: overlay.host.showing
        DialogOverlay { id: overlay }
    }
}
)";

}  // namespace

class TestPlanConditionPages : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void widths_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("720") << 720;
    QTest::newRow("1280") << 1280;
  }

  void conditionsPage_data() { widths_data(); }
  void conditionsPage() {
    QFETCH(int, width);
    Shown s;
    s.world->h->mealTimes.addDefMealTime();
    addRule(*s.world, u"中"_s, 1, {u"番茄炒蛋"_s, u"土豆丝"_s}, u"1000000"_s);
    addRule(*s.world, QString(), 3, {u"汤"_s}, u"2000000"_s);
    addRule(*s.world, u"晚"_s, 1, {u"面"_s}, u"3000000"_s, 0);
    s.world->h->loadAll();
    s.harness->provide<SessionParts>(std::make_shared<WorldSession>(*s.world));
    s.open(u"pager/plan_condition/PlanConditionPage.qml"_s, width);
    QVERIFY2(s.item, qPrintable(s.harness->problems().join(u'\n')));
    auto* logic = s.page->property("logic").value<PlanConditionLogic*>();
    QVERIFY(logic);
    QTRY_COMPARE(visibleCount(s.item, u"conditionRow"_s), 3);
    QCOMPARE(visibleCount(s.item, u"dateChip"_s), 3);
    QCOMPARE(visibleCount(s.item, u"conditionProblems"_s), 1);
    QVERIFY(s.find(u"generateButton"_s)->property("enabled").toBool());
    s.shot(u"conditions-"_s + QString::number(width));
    s.click(s.find(u"editButton"_s));
    QVERIFY(logic->isEdit());
    QCOMPARE(visibleCount(s.item, u"conditionDelete"_s), 3);
    QCOMPARE(visibleCount(s.item, u"conditionTick"_s), 0);
    s.shot(u"conditions-edit-"_s + QString::number(width));
    s.click(s.find(u"conditionDelete"_s));
    QCOMPARE(s.world->h->planConditions.planConditionInfoList().size(), 2);
    SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
  }

  // A rule's problems are made in C++: on a change of language the shown page says them in
  // the new one, and the rule still counts as having them.
  void problemsFollowTheLanguage() {
    Shown s;
    addRule(*s.world, QString(), 1, {u"汤"_s}, u"2000000"_s);
    s.world->h->loadAll();
    s.harness->provide<SessionParts>(std::make_shared<WorldSession>(*s.world));
    AppTranslation* translation = s.harness->env().services().translation.get();
    const auto restore = qScopeGuard([translation] { translation->install(u"zh_CN"_s); });
    s.open(u"pager/plan_condition/PlanConditionPage.qml"_s, 720);
    QVERIFY2(s.item, qPrintable(s.harness->problems().join(u'\n')));
    const auto problems = [&] {
      QQuickItem* text = s.find(u"conditionProblems"_s);
      return text && text->isVisible() ? text->property("text").toString() : QString();
    };
    QTRY_COMPARE(problems(), u"未选用餐时间"_s);
    translation->install(u"de_DE"_s);
    s.harness->settle();
    QTRY_COMPARE(problems(), u"Keine Mahlzeit gewählt"_s);
    translation->install(u"en_US"_s);
    s.harness->settle();
    QTRY_COMPARE(problems(), u"No meal time chosen"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
  }

  void emptyNotebook() {
    Shown s;
    s.world->h->loadAll();
    s.harness->provide<SessionParts>(std::make_shared<WorldSession>(*s.world));
    s.open(u"pager/plan_condition/PlanConditionPage.qml"_s, 720);
    QVERIFY2(s.item, qPrintable(s.harness->problems().join(u'\n')));
    QCOMPARE(visibleCount(s.item, u"conditionRow"_s), 0);
    QVERIFY(s.find(u"addConditionButton"_s)->isVisible());
    QVERIFY(!s.find(u"generateButton"_s)->property("enabled").toBool());
    s.shot(u"conditions-empty"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
  }

  // The sheet's calendar: days of the shown month toggle, dimmed ones do nothing.
  void dateSheetCalendar() {
    Shown s;
    s.world->h->loadAll();
    PlanConditionLogic logic;
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    logic.setPlanConditions(&s.world->h->planConditions);
    logic.setToday(QDate(2026, 8, 10));
    s.open(u"pager/plan_condition/PlanConditionDateSheet.qml"_s, 720, {{u"logic"_s, QVariant::fromValue<QObject*>(&logic)}});
    QVERIFY2(s.item, qPrintable(s.harness->problems().join(u'\n')));
    auto* calendar = s.find(u"multiDateCalendar"_s);
    QVERIFY(calendar);
    // The month pages are made around the one shown; that one is the calendar's page.
    const auto shownGrid = [&]() -> QQuickItem* {
      QQuickItem* found = nullptr;
      const std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (i->objectName() == u"calendarGrid"_s && i->property("index") == calendar->property("page")) found = i;
        for (auto* c : i->childItems()) walk(c);
      };
      walk(calendar);
      return found;
    };
    auto* grid = shownGrid();
    QVERIFY(grid);
    const auto cells = grid->childItems();
    QCOMPARE(cells.size() - 1, 42);  // the repeater is a child too
    s.shot(u"date-sheet"_s);
    // The first cell is 26 July: dimmed, a tap changes nothing.
    s.click(cells.first());
    QCOMPARE(logic.dateChips(), (QStringList{u"08-11"_s, u"08-12"_s, u"08-13"_s}));
    // 11 August is the 17th cell: a tap takes it away.
    s.click(cells.at(16));
    QCOMPARE(logic.dateChips(), (QStringList{u"08-12"_s, u"08-13"_s}));

    // The arrows move a page (in 300 ms); the header names the new month once it is there.
    auto* title = s.find(u"calendarTitle"_s);
    const QString august = title->property("text").toString();
    const int page = calendar->property("page").toInt();
    s.click(s.find(u"calendarNext"_s));
    QTRY_COMPARE(calendar->property("page").toInt(), page + 1);
    QVERIFY(title->property("text").toString() != august);
    QTRY_VERIFY(shownGrid());
    QCOMPARE(shownGrid()->x(), s.find(u"calendarPager"_s)->property("contentX").toReal());
    s.click(s.find(u"calendarPrevious"_s));
    QTRY_COMPARE(calendar->property("page").toInt(), page);
    QCOMPARE(title->property("text").toString(), august);
    // The month in the words of the language shown, and again after a switch (the year and
    // month words of the table read "2026 8/" in German).
    s.harness->env().services().translation->install(u"zh_CN"_s);
    QTRY_COMPARE(title->property("text").toString(), u"2026年8月"_s);
    s.harness->env().services().translation->install(u"de_DE"_s);
    QTRY_COMPARE(title->property("text").toString(), u"August 2026"_s);
    s.harness->env().services().translation->install(u"zh_CN"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
  }

  // The sheet's days by the keyboard: one Tab stop whose ring starts on today and moves by
  // the arrows, Home/End and PageUp/PageDown (turning the month past its edges); Space or
  // Enter toggles the ringed day; a screen reader hears that day.
  void dateSheetByTheKeyboard() {
    Shown s;
    s.world->h->loadAll();
    s.harness->env().services().translation->install(u"de_DE"_s);
    PlanConditionLogic logic;
    logic.setPlanConditions(&s.world->h->planConditions);
    logic.setToday(QDate(2026, 8, 10));
    s.open(u"pager/plan_condition/PlanConditionDateSheet.qml"_s, 720, {{u"logic"_s, QVariant::fromValue<QObject*>(&logic)}});
    QVERIFY2(s.item, qPrintable(s.harness->problems().join(u'\n')));
    QQuickWindow* window = s.item->window();
    auto* keys = s.find(u"calendarDayKeys"_s);
    auto* calendar = s.find(u"multiDateCalendar"_s);
    QVERIFY(keys && calendar);
    for (int i = 0; i < 10 && !keys->hasActiveFocus(); ++i) QTest::keyClick(window, Qt::Key_Tab);
    QVERIFY(keys->hasActiveFocus());
    // The day of the one ring shown (an invalid date when none or more show).
    const auto ringed = [&] {
      const int rings = visibleCount(s.item, u"dayFocusRing"_s);
      return rings == 1 ? QDate::fromJulianDay(keys->property("current").toLongLong()) : QDate();
    };
    QCOMPARE(ringed(), QDate(2026, 8, 10));
    QTest::keyClick(window, Qt::Key_Right);
    QCOMPARE(ringed(), QDate(2026, 8, 11));
    // 11 August was chosen with the two days after it: Enter takes it away, Space brings it back.
    QTest::keyClick(window, Qt::Key_Return);
    QCOMPARE(logic.dateChips(), (QStringList{u"08-12"_s, u"08-13"_s}));
    QTest::keyClick(window, Qt::Key_Space);
    QCOMPARE(logic.dateChips(), (QStringList{u"08-11"_s, u"08-12"_s, u"08-13"_s}));
    QTest::keyClick(window, Qt::Key_Home);
    QCOMPARE(ringed(), QDate(2026, 8, 1));
    const int page = calendar->property("page").toInt();
    // Before the 1st the month turns back, to the day before it.
    QTest::keyClick(window, Qt::Key_Up);
    QTRY_COMPARE(ringed(), QDate(2026, 7, 25));
    QTRY_COMPARE(calendar->property("page").toInt(), page - 1);
    QTest::keyClick(window, Qt::Key_End);
    QCOMPARE(ringed(), QDate(2026, 7, 31));
    QQmlExpression heard(qmlContext(keys), keys, u"Accessible.name"_s);
    QCOMPARE(heard.evaluate().toString(), QLocale(u"de_DE"_s).toString(QDate(2026, 7, 31), QLocale::LongFormat));
    QTest::keyClick(window, Qt::Key_PageDown);
    QTRY_COMPARE(ringed(), QDate(2026, 8, 31));
    QTRY_COMPARE(calendar->property("page").toInt(), page);
    QTest::keyClick(window, Qt::Key_Down);
    QTRY_COMPARE(ringed(), QDate(2026, 9, 7));
    QTRY_COMPARE(calendar->property("page").toInt(), page + 1);
    s.shot(u"date-sheet-keys"_s);
    s.harness->env().services().translation->install(u"zh_CN"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
  }

  // The date row opens the date sheet; Esc gives the keyboard back to the row, with its ring
  // when it was reached by Tab and without one after a click.
  void dateRowFocusAfterEsc_data() {
    QTest::addColumn<bool>("byKeys");
    QTest::addColumn<bool>("daysByKeys");  // a day toggled by the keyboard in the sheet first
    QTest::newRow("Tab and Enter") << true << false;
    QTest::newRow("Tab and Enter, a day toggled") << true << true;
    QTest::newRow("click") << false << false;
  }
  void dateRowFocusAfterEsc() {
    QFETCH(bool, byKeys);
    QFETCH(bool, daysByKeys);
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = std::make_unique<CardWorld>();
    addRule(*world, u"中"_s, 1, {u"番茄炒蛋"_s}, u"1000000"_s);
    world->h->loadAll();
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    auto root = harness->loadText(kWindowLayer);
    auto* layer = qobject_cast<QQuickItem*>(root.get());
    QVERIFY2(layer, qPrintable(harness->problems().join(u'\n')));
    QQuickWindow* window = layer->window();
    window->resize(720, 800);
    layer->setSize(QSizeF(720, 800));
    Navigator& navigator = *Navigator::instance();
    navigator.replaceAll(QmlPageHarness::moduleUrl(u"pager/plan_condition/PlanConditionPage.qml"_s), {});
    harness->settle();
    QVERIFY(page_input::waitStill(window));
    auto* row = page_input::shown(layer, u"dateHeader"_s);
    QVERIFY(row);
    auto* ring = QmlPageHarness::findItem(row, u"focusRing"_s);
    QVERIFY(ring);
    if (byKeys) {
      for (int i = 0; i < 20 && !row->hasActiveFocus(); ++i) QTest::keyClick(window, Qt::Key_Tab);
      QVERIFY(row->hasActiveFocus());
      QVERIFY(ring->isVisible());
      QTest::keyClick(window, Qt::Key_Return);
    } else {
      page_input::click(row);
    }
    QTRY_VERIFY(page_input::shown(layer, u"multiDateCalendar"_s));
    QVERIFY(page_input::waitStill(window));
    if (daysByKeys) {
      auto* days = page_input::shown(layer, u"calendarDayKeys"_s);
      for (int i = 0; i < 10 && !days->hasActiveFocus(); ++i) QTest::keyClick(window, Qt::Key_Tab);
      QVERIFY(days->hasActiveFocus());
      QTest::keyClick(window, Qt::Key_Right);
      QTest::keyClick(window, Qt::Key_Space);
      QTest::keyClick(window, Qt::Key_Down);
      harness->settle();
    }
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!page_input::shown(layer, u"multiDateCalendar"_s));
    harness->settle();
    QTRY_VERIFY(row->hasActiveFocus());
    QCOMPARE(row->property("visualFocus").toBool(), byKeys);
    QCOMPARE(ring->isVisible(), byKeys);
    navigator.attach(nullptr);
    root.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }

  void preview_data() { widths_data(); }
  void preview() {
    QFETCH(int, width);
    Shown s;
    s.world->h->mealTimes.addDefMealTime();
    addRule(*s.world, u"中"_s, 2, {u"番茄炒蛋"_s, u"土豆丝"_s, u"红烧肉"_s}, u"1000000"_s);
    addRule(*s.world, u"晚"_s, 1, {u"面"_s}, u"2000000"_s);
    s.world->h->loadAll();
    s.harness->provide<SessionParts>(std::make_shared<WorldSession>(*s.world));
    s.openPreview({20000LL * 86400000, 20001LL * 86400000}, width);
    QVERIFY2(s.item, qPrintable(s.harness->problems().join(u'\n')));
    QTRY_COMPARE(visibleCount(s.item, u"proposalPick"_s), 6);
    QCOMPARE(visibleCount(s.item, u"proposalDay"_s), 2);
    s.shot(u"preview-"_s + QString::number(width));
    s.click(s.find(u"removePickButton"_s));
    QTRY_COMPARE(visibleCount(s.item, u"proposalPick"_s), 5);
    s.click(s.find(u"addOneButton"_s));
    QTRY_COMPARE(visibleCount(s.item, u"proposalPick"_s), 6);
    SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
  }

  // "加入计划" plans each pick at its recipe's servings, as a plan made by hand does.
  void addToPlanTakesServings_data() {
    QTest::addColumn<QString>("people");
    QTest::addColumn<double>("weight");
    QTest::newRow("for 4") << u"4"_s << 4.0;
    QTest::newRow("×2") << u"×2"_s << 2.0;
    QTest::newRow("none") << QString() << 1.0;
  }
  void addToPlanTakesServings() {
    QFETCH(QString, people);
    QFETCH(double, weight);
    Shown s;
    s.world->h->mealTimes.addDefMealTime();
    addRule(*s.world, u"中"_s, 1, {u"炖菜"_s}, u"1000000"_s, 1,
            people.isEmpty() ? std::nullopt : std::optional(people));
    s.world->h->loadAll();
    s.harness->provide<SessionParts>(std::make_shared<WorldSession>(*s.world));
    const qint64 day = 20000LL * 86400000;
    s.openPreview({day}, 720);
    QVERIFY2(s.item, qPrintable(s.harness->problems().join(u'\n')));
    QTRY_COMPARE(visibleCount(s.item, u"proposalPick"_s), 1);
    s.click(s.find(u"addToPlanButton"_s));
    // The day's one meal-time head holds the planned recipe.
    QTRY_COMPARE(s.world->db->planDao().getAllPlan()[day].size(), 1);
    const QList<PlanInfo> recipes = s.world->db->planDao().getAllPlan()[day].first().recipeList.value_or(QList<PlanInfo>());
    QCOMPARE(recipes.size(), 1);
    const PlanInfo planned = recipes.first();
    QCOMPARE(planned.weight.value_or(1.0), weight);
    QCOMPARE(s.world->h->plans.getPlanList(day).first().recipeList->first().weightShow(), u"×"_s + QString::number(weight));
    SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
  }

  // A stored rule whose terms cannot be read (an older or foreign database) is left out of the
  // page and the plan run, and stays stored as it is; the other rules, one of them naming it,
  // still list and generate. It read as a ticked "早" rule over the first rule's tag, a rule the
  // user never made, and generated for it.
  void unreadableStoredRuleIsLeftOut() {
    Shown s;
    s.world->h->mealTimes.addDefMealTime();
    const PlanConditionInfo lunch = addRule(*s.world, u"中"_s, 1, {u"番茄炒蛋"_s}, u"1000000"_s);
    PlanConditionInfo dinner = addRule(*s.world, u"晚"_s, 1, {u"面"_s}, u"2000000"_s);
    PlanConditionTableData torn = lunch.toTabData();
    torn.uid = u"torn"_s;
    torn.index = u"3000000"_s;
    torn.mealTimeName = u"早"_s;
    torn.name = u"torn"_s;
    torn.expression = u"[{\"i\":0,\"s\":\""_s + lunch.expression.first().s + u"\"},{\"i\":\"0\",\"s\":\"x\"}]"_s;
    s.world->db->planConditionDao().table().insert(torn);
    dinner.expression << ConditionTag{2, torn.uid, {}};
    s.world->db->planConditionDao().updateBean(dinner);
    s.world->h->loadAll();
    s.harness->provide<SessionParts>(std::make_shared<WorldSession>(*s.world));
    s.open(u"pager/plan_condition/PlanConditionPage.qml"_s, 720);
    QVERIFY2(s.item, qPrintable(s.harness->problems().join(u'\n')));
    QTRY_COMPARE(visibleCount(s.item, u"conditionRow"_s), 2);

    const qint64 day = 20000LL * 86400000;
    s.openPreview({day}, 720);
    QVERIFY2(s.item, qPrintable(s.harness->problems().join(u'\n')));
    // One pick for each readable rule's meal time, none for the unreadable one's.
    QTRY_COMPARE(visibleCount(s.item, u"proposalPick"_s), 2);
    const auto kept = s.world->db->planConditionDao().table().selectByKey(torn.uid);
    QVERIFY(kept);
    QCOMPARE(kept->expression, torn.expression);
    QCOMPARE(kept->usn, torn.usn);
    SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
  }

  void editorPages_data() { widths_data(); }
  void editorPages() {
    QFETCH(int, width);
    Shown s;
    s.world->h->mealTimes.addDefMealTime();
    const auto rule = addRule(*s.world, u"中"_s, 2, {u"番茄炒蛋"_s, u"土豆丝"_s, u"红烧肉"_s}, u"1000000"_s);
    // One of the tag's recipes with a cover: the previews show it on its card.
    RecipeInfo shrimp = RecipeInfo::newRecipe();
    shrimp.recipeName = u"白灼虾"_s;
    shrimp.coverUri = u"local_shrimp.png"_s;
    s.world->db->recipeDao().addBean(shrimp);
    RecipeTagLinkInfo link = RecipeTagLinkInfo::newData(shrimp.uid, rule.expression.first().s);
    s.world->db->recipeTagLinkTableDao().addBean(link);
    s.world->h->loadAll();
    s.harness->provide<SessionParts>(std::make_shared<WorldSession>(*s.world));
    s.open(u"pager/plan_condition/CreateConditionPage.qml"_s, width, {{u"conditionUid"_s, rule.uid}});
    QVERIFY2(s.item, qPrintable(s.harness->problems().join(u'\n')));
    auto* logic = s.page->property("logic").value<CreateConditionLogic*>();
    QVERIFY(logic);
    logic->addSearchTerm(1, u"番茄"_s);
    s.harness->settle();
    QCOMPARE(visibleCount(s.item, u"termChip"_s), 2);
    QTRY_COMPARE(cardCovers(s.item).size(), 4);
    QCOMPARE(cardCovers(s.item).count(u"local_shrimp.png"_s), 1);
    QCOMPARE(s.find(u"previewTitle"_s)->property("text").toString(), u"预览匹配的菜谱（4）"_s);
    QVERIFY(s.find(u"addTermChip"_s)->isVisible());
    QVERIFY(!s.find(u"matchModeButton"_s)->isVisible());
    s.shot(u"editor-"_s + QString::number(width));
    SL_VERIFY_NO_QML_PROBLEMS(*s.harness);

    // The term pages over the same editor.
    Shown search;
    search.harness->provide<SessionParts>(std::make_shared<WorldSession>(*s.world));
    search.open(u"pager/plan_condition/SearchTypeConditionTagPage.qml"_s, width,
                {{u"editor"_s, QVariant::fromValue<QObject*>(logic)}, {u"termIndex"_s, 1}, {u"initialType"_s, 1},
                 {u"initialText"_s, u"土豆"_s}});
    QVERIFY2(search.item, qPrintable(search.harness->problems().join(u'\n')));
    QTRY_COMPARE(cardCovers(search.item).size(), 1);
    search.shot(u"search-rule-"_s + QString::number(width));
    SL_VERIFY_NO_QML_PROBLEMS(*search.harness);
    // Leaving the page hands the changed rule back.
    search.page.reset();
    search.harness->settle();
    QCOMPARE(s.world->db->planConditionDao().queryBean(rule.uid)->expression.at(1).s, u"03土豆"_s);

    Shown order;
    order.open(u"pager/plan_condition/EditConditionTagPager.qml"_s, width, {{u"editor"_s, QVariant::fromValue<QObject*>(logic)}});
    QVERIFY2(order.item, qPrintable(order.harness->problems().join(u'\n')));
    QCOMPARE(visibleCount(order.item, u"termOrderRow"_s), 2);
    order.shot(u"term-order-"_s + QString::number(width));
    SL_VERIFY_NO_QML_PROBLEMS(*order.harness);

    Shown list;
    list.harness->provide<SessionParts>(std::make_shared<WorldSession>(*s.world));
    list.open(u"pager/plan_condition/ConditionRecipeListPage.qml"_s, width,
              {{u"kind"_s, 0}, {u"value"_s, rule.expression.first().s}, {u"termTitle"_s, u"tag"_s}});
    QVERIFY2(list.item, qPrintable(list.harness->problems().join(u'\n')));
    QTRY_COMPARE(cardCovers(list.item).size(), 4);
    QCOMPARE(cardCovers(list.item).count(u"local_shrimp.png"_s), 1);
    SL_VERIFY_NO_QML_PROBLEMS(*list.harness);
  }

  // The editor's "添加" sheet rises with its rows and a cancel row that closes it; its "搜索"
  // row opens the search rule page, whose "搜索方式" sheet is titled so and sets the type.
  void termSheets() {
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = std::make_unique<CardWorld>();
    const auto rule = addRule(*world, u"中"_s, 1, {u"番茄炒蛋"_s, u"土豆丝"_s}, u"1000000"_s);
    world->h->loadAll();
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    auto root = harness->loadText(QmlPageHarness::kNavigatorLayer);
    auto* window = qobject_cast<QQuickItem*>(root.get());
    QVERIFY2(window, qPrintable(harness->problems().join(u'\n')));
    window->window()->resize(720, 800);
    window->setSize(QSizeF(720, 800));
    Navigator& navigator = *Navigator::instance();
    navigator.replaceAll(QmlPageHarness::moduleUrl(u"pager/plan_condition/CreateConditionPage.qml"_s),
                         {{u"conditionUid"_s, rule.uid}});
    const auto settle = [&] {
      harness->settle();
      QVERIFY(page_input::waitStill(window->window()));
      harness->settle();
    };
    const auto click = [&](QQuickItem* target) {
      QVERIFY(target);
      QTest::mouseClick(window->window(), Qt::LeftButton, {},
                        target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
      settle();
    };
    // The first shown item of that name (a closed sheet may linger hidden a moment).
    const auto shown = [&](const QString& name) {
      QQuickItem* found = nullptr;
      const std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (found || !i->isVisible()) return;
        if (i->objectName() == name) found = i;
        for (QQuickItem* c : i->childItems()) walk(c);
      };
      walk(window);
      return found;
    };
    const auto sheetTexts = [&] {
      QStringList out;
      QQuickItem* sheet = shown(u"actionSheet"_s);
      if (!sheet) return out;
      const std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        if (i->isVisible() && i->inherits("QQuickText")) out << i->property("text").toString();
        for (QQuickItem* c : i->childItems()) walk(c);
      };
      walk(sheet);
      return out;
    };
    settle();
    QObject* editor = navigator.currentItem();
    click(shown(u"addTermChip"_s));
    QTRY_COMPARE(sheetTexts(), (QStringList{u"分类"_s, u"搜索"_s, u"取消"_s}));
    click(shown(u"sheetCancel"_s));
    QTRY_COMPARE(sheetTexts(), QStringList());
    QCOMPARE(navigator.currentItem(), editor);

    click(shown(u"addTermChip"_s));
    click(shown(u"sheetRow1"_s));
    QTRY_VERIFY(navigator.currentItem() != editor);
    auto* search = qobject_cast<QQuickItem*>(navigator.currentItem());
    QCOMPARE(search->objectName(), u"searchTypeConditionTagPage"_s);
    // The page stack takes no input while the page comes in.
    QObject* stack = nullptr;
    const std::function<void(QQuickItem*)> findStack = [&](QQuickItem* i) {
      if (!stack && i->inherits("QQuickStackView")) stack = i;
      for (QQuickItem* c : i->childItems()) findStack(c);
    };
    findStack(window);
    QVERIFY(stack);
    QTRY_VERIFY(!stack->property("busy").toBool());
    click(shown(u"searchTypeRow"_s));
    QTRY_COMPARE(sheetTexts(), (QStringList{u"搜索方式"_s, u"全部"_s, u"名称"_s, u"食材"_s, u"取消"_s}));
    click(shown(u"sheetRow1"_s));
    QTRY_COMPARE(sheetTexts(), QStringList());
    QCOMPARE(search->property("logic").value<QObject*>()->property("searchType").toInt(), 1);
    navigator.attach(nullptr);
    root.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }

  // "匹配方式": a row sets how the terms combine.
  void combineSheet() {
    Shown s;
    const auto rule = addRule(*s.world, u"中"_s, 1, {u"a"_s}, u"1000000"_s);
    s.world->h->loadAll();
    CreateConditionLogic logic;
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    logic.setPlanConditions(&s.world->h->planConditions);
    logic.setConditionUid(rule.uid);
    logic.start();
    s.open(u"pager/plan_condition/CombineTypeSheet.qml"_s, 720, {{u"logic"_s, QVariant::fromValue<QObject*>(&logic)}});
    QVERIFY2(s.item, qPrintable(s.harness->problems().join(u'\n')));
    s.click(s.find(u"combineRow1"_s));
    QCOMPARE(logic.combineType(), 1);
    s.click(s.find(u"combineRow0"_s));
    QCOMPARE(logic.combineType(), 0);
    SL_VERIFY_NO_QML_PROBLEMS(*s.harness);
  }
};

QTEST_MAIN(TestPlanConditionPages)
#include "tst_plan_condition_pages.moc"
