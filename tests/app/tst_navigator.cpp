// The navigator over a stand-in page stack: results, replace-all, dialogs removed wherever
// they stand, back with interceptors and blocking routes, and flags.

#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "run_task.h"
#include "app_test_env.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Records the calls a StackView would get and makes one object per page.
class FakeStack : public QObject {
  Q_OBJECT
public:
  QList<QObject*> items;
  QStringList calls;
  // A popped page stays until its leaving move ends: here until the test destroys it.
  bool keepPopped = false;
  QList<QObject*> leaving;

  Q_INVOKABLE QVariant pushPage(const QVariant& url, const QVariant& properties) {
    calls.append(u"push "_s + url.toUrl().toString());
    return QVariant::fromValue(make(properties));
  }
  Q_INVOKABLE QVariant replaceAllPages(const QVariant& url, const QVariant& properties) {
    calls.append(u"replace "_s + url.toUrl().toString());
    qDeleteAll(items);
    items.clear();
    return QVariant::fromValue(make(properties));
  }
  Q_INVOKABLE void popPage() {
    calls.append(u"pop"_s);
    if (keepPopped)
      leaving.append(items.takeLast());
    else
      delete items.takeLast();
  }

private:
  QObject* make(const QVariant& properties) {
    auto* item = new QObject(this);
    item->setProperty("initial", properties);
    items.append(item);
    return item;
  }
};

// A popup stand-in: close() is what the navigator calls.
class FakeDialog : public QObject {
  Q_OBJECT
public:
  int closed = 0;
  Q_INVOKABLE void close() { ++closed; }
};

}  // namespace

class TestNavigator : public QObject {
  Q_OBJECT

  std::unique_ptr<AppTestEnv> m_env;
  std::unique_ptr<FakeStack> m_stack;
  std::shared_ptr<Navigator> m_nav;

private Q_SLOTS:
  void init() {
    m_env = std::make_unique<AppTestEnv>();
    m_stack = std::make_unique<FakeStack>();
    m_nav = Navigator::instance();
    m_nav->attach(m_stack.get());
    m_nav->replaceAll(QUrl(u"qrc:/home.qml"_s));
  }
  void cleanup() {
    m_nav->attach(nullptr);
    m_nav.reset();
    m_stack.reset();
    m_env.reset();
  }

  void pushCompletesWithThePopResult() {
    auto task = m_nav->push(QUrl(u"qrc:/a.qml"_s), {{u"x"_s, 1}});
    QCOMPARE(m_nav->depth(), 2);
    QCOMPARE(m_stack->items.last()->property("initial").toMap().value(u"x"_s).toInt(), 1);
    QVERIFY(m_nav->pop(u"done"_s));
    QCOMPARE(runTask(std::move(task)).toString(), u"done"_s);
    QCOMPARE(m_stack->calls.last(), u"pop"_s);
    QCOMPARE(m_nav->depth(), 1);
  }

  // Idle (nothing of closed pages left to hand back) only once the popped page is destroyed
  // and the release after it has run; a page popped and still leaving is not idle.
  void releasingLastsUntilTheClosedPageIsGoneAndReleased() {
    QTRY_VERIFY_WITH_TIMEOUT(!m_nav->isReleasing(), 5000);
    m_stack->keepPopped = true;
    auto task = m_nav->push(QUrl(u"qrc:/a.qml"_s));
    QVERIFY(m_nav->pop());
    runTask(std::move(task));
    // Nothing may end the release while the closed page is kept: a while passes, it still lasts.
    QTest::qWait(500);
    QVERIFY(m_nav->isReleasing());
    delete m_stack->leaving.takeFirst();
    QVERIFY(m_nav->isReleasing());
    QTRY_VERIFY_WITH_TIMEOUT(!m_nav->isReleasing(), 5000);
  }

  void pushNamedGivesRouteNameAndArguments() {
    auto task = m_nav->pushNamed(u"/webview"_s, {{u"uri"_s, u"https%3A%2F%2Fa.b"_s}});
    const auto initial = m_stack->items.last()->property("initial").toMap();
    QCOMPARE(initial.value(u"routeName"_s).toString(), u"/webview"_s);
    QCOMPARE(initial.value(u"routeArguments"_s).toMap().value(u"uri"_s).toString(), u"https%3A%2F%2Fa.b"_s);
    QCOMPARE(m_nav->currentRouteName(), u"/webview"_s);
    QVERIFY(m_nav->back());
    QVERIFY(!runTask(std::move(task)).isValid());
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, m_nav->pushNamed(u"/nowhere"_s));
  }

  void routesOfUnbuiltScreensShowTheComingSoonPage() {
    for (const auto& page : AppPage::pages()) {
      QVERIFY2(page.built || page.page == AppPage::comingSoonPage(), qPrintable(page.name));
    }
    QStringList names;
    for (const auto& page : AppPage::pages()) names.append(page.name);
    QCOMPARE(names, (QStringList{u"/splash"_s, u"/dev"_s, u"/main"_s, u"/edit_recipe"_s, u"/update"_s, u"/webview"_s,
                                 u"/about"_s, u"/help_word"_s, u"/set_home_card"_s, u"/set_plan_card"_s,
                                 u"/set_todo_card"_s, u"/todo_recipe"_s, u"/plan_list"_s, u"/plan_sort"_s,
                                 u"/plan_details"_s, u"/image_repair"_s, u"/meal_time"_s, u"/buy_todo"_s,
                                 u"/recipe_add_to_todo"_s}));
  }

  void replaceAllFinishesEveryRouteWithNull() {
    auto page = m_nav->push(QUrl(u"qrc:/a.qml"_s));
    FakeDialog dialog;
    Navigator::RouteOptions options;
    options.deleteOnRemove = false;
    auto shown = m_nav->showDialog(&dialog, options);
    m_nav->replaceAll(QUrl(u"qrc:/b.qml"_s));
    QCOMPARE(m_nav->depth(), 1);
    QCOMPARE(dialog.closed, 1);
    QVERIFY(!runTask(std::move(page)).isValid());
    QVERIFY(!runTask(std::move(shown)).isValid());
    QCOMPARE(m_stack->calls.last(), u"replace qrc:/b.qml"_s);
    QCOMPARE(m_stack->items.size(), 1);
  }

  void aDialogIsRemovedWhereverItStands() {
    FakeDialog lower;
    FakeDialog upper;
    Navigator::RouteOptions options;
    options.deleteOnRemove = false;
    options.kitDialog = true;
    auto first = m_nav->showDialog(&lower, options);
    options.kitDialog = false;
    options.bottomSheet = true;
    auto second = m_nav->showDialog(&upper, options);
    QVERIFY(m_nav->isKitDialogShowing());
    QVERIFY(m_nav->isBottomSheetShowing());
    // The lower dialog goes while the upper one stays on top.
    QVERIFY(m_nav->removeDialog(&lower, 7));
    QCOMPARE(runTask(std::move(first)).toInt(), 7);
    QCOMPARE(lower.closed, 1);
    QCOMPARE(upper.closed, 0);
    QVERIFY(!m_nav->isKitDialogShowing());
    QVERIFY(m_nav->isBottomSheetShowing());
    QCOMPARE(m_nav->depth(), 2);
    QVERIFY(m_nav->back());
    QVERIFY(!runTask(std::move(second)).isValid());
    QVERIFY(!m_nav->isBottomSheetShowing());
    QCOMPARE(m_stack->calls.count(u"pop"_s), 0);  // dialogs never touch the page stack
  }

  void aDestroyedDialogEndsItsRoute() {
    auto* dialog = new FakeDialog;
    auto shown = m_nav->showDialog(dialog);
    delete dialog;
    QCOMPARE(m_nav->depth(), 1);
    QVERIFY(!runTask(std::move(shown)).isValid());
  }

  void aPageBelowOthersIsNotRemoved() {
    auto a = m_nav->push(QUrl(u"qrc:/a.qml"_s));
    const int aId = m_nav->currentRouteId();
    auto b = m_nav->push(QUrl(u"qrc:/b.qml"_s));
    QVERIFY(!m_nav->removeRoute(aId));
    QCOMPARE(m_nav->depth(), 3);
    // Above the page only dialogs: it may go.
    QVERIFY(m_nav->pop());
    FakeDialog dialog;
    Navigator::RouteOptions options;
    options.deleteOnRemove = false;
    auto shown = m_nav->showDialog(&dialog, options);
    QVERIFY(m_nav->removeRoute(aId, 3));
    QCOMPARE(runTask(std::move(a)).toInt(), 3);
    // The dialog opened over the page went with it.
    QCOMPARE(m_nav->depth(), 1);
    QCOMPARE(dialog.closed, 1);
    QVERIFY(!runTask(std::move(shown)).isValid());
    runTask(std::move(b));
  }

  void dialogsGoWithThePageTheyWereOpenedOver() {
    FakeDialog overHome;
    FakeDialog overPage;
    Navigator::RouteOptions options;
    options.deleteOnRemove = false;
    auto homeDialog = m_nav->showDialog(&overHome, options);
    const int homeDialogId = m_nav->currentRouteId();
    auto page = m_nav->push(QUrl(u"qrc:/a.qml"_s));
    // A page above a dialog covers it; the dialog stays a route.
    QVERIFY(m_nav->hasPageAbove(homeDialogId));
    auto pageDialog = m_nav->showDialog(&overPage, options);
    QVERIFY(m_nav->isActive(homeDialogId));
    // Leaving the page by back: first its dialog, then the page, the older dialog stays.
    QVERIFY(m_nav->back(u"picked"_s));
    QCOMPARE(runTask(std::move(pageDialog)).toString(), u"picked"_s);
    QVERIFY(m_nav->back());
    QVERIFY(!runTask(std::move(page)).isValid());
    QCOMPARE(overHome.closed, 0);
    QVERIFY(!m_nav->hasPageAbove(homeDialogId));
    QCOMPARE(m_nav->currentRouteId(), homeDialogId);

    // A page that goes from under its dialog (its item destroyed) takes the dialog along.
    auto second = m_nav->push(QUrl(u"qrc:/b.qml"_s));
    FakeDialog overSecond;
    auto secondDialog = m_nav->showDialog(&overSecond, options);
    delete m_stack->items.takeLast();
    QCOMPARE(overSecond.closed, 1);
    QVERIFY(!runTask(std::move(secondDialog)).isValid());
    QVERIFY(!runTask(std::move(second)).isValid());
    QCOMPARE(m_nav->currentRouteId(), homeDialogId);
    m_nav->pop();
    runTask(std::move(homeDialog));
  }

  void backAsksInterceptorsNewestFirst() {
    auto page = m_nav->push(QUrl(u"qrc:/a.qml"_s));
    QStringList asked;
    bool snackShowing = true;
    const int older = m_nav->addBackInterceptor([&] {
      asked.append(u"older"_s);
      return false;
    });
    const int newer = m_nav->addBackInterceptor([&] {
      asked.append(u"newer"_s);
      if (!snackShowing) return false;
      snackShowing = false;  // the snack bar hides instead of the page going
      return true;
    });
    QVERIFY(m_nav->back());
    QCOMPARE(asked, (QStringList{u"newer"_s}));
    QCOMPARE(m_nav->depth(), 2);
    QVERIFY(m_nav->back());
    QCOMPARE(asked, (QStringList{u"newer"_s, u"newer"_s, u"older"_s}));
    QCOMPARE(m_nav->depth(), 1);
    m_nav->removeBackInterceptor(newer);
    m_nav->removeBackInterceptor(older);
    asked.clear();
    QVERIFY(!m_nav->back());  // the last page stays
    QVERIFY(asked.isEmpty());
    runTask(std::move(page));
  }

  void aBlockingRouteStaysOnBackButPops() {
    Navigator::RouteOptions options;
    options.blocksBack = true;
    auto page = m_nav->push(QUrl(u"qrc:/wall.qml"_s), {}, options);
    QVERIFY(m_nav->back());
    QCOMPARE(m_nav->depth(), 2);
    m_nav->setBlocksBack(m_nav->currentRouteId(), false);
    QVERIFY(m_nav->back());
    QCOMPARE(m_nav->depth(), 1);
    runTask(std::move(page));
  }

  void editRecipeParameters_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("actionId");
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantMap>("expected");
    QTest::newRow("new, nothing else") << 0 << QString() << QString() << QVariantMap{{u"PagerTyp"_s, u"0"_s}};
    QTest::newRow("web import") << 1 << u"a1"_s << u"web_import"_s
                                << QVariantMap{{u"PagerTyp"_s, u"1"_s},
                                               {u"analytics_action_id"_s, u"a1"_s},
                                               {u"analytics_method"_s, u"web_import"_s}};
  }
  void editRecipeParameters() {
    QFETCH(int, mode);
    QFETCH(QString, actionId);
    QFETCH(QString, method);
    QFETCH(QVariantMap, expected);
    QCOMPARE(AppPage::editRecipeParameters(mode, actionId, method), expected);
  }

  void openWebViewWithoutAddressOpensNothing() {
    QVERIFY(!AppPage::openWebView(std::nullopt));
    QVERIFY(!AppPage::openWebView(QString()));
  }
};

QTEST_GUILESS_MAIN(TestNavigator)
#include "tst_navigator.moc"
