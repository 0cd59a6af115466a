// The main window's and the home page's logic without a window: tab restore, tab taps,
// surfaces, the lifecycle sync, the swipe aid, the sub-tab titles and the web import.

#include "holder_fixture.h"
#include "app/ui/qml_root.h"
#include "base/util/clipboard.h"
#include "data/settings/no_sql_data.h"
#include "main_shell_fakes.h"
#include "model_watch.h"
#include "pager/home/home_pager_logic.h"
#include "pager/main/fast_switch_tab_help.h"
#include "pager/main/main_pager_logic.h"
#include "pager/mark_plan/mark_plan_page_logic.h"
#include "run_task.h"
#include "settings_fixture.h"
#include "storage_fixture.h"
#include "view/kit/dialog_kit.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Settings, fake neighbours, the window's capability services, a session that counts the
// syncs asked of it and a fake dialog layer.
struct ShellFixture {
  // Declared before ui, which is built from its environment: members are made in this order and
  // destroyed in reverse.
  SettingsFixture settings;
  std::shared_ptr<FakeMainShellPorts> ports = std::make_shared<FakeMainShellPorts>();
  std::shared_ptr<FakeDialogHost> dialogs = std::make_shared<FakeDialogHost>();
  std::shared_ptr<FakeStorageSession> session = std::make_shared<FakeStorageSession>();
  ShellServices services;
  // The window's services the program makes; the pages read its clipboard.
  UiServices ui{settings.env.services()};
  DialogKit kit{nullptr};

  // With analytics false the recorder stays unstarted, which is how the tests model a user without
  // analytics. The kit gets the fake host as a raw pointer; that is sound because kit is the last
  // member and so goes before dialogs. The session replaces the one in the global registry, so
  // each fixture counts its syncs from zero.
  explicit ShellFixture(bool analytics = true) {
    services.recorder->started = analytics;
    services.useClipboard(*ui.clipboard);
    kit.setHost(dialogs.get());
    ServiceRegistry::global().replace<IStorageSession>(session);
  }
  [[nodiscard]] QStringList events() const { return services.events(); }
  // The syncs nobody asked for (on return, after an import).
  [[nodiscard]] int syncs() const { return session->backgroundStarts + session->syncStarts; }
};

RecipeInfo importedRecipe(const QString& uid, const std::optional<QString>& name) {
  RecipeInfo recipe;
  recipe.uid = uid;
  recipe.recipeName = name;
  return recipe;
}

// How the fake importer in webImport ends: a recipe with or without a name, no recipe with or
// without a message left for the user, a press on cancel halfway, or an exception.
enum class Import { named, unnamed, none, refused, userCancels, throws };

}  // namespace

// Lets the enum be a test table column. It stands outside the unnamed namespace because the macro
// specializes a Qt template.
Q_DECLARE_METATYPE(Import)

class TestMainShell : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // "my" is never restored; what cannot be a tab opens home.
  void theSavedTabIsRestored_data() {
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("reopened");
    QTest::newRow("home") << 0 << 0;
    QTest::newRow("plan") << 1 << 1;
    QTest::newRow("pantry") << 2 << 2;
    QTest::newRow("search") << 3 << 3;
    QTest::newRow("my restarts on home") << 4 << 0;
  }
  void theSavedTabIsRestored() {
    QFETCH(int, left);
    QFETCH(int, reopened);
    ShellFixture f;
    {
      // The inner block ends this window's state before the next one is made, so the second can
      // know the tab only from what was stored.
      MainPagerState state(f.ports.get());
      f.services.handTo(&state);
      state.logic()->jumpToPager(left);
      QCOMPARE(state.logic()->index(), left);
    }
    MainPagerState again(f.ports.get());
    f.services.handTo(&again);
    QCOMPARE(again.logic()->index(), reopened);
  }

  void aStoredIndexOutOfRangeOpensHome() {
    ShellFixture f;
    // The tabs used here run from 0 to 4. The 9 is stored before the state exists, so it is what
    // the state finds when it restores.
    runTask(NoSqlData::instance().setMainPagerIndex(9));
    MainPagerState state(f.ports.get());
    f.services.handTo(&state);
    QCOMPARE(state.logic()->index(), 0);
  }

  // Each jump records the surface of the tab; "my" records none, home its sub-tab.
  void jumpsRecordTheVisibleSurface() {
    ShellFixture f;
    MainPagerState state(f.ports.get());
    f.services.handTo(&state);
    auto* logic = state.logic();
    logic->jumpToPager(1);
    logic->jumpToPager(2);
    logic->jumpToPager(3);
    logic->jumpToPager(4);
    logic->jumpToPager(0);
    // The home page joins only after the first round, so the earlier jump to 0 reported plain
    // home. Once it is attached with sub-tab 1, the surface becomes recipe_library: recorded once
    // for the sub-tab change and once more for the next jump to 0.
    HomePagerLogic home(f.ports.get(), &f.kit);
    f.services.handTo(&home);
    home.setMain(logic);
    home.setSelectIndex(1);
    logic->jumpToPager(0);
    logic->jumpToPager(7);  // not a tab: nothing happens
    QCOMPARE(logic->index(), 0);
    const QString v = u"product_surface_viewed - surface="_s;
    // Seven jumps and one sub-tab change give six lines, since indexes 4 and 7 add none.
    QCOMPARE(f.events(),
             (QStringList{v + u"meal_plan entry=navigation"_s, v + u"inventory entry=navigation"_s,
                          v + u"search entry=navigation"_s, v + u"home entry=navigation"_s,
                          v + u"recipe_library entry=navigation"_s, v + u"recipe_library entry=navigation"_s}));
  }

  void withoutAnalyticsTabsStillSwitch() {
    ShellFixture f(false);
    MainPagerState state(f.ports.get());
    f.services.handTo(&state);
    // Attached after the services are handed over, so a change made by the restore is not counted
    // and the one signal belongs to the tap.
    QSignalSpy changed(state.logic(), &MainPagerLogic::indexChanged);
    state.selectedIndexCallBack(2);
    QCOMPARE(state.logic()->index(), 2);
    QCOMPARE(changed.size(), 1);
    // Nothing reaches a recorder that has not started.
    QVERIFY(f.events().isEmpty());
  }

  // A tap on home while home shows scrolls its shown list; from another tab it only switches.
  void homeTappedOnHomeScrollsTheShownSubTab() {
    ShellFixture f;
    MainPagerState state(f.ports.get());
    f.services.handTo(&state);
    HomePagerLogic home(f.ports.get(), &f.kit);
    f.services.handTo(&home);
    home.setMain(state.logic());
    QSignalSpy toTop(&home, &HomePagerLogic::jumpToTop);
    state.selectedIndexCallBack(0);
    home.setSelectIndex(1);
    state.selectedIndexCallBack(0);
    QCOMPARE(toTop.size(), 2);
    // The signal carries the sub-tab whose list must scroll: 0 for the first tap, 1 for the tap
    // after the sub-tab change.
    QCOMPARE(toTop.at(0).at(0).toInt(), 0);
    QCOMPARE(toTop.at(1).at(0).toInt(), 1);
    // Scrolls record nothing of the main window.
    QCOMPARE(f.events().size(), 1);  // the sub-tab change only

    // Going to 2 and back to 0 are both switches, so the scroll count stays at two although the
    // last tap was on home.
    state.selectedIndexCallBack(2);
    state.selectedIndexCallBack(0);
    QCOMPARE(toTop.size(), 2);
    QCOMPARE(state.logic()->index(), 0);
  }

  void searchAndPlanJumps() {
    ShellFixture f;
    MainPagerState state(f.ports.get());
    f.services.handTo(&state);
    MarkPlanPageLogic plan;
    QVERIFY(ModelWatch::watchModelsOf(&plan));
    // The main window hands the ask to its plan tab.
    connect(state.logic(), &MainPagerLogic::themeModuleAsked, &plan, [&plan] { plan.showChangeTheme(); });
    state.logic()->search(u"番茄"_s);
    QCOMPARE(state.logic()->index(), 3);
    QCOMPARE(state.logic()->searchText(), u"番茄"_s);
    QVERIFY(!plan.showTheme());
    // Two effects are checked: the window itself switches to tab 1, and its signal reaches the
    // plan through the connection above. The search before it changed the tab without raising that
    // signal, so the theme view was still closed.
    state.logic()->jumpEditThemeModule();
    QCOMPARE(state.logic()->index(), 1);
    QVERIFY(plan.showTheme());
  }

  // A home page and a main window that were not handed to each other do not hear each other.
  void onlyTheHomePageHandedTheWindowFollowsIt() {
    ShellFixture f;
    MainPagerState state(f.ports.get());
    f.services.handTo(&state);
    HomePagerLogic other(f.ports.get(), &f.kit);
    f.services.handTo(&other);
    HomePagerLogic home(f.ports.get(), &f.kit);
    f.services.handTo(&home);
    home.setMain(state.logic());
    QSignalSpy otherToTop(&other, &HomePagerLogic::jumpToTop);
    QSignalSpy toTop(&home, &HomePagerLogic::jumpToTop);
    // This page was never given the window, so its sub-tab change must not reach homeSubTab(). The
    // tap that follows scrolls only the attached page.
    other.setSelectIndex(1);
    QCOMPARE(state.logic()->homeSubTab(), 0);
    state.selectedIndexCallBack(0);
    QCOMPARE(toTop.size(), 1);
    QCOMPARE(otherToTop.size(), 0);
    // Passing null detaches the page: the second tap on home leaves its count at one.
    home.setMain(nullptr);
    state.selectedIndexCallBack(0);
    QCOMPARE(toTop.size(), 1);
  }

  void resumeSyncsAfterTenMinutesAway_data() {
    QTest::addColumn<QString>("leaveAs");
    QTest::addColumn<qint64>("awayMs");
    QTest::addColumn<int>("syncs");
    // The limit is strict: exactly 600,000 ms away asks for no sync, one millisecond more asks for
    // one. The last two rows wait a full hour and still get none, because without an inactive or
    // paused step there is no departure time to measure from.
    QTest::newRow("exactly 600,000 ms") << u"inactive"_s << qint64(600'000) << 0;
    QTest::newRow("600,001 ms") << u"inactive"_s << qint64(600'001) << 1;
    QTest::newRow("paused, 600,001 ms") << u"paused"_s << qint64(600'001) << 1;
    QTest::newRow("hidden stores no time") << u"hidden"_s << qint64(3'600'000) << 0;
    QTest::newRow("first resume") << QString() << qint64(3'600'000) << 0;
  }
  void resumeSyncsAfterTenMinutesAway() {
    QFETCH(QString, leaveAs);
    QFETCH(qint64, awayMs);
    QFETCH(int, syncs);
    ShellFixture f;
    MainPagerState state(f.ports.get());
    f.services.handTo(&state);
    using L = MainPagerState::Lifecycle;
    // An empty leaveAs matches none of these branches, so the "first resume" row goes straight to
    // resumed.
    if (leaveAs == u"inactive"_s) state.didChangeAppLifecycleState(L::inactive);
    if (leaveAs == u"paused"_s) state.didChangeAppLifecycleState(L::paused);
    if (leaveAs == u"hidden"_s) state.didChangeAppLifecycleState(L::hidden);
    // The fixture's clock is moved by hand, so an hour away takes no real time.
    f.settings.env.clock().advanceMs(awayMs);
    state.didChangeAppLifecycleState(L::resumed);
    QCOMPARE(f.syncs(), syncs);
  }

  void lifecycleFollowsTheApplicationState_data() {
    QTest::addColumn<Qt::ApplicationState>("qt");
    QTest::addColumn<MainPagerState::Lifecycle>("expected");
    QTest::newRow("active") << Qt::ApplicationActive << MainPagerState::Lifecycle::resumed;
    QTest::newRow("inactive") << Qt::ApplicationInactive << MainPagerState::Lifecycle::inactive;
    QTest::newRow("hidden") << Qt::ApplicationHidden << MainPagerState::Lifecycle::hidden;
    // The names part here: what Qt calls suspended is paused for the window, and so, like
    // inactive, it starts the time away.
    QTest::newRow("suspended") << Qt::ApplicationSuspended << MainPagerState::Lifecycle::paused;
  }
  void lifecycleFollowsTheApplicationState() {
    QFETCH(Qt::ApplicationState, qt);
    QFETCH(MainPagerState::Lifecycle, expected);
    QCOMPARE(MainPagerState::lifecycleOf(qt), expected);
  }

  // Steps: "c<index>" a plain controller change, "a<index>" an animated one, a number an
  // animation tick; the callbacks are what the helper reported.
  void fastSwitchFollowsSwipesNotTaps_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QList<int>>("callbacks");
    // A tick is a position between tab indexes. From 0 the position 0.2 is too little, while 0.5
    // already counts as half-way and reports 1 without waiting for the page to settle.
    QTest::newRow("half-way calls back at once") << QStringList{u"c0"_s, u"0.2"_s, u"0.5"_s} << QList<int>{1};
    QTest::newRow("once per swipe") << QStringList{u"c0"_s, u"0.5"_s, u"0.7"_s, u"0.9"_s} << QList<int>{1};
    // The report can be taken back: 0.6 announces tab 1, and falling to 0.3 announces tab 0 again.
    // The next row shows the exception, a jump straight to 0, which stays silent.
    QTest::newRow("back under half-way reverts") << QStringList{u"c0"_s, u"0.6"_s, u"0.3"_s} << QList<int>{1, 0};
    QTest::newRow("back to exactly 0 does not revert") << QStringList{u"c0"_s, u"0.6"_s, u"0"_s} << QList<int>{1};
    // The direction follows from the settled index: 0.5 seen from 1 is a swipe down to 0, the same
    // position that means 1 when seen from 0.
    QTest::newRow("leftwards from 1") << QStringList{u"c1"_s, u"0.5"_s} << QList<int>{0};
    // The plain change to 1 makes 1 the new starting point. The tick 0.4 is then more than
    // half-way towards 0 and is reported; measured from 0 it would have been too little.
    QTest::newRow("settled swipe, then another")
        << QStringList{u"c0"_s, u"0.5"_s, u"1"_s, u"c1"_s, u"0.4"_s} << QList<int>{1, 0};
    // An animated change silences the ticks that follow, even past half-way, until a plain change
    // marks the end of the animation. A tap therefore does not report the tabs it passes.
    QTest::newRow("a tapped tab's animation is silent")
        << QStringList{u"c0"_s, u"a1"_s, u"0.3"_s, u"0.5"_s, u"0.9"_s, u"1"_s, u"c1"_s} << QList<int>{};
    QTest::newRow("after the tap, swipes report again")
        << QStringList{u"c0"_s, u"a1"_s, u"0.5"_s, u"c1"_s, u"0.5"_s} << QList<int>{0};
    QTest::newRow("under half-way nothing") << QStringList{u"c0"_s, u"0.49"_s, u"0.1"_s} << QList<int>{};
  }
  void fastSwitchFollowsSwipesNotTaps() {
    QFETCH(QStringList, steps);
    QFETCH(QList<int>, callbacks);
    QList<int> called;
    FastSwitchTabHelp help([&called](int index) { called << index; });
    QSignalSpy switched(&help, &FastSwitchTabHelp::switched);
    for (const QString& step : steps) {
      if (step.startsWith(u'c'))
        help.controllerChanged(step.mid(1).toInt(), false);
      else if (step.startsWith(u'a'))
        help.controllerChanged(step.mid(1).toInt(), true);
      else
        help.animationTick(step.toDouble());
    }
    QCOMPARE(called, callbacks);
    // The signal must be raised exactly as often as the callback, so users of either see the same
    // switches.
    QCOMPARE(switched.size(), callbacks.size());
  }

  void subTabTitlesCarryTheRecipeCount_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("second");
    // A count of zero drops the brackets instead of showing "(0)".
    QTest::newRow("none") << 0 << u"recipes"_s;
    QTest::newRow("twelve") << 12 << u"recipes(12)"_s;
  }
  void subTabTitlesCarryTheRecipeCount() {
    QFETCH(int, count);
    QFETCH(QString, second);
    QCOMPARE(HomePagerLogic::myTabs(count), (QStringList{u"首页"_s, second}));
  }

  void theCountFollowsTheRecipeHolder() {
    HolderFixture holders;  // a session's holders; the shell's fixture comes after its storage
    ShellFixture f;
    f.ports->count = 3;
    HomePagerLogic home(f.ports.get(), &f.kit);
    f.services.handTo(&home);
    QCOMPARE(home.tabTitles().at(1), u"recipes(3)"_s);
    QSignalSpy changed(&home, &HomePagerLogic::recipeCountChanged);
    f.ports->count = 4;
    // The count is read again only for TAG_NO_TAG_LIST. For this tag the page keeps quiet, though
    // the port already answers 4.
    home.refreshedWith(u"TAG_RECIPE_LIST"_s);
    QCOMPARE(changed.size(), 0);
    home.refreshedWith(u"TAG_NO_TAG_LIST"_s);
    QCOMPARE(home.tabTitles().at(1), u"recipes(4)"_s);

    // Given the session's holder, the page follows the holder's own announcements.
    home.setRecipes(&holders.h->recipes);
    f.ports->count = 5;
    // The same rule holds for the holder's signal, which carries several tags at once: one
    // TAG_NO_TAG_LIST among them is enough, and without it the title keeps the old 4 while the
    // port says 5.
    Q_EMIT holders.h->recipes.listsChanged({RecipeController::TAG_CHECK_LIST});
    QCOMPARE(home.tabTitles().at(1), u"recipes(4)"_s);
    Q_EMIT holders.h->recipes.listsChanged({RecipeController::TAG_RECIPE_LIST, RecipeController::TAG_NO_TAG_LIST});
    QCOMPARE(home.tabTitles().at(1), u"recipes(5)"_s);
  }

  void subTabsSwitchOrScrollAndAreKept() {
    ShellFixture f;
    {
      HomePagerLogic home(f.ports.get(), &f.kit);
      f.services.handTo(&home);
      QSignalSpy toTop(&home, &HomePagerLogic::jumpToTop);
      home.tapSubTab(0);  // the shown one: scroll
      QCOMPARE(toTop.size(), 1);
      home.tapSubTab(1);
      QCOMPARE(home.selectIndex(), 1);
      QCOMPARE(toTop.size(), 1);
      home.swiped(1);  // already there: nothing recorded again
    }
    // Of the three gestures only the real change of sub-tab is recorded; the scroll and the swipe
    // to the page already shown add nothing.
    QCOMPARE(f.events(), QStringList{u"product_surface_viewed - surface=recipe_library entry=navigation"_s});
    // A new page after the first one is gone, so index 1 can only come from what was stored.
    HomePagerLogic again(f.ports.get(), &f.kit);
    f.services.handTo(&again);
    QCOMPARE(again.selectIndex(), 1);
  }

  void importOptionsAreTheHomePagesOwn() {
    auto cancellation = std::make_shared<RecipeImportCancellation>();
    const RecipeImportOptions options = HomePagerLogic::importOptions(cancellation);
    // Compares the pointers: the options must carry this very token, because the cancel button
    // acts on the page's copy and the importer watches the one in the options.
    QCOMPARE(options.cancellation, cancellation);
    // The page waits ten seconds, far less than the three minutes of interactiveTimeout. Both are
    // pinned so that a change of one is not taken for the other.
    QCOMPARE(options.timeout, std::chrono::milliseconds(10'000));
    QCOMPARE(RecipeImportOptions::interactiveTimeout, std::chrono::milliseconds(180'000));
    QVERIFY(options.fetchPolicy.headers.isEmpty());
    QCOMPARE(options.fetchPolicy.maxRedirects, 5);
    QVERIFY(options.fetchPolicy.useCookies);
    QVERIFY(options.readyCondition.selectors.isEmpty());
    QCOMPARE(options.readyCondition.timeoutMilliseconds, 5000);
    QCOMPARE(options.readyCondition.settleMilliseconds, 400);
  }

  void webImport_data() {
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<bool>("clipboardThrows");
    QTest::addColumn<Import>("import");
    QTest::addColumn<bool>("otherDialogOpen");
    QTest::addColumn<QStringList>("imported");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("finished");  // outcome and failure category
    QTest::addColumn<bool>("loadingShown");
    QTest::addColumn<QStringList>("details");
    QTest::addColumn<int>("editors");
    QTest::addColumn<int>("syncs");
    const QString empty = HomePagerLogic::kEmptyClipboardTip;
    const QString noAddress = HomePagerLogic::kNoAddressTip;
    QTest::newRow("empty clipboard") << QString() << false << Import::named << false << QStringList{} << empty
                                     << u"failure validation"_s << false << QStringList{} << 0 << 0;
    QTest::newRow("blank clipboard") << u"   "_s << false << Import::named << false << QStringList{} << empty
                                     << u"failure validation"_s << false << QStringList{} << 0 << 0;
    QTest::newRow("unreadable clipboard") << QString() << true << Import::named << false << QStringList{} << empty
                                          << u"failure validation"_s << false << QStringList{} << 0 << 0;
    QTest::newRow("upper-case address") << u"HTTP://X"_s << false << Import::named << false << QStringList{}
                                        << noAddress << u"failure validation"_s << false << QStringList{} << 0 << 0;
    QTest::newRow("trimmed, named: detail and sync")
        << u"  https://a  "_s << false << Import::named << false << QStringList{u"https://a"_s} << QString()
        << u"success"_s << true << QStringList{u"r1"_s} << 0 << 1;
    // The importer gets the whole trimmed text, not just the address cut out of it.
    QTest::newRow("address inside text") << u"看看 https://a/b 这个"_s << false << Import::named << false
                                         << QStringList{u"看看 https://a/b 这个"_s} << QString() << u"success"_s << true
                                         << QStringList{u"r1"_s} << 0 << 1;
    // A recipe without a name opens in the editor instead of the detail page, and no sync is asked
    // for at this point.
    QTest::newRow("unnamed: editor, no sync")
        << u"https://a"_s << false << Import::unnamed << false << QStringList{u"https://a"_s} << QString()
        << u"success"_s << true << QStringList{} << 1 << 0;
    QTest::newRow("cancel") << u"https://a"_s << false << Import::userCancels << false << QStringList{u"https://a"_s}
                            << QString() << u"cancel"_s << true << QStringList{} << 0 << 0;
    // A failure always ends with a word: the importer's own, else the generic one.
    QTest::newRow("no recipe, no message") << u"https://a"_s << false << Import::none << false
                                           << QStringList{u"https://a"_s} << HomePagerLogic::kImportThrewTip
                                           << u"failure parse"_s << true << QStringList{} << 0 << 0;
    QTest::newRow("no recipe, importer's message")
        << u"https://a"_s << false << Import::refused << false << QStringList{u"https://a"_s}
        << u"网站拒绝了访问，请尝试在网页中打开"_s << u"failure parse"_s << true << QStringList{} << 0 << 0;
    QTest::newRow("import throws") << u"https://a"_s << false << Import::throws << false << QStringList{u"https://a"_s}
                                   << HomePagerLogic::kImportThrewTip << u"failure parse"_s << true << QStringList{}
                                   << 0 << 0;
    QTest::newRow("another dialog open: no loading dialog")
        << u"https://a"_s << false << Import::named << true << QStringList{u"https://a"_s} << QString() << u"success"_s
        << false << QStringList{u"r1"_s} << 0 << 1;
  }
  void webImport() {
    QFETCH(QString, clipboard);
    QFETCH(bool, clipboardThrows);
    QFETCH(Import, import);
    QFETCH(bool, otherDialogOpen);
    QFETCH(QStringList, imported);
    QFETCH(QString, tip);
    QFETCH(QString, finished);
    QFETCH(bool, loadingShown);
    QFETCH(QStringList, details);
    QFETCH(int, editors);
    QFETCH(int, syncs);

    ShellFixture f;
    f.services.clipboardText = clipboard;
    f.services.clipboardThrows = clipboardThrows;
    FakeDialogHost& dialogs = *f.dialogs;
    // Puts a kit dialog on the stack before the import, the case in which the page must not add
    // its own loading dialog.
    if (otherDialogOpen) {
      DialogHost::Route message;
      message.kitRoute = true;
      dialogs.push(message);
    }
    // Taken after that push, so the differences below count only the dialogs of the import itself.
    const qsizetype routesBefore = dialogs.everPushed.size();
    bool loadingWasOpen = false;
    f.ports->importer = [&](const RecipeImportOptions& options) -> std::optional<RecipeInfo> {
      // Looks while the import is still running; afterwards the dialog would be gone. Both
      // conditions are needed, since a dialog opened earlier would make isKitDialogOnTop() true
      // without any loading dialog.
      loadingWasOpen = dialogs.everPushed.size() > routesBefore && dialogs.isKitDialogOnTop();
      switch (import) {
      case Import::named: return importedRecipe(u"r1"_s, u"番茄炒蛋"_s);
      // The name is present but holds a null string, which the page has to treat as no name.
      case Import::unnamed: return importedRecipe(u"r2"_s, QString());
      case Import::none: return std::nullopt;
      case Import::refused: f.ports->importMessage = u"网站拒绝了访问，请尝试在网页中打开"_s; return std::nullopt;
      case Import::throws: throw std::runtime_error("no network");
      case Import::userCancels: {
        // The cancel button of the loading dialog, as the user presses it.
        auto* invoker = qvariant_cast<ActionInvoker*>(dialogs.routes.constLast().route.properties.value(u"invoker"_s));
        if (invoker) invoker->cancel();
        // The importer consults the token itself. If the press had not reached it, a recipe named
        // "x" would come back and the empty details list of the cancel row would not match.
        return options.cancellation && options.cancellation->isCancelled()
                   ? std::nullopt
                   : std::optional(importedRecipe(u"x"_s, u"x"_s));
      }
      }
      return std::nullopt;
    };

    HomePagerLogic home(f.ports.get(), &f.kit);

    f.services.handTo(&home);
    QSignalSpy tips(&home, &HomePagerLogic::tip);
    runTask(home.addRecipeFormHtmlTask());
    // What the task queued on its way out (the loading dialog's close) is done.
    QCoreApplication::processEvents();
    // processEvents() alone can leave deleteLater() requests pending, so they are delivered
    // explicitly before the routes are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    QCOMPARE(f.ports->importedTexts, imported);
    // At most one tip is shown for each import, and an empty expected tip means that no signal was
    // raised at all.
    QCOMPARE(tips.size(), tip.isEmpty() ? 0 : 1);
    QCOMPARE(tips.isEmpty() ? QString() : tips.constFirst().at(0).toString(), tip);
    // Only the clipboard tips offer the usage guide.
    if (!tips.isEmpty()) QCOMPARE(tips.constFirst().at(1).toBool(), tip == HomePagerLogic::kEmptyClipboardTip || tip == HomePagerLogic::kNoAddressTip);
    QCOMPARE(loadingWasOpen, loadingShown);
    QCOMPARE(dialogs.everPushed.size() - routesBefore, loadingShown ? 1 : 0);
    // The loading dialog is gone in every outcome; another dialog stays.
    QCOMPARE(dialogs.routes.size(), otherDialogOpen ? 1 : 0);
    QCOMPARE(f.ports->details, details);
    QCOMPARE(f.ports->editors.size(), editors);
    QCOMPARE(f.syncs(), syncs);
    // Builds the line from the table's short form: "failure parse" becomes "outcome=failure
    // failure_category=parse", while "success" has no second word and so no category field.
    const QString finishedLine =
        u"recipe_capture_finished action-1 method=web_import outcome="_s + finished.section(u' ', 0, 0) +
        (finished.contains(u' ') ? u" failure_category="_s + finished.section(u' ', 1) : QString());
    // In this table each start has its finish, even when the clipboard was refused before anything
    // was fetched.
    QCOMPARE(f.events(),
             (QStringList{u"recipe_capture_started action-1 method=web_import entry_point=home"_s, finishedLine}));
  }

  void webImportWithoutAnalyticsRecordsNothing() {
    ShellFixture f(false);
    f.services.clipboardText = u"https://a"_s;
    f.ports->importer = [](const RecipeImportOptions&) { return std::optional(importedRecipe(u"r1"_s, u"汤"_s)); };
    HomePagerLogic home(f.ports.get(), &f.kit);
    f.services.handTo(&home);
    runTask(home.addRecipeFormHtmlTask());
    // Import and navigation do not depend on the recorder: the detail page opens although it never
    // started.
    QCOMPARE(f.ports->details, QStringList{u"r1"_s});
  }

  // A page that goes while the import runs: nothing is opened and the dialog still closes.
  void aClosedPageEndsTheImportSilently() {
    ShellFixture f;
    f.services.clipboardText = u"https://a"_s;
    HomePagerLogic home(f.ports.get(), &f.kit);
    f.services.handTo(&home);
    f.ports->importer = [&home](const RecipeImportOptions&) {
      // The page goes after the import has begun but before its result is back. The recipe
      // returned next is a named one, which on a mounted page would open the detail and ask for a
      // sync.
      home.setMounted(false);
      return std::optional(importedRecipe(u"r1"_s, u"汤"_s));
    };
    runTask(home.addRecipeFormHtmlTask());
    QVERIFY(f.ports->details.isEmpty());
    QCOMPARE(f.syncs(), 0);
    QVERIFY(f.dialogs->routes.isEmpty());
    QCOMPARE(f.events().size(), 1);  // started only
  }

  void addActionsReachTheirNeighbours() {
    ShellFixture f;
    HomePagerLogic home(f.ports.get(), &f.kit);
    f.services.handTo(&home);
    home.addRecipe();
    home.addRecipeFromFile();
    home.openUsageGuide(u"first"_s);
    home.startTasks();
    // addRecipe() and openUsageGuide() have reached the ports by the time they return, so they are
    // compared directly. The file pick and the start tasks may need the event loop, hence the
    // retrying checks.
    QCOMPARE(f.ports->adds, 1);
    QTRY_COMPARE(f.ports->filePicks, 1);
    QCOMPARE(f.ports->guideDocTypes, QStringList{u"first"_s});
    QTRY_COMPARE(f.ports->startTaskRuns, 1);
  }
};

// The generated moc code is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_MAIN(TestMainShell)
#include "tst_main_shell.moc"
