// The search page: the text listener, the numbered searches, the recent searches, the tag
// search, deletions while results show, the developer codes, and the page without a QML
// warning.

#include "app/config/app_config.h"
#include "app/navigation/navigator.h"
#include "app/session/session_parts.h"
#include "card_world.h"
#include "pager/search/search_logic.h"
#include "page_input.h"
#include "qml_page_harness.h"
#include "model_watch.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A notebook of soups and a bread, the bread under a tag, with a logic over it that counts
// the searches it starts.
struct SearchWorld {
  QmlPageHarness harness;
  CardWorld world;
  SearchLogic logic;
  const bool m_logicModelsWatched = ModelWatch::watchModelsOf(&logic);
  QStringList searched;
  QString tagUid;
  QString breadId;

  SearchWorld() {
    world.addRecipe(u"Tomato soup"_s);
    world.addRecipe(u"Onion soup"_s);
    breadId = world.addRecipe(u"Bread"_s).uid;
    TagInfo t = TagInfo::newData(u"Baking"_s, u"100"_s, 0);
    world.db->tagDao().addBean(t);
    tagUid = t.uid;
    world.h->tags.load();
    world.h->tags.linkRecipeTag(breadId, tagUid);
    world.h->tags.load();
    world.h->recipes.load();
    logic.setRecipes(&world.h->recipes);
    logic.setTags(&world.h->tags);
    logic.setSearcher([this](QStringList words) -> QCoro::Task<RecipeSearchGroups> {
      searched << words.join(u' ');
      co_return world.h->recipes.searchRecipeType(words);
    });
  }
  [[nodiscard]] QStringList titles() {
    QStringList out;
    auto* groups = logic.state()->groups();
    for (int i = 0; i < groups->count(); ++i) out << groups->data(groups->index(i), Qt::UserRole + 2).toString();
    return out;
  }
};

}  // namespace

class TestSearchPage : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Only a changed text searches: the same text (a cursor move or a selection) does not; two
  // letters search twice; an empty box goes back to the history without a search.
  void textListener() {
    SearchWorld w;
    w.logic.setBoxText(u"s"_s);
    w.logic.setBoxText(u"so"_s);
    QCOMPARE(w.searched, (QStringList{u"s"_s, u"so"_s}));
    QCOMPARE(w.logic.state()->pagerType(), int(SearchState::SearchResult));
    w.logic.setBoxText(u"so"_s);
    QCOMPARE(w.searched.size(), 2);
    w.logic.setBoxText(QString());
    QCOMPARE(w.searched.size(), 2);
    QCOMPARE(w.logic.state()->pagerType(), int(SearchState::Normal));
    w.logic.setBoxText(u"xyz"_s);
    QCOMPARE(w.logic.state()->pagerType(), int(SearchState::Empty));
  }

  // Without a searcher of its own the page searches through the holder, as the program does.
  void searchesThroughTheHolder() {
    QmlPageHarness harness;
    CardWorld world;
    world.addRecipe(u"Tomato soup"_s);
    world.addRecipe(u"Bread"_s);
    world.h->tags.load();
    world.h->recipes.load();
    SearchLogic logic;
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    logic.setRecipes(&world.h->recipes);
    logic.setTags(&world.h->tags);
    logic.setBoxText(u"soup"_s);
    QTRY_COMPARE(logic.state()->pagerType(), int(SearchState::SearchResult));
    auto* groups = logic.state()->groups();
    QVERIFY(groups->count() > 0);
    const int countRole = groups->roleNames().key("count");
    QCOMPARE(groups->data(groups->index(0), countRole).toInt(), 1);
  }

  // A search that finishes after a newer one leaves the newer results standing.
  void aStaleSearchCompletingLate() {
    SearchWorld w;
    QObject gate;
    bool held = true;
    w.logic.setSearcher([&](QStringList words) -> QCoro::Task<RecipeSearchGroups> {
      if (held && words == QStringList{u"bread"_s}) {
        held = false;
        auto open = qCoro(&gate, &QObject::objectNameChanged);
        co_await std::move(open);
      }
      co_return w.world.h->recipes.searchRecipeType(words);
    });
    w.logic.setBoxText(u"bread"_s);  // held back
    w.logic.setBoxText(u"soup"_s);
    const QStringList soupTabs = w.titles();
    QVERIFY(!soupTabs.isEmpty());
    gate.setObjectName(u"go"_s);
    QTest::qWait(10);  // nothing may change: time for a stray search to answer
    QCOMPARE(w.titles(), soupTabs);
  }

  // Recent searches: the search action adds the word in front without a duplicate, a word
  // with "&" survives a restart, at most 7 come back, and clearing empties both.
  void history() {
    SearchWorld w;
    w.logic.setBoxText(u"a&b"_s);
    w.logic.onEditingComplete();
    QCOMPARE(w.logic.state()->history(), QStringList{u"a&b"_s});
    for (int i = 0; i < 8; ++i) w.logic.addHistory(u"w"_s + QString::number(i));
    w.logic.addHistory(u"w3"_s);
    QCOMPARE(w.logic.state()->history().count(u"w3"_s), 1);
    QCOMPARE(w.logic.state()->history().constFirst(), u"w3"_s);
    SearchLogic again;  // a restart reads what was stored
    QVERIFY(ModelWatch::watchModelsOf(&again));
    again.setRecipes(&w.world.h->recipes);
    QCOMPARE(again.state()->history().size(), 7);
    // A result scroll adds the box text only when it is not first already.
    w.logic.setBoxText(u"soup"_s);
    w.logic.onResultScrolled();
    QCOMPARE(w.logic.state()->history().constFirst(), u"soup"_s);
    const QStringList before = w.world.settings.history;
    w.logic.onResultScrolled();
    QCOMPARE(w.world.settings.history, before);
    w.logic.clearHistory();
    QVERIFY(w.logic.state()->history().isEmpty());
    QVERIFY(w.world.settings.history.isEmpty());
  }

  // A tag search: one tab "分类(n)", the name in the box and not searched; a gone tag says
  // so and changes nothing.
  void tagSearch() {
    SearchWorld w;
    QSignalSpy snack(&w.logic, &SearchLogic::snackBar);
    w.logic.tagSearch(u"gone"_s);
    QCOMPARE(snack.size(), 1);
    QCOMPARE(w.logic.state()->pagerType(), int(SearchState::Normal));
    w.logic.tagSearch(w.tagUid);
    QCOMPARE(w.titles(), QStringList{u"分类(1)"_s});
    QCOMPARE(w.logic.boxText(), u"Baking"_s);
    QVERIFY(w.searched.isEmpty());
    QCOMPARE(w.logic.state()->pagerType(), int(SearchState::SearchResult));
  }

  // A deleted recipe leaves every tab; an emptied tab stays with its zero; an equal number
  // of groups keeps the tab, another number starts at the first.
  void deletionsAndTabs() {
    SearchWorld w;
    w.logic.setBoxText(u"soup"_s);
    w.logic.state()->setCurrentTab(1);
    w.logic.tagSearch(w.tagUid);  // one group: the first tab
    QCOMPARE(w.logic.state()->currentTab(), 0);
    QTest::qWait(1100);  // the tag's name is not searched for a second
    w.logic.setBoxText(u"bread"_s);
    const int groups = w.logic.state()->groups()->count();
    QVERIFY(groups >= 2);  // "全部" and "名称" at least
    w.logic.state()->setCurrentTab(1);
    w.logic.setBoxText(u"brea"_s);  // as many groups
    QCOMPARE(w.logic.state()->currentTab(), 1);
    w.world.h->recipes.delRecipe(w.breadId);
    QCOMPARE(w.logic.state()->groups()->count(), groups);
    for (const QString& title : w.titles()) QVERIFY2(title.endsWith(u"(0)"_s), qPrintable(title));
    QCOMPARE(w.logic.state()->rowsOf(0)->count(), 0);
  }

  void dayCodeGolden() { QCOMPARE(SearchLogic::dayCode(QDate(2024, 3, 5)), u"f844"_s); }

  void devCommands_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("command");
    const SearchDevCodes c;
    const QString d = u"f844"_s;
    QTest::newRow("day code") << c.dayCodeCommand << int(SearchLogic::DayCode);
    QTest::newRow("inside a longer text") << (u"x"_s + c.dayCodeCommand) << int(SearchLogic::NoCommand);
    QTest::newRow("sync error") << d + c.syncErrorSuffix << int(SearchLogic::SyncErrorZip);
    QTest::newRow("v1") << d + c.v1Suffix << int(SearchLogic::V1Zip);
    QTest::newRow("v2") << d + c.v2Suffix << int(SearchLogic::V2Zip);
    QTest::newRow("all") << d + c.allSuffix << int(SearchLogic::AllZip);
    QTest::newRow("log") << d + c.logSuffix << int(SearchLogic::DiagnosticLog);
    QTest::newRow("reset") << d + c.resetSuffix << int(SearchLogic::ResetMigration);
    QTest::newRow("rule test") << c.ruleTest << int(SearchLogic::RuleTest);
    QTest::newRow("root") << c.rootMode << int(SearchLogic::RootMode);
    QTest::newRow("counters") << d + c.countersSuffix << int(SearchLogic::SyncCounters);
    QTest::newRow("another day") << u"0000"_s + c.logSuffix << int(SearchLogic::NoCommand);
    QTest::newRow("suffix alone") << c.logSuffix << int(SearchLogic::NoCommand);
    QTest::newRow("plain word") << u"soup"_s << int(SearchLogic::NoCommand);
    // The suffix lengths the codes are known by.
    QCOMPARE(c.syncErrorSuffix.size(), 15);
    QCOMPARE(c.v1Suffix.size(), 14);
    QCOMPARE(c.v2Suffix.size(), 14);
    QCOMPARE(c.allSuffix.size(), 10);
    QCOMPARE(c.logSuffix.size(), 16);
    QCOMPARE(c.resetSuffix.size(), 16);
    QCOMPARE(c.countersSuffix.size(), 13);
  }
  void devCommands() {
    QFETCH(QString, text);
    QFETCH(int, command);
    QCOMPARE(int(SearchLogic::devCommandOf(text, u"f844"_s, SearchDevCodes())), command);
  }

  // Through the listener: "pin_cue" becomes the day code (then searched), the root code
  // switches root mode on, the reset asks first and does nothing else.
  void devCommandsThroughTheBox() {
    SearchWorld w;
    w.logic.setToday(QDate(2024, 3, 5));
    w.logic.setBoxText(u"pin_cue"_s);
    QCOMPARE(w.logic.boxText(), u"f844"_s);
    QCOMPARE(w.searched, QStringList{u"f844"_s});
    w.logic.setBoxText(u"use_boss5316"_s);
    QVERIFY(w.world.settings.rootMode);
    QSignalSpy asked(&w.logic, &SearchLogic::confirmResetRequested);
    w.logic.setBoxText(u"f844_reset_migration"_s);
    QCOMPARE(asked.size(), 1);
  }

  // The codes are release settings: changed ones replace the defaults (an empty entry keeps
  // its default), and the page takes the release configuration's through the session.
  void devCodesAreReleaseSettings() {
    SearchWorld w;
    QVariantMap codes = ReleaseConfiguration().searchDevCodes.toMap();
    codes[u"rootMode"_s] = u"sudo_soup"_s;
    codes[u"dayCodeCommand"_s] = QString();
    w.logic.setProperty("devCodes", codes);
    w.logic.setBoxText(u"use_boss5316"_s);
    QVERIFY(!w.world.settings.rootMode);
    w.logic.setBoxText(u"sudo_soup"_s);
    QVERIFY(w.world.settings.rootMode);
    QCOMPARE(w.logic.property("devCodes").toMap().value(u"dayCodeCommand"_s).toString(), u"pin_cue"_s);

    w.harness.provide<SessionParts>(std::make_shared<WorldSession>(w.world));
    auto page = w.harness.load(u"pager/search/SearchPage.qml"_s);
    QVERIFY2(page, qPrintable(w.harness.problems().join(u'\n')));
    auto* logic = page->property("logic").value<SearchLogic*>();
    QCOMPARE(logic->devCodeMap(), ReleaseConfiguration::current().searchDevCodes.toMap());
    SL_VERIFY_NO_QML_PROBLEMS(w.harness);
  }

  // The page over the session: typing shows the result tabs, the clear button the history
  // with the tag tree, a tag tap the tag's tab; no QML warning.
  void pageWithoutWarnings() {
    SearchWorld w;
    w.harness.provide<SessionParts>(std::make_shared<WorldSession>(w.world));
    auto page = w.harness.load(u"pager/search/SearchPage.qml"_s);
    QVERIFY2(page, qPrintable(w.harness.problems().join(u'\n')));
    auto* item = qobject_cast<QQuickItem*>(page.get());
    auto* box = QmlPageHarness::findItem(item, u"searchBox"_s);
    QVERIFY(box);
    box->setProperty("text", u"soup"_s);
    w.harness.settle();
    QVERIFY(QmlPageHarness::findItem(item, u"resultView"_s)->isVisible());
    QVERIFY(QmlPageHarness::findItem(item, u"resultList"_s));
    // More results than fit: the list shows its scroll bar without being moved first.
    item->setSize(QSizeF(500, 220));
    w.harness.settle();
    auto* bar = QmlPageHarness::findItem(item, u"resultScrollBar"_s);
    QVERIFY(bar);
    QTRY_VERIFY(bar->isVisible());
    QCOMPARE(bar->property("policy").toInt(), 2);  // ScrollBar.AlwaysOn
    QMetaObject::invokeMethod(QmlPageHarness::findItem(item, u"searchClear"_s), "clicked");
    w.harness.settle();
    QVERIFY(QmlPageHarness::findItem(item, u"historyView"_s)->isVisible());
    QCOMPARE(box->property("text").toString(), QString());
    auto* logic = page->property("logic").value<SearchLogic*>();
    logic->tagSearch(w.tagUid);
    w.harness.settle();
    QCOMPARE(box->property("text").toString(), u"Baking"_s);
    QTest::qWait(1100);  // the second in which the tag's name is not searched is what is tested
    box->setProperty("text", u"zzz"_s);
    w.harness.settle();
    QVERIFY(QmlPageHarness::findItem(item, u"searchEmpty"_s)->isVisible());
    SL_VERIFY_NO_QML_PROBLEMS(w.harness);
  }

  // With the keyboard: Tab leaves the box for the result list, which shows its ring on a row;
  // Down moves it, the Menu key opens that row's menu, and Enter opens its recipe as a click
  // does. The list is one Tab stop: the next Tab leaves it, passing no row's button.
  void theKeyboardOpensAResult() {
    SearchWorld w;
    w.harness.provide<SessionParts>(std::make_shared<WorldSession>(w.world));
    auto layer = w.harness.loadText(QmlPageHarness::kNavigatorLayer);
    auto* root = qobject_cast<QQuickItem*>(layer.get());
    QVERIFY2(root, qPrintable(w.harness.problems().join(u'\n')));
    root->setSize({500, 600});
    Navigator& nav = *Navigator::instance();
    nav.replaceAll(QmlPageHarness::moduleUrl(u"pager/search/SearchPage.qml"_s));
    w.harness.settle();
    QQuickWindow* window = root->window();
    window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window));
    page_input::waitStill(window);
    auto* box = QmlPageHarness::findItem(root, u"searchBox"_s);
    QVERIFY(box);
    box->forceActiveFocus();
    for (const char c : {'s', 'o', 'u', 'p'}) QTest::keyClick(window, c);
    w.harness.settle();
    QQuickItem* list = nullptr;
    QTRY_VERIFY((list = QmlPageHarness::findItem(root, u"resultList"_s)) && list->isVisible());
    for (int i = 0; i < 10 && !list->hasActiveFocus(); ++i) {
      QTest::keyClick(window, Qt::Key_Tab);
      w.harness.settle();
    }
    QVERIFY(list->hasActiveFocus());
    QCOMPARE(list->property("currentIndex").toInt(), 0);
    auto* ring = list->property("highlightItem").value<QQuickItem*>();
    QVERIFY(ring && ring->isVisible());
    QTest::keyClick(window, Qt::Key_Down);
    QCOMPARE(list->property("currentIndex").toInt(), 1);
    const auto inList = [&] {
      for (QQuickItem* i = window->activeFocusItem(); i; i = i->parentItem())
        if (i == list) return true;
      return false;
    };
    QTest::keyClick(window, Qt::Key_Tab);
    w.harness.settle();
    QVERIFY2(!inList(), qPrintable(window->activeFocusItem()->objectName()));
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    w.harness.settle();
    QVERIFY(list->hasActiveFocus());
    QCOMPARE(list->property("currentIndex").toInt(), 1);
    auto* menu = root->findChild<QObject*>(u"recipeContextMenu"_s);
    QVERIFY(menu);
    QTest::keyClick(window, Qt::Key_Menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    QTest::keyClick(window, Qt::Key_Escape);
    QTRY_VERIFY(!menu->property("opened").toBool());
    QTRY_VERIFY(list->hasActiveFocus());
    QString expected;
    QMetaObject::invokeMethod(list->property("model").value<QObject*>(), "uidAt", Q_RETURN_ARG(QString, expected),
                              Q_ARG(int, 1));
    QVERIFY(!expected.isEmpty());
    QTest::keyClick(window, Qt::Key_Return);
    w.harness.settle();
    QTRY_VERIFY(nav.currentItem() && nav.currentItem()->objectName() == u"detailsPage"_s);
    QCOMPARE(nav.currentItem()->property("recipeId").toString(), expected);
    nav.replaceAll(QmlPageHarness::moduleUrl(u"view/widget/PagerLoading.qml"_s));
    w.harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(w.harness);
  }
};

QTEST_MAIN(TestSearchPage)
#include "tst_search_page.moc"
