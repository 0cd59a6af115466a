// A sync against a server that takes the connection and never answers, through the program's
// own wiring (the main window's F5, the My tab's sync button, the real user controller and
// API clients): after the client's time-out the pass ends, "正在同步数据中" goes, the user is
// told, and the next press starts a new pass. Against a server that cannot be reached, only
// the pass after an edit says so in a bar.

#include "app/app.h"
#include "app/navigation/navigator.h"
#include "app/session/app_session_parts.h"
#include "controller/user_controller.h"
#include "data/net/http_net_client.h"
#include "data/net/net_api_config.h"
#include "base/time/clock.h"
#include "controller/session_holders.h"
#include "data/settings/kv_data.h"
#include "pager/main/main_pager_logic.h"
#include "local_user.h"
#include "no_auth_fixture.h"
#include "qml_page_harness.h"
#include "run_task.h"
#include "view/kit/overlay_dialog_host.h"
#include "view/share/desktop_share_ui.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Takes every connection, reads what comes and never answers; counts the sync passes' first
// calls (the program's start asks it other things too).
class SilentServer : public QTcpServer {
public:
  int requests = 0;
  quint16 start() { return listen(QHostAddress::LocalHost, 0) ? serverPort() : 0; }

protected:
  void incomingConnection(qintptr descriptor) override {
    auto* socket = new QTcpSocket(this);
    socket->setSocketDescriptor(descriptor);
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
      requests += int(socket->readAll().count("/api/data/checkSync"));
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
};

// The client's time-out for a signed call, short for the test (the program's is minutes).
constexpr std::chrono::milliseconds kTimeout{1500};

// The API clients' set-up, registered before the program starts as the program keeps it.
void registerApi(QNetworkAccessManager& network, const QString& api) {
  NetApiConfig::Options options;
  options.manager = &network;
  options.apiBaseUrl = api;
  options.signedTimeout = kTimeout;
  INetApiConfig::registerInstance(std::make_shared<NetApiConfig>(options));
}

}  // namespace

class TestSyncTimeOut : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void aSyncWithNoAnswerEndsAndCanRunAgain_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("F5 in the main window") << u"F5"_s;
    QTest::newRow("the My tab's sync button by the keyboard") << u"my"_s;
  }
  void aSyncWithNoAnswerEndsAndCanRunAgain() {
    QFETCH(QString, way);
    SilentServer server;
    const QString api = u"http://127.0.0.1:"_s + QString::number(server.start()) + u"/v2/"_s;
    QmlPageHarness harness;
    useKeyFile(harness.env());
    // The program keeps the API clients' set-up registered before its start.
    QNetworkAccessManager network;
    registerApi(network, api);
    auto window = harness.loadText(QmlPageHarness::kNavigatorLayer);
    auto* root = qobject_cast<QQuickItem*>(window.get());
    QVERIFY2(root, qPrintable(harness.problems().join(u'\n')));
    root->window()->resize(1000, 700);
    root->setSize({1000, 700});
    auto* host = qvariant_cast<QObject*>(root->property("overlay"))->findChild<OverlayDialogHost*>();
    QVERIFY(host);
    auto app = App::instance();
    runTask(app->noAuthInitWithVersion({u"1.0"_s, 1}));
    runTask(app->init());
    KVData::instance().setIsAutoSync(false);  // only the presses below sync
    auto parts = std::dynamic_pointer_cast<AppSessionParts>(SessionParts::current());
    QVERIFY(parts);
    QVERIFY(signInLocally(*parts, 7));
    Navigator& nav = *Navigator::instance();
    nav.replaceAll(QmlPageHarness::moduleUrl(u"pager/main/MainPager.qml"_s));
    harness.settle();
    QQuickWindow* w = root->window();
    w->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(w));
    auto* main = qobject_cast<QQuickItem*>(nav.currentItem());
    QVERIFY(main && main->objectName() == u"mainPager"_s);
    auto user = UserController::instance();
    QQuickItem* syncStatus = nullptr;
    if (way == u"my"_s) {
      QMetaObject::invokeMethod(main->property("logic").value<QObject*>(), "jumpToPager", Q_ARG(int, 4));
      harness.settle();
      syncStatus = QmlPageHarness::findItem(main, u"syncStatus"_s);
      QVERIFY(syncStatus);
    }
    const QString syncing = qtTrId("正在同步数据中");
    // The My card shows the pass's own status while it runs.
    const QString exchanging = qtTrId("正在和服务器交换数据");
    const auto press = [&] {
      if (way == u"F5"_s) {
        QTest::keyClick(w, Qt::Key_F5);
        return;
      }
      // The sync button by the keyboard: Tab to it, then Enter.
      QQuickItem* button = QmlPageHarness::findItem(main, u"syncButton"_s);
      QVERIFY(button && button->isVisible());
      for (int i = 0; i < 30 && !button->hasActiveFocus(); ++i) QTest::keyClick(w, Qt::Key_Tab);
      QVERIFY(button->hasActiveFocus());
      QTest::keyClick(w, Qt::Key_Return);
    };
    // What the page shows while the pass runs.
    const auto showsSyncing = [&] {
      if (syncStatus) return syncStatus->property("text").toString() == exchanging;
      QQuickItem* phase = QmlPageHarness::findItem(main, u"pullPhase"_s);
      return phase && phase->isVisible() && phase->property("text").toString() == syncing;
    };

    for (int round = 1; round <= 2; ++round) {
      const QString at = u"press "_s + QString::number(round);
      press();
      QTRY_COMPARE_WITH_TIMEOUT(server.requests, round, 5000);
      QVERIFY2(showsSyncing(), qPrintable(at));
      QVERIFY(user->isSyncing());
      // The client gives up after its time-out, and the page says so.
      QTRY_VERIFY_WITH_TIMEOUT(!user->isSyncing(), int(kTimeout.count()) * 4);
      QTRY_VERIFY2_WITH_TIMEOUT(!showsSyncing(), qPrintable(at), 3000);
      const QString failure = qtTrId(user->syncStatus().toUtf8().constData());
      QVERIFY2(failure.contains(qtTrId("网络请求异常")), qPrintable(failure));
      if (syncStatus) {
        QCOMPARE(syncStatus->property("text").toString(), failure);
      } else {
        QTRY_VERIFY_WITH_TIMEOUT(!host->snack().isEmpty(), 3000);
        QCOMPARE(host->snack().value(u"message"_s).toString(), failure);
        host->closeShowingSnack();
      }
      harness.settle();
    }
    QCOMPARE(server.requests, 2);
    nav.replaceAll(QmlPageHarness::moduleUrl(u"view/widget/PagerLoading.qml"_s));
    harness.settle();
    runTask(user->logout());
    HttpClientCache::instance().clear();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // The passes nobody asked for, the start's and the one on return after a while away, leave
  // an unreachable server to the My tab's status line; the pass after an edit says it in a bar,
  // once until a pass completes again.
  void onlyThePassAfterAnEditTellsItsFailure() {
    QTcpServer gone;
    QVERIFY(gone.listen(QHostAddress::LocalHost, 0));
    const QString api = u"http://127.0.0.1:"_s + QString::number(gone.serverPort()) + u"/v2/"_s;
    gone.close();  // connections to it are refused
    QmlPageHarness harness;
    useKeyFile(harness.env());
    // The program's share side, through which the session's snack bars go.
    auto ui = std::make_shared<DesktopShareUi>();
    IShareUi::registerInstance(ui);
    QSignalSpy bars(ui.get(), &DesktopShareUi::snackBarRequested);
    QNetworkAccessManager network;
    registerApi(network, api);
    auto window = harness.loadText(QmlPageHarness::kNavigatorLayer);
    QVERIFY2(window, qPrintable(harness.problems().join(u'\n')));
    auto app = App::instance();
    runTask(app->noAuthInitWithVersion({u"1.0"_s, 1}));
    runTask(app->init());
    QVERIFY(KVData::instance().spIsAutoSync());
    auto parts = std::dynamic_pointer_cast<AppSessionParts>(SessionParts::current());
    QVERIFY(parts);
    QVERIFY(signInLocally(*parts, 7));
    auto user = UserController::instance();
    // Each pass raises the flag and lowers it again: one more pass than before has ended.
    QSignalSpy flag(user.get(), &UserController::isSyncingChanged);
    qsizetype seen = 0;
    const auto passEnded = [&] {
      const bool ended = QTest::qWaitFor([&] { return flag.count() >= seen + 2 && !user->isSyncing(); }, 10000);
      seen = flag.count();
      return ended;
    };
    const auto failed = [&] { return qtTrId(user->syncStatus().toUtf8().constData()); };

    // The home page's start tasks run a pass.
    Navigator& nav = *Navigator::instance();
    nav.replaceAll(QmlPageHarness::moduleUrl(u"pager/main/MainPager.qml"_s));
    harness.settle();
    auto* main = qobject_cast<QQuickItem*>(nav.currentItem());
    QVERIFY(main && main->objectName() == u"mainPager"_s);
    QVERIFY(passEnded());
    QVERIFY2(!user->lastPassCompleted(), qPrintable(failed()));
    QTest::qWait(300);  // nothing may come: time for a bar the pass wrongly sent to show
    QVERIFY2(bars.isEmpty(), qPrintable(bars.value(0).value(0).toString()));

    // Back after more than ten minutes away: another pass, as quiet.
    auto* state = main->findChild<MainPagerState*>();
    QVERIFY(state);
    KVData::instance().setLeaveAppTime(Clock::current().nowMs() - 2 * MainPagerState::kResumeSyncAfterMs);
    state->didChangeAppLifecycleState(MainPagerState::Lifecycle::resumed);
    QVERIFY(passEnded());
    QTest::qWait(300);  // nothing may come: time for a bar the pass wrongly sent to show
    QVERIFY2(bars.isEmpty(), qPrintable(bars.value(0).value(0).toString()));

    // An edit's pass runs unseen, so its failure is told where the user is.
    RecipeInfo recipe = RecipeInfo::newRecipe();
    recipe.recipeName = u"Soup"_s;
    parts->holders()->recipes.insertRecipe(recipe);
    parts->holders()->recipes.delRecipeConfirmed(recipe.uid);
    QVERIFY(passEnded());
    QTRY_COMPARE_WITH_TIMEOUT(bars.size(), 1, 3000);
    QCOMPARE(bars.at(0).at(0).toString(), failed());
    QVERIFY2(failed().contains(qtTrId("网络请求异常")), qPrintable(failed()));
    // The next edit's pass fails the same way and is not told again.
    parts->holders()->recipes.delRecipeConfirmed(recipe.uid);
    QVERIFY(passEnded());
    QTest::qWait(300);  // nothing more may come: time for a second bar to show
    QCOMPARE(bars.size(), 1);

    nav.replaceAll(QmlPageHarness::moduleUrl(u"view/widget/PagerLoading.qml"_s));
    harness.settle();
    runTask(user->logout());
    HttpClientCache::instance().clear();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }
};

QTEST_MAIN(TestSyncTimeOut)
#include "tst_sync_time_out.moc"
