// The main window and the home page loaded from their QML files over fake neighbours: the
// rail and bottom bar by width, tab jumps, the home page's titles, add dialog and tips.
// Any QML warning fails a test.

#include "page_input.h"
#include "app/app.h"
#include "app/i18n/app_translation.h"
#include "app/i18n/language_info.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "base/util/date_util.h"
#include "card_world.h"
#include "controller/show_recipe_source.h"
#include "data/info/buy_todo_info.h"
#include "data/info/inventory_info.h"
#include "data/settings/kv_data.h"
#include "main_shell_fakes.h"
#include "pager/home/home_pager_logic.h"
#include "pager/language/language_logic.h"
#include "pager/main/main_pager_logic.h"
#include "pager/mark_plan/mark_plan_page_logic.h"
#include "qml_page_harness.h"
#include "settings_fixture.h"
#include "view/image/savorlark_image_provider.h"
#include "view/kit/overlay_dialog_host.h"
#include "view/kit/snack_timing.h"

#include <QFontInfo>
#include <QPointer>
#include <QQmlContext>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Counts the manual syncs the home cards start.
class CountingSyncPorts : public IdleSyncPorts {
public:
  int manual = 0;
  QCoro::Task<bool> manualSync() override {
    ++manual;
    co_return true;
  }
};

class NoRecipes : public ShowRecipeSource {
public:
  QList<ShowRecipeInfo> allShowRecipes() override { return {}; }
};

// A harness with settings, fake neighbours and a fake dialog layer.
struct Shell {
  QmlPageHarness harness;
  std::shared_ptr<FakeMainShellPorts> ports = std::make_shared<FakeMainShellPorts>();
  std::shared_ptr<FakeDialogHost> dialogs = std::make_shared<FakeDialogHost>();
  // Telemetry over a recorder in the window's place; the window's clipboard reads the
  // services' text.
  ShellServices services;
  // A signed-in session (a test notebook), for the tabs that show its state.
  std::unique_ptr<CardWorld> world;
  std::unique_ptr<QObject> page;

  explicit Shell(int recipes = 0, bool signedIn = false) {
    if (signedIn) {
      world = std::make_unique<CardWorld>();
      world->h->loadAll();
      harness.provide<SessionParts>(std::make_shared<WorldSession>(*world));
    } else {
      SettingsFixture::openStores();
    }
    services.useClipboard(*harness.ui().clipboard);
    QmlServices::of(harness.engine()).hand<Telemetry>(&services.telemetry);
    ports->count = recipes;
    harness.provide<MainShellPorts>(ports);
    harness.dialogs().setHost(dialogs.get());
    harness.provide<ShowRecipeSource>(std::make_shared<NoRecipes>());
    harness.engine().addImageProvider(QString::fromLatin1(SavorlarkImageProvider::kId), new SavorlarkImageProvider);
  }
  QQuickItem* load(const QString& path, qreal width) {
    page = harness.load(path);
    auto* item = qobject_cast<QQuickItem*>(page.get());
    if (!item) return nullptr;
    item->setWidth(width);
    harness.settle();
    return item;
  }
  [[nodiscard]] QQuickItem* find(const QString& name) const {
    return QmlPageHarness::findItem(qobject_cast<QQuickItem*>(page.get()), name);
  }
  [[nodiscard]] bool shown(const QString& name) const {
    auto* item = find(name);
    return item && item->isVisible();
  }
};

void tap(QQuickItem* item) {
  QVERIFY(item);
  page_input::waitStill(item->window());
  const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
  QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre.toPoint());
}

bool showsText(QQuickItem* item) {
  if (!item->isVisible()) return false;
  // A text drawn as a picture shows its text too.
  if ((item->inherits("QQuickText") || item->inherits("TextPicture")) &&
      !item->property("text").toString().trimmed().isEmpty())
    return true;
  const QList<QQuickItem*> children = item->childItems();
  return std::any_of(children.begin(), children.end(), showsText);
}

// A button that shows only an icon and has no tooltip to name it.
bool unnamedButton(QQuickItem* item) {
  if (!item->inherits("QQuickAbstractButton") || !item->property("text").toString().isEmpty() || showsText(item))
    return false;
  // Read through a reader of its own: the context the button was made in may not import the
  // controls, whose attached tooltip the name is.
  QQmlComponent reader(qmlEngine(item));
  reader.setData("import QtQuick\nimport QtQuick.Controls\n"
                 "QtObject { property Item target; readonly property string tip: target ? target.ToolTip.text : \"\" }",
                 QUrl());
  const std::unique_ptr<QObject> tip(reader.createWithInitialProperties({{u"target"_s, QVariant::fromValue(item)}}));
  return !tip || tip->property("tip").toString().isEmpty();
}

// A notebook with something on every main page: three recipes and one with something in each
// section (two records, one with a picture), the meal times, a pantry item, a shopping line.
struct Notebook {
  QStringList ids;
  QString full;
};
Notebook fillNotebook(Shell& s) {
  Notebook book;
  book.ids = s.world->addRecipes(3);
  RecipeInfo full = CardWorld::sectionedRecipe();
  full.coverUri = u"local_missing_cover.jpg"_s;
  s.world->db->recipeDao().addBean(full);
  book.full = full.uid;
  s.world->h->recipes.load();
  s.world->h->recipes.addExpFromData(
      ExperienceInfo::newData(full.uid, u"好吃"_s, QStringList{u"local_missing_record.jpg"_s}));
  s.world->h->recipes.addExpFromData(ExperienceInfo::newData(full.uid, u"再做一次"_s, std::nullopt));
  s.world->h->mealTimes.addDefMealTime();
  auto salt = std::make_shared<InventoryInfo>(InventoryInfo::create(s.world->h->inventory.getNewInventoryIndex(std::nullopt)));
  salt->name = u"salt"_s;
  s.world->h->inventory.addInventory(salt);
  BuyTodoInfo line;
  line.type = BuyTodoInfo::kTypeSingle;
  line.singFoodInfo = TodoFoodInfo{false, u"eggs"_s, u"6"_s, {}, {}};
  s.world->h->buyTodo.addFoodToList(line);
  s.world->h->loadAll();
  return book;
}

// The program's page stack and dialog layer with the main window, and `page` shown over it
// once its moves have ended: "tab:N" (the home tab's sub-tab subTab), a route's name ("/buy_todo"),
// or a page's module path (the detail page and the editor of the notebook's full recipe).
void openOverMain(Shell& s, const QString& page, int subTab, const QVariantMap& arguments, int width,
                  const Notebook& book, QQuickItem** rootOut) {
  s.page = s.harness.loadText(QmlPageHarness::kNavigatorLayer);
  auto* root = qobject_cast<QQuickItem*>(s.page.get());
  QVERIFY2(root, qPrintable(s.harness.problems().join(u'\n')));
  *rootOut = root;
  root->setSize({1000, 700});
  if (width > 0) {
    root->window()->resize(width, 800);
    root->setSize({qreal(width), 800.0});
  }
  Navigator& nav = *Navigator::instance();
  nav.replaceAll(QmlPageHarness::moduleUrl(u"pager/main/MainPager.qml"_s));
  s.harness.settle();
  if (page.startsWith(u"tab:"_s)) {
    auto* logic = nav.currentItem()->property("logic").value<MainPagerLogic*>();
    logic->jumpToPager(page.mid(4).toInt());
    s.harness.settle();
    if (subTab > 0) {
      auto* home = QmlPageHarness::findItem(root, u"homePager"_s);
      QVERIFY(home);
      home->property("logic").value<HomePagerLogic*>()->setSelectIndex(subTab);
    }
  } else if (page.startsWith(u'/')) {
    QVERIFY(nav.open(page, arguments) > 0);
  } else if (page.contains(u"details"_s)) {
    nav.openPage(QmlPageHarness::moduleUrl(page), {{u"recipeId"_s, book.full}});
  } else if (page.contains(u"edit_recipe"_s)) {
    QVariantMap editor = AppPage::editRecipeParameters(1);
    RecipeInfo edited = *s.world->h->recipes.getRecipe(book.full, true);
    edited.coverUri = std::nullopt;  // the empty slot is a stop of its own
    editor.insert(u"recipeInfo"_s, QVariant::fromValue(edited));
    nav.openPage(QmlPageHarness::moduleUrl(page), {{u"routeArguments"_s, editor}});
  } else {
    nav.openPage(QmlPageHarness::moduleUrl(page), arguments);
  }
  s.harness.settle();
  QVERIFY(qobject_cast<QQuickItem*>(nav.currentItem()));
  // The page's own transitions have ended: what they cover is hidden.
  if (subTab > 0) QTRY_VERIFY(!QmlPageHarness::findItem(root, u"homeCardPager"_s)->isVisible());
  if (!page.startsWith(u"tab:"_s)) QTRY_VERIFY(!QmlPageHarness::findItem(root, u"mainPager"_s)->isVisible());
  page_input::waitStill(root->window());
}

}  // namespace

class TestMainWindow : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void railOrBottomBarByWidth_data() {
    QTest::addColumn<qreal>("width");
    QTest::addColumn<bool>("rail");
    QTest::newRow("800: bottom bar") << 800.0 << false;
    QTest::newRow("801: rail") << 801.0 << true;
  }
  void railOrBottomBarByWidth() {
    QFETCH(qreal, width);
    QFETCH(bool, rail);
    Shell s;
    QVERIFY2(s.load(u"pager/main/MainPager.qml"_s, width), qPrintable(s.harness.problems().join(u'\n')));
    QCOMPARE(s.shown(u"navigationRail"_s), rail);
    QCOMPARE(s.shown(u"bottomBar"_s), !rail);
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // A tap jumps at once; the pantry tab is the pantry page and the plan tab the plan page.
  void tabsJumpAndKeepTheirPages() {
    Shell s(0, true);
    QVERIFY2(s.load(u"pager/main/MainPager.qml"_s, 400), qPrintable(s.harness.problems().join(u'\n')));
    auto* logic = s.page->property("logic").value<MainPagerLogic*>();
    QVERIFY(logic);
    QCOMPARE(logic->index(), 0);
    QVERIFY(s.find(u"homePager"_s));

    tap(s.find(u"barTab2"_s));
    s.harness.settle();
    QCOMPARE(logic->index(), 2);
    auto* pantry = s.find(u"tabPage2"_s);
    QVERIFY(pantry && pantry->isVisible());
    QVERIFY(QmlPageHarness::findItem(pantry, u"inventoryPage"_s));

    tap(s.find(u"barTab1"_s));
    s.harness.settle();
    QCOMPARE(logic->index(), 1);
    QVERIFY(s.find(u"markPlanPage"_s));
    QVERIFY(!pantry->isVisible());
    // The settings page's way to the theme card.
    logic->jumpToPager(0);
    logic->jumpEditThemeModule();
    s.harness.settle();
    QCOMPARE(logic->index(), 1);
    QVERIFY(s.shown(u"changeThemeCard"_s));
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // The window's shortcuts do their actions through the main window's wiring while it is
  // the top route (over the navigator's stack and the dialog layer, as in the program), and
  // nothing while a dialog is above it.
  void shortcutsDoTheirActions_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("action");
    QTest::newRow("Ctrl+N new recipe") << int(Qt::Key_N) << int(Qt::ControlModifier) << u"add"_s;
    QTest::newRow("Ctrl+O open a recipe file") << int(Qt::Key_O) << int(Qt::ControlModifier) << u"file"_s;
    QTest::newRow("Ctrl+I import from a web address") << int(Qt::Key_I) << int(Qt::ControlModifier) << u"import"_s;
    QTest::newRow("Ctrl+F search") << int(Qt::Key_F) << int(Qt::ControlModifier) << u"search"_s;
    QTest::newRow("F5 sync") << int(Qt::Key_F5) << int(Qt::NoModifier) << u"sync"_s;
    QTest::newRow("Ctrl+, settings") << int(Qt::Key_Comma) << int(Qt::ControlModifier) << u"settings"_s;
  }
  void shortcutsDoTheirActions() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, action);
    Shell s(0, true);
    CountingSyncPorts sync;
    s.ports->syncPort = &sync;
    s.services.clipboardText = u"https://a"_s;
    s.page = s.harness.loadText(QmlPageHarness::kNavigatorLayer);
    auto* root = qobject_cast<QQuickItem*>(s.page.get());
    QVERIFY2(root, qPrintable(s.harness.problems().join(u'\n')));
    root->setSize({1000, 700});
    Navigator& nav = *Navigator::instance();
    nav.replaceAll(QmlPageHarness::moduleUrl(u"pager/main/MainPager.qml"_s));
    s.harness.settle();
    QObject* main = nav.currentItem();
    QVERIFY(main && main->objectName() == u"mainPager"_s);
    auto* logic = main->property("logic").value<MainPagerLogic*>();
    QQuickWindow* window = root->window();
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));
    const auto done = [&]() -> int {
      if (action == u"add"_s) return s.ports->adds;
      if (action == u"file"_s) return s.ports->filePicks;
      if (action == u"import"_s) return int(s.ports->importedTexts.size());
      if (action == u"search"_s) return logic->index() == 3 ? 1 : 0;
      if (action == u"sync"_s) return sync.manual;
      return nav.currentItem() && nav.currentItem()->objectName() == u"setPager"_s ? 1 : 0;
    };
    // Above a dialog of the kit the key does nothing.
    const int message = s.harness.dialogs().showMyDialog(u"t"_s, u"c"_s, s.harness.engine().evaluate(u"[]"_s));
    QVERIFY(message >= 0);
    s.harness.settle();
    QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    s.harness.settle();
    QCOMPARE(done(), 0);
    s.harness.dialogs().closeDialog();
    s.harness.settle();
    QTest::keyClick(window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QTRY_COMPARE(done(), 1);
    s.ports->release();
    s.harness.settle();
    nav.replaceAll(QmlPageHarness::moduleUrl(u"view/widget/PagerLoading.qml"_s));
    s.harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // With the keyboard alone, on each main page: Tab from the window's start reaches the
  // page's main list or grid, where the keyboard shows on an item (the view's current row, or
  // an item of its own), and Enter opens that item as a click does. Where a row names the
  // page's Tab stops, Tab passes them in that order, into the list and on through it.
  void tabReachesTheMainListAndEnterOpensAnItem_data() {
    QTest::addColumn<QString>("page");    // "tab:N" of the main window, or a page's module path
    QTest::addColumn<int>("subTab");      // the home tab's sub-tab
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("item");    // the item's name, where the list holds other Tab stops too
    QTest::addColumn<QString>("opens");
    QTest::addColumn<QStringList>("order");  // Tab stops in the order Tab reaches them
    QTest::addColumn<int>("width");          // the window's, where the page's layout follows it (0: as it is)
    QTest::newRow("home cards") << u"tab:0"_s << 0 << u"cardList"_s << u"shoppingPress"_s << u"done"_s << QStringList() << 0;
    QTest::newRow("recipe list") << u"tab:0"_s << 1 << u"allGrid|recipeList"_s << QString() << u"detail"_s
                                 << QStringList() << 0;
    QTest::newRow("plan") << u"tab:1"_s << 0 << u"pickerGrid"_s << QString() << u"mealTimeMenu"_s << QStringList() << 0;
    QTest::newRow("pantry") << u"tab:2"_s << 0 << u"inventoryList"_s << QString() << u"dialog"_s
                            << QStringList() << 0;
    QTest::newRow("my") << u"tab:4"_s << 0 << u"myPage"_s << u"myTag"_s << u"page"_s << QStringList() << 0;
    QTest::newRow("shopping") << u"pager/buy_todo/BuyTodoPager.qml"_s << 0 << u"buyTodoFoodList"_s
                              << u"shoppingPress"_s << u"done"_s << QStringList() << 0;
    // Wide: the side bar, the ingredients' column, then the steps' column with the cover, the
    // pictures, the records and the addresses.
    QTest::newRow("detail page, wide")
        << u"pager/details/DetailsPage.qml"_s << 0 << u"stepColumn|narrowScroll"_s << u"recordRow"_s << u"page"_s
        << QStringList{u"backButton"_s,   u"editButton"_s,      u"addPlanButton"_s, u"moreButton"_s,
                       u"servingsButton"_s, u"foodMenuButton"_s, u"coverPicture"_s,  u"stepPicture"_s,
                       u"addRecordButton"_s, u"recordRow"_s,     u"recordPicture"_s, u"recordRow"_s,
                       u"originButton"_s}
        << 1280;
    // Narrow: one column from the cover down, then the bottom bar.
    QTest::newRow("detail page, narrow")
        << u"pager/details/DetailsPage.qml"_s << 0 << u"stepColumn|narrowScroll"_s << u"recordRow"_s << u"page"_s
        << QStringList{u"coverPicture"_s, u"servingsButton"_s, u"foodMenuButton"_s, u"stepPicture"_s,
                       u"addRecordButton"_s, u"recordRow"_s,   u"recordPicture"_s,  u"recordRow"_s,
                       u"originButton"_s, u"backButton"_s,     u"editButton"_s,     u"addPlanButton"_s,
                       u"moreButton"_s}
        << 700;
    // The settings: each row, and a row's choice box after it; Enter on the language row opens
    // its page.
    QTest::newRow("settings") << u"pager/my/SetPager.qml"_s << 0 << u"setPager"_s << u"languageRow"_s << u"page"_s
                              << QStringList{u"appearanceRow"_s, u"appearanceBox"_s, u"themeColorRow"_s,
                                             u"textSizeRow"_s, u"languageRow"_s}
                              << 1280;
    // Back, the cover, the top fields, each ingredient line's inputs, the add buttons, the
    // steps with their pictures, the records, and done; Enter in a line's amount makes the
    // next line.
    QTest::newRow("editor") << u"pager/edit_recipe/EditRecipePage.qml"_s << 0 << u"foodLines"_s << u"foodAmount"_s
                            << u"newLine"_s
                            << QStringList{u"editorBackButton"_s, u"slotBox"_s, u"nameField"_s,     u"descriptionField"_s,
                                           u"originField"_s,   u"openOriginButton"_s, u"addTagChip"_s,
                                           u"foodModeButton"_s, u"foodName"_s,     u"foodName"_s,
                                           u"foodAmount"_s,    u"foodName"_s,      u"foodAmount"_s,
                                           u"addFoodButton"_s, u"addFoodGroupButton"_s, u"stepModeButton"_s,
                                           u"stepInput"_s,     u"slotBox"_s,       u"stepInput"_s,
                                           u"slotEdit"_s,      u"addRecordButton"_s, u"editRecordRow"_s,
                                           u"editRecordRow"_s, u"doneButton"_s}
                            << 1280;
  }
  void tabReachesTheMainListAndEnterOpensAnItem() {
    QFETCH(QString, page);
    QFETCH(int, subTab);
    QFETCH(QString, list);
    QFETCH(QString, item);
    QFETCH(QString, opens);
    QFETCH(QStringList, order);
    QFETCH(int, width);
    Shell s(0, true);
    const Notebook book = fillNotebook(s);
    const QStringList& ids = book.ids;
    QQuickItem* root = nullptr;
    openOverMain(s, page, subTab, {}, width, book, &root);
    if (QTest::currentTestFailed()) return;
    Navigator& nav = *Navigator::instance();
    auto* shown = qobject_cast<QQuickItem*>(nav.currentItem());
    const QString shownName = shown->objectName();
    QQuickWindow* window = root->window();
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));
    const QStringList lists = list.split(u'|');
    const auto listOf = [&](QQuickItem* i) -> QQuickItem* {
      for (; i; i = i->parentItem())
        if (lists.contains(i->objectName()) && i->isVisible()) return i;
      return nullptr;
    };
    // An item of its own inside the list, with its ring, or the view's current row.
    const std::function<QQuickItem*(QQuickItem*)> ringBelow = [&](QQuickItem* i) -> QQuickItem* {
      for (QQuickItem* c : i->childItems()) {
        if (c->objectName() == u"focusRing"_s && c->isVisible()) return c;
        if (QQuickItem* found = ringBelow(c)) return found;
      }
      return nullptr;
    };
    const auto ringOf = [&](QQuickItem* f) -> QQuickItem* {
      QQuickItem* l = listOf(f);
      if (!l) return nullptr;
      if (!item.isEmpty()) return f->objectName() == item ? ringBelow(f) : nullptr;
      if (f != l)
        if (QQuickItem* own = ringBelow(f)) return own;
      const QVariant current = l->property("currentIndex");
      if (!current.isValid() || current.toInt() < 0) return nullptr;
      auto* highlight = l->property("highlightItem").value<QQuickItem*>();
      return highlight && highlight->objectName() == u"focusRing"_s && highlight->isVisible() ? highlight : nullptr;
    };
    const auto onAnItem = [&]() -> bool {
      QQuickItem* f = window->activeFocusItem();
      // An input shows the keyboard by its own caret.
      if (opens == u"newLine"_s) return f && f->objectName() == item && listOf(f);
      return ringOf(f) != nullptr;
    };
    // The stop an item belongs to: itself or the nearest named item around it that takes Tab
    // (a field's inner input, a button's content).
    const auto stopName = [](QQuickItem* f) -> QString {
      for (QQuickItem* i = f; i; i = i->parentItem())
        if (!i->objectName().isEmpty() && (i == f || i->activeFocusOnTab())) return i->objectName();
      return f ? QString::fromLatin1(f->metaObject()->className()) : u"-"_s;
    };
    if (!order.isEmpty()) {
      // A button the way passes that shows only an icon names itself in a tooltip.
      // The whole way once, from the start (stops a row makes as it is entered may go again).
      QStringList walk;
      QStringList unnamed;
      QStringList unringed;
      QList<QPointer<QQuickItem>> stops;
      auto* layer = qvariant_cast<QQuickItem*>(root->property("overlay"));
      QVERIFY(layer);
      QQuickItem* buttonRing = QmlPageHarness::findItem(layer, u"buttonFocusRing"_s);
      QVERIFY(buttonRing);
      // A button, choice box or slider with the keyboard shows a ring: its own, or the kit's
      // around it.
      const auto ringed = [&](QQuickItem* f) {
        const bool control =
            f->inherits("QQuickAbstractButton") || f->inherits("QQuickComboBox") || f->inherits("QQuickSlider");
        if (!control || ringBelow(f)) return true;
        const QRectF at = f->mapRectToScene(QRectF(0, 0, f->width(), f->height()));
        const QRectF ring = buttonRing->mapRectToScene(QRectF(0, 0, buttonRing->width(), buttonRing->height()));
        return buttonRing->isVisible() && ring.contains(at);
      };
      qsizetype matched = 0;
      for (int i = 0; i < 120 && matched < order.size(); ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        s.harness.settle();
        QQuickItem* f = window->activeFocusItem();
        QVERIFY2(f && !stops.contains(f), qPrintable(u"Tab came round again: "_s + walk.join(u", "_s)));
        stops << f;
        walk << stopName(f);
        if (unnamedButton(f)) unnamed << walk.last();
        if (!ringed(f)) unringed << walk.last();
        if (walk.last() == order.at(matched)) ++matched;
      }
      QVERIFY2(matched == order.size(), qPrintable(u"missing "_s + order.value(matched) + u" in "_s + walk.join(u", "_s)));
      QVERIFY2(unnamed.isEmpty(), qPrintable(u"no tooltip: "_s + unnamed.join(u", "_s)));
      QVERIFY2(unringed.isEmpty(), qPrintable(u"no ring: "_s + unringed.join(u", "_s)));
      // Shift+Tab passes the same stops the other way (a row may make stops as it is
      // entered: the editor's add row follows the line being edited).
      QStringList back{walk.last()};
      qsizetype backMatched = 1;
      for (int i = 0; i < 120 && backMatched < order.size(); ++i) {
        QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
        s.harness.settle();
        back << stopName(window->activeFocusItem());
        if (back.last() == order.at(order.size() - 1 - backMatched)) ++backMatched;
      }
      QVERIFY2(backMatched == order.size(), qPrintable(u"back: "_s + back.join(u", "_s)));
      // From the start again for the Enter below.
      window->contentItem()->forceActiveFocus();
      if (QQuickItem* f = window->activeFocusItem()) f->setFocus(false);
      s.harness.settle();
    }
    QStringList passed;
    for (int i = 0; i < 60 && !onAnItem(); ++i) {
      QTest::keyClick(window, Qt::Key_Tab);
      s.harness.settle();
      QQuickItem* f = window->activeFocusItem();
      passed << (f ? f->objectName() + u":"_s + QString::fromLatin1(f->metaObject()->className()) : u"-"_s);
    }
    QVERIFY2(onAnItem(), qPrintable(passed.join(u", "_s)));
    auto* overlay = qvariant_cast<QObject*>(root->property("overlay"))->findChild<OverlayDialogHost*>();
    QVERIFY(overlay);
    QTest::keyClick(window, Qt::Key_Return);
    s.harness.settle();
    if (opens == u"detail"_s) {
      QTRY_COMPARE(s.ports->details.size(), 1);
      QVERIFY(ids.contains(s.ports->details.first()));
    } else if (opens == u"mealTimeMenu"_s) {
      auto* plan = QmlPageHarness::findItem(root, u"markPlanPage"_s);
      QVERIFY(plan);
      auto* menu = plan->findChild<QObject*>(u"mealTimeMenu"_s);
      QVERIFY(menu);
      QTRY_VERIFY(menu->property("opened").toBool());
    } else if (opens == u"dialog"_s) {
      QTRY_VERIFY(overlay->showing());
      overlay->back();
    } else if (opens == u"page"_s) {
      QTRY_VERIFY(nav.currentItem() && nav.currentItem()->objectName() != shownName);
    } else if (opens == u"newLine"_s) {
      // The next line is made and takes the keyboard in its name.
      QTRY_VERIFY(window->activeFocusItem() && window->activeFocusItem()->objectName() == u"foodName"_s);
      auto* logic = shown->property("logic").value<QObject*>();
      QCOMPARE(qobject_cast<QAbstractItemModel*>(logic->property("foodModel").value<QObject*>())->rowCount(), 4);
    } else {
      // The line is ticked: its row (remade by the list) shows it done.
      QTRY_VERIFY(QmlPageHarness::findItem(root, u"buyTodoFoodRow"_s) &&
                  QmlPageHarness::findItem(root, u"buyTodoFoodRow"_s)->property("done").toBool());
    }
    s.dialogs->routes.clear();
    nav.replaceAll(QmlPageHarness::moduleUrl(u"view/widget/PagerLoading.qml"_s));
    s.harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // Every button a page shows with only an icon names itself in a tooltip: the main tabs and
  // the pages they open, each opened over the main window as the program opens it.
  void iconButtonsNameThemselves_data() {
    QTest::addColumn<QString>("page");  // as openOverMain takes it
    QTest::addColumn<int>("subTab");
    QTest::addColumn<QVariantMap>("arguments");
    QTest::addColumn<int>("width");
    const qint64 today = date_util::utcToday().toMSecsSinceEpoch();
    QTest::newRow("home cards") << u"tab:0"_s << 0 << QVariantMap() << 1000;
    QTest::newRow("recipe list") << u"tab:0"_s << 1 << QVariantMap() << 1000;
    QTest::newRow("plan") << u"tab:1"_s << 0 << QVariantMap() << 1000;
    QTest::newRow("pantry") << u"tab:2"_s << 0 << QVariantMap() << 1000;
    QTest::newRow("search") << u"tab:3"_s << 0 << QVariantMap() << 1000;
    QTest::newRow("my") << u"tab:4"_s << 0 << QVariantMap() << 1000;
    QTest::newRow("detail page, wide") << u"pager/details/DetailsPage.qml"_s << 0 << QVariantMap() << 1280;
    QTest::newRow("detail page, narrow") << u"pager/details/DetailsPage.qml"_s << 0 << QVariantMap() << 700;
    QTest::newRow("editor") << u"pager/edit_recipe/EditRecipePage.qml"_s << 0 << QVariantMap() << 1280;
    QTest::newRow("shopping list") << u"/buy_todo"_s << 0 << QVariantMap() << 1000;
    QTest::newRow("shopping list, editing") << u"/buy_todo"_s << 0 << QVariantMap{{u"isEdit"_s, true}} << 1000;
    QTest::newRow("plan details, wide")
        << u"/plan_details"_s << 0 << QVariantMap{{u"planTimeUtc"_s, today}, {u"mealTimeName"_s, u"晚"_s}} << 1280;
    QTest::newRow("plan details, narrow")
        << u"/plan_details"_s << 0 << QVariantMap{{u"planTimeUtc"_s, today}, {u"mealTimeName"_s, u"晚"_s}} << 700;
    QTest::newRow("plan list") << u"/plan_list"_s << 0 << QVariantMap() << 1000;
    QTest::newRow("meal times") << u"/meal_time"_s << 0 << QVariantMap() << 1000;
    QTest::newRow("home cards' settings") << u"/set_home_card"_s << 0 << QVariantMap() << 1000;
    QTest::newRow("plan card's settings") << u"/set_plan_card"_s << 0 << QVariantMap() << 1000;
    QTest::newRow("shopping card's settings") << u"/set_todo_card"_s << 0 << QVariantMap() << 1000;
    QTest::newRow("gallery") << u"pager/gallery/GalleryPager.qml"_s << 0
                             << QVariantMap{{u"images"_s, QStringList{u"local_missing_a.jpg"_s, u"local_missing_b.jpg"_s}},
                                            {u"index"_s, 0}, {u"title"_s, u"汤"_s}}
                             << 1000;
    QTest::newRow("tags") << u"pager/tag/TagPage.qml"_s << 0 << QVariantMap{{u"tab"_s, 0}} << 1000;
    QTest::newRow("tag's recipes") << u"pager/tag/TagPage.qml"_s << 0 << QVariantMap{{u"tab"_s, 1}} << 1000;
  }
  void iconButtonsNameThemselves() {
    QFETCH(QString, page);
    QFETCH(int, subTab);
    QFETCH(QVariantMap, arguments);
    QFETCH(int, width);
    Shell s(0, true);
    const Notebook book = fillNotebook(s);
    // Today's dinner, for the plan pages; a second line of the same food, which the shopping
    // list shows as a group that opens; a tag on a recipe, for the tag pages.
    const qint64 today = date_util::utcToday().toMSecsSinceEpoch();
    s.world->h->plans.addPlanRecipe(today, u"晚"_s, u"Soup"_s, book.full);
    BuyTodoInfo again;
    again.singFoodInfo = TodoFoodInfo{false, u"eggs"_s, u"2"_s, {}, {}};
    s.world->h->buyTodo.addFoodToList(again);
    s.world->addTag(u"Soups"_s);
    s.world->h->loadAll();
    if (page == u"/plan_details"_s)
      for (const PlanInfo& meal : s.world->h->plans.getPlanList(today))
        for (const PlanInfo& entry : meal.recipeList.value_or(QList<PlanInfo>())) arguments.insert(u"uid"_s, entry.uid);
    QQuickItem* root = nullptr;
    openOverMain(s, page, subTab, arguments, width, book, &root);
    if (QTest::currentTestFailed()) return;
    QStringList unnamed;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (!item->isVisible()) return;
      if (unnamedButton(item))
        unnamed << (item->objectName().isEmpty() ? QString::fromLatin1(item->metaObject()->className()) : item->objectName());
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root);
    QVERIFY2(unnamed.isEmpty(), qPrintable(u"no tooltip: "_s + unnamed.join(u", "_s)));
    // The shopping list's group opens, showing its lines' buttons too.
    if (auto* open = QmlPageHarness::findItem(root, u"foodRowOpen"_s); open && open->isVisible()) {
      tap(open);
      s.harness.settle();
      walk(root);
      QVERIFY2(unnamed.isEmpty(), qPrintable(u"no tooltip, group open: "_s + unnamed.join(u", "_s)));
    }
    Navigator::instance()->replaceAll(QmlPageHarness::moduleUrl(u"view/widget/PagerLoading.qml"_s));
    s.harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // The kit's ring shows only on a button in sight: a click on another tab hides the page whose
  // button had the keyboard, and the ring goes with it.
  void theButtonRingLeavesWithItsPage() {
    Shell s(0, true);
    const Notebook book = fillNotebook(s);
    s.world->addTag(u"Soups"_s);
    s.world->h->loadAll();
    QQuickItem* root = nullptr;
    openOverMain(s, u"tab:3"_s, 0, {}, 1000, book, &root);
    if (QTest::currentTestFailed()) return;
    QQuickWindow* window = root->window();
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));
    auto* ring = QmlPageHarness::findItem(qvariant_cast<QQuickItem*>(root->property("overlay")), u"buttonFocusRing"_s);
    QVERIFY(ring);
    for (int i = 0; i < 20 && !ring->isVisible(); ++i) {
      QTest::keyClick(window, Qt::Key_Tab);
      s.harness.settle();
    }
    QVERIFY(ring->isVisible());
    tap(QmlPageHarness::findItem(root, u"railTab0"_s));
    s.harness.settle();
    QTRY_VERIFY(!QmlPageHarness::findItem(root, u"tabPage3"_s)->isVisible());
    QVERIFY(!ring->isVisible());
    Navigator::instance()->replaceAll(QmlPageHarness::moduleUrl(u"view/widget/PagerLoading.qml"_s));
    s.harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // The My tab's rows tint while pressed and clear when the press ends elsewhere; they make no
  // ripple, whose drawing the software renderer keeps for as long as the row (and with
  // it the window) lives.
  void myRowsTintWithoutARipple() {
    Shell s(0, true);
    const Notebook book = fillNotebook(s);
    QQuickItem* root = nullptr;
    openOverMain(s, u"tab:4"_s, 0, {}, 1000, book, &root);
    if (QTest::currentTestFailed()) return;
    QQuickWindow* window = root->window();
    auto* myPage = QmlPageHarness::findItem(root, u"myPage"_s);
    QVERIFY(myPage);
    QQuickItem* row = page_input::shown(myPage, u"myGuide"_s);
    QVERIFY(row && page_input::waitPlaced(row));
    const std::function<int(QQuickItem*)> ripples = [&](QQuickItem* i) {
      int n = qstrcmp(i->metaObject()->className(), "QQuickMaterialRipple") == 0 ? 1 : 0;
      for (QQuickItem* c : i->childItems()) n += ripples(c);
      return n;
    };
    QCOMPARE(ripples(myPage), 0);
    auto* tint = QmlPageHarness::findItem(row, u"rowTint"_s);
    QVERIFY(tint);
    const auto tinted = [tint] { return tint->property("color").value<QColor>().alpha() > 0; };
    const int depth = Navigator::instance()->depth();
    QVERIFY(!tinted());
    const QPoint middle = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    QTest::mousePress(window, Qt::LeftButton, {}, middle);
    QTRY_VERIFY(row->property("down").toBool());
    QVERIFY2(tinted(), "no tint while pressed");
    // Let go away from the row: nothing opens and the tint goes.
    const QPoint away = myPage->mapToScene(QPointF(myPage->width() / 2, myPage->height() - 4)).toPoint();
    QTest::mouseMove(window, away);
    QTest::mouseRelease(window, Qt::LeftButton, {}, away);
    QTRY_VERIFY2(!tinted(), "the tint stays after the press");
    QCOMPARE(Navigator::instance()->depth(), depth);
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // A dialog opened from a page's control by the keyboard gives the keyboard back to that
  // control when it closes, by Enter or by Esc, so the next Esc leaves the page.
  void aClosedDialogGivesTheKeyboardBack_data() {
    QTest::addColumn<int>("closeKey");
    QTest::newRow("enter") << int(Qt::Key_Return);
    QTest::newRow("escape") << int(Qt::Key_Escape);
  }
  void aClosedDialogGivesTheKeyboardBack() {
    QFETCH(int, closeKey);
    Shell s(0, true);
    const Notebook book = fillNotebook(s);
    QQuickItem* root = nullptr;
    openOverMain(s, u"pager/details/DetailsPage.qml"_s, 0, {}, 1000, book, &root);
    if (QTest::currentTestFailed()) return;
    QQuickWindow* window = root->window();
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));
    Navigator& nav = *Navigator::instance();
    QObject* details = nav.currentItem();
    auto* host = qvariant_cast<QObject*>(root->property("overlay"))->findChild<OverlayDialogHost*>();
    QVERIFY(host);
    auto* addPlan = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(details), u"addPlanButton"_s);
    QVERIFY(addPlan && addPlan->isVisible());
    addPlan->forceActiveFocus(Qt::TabFocusReason);
    QTRY_VERIFY(addPlan->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Space);
    QTRY_VERIFY(host->showing());
    QTRY_VERIFY(!addPlan->hasActiveFocus());
    page_input::waitStill(window);
    QTest::keyClick(window, Qt::Key(closeKey));
    QTRY_VERIFY(!host->showing());
    QTRY_VERIFY2(addPlan->hasActiveFocus(), window->activeFocusItem()
                                                ? window->activeFocusItem()->metaObject()->className()
                                                : "nothing");
    QCOMPARE(nav.currentItem(), details);
    page_input::waitStill(window);
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(nav.currentItem() != details);
    QTRY_VERIFY(QmlPageHarness::findItem(root, u"mainPager"_s)->isVisible());
    Navigator::instance()->replaceAll(QmlPageHarness::moduleUrl(u"view/widget/PagerLoading.qml"_s));
    s.harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // "分类显示菜谱数量" switched off on the settings page takes the counts off the home tag bar's
  // chips at once, and switched on brings them back.
  void theCountSettingShapesTheTagBar() {
    Shell s(0, true);
    const Notebook book = fillNotebook(s);
    const TagInfo soups = s.world->addTag(u"Soups"_s);
    s.world->h->tags.load();
    s.world->h->tags.linkRecipeTag(book.full, soups.uid);
    s.world->h->loadAll();
    QQuickItem* root = nullptr;
    openOverMain(s, u"tab:0"_s, 1, {}, 1000, book, &root);
    if (QTest::currentTestFailed()) return;
    // Tall enough for the settings' tag rows.
    root->window()->resize(1000, 1400);
    root->setSize({1000, 1400});
    const auto count = [&]() -> QQuickItem* {
      QQuickItem* chip = QmlPageHarness::findItem(root, u"barChip"_s);
      return chip ? QmlPageHarness::findItem(chip, u"chipCount"_s) : nullptr;
    };
    QTRY_VERIFY(count() && count()->isVisible());
    Navigator& nav = *Navigator::instance();
    for (const bool on : {false, true}) {
      nav.openPage(QmlPageHarness::moduleUrl(u"pager/my/SetPager.qml"_s));
      s.harness.settle();
      QTRY_VERIFY(!QmlPageHarness::findItem(root, u"mainPager"_s)->isVisible());
      auto* settings = qobject_cast<QQuickItem*>(nav.currentItem());
      QVERIFY(settings && settings->objectName() == u"setPager"_s);
      tap(QmlPageHarness::findItem(settings, u"tagRecipeCount"_s));
      s.harness.settle();
      QCOMPARE(KVData::instance().isShowTagRecipeCount(), on);
      nav.back();
      s.harness.settle();
      QTRY_VERIFY(QmlPageHarness::findItem(root, u"mainPager"_s)->isVisible());
      QTRY_COMPARE(count()->isVisible(), on);
    }
    nav.replaceAll(QmlPageHarness::moduleUrl(u"view/widget/PagerLoading.qml"_s));
    s.harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // The pantry's "expiring" search shows the plan tab, through the session, which makes the
  // search drawer only when the pantry asks for it.
  void thePantrysExpiringSearchShowsThePlanTab() {
    Shell s(0, true);
    QVERIFY2(s.load(u"pager/main/MainPager.qml"_s, 400), qPrintable(s.harness.problems().join(u'\n')));
    auto* logic = s.page->property("logic").value<MainPagerLogic*>();
    QVERIFY(logic);
    QCOMPARE(logic->property("index").toInt(), 0);
    QObject* session = s.harness.engine().singletonInstance<QObject*>(qmlTypeId("Savorlark", 1, 0, "Session"));
    QVERIFY(session);
    auto* draw = session->property("searchDraw").value<QObject*>();
    QVERIFY(draw);
    QVERIFY(QMetaObject::invokeMethod(draw, "expiringListSearch"));
    QTRY_COMPARE(logic->property("index").toInt(), 1);
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // The Search tab gives its box the keyboard each time it is shown, the first time too.
  void theSearchTabFocusesItsBox() {
    Shell s(0, true);
    QVERIFY2(s.load(u"pager/main/MainPager.qml"_s, 400), qPrintable(s.harness.problems().join(u'\n')));
    auto* window = qobject_cast<QQuickItem*>(s.page.get())->window();
    window->requestActivate();
    tap(s.find(u"barTab3"_s));
    s.harness.settle();
    QQuickItem* box = nullptr;
    QTRY_VERIFY((box = s.find(u"searchBox"_s)));
    QTRY_VERIFY(box->hasActiveFocus());
    tap(s.find(u"barTab0"_s));
    s.harness.settle();
    QVERIFY(!box->hasActiveFocus());
    tap(s.find(u"barTab3"_s));
    s.harness.settle();
    QTRY_VERIFY(box->hasActiveFocus());
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // A search asked from another tab (a pantry item's "搜索菜谱") shows its text in the box,
  // whether it makes the search tab or finds it made: the box stayed empty over the results.
  void aSearchFromAnotherTabShowsItsText() {
    Shell s(0, true);
    QVERIFY2(s.load(u"pager/main/MainPager.qml"_s, 400), qPrintable(s.harness.problems().join(u'\n')));
    auto* logic = s.page->property("logic").value<MainPagerLogic*>();
    QVERIFY(logic);
    for (const QString& text : {u"Karotten"_s, u"Lauch"_s}) {
      logic->search(text);
      s.harness.settle();
      QQuickItem* box = nullptr;
      QTRY_VERIFY((box = s.find(u"searchBox"_s)) && box->isVisible());
      QTRY_COMPARE(box->property("text").toString(), text);
      tap(s.find(u"barTab2"_s));
      s.harness.settle();
    }
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // The language page shows the App's language and chooses through the translation service.
  void theLanguagePageChoosesThroughItsServices() {
    Shell s;
    App* app = ServiceRegistry::global().find<App>().get();
    const auto before = app->languageInfo;
    // A translation service of its own: its tables go with it, the other cases keep theirs.
    AppTranslation own;
    AppTranslation* translation = &own;
    app->languageInfo.reset();
    LanguageLogic logic(app, translation);
    QCOMPARE(logic.languages().size(), 9);
    QSignalSpy changed(&logic, &LanguageLogic::selectedChanged);
    logic.choose(int(LanguageType::enUs));  // no language settings yet: nothing
    QCOMPARE(changed.size(), 0);
    QCOMPARE(logic.selectedType(), int(LanguageInfo::defLanguageType));
    app->languageInfo = LanguageInfo::of(LanguageType::zhSC);
    logic.choose(int(LanguageType::enUs));
    QCOMPARE(logic.selectedType(), int(LanguageType::enUs));
    QCOMPARE(translation->locale(), LanguageInfo::localeOf(LanguageType::enUs));
    QVERIFY(!changed.isEmpty());
    logic.choose(int(LanguageType::zhSC));
    QCOMPARE(translation->locale(), LanguageInfo::localeOf(LanguageType::zhSC));
    app->languageInfo = before;

    auto page = s.harness.load(u"pager/language/LanguagePage.qml"_s);
    QVERIFY2(page, qPrintable(s.harness.problems().join(u'\n')));
    QCOMPARE(page->property("logic").value<LanguageLogic*>()->selectedType(), logic.selectedType());
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  void homePageTitlesCountRecipes_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("title");
    QTest::newRow("none") << 0 << u"recipes"_s;
    QTest::newRow("twelve") << 12 << u"recipes(12)"_s;
  }
  void homePageTitlesCountRecipes() {
    QFETCH(int, count);
    QFETCH(QString, title);
    Shell s(count);
    QVERIFY2(s.load(u"pager/home/HomePager.qml"_s, 400), qPrintable(s.harness.problems().join(u'\n')));
    auto* second = s.find(u"subTab1"_s);
    QVERIFY(second);
    auto* text = QmlPageHarness::findItem(second, u"subTabText"_s);
    QCOMPARE(text->property("text").toString(), title);
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // The home page starts the start tasks after its first frame; a sub-tab tap switches the
  // view; the add button's press adds, its right click opens its menu under the pointer
  // (each entry naming its key), its long press the add dialog.
  void homePageActions() {
    Shell s;
    auto* item = s.load(u"pager/home/HomePager.qml"_s, 400);
    QVERIFY2(item, qPrintable(s.harness.problems().join(u'\n')));
    item->setHeight(600);
    QTRY_COMPARE(s.ports->startTaskRuns, 1);
    auto* logic = item->property("logic").value<HomePagerLogic*>();
    QVERIFY(logic);

    tap(s.find(u"subTab1"_s));
    QCOMPARE(logic->selectIndex(), 1);
    auto* view = s.find(u"subTabView"_s);
    QTRY_COMPARE(view->property("currentIndex").toInt(), 1);

    tap(s.find(u"addButton"_s));
    QCOMPARE(s.ports->adds, 1);
    auto* add = s.find(u"addButton"_s);
    const QPointF centre = add->mapToScene(QPointF(add->width() / 2, add->height() / 2));
    const QPoint pointer = (centre + QPointF(7, 9)).toPoint();
    QTest::mouseClick(add->window(), Qt::RightButton, {}, pointer);
    auto* menu = s.page->findChild<QObject*>(u"addMenu"_s);
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    auto* menuItem = qvariant_cast<QQuickItem*>(menu->property("contentItem"));
    QVERIFY(menuItem);
    // Its top left corner lies at the pointer (or is moved inside the window).
    const QPointF menuAt = menuItem->mapToScene(QPointF(0, 0));
    QVERIFY2(qAbs(menuAt.y() - pointer.y()) < 20, qPrintable(QString::number(menuAt.y())));
    QVERIFY(QmlPageHarness::findItem(menuItem, u"addMenuNew"_s));
    auto* menuFile = QmlPageHarness::findItem(menuItem, u"addMenuFile"_s);
    QVERIFY(menuFile);
    QCOMPARE(QmlPageHarness::findItem(menuFile, u"menuItemKeys"_s)->property("text").toString(), u"Ctrl+O"_s);
    // At a doubled text size the menu grows so no entry is cut ("From …").
    QFont large = menu->property("font").value<QFont>();
    large.setPixelSize(QFontInfo(large).pixelSize() * 2);
    menu->setProperty("font", large);
    s.harness.settle();
    for (const QString& name : {u"addMenuNew"_s, u"addMenuAddress"_s, u"addMenuFile"_s}) {
      auto* entry = QmlPageHarness::findItem(menuItem, name);
      QVERIFY(entry);
      const QList<QQuickItem*> texts = entry->findChildren<QQuickItem*>();
      for (QQuickItem* text : texts)
        if (text->inherits("QQuickText"))
          QTRY_VERIFY2(text->width() + 0.5 >= text->implicitWidth(), qPrintable(text->property("text").toString() + u" is cut"_s));
    }
    QVERIFY(menuItem->mapToScene(QPointF(menuItem->width(), 0)).x() <= item->window()->width() + 1);
    auto* dialog = s.page->findChild<QObject*>(u"addDialog"_s);
    QVERIFY(dialog);
    QVERIFY(!dialog->property("opened").toBool());
    tap(menuFile);
    QTRY_VERIFY(!menu->property("visible").toBool());
    QCOMPARE(s.ports->filePicks, 1);
    QCOMPARE(s.ports->adds, 1);
    s.ports->release();
    s.harness.settle();

    // A long press opens it as well, without adding.
    QTest::mousePress(add->window(), Qt::LeftButton, {}, centre.toPoint());
    QTest::qWait(1200);  // the long-press timer runs
    // The release's time stamp is as late as the wait was long.
    QTest::mouseRelease(add->window(), Qt::LeftButton, {}, centre.toPoint(), 1200);
    QTRY_VERIFY(dialog->property("opened").toBool());
    QCOMPARE(s.ports->adds, 1);

    // Its file entry closes it and picks a recipe file.
    auto* overlay = qvariant_cast<QQuickItem*>(dialog->property("contentItem"));
    tap(QmlPageHarness::findItem(overlay, u"addFromFile"_s));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QTRY_COMPARE(s.ports->filePicks, 2);
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // The recipe list over every recipe is made when its sub-tab first comes in sight, not with
  // the home cards, and is kept once made.
  void theRecipeListIsMadeWhenItsSubTabIsShown() {
    Shell s(0, true);
    auto* item = s.load(u"pager/home/HomePager.qml"_s, 400);
    QVERIFY2(item, qPrintable(s.harness.problems().join(u'\n')));
    item->setHeight(600);
    s.harness.settle();
    auto* loader = s.find(u"recipeListLoader"_s);
    QVERIFY(loader);
    QVERIFY(!loader->property("item").value<QObject*>());
    QVERIFY(!s.find(u"allGrid"_s) && !s.find(u"allList"_s));
    tap(s.find(u"subTab1"_s));
    QTRY_VERIFY(loader->property("item").value<QObject*>());
    QTRY_VERIFY(s.shown(u"allGrid"_s) || s.shown(u"allList"_s) || s.shown(u"noRecipeView"_s));
    QObject* made = loader->property("item").value<QObject*>();
    tap(s.find(u"subTab0"_s));
    s.harness.settle();
    QCOMPARE(loader->property("item").value<QObject*>(), made);
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // The recipes sub-tab's settings button opens the list-style pop-up in a sheet over the
  // session's recipe holder, with the list's width.
  void recipeListSettingsOpenTheStylePopUp() {
    Shell s(0, true);
    auto* item = s.load(u"pager/home/HomePager.qml"_s, 400);
    QVERIFY2(item, qPrintable(s.harness.problems().join(u'\n')));
    item->setHeight(600);
    tap(s.find(u"subTab1"_s));
    s.harness.settle();
    tap(s.find(u"settingsButton"_s));
    s.harness.settle();
    QCOMPARE(s.dialogs->routes.size(), 1);
    const QVariantMap sheet = s.dialogs->routes.first().route.properties;
    QVERIFY(sheet.value(u"child"_s).toUrl().toString().endsWith(u"pager/home/SetRecipeListPop.qml"_s));
    const QVariantMap shown = sheet.value(u"childProperties"_s).toMap();
    QCOMPARE(shown.value(u"recipes"_s).value<QObject*>(), &s.world->h->recipes);
    QVERIFY(shown.value(u"contentWidth"_s).toDouble() > 0);
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // The sub-tab follows a drag as soon as the page is half-way over and goes back under
  // half-way; a tapped sub-tab's animation records its change once.
  void subTabsFollowADragHalfWay() {
    Shell s;
    auto* item = s.load(u"pager/home/HomePager.qml"_s, 400);
    QVERIFY2(item, qPrintable(s.harness.problems().join(u'\n')));
    auto* logic = item->property("logic").value<HomePagerLogic*>();
    auto* view = s.find(u"subTabView"_s);
    auto* list = view->property("contentItem").value<QQuickItem*>();
    QVERIFY(list);
    const qreal width = view->width();
    QVERIFY(width > 0);
    const auto dragTo = [&](qreal position) { list->setProperty("contentX", position * width); };
    dragTo(0.3);
    QCOMPARE(logic->selectIndex(), 0);
    dragTo(0.5);
    QCOMPARE(logic->selectIndex(), 1);
    dragTo(0.3);
    QCOMPARE(logic->selectIndex(), 0);
    dragTo(0);
    QCOMPARE(logic->selectIndex(), 0);
    s.services.recorder->events.clear();

    tap(s.find(u"subTab1"_s));
    QTRY_COMPARE(list->property("contentX").toReal(), width);
    QCOMPARE(logic->selectIndex(), 1);
    QCOMPARE(s.services.recorder->lines(),
             QStringList{u"product_surface_viewed - surface=recipe_library entry=navigation"_s});
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // A double click or a second press on "使用网址" or "使用文件" while the first runs starts
  // nothing more; once it has ended a press works again. Esc closes the dialog.
  void addDialogEntriesRunOnceAtATime() {
    Shell s;
    auto* item = s.load(u"pager/home/HomePager.qml"_s, 400);
    QVERIFY2(item, qPrintable(s.harness.problems().join(u'\n')));
    item->setHeight(600);
    auto* logic = item->property("logic").value<HomePagerLogic*>();
    auto* dialog = s.page->findChild<QObject*>(u"addDialog"_s);
    auto* overlay = qvariant_cast<QQuickItem*>(dialog->property("contentItem"));
    auto* add = s.find(u"addButton"_s);
    // A long press opens it (a right click opens the menu).
    const auto openDialog = [&] {
      const QPoint centre = add->mapToScene(QPointF(add->width() / 2, add->height() / 2)).toPoint();
      QTest::mousePress(add->window(), Qt::LeftButton, {}, centre);
      QTest::qWait(1200);  // the long-press timer runs
      QTest::mouseRelease(add->window(), Qt::LeftButton, {}, centre, 1200);
      QTRY_VERIFY(dialog->property("opened").toBool());
    };
    s.services.clipboardText = u"https://a"_s;
    auto* address = QmlPageHarness::findItem(overlay, u"addFromAddress"_s);

    openDialog();
    QTest::keyClick(item->window(), Qt::Key_Escape);
    QTRY_VERIFY(!dialog->property("visible").toBool());

    s.ports->hold = true;
    openDialog();
    const QPointF at = address->mapToScene(QPointF(address->width() / 2, address->height() / 2));
    QTest::mouseDClick(item->window(), Qt::LeftButton, {}, at.toPoint());
    QTRY_VERIFY(logic->busy());
    openDialog();
    tap(address);
    openDialog();
    tap(QmlPageHarness::findItem(overlay, u"addFromFile"_s));
    s.harness.settle();
    QCOMPARE(s.ports->importedTexts.size(), 1);
    QCOMPARE(s.ports->filePicks, 0);
    s.ports->release();
    QTRY_VERIFY(!logic->busy());

    openDialog();
    tap(QmlPageHarness::findItem(overlay, u"addFromFile"_s));
    openDialog();
    tap(QmlPageHarness::findItem(overlay, u"addFromFile"_s));
    QCOMPARE(s.ports->filePicks, 1);
    s.ports->release();
    QTRY_VERIFY(!logic->busy());
    openDialog();
    tap(address);
    QTRY_COMPARE(s.ports->importedTexts.size(), 2);
    s.ports->release();
    QTRY_VERIFY(!logic->busy());
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // An import that ends without a recipe tells why: the importer's message, or the generic
  // one when it gave none.
  void failedImportShowsItsMessage_data() {
    QTest::addColumn<QString>("importerSays");
    QTest::addColumn<QString>("shown");
    QTest::newRow("importer's message") << u"该网页需要登录后才能导入"_s << u"该网页需要登录后才能导入"_s;
    QTest::newRow("no message") << QString() << HomePagerLogic::kImportThrewTip;
  }
  void failedImportShowsItsMessage() {
    QFETCH(QString, importerSays);
    QFETCH(QString, shown);
    Shell s;
    auto* item = s.load(u"pager/home/HomePager.qml"_s, 400);
    QVERIFY2(item, qPrintable(s.harness.problems().join(u'\n')));
    s.services.clipboardText = u"https://a"_s;
    s.ports->importMessage = importerSays;
    auto* dialog = s.page->findChild<QObject*>(u"addDialog"_s);
    QMetaObject::invokeMethod(dialog, "open");
    QTRY_VERIFY(dialog->property("opened").toBool());
    tap(QmlPageHarness::findItem(qvariant_cast<QQuickItem*>(dialog->property("contentItem")), u"addFromAddress"_s));
    QTRY_COMPARE(s.dialogs->snacks.size(), 1);
    QCOMPARE(s.dialogs->snacks.constFirst().value(u"message"_s).toString(), shown);
    QVERIFY(s.ports->details.isEmpty());
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // A language chosen while the window is open: the next tip comes in it, its action too.
  void tipsFollowALiveLanguageSwitch_data() {
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("action");
    QTest::newRow("English") << int(LanguageType::enUs)
                             << u"The clipboard has no web address. Copy the address of the recipe you want to save to the clipboard."_s
                             << u"How to use"_s;
    QTest::newRow("German") << int(LanguageType::deDe)
                            << u"Die Zwischenablage enthält keine Webadresse. Kopiere die Adresse des Rezepts, das du speichern willst."_s
                            << u"Anleitung"_s;
  }
  void tipsFollowALiveLanguageSwitch() {
    QFETCH(int, language);
    QFETCH(QString, message);
    QFETCH(QString, action);
    Shell s;
    auto* item = s.load(u"pager/home/HomePager.qml"_s, 400);
    QVERIFY2(item, qPrintable(s.harness.problems().join(u'\n')));
    // The language page's choice, over the program's App and translation.
    App* app = ServiceRegistry::global().find<App>().get();
    const auto before = app->languageInfo;
    app->languageInfo = LanguageInfo::of(LanguageType::zhSC);
    LanguageLogic chooser(app, s.harness.env().services().translation.get());
    const auto restore = qScopeGuard([&] {
      chooser.choose(int(LanguageType::zhSC));
      app->languageInfo = before;
    });
    chooser.choose(language);
    s.harness.settle();
    s.services.clipboardText = u"no address here"_s;
    auto* dialog = s.page->findChild<QObject*>(u"addDialog"_s);
    QVERIFY(dialog);
    QMetaObject::invokeMethod(dialog, "open");
    QTRY_VERIFY(dialog->property("opened").toBool());
    tap(QmlPageHarness::findItem(qvariant_cast<QQuickItem*>(dialog->property("contentItem")), u"addFromAddress"_s));
    QTRY_COMPARE(s.dialogs->snacks.size(), 1);
    QCOMPARE(s.dialogs->snacks.constFirst().value(u"message"_s).toString(), message);
    QCOMPARE(s.dialogs->snacks.constFirst().value(u"actionText"_s).toString(), action);
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }

  // A failed clipboard check shows a tip (3 s, or its reading time when longer) with the
  // usage-guide action.
  void clipboardTipsAreSnackBars() {
    Shell s;
    auto* item = s.load(u"pager/home/HomePager.qml"_s, 400);
    QVERIFY2(item, qPrintable(s.harness.problems().join(u'\n')));
    auto* logic = item->property("logic").value<HomePagerLogic*>();
    s.services.clipboardText = u"no address here"_s;
    logic->addRecipeFormHtml();
    QTRY_COMPARE(s.dialogs->snacks.size(), 1);
    const QVariantMap bar = s.dialogs->snacks.constFirst();
    QCOMPARE(bar.value(u"message"_s).toString(), HomePagerLogic::kNoAddressTip);
    QCOMPARE(bar.value(u"displayMs"_s).toInt(),
             std::max(3500, snack_timing::readingMs(QString(HomePagerLogic::kNoAddressTip))));
    QCOMPARE(bar.value(u"actionText"_s).toString(), u"使用说明"_s);
    SL_VERIFY_NO_QML_PROBLEMS(s.harness);
  }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
