// An expired sign-in as the program meets it: the development server ends the account's
// sign-ins, the next signed call is answered with code 120, and the program's own channel
// signs the user out onto the sign-in page with the re-login message, keeping every row
// that was not synced yet for the next sign-in of that account.

#include "app/app.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "controller/user_controller.h"
#include "data/db/daos.h"
#include "data/db/my_database.h"
#include "data/net/api_clients.h"
#include "data/net/http_net_client.h"
#include "data/net/net_api_config.h"
#include "data/settings/kv_data.h"
#include "dev_server.h"
#include "email_sign_in.h"
#include "no_auth_fixture.h"
#include "qml_page_harness.h"
#include "run_task.h"
#include "view/share/desktop_share_ui.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The program's arrangement: the navigator's page stack with the kit's layer above it.
const QByteArray kWindow = R"(
import QtQuick
import Savorlark
Item {
    width: 800
    height: 600
    AppNavigatorHost { anchors.fill: parent }
    DialogOverlay {}
}
)";

const QString kAddress = u"cook@example.org"_s;
const QString kPassword = u"secret-1"_s;

QCoro::Task<bool> signIn(bool first) {
  auto done = emailSignIn(kAddress, kPassword, first);
  co_return co_await std::move(done);
}

bool onSignInPage() {
  QObject* page = Navigator::instance()->currentItem();
  return page && page->objectName() == u"homeLoginPage"_s;
}
}  // namespace

class TestExpiredSession : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void expiredSignInSignsOutAndKeepsUnsyncedRows() {
    DevServer server(DevServer::Options{QString(), u"4321"_s, QString(), QString()});
    const QString api = u"http://127.0.0.1:"_s + QString::number(server.start()) + u"/v2/"_s;
    qputenv("SAVORLARK_API_BASE", api.toUtf8());
    QmlPageHarness harness;
    useKeyFile(harness.env());
    // The program's share side: its snack bars go to the dialog kit.
    auto ui = std::make_shared<DesktopShareUi>();
    IShareUi::registerInstance(ui);
    QSignalSpy snacks(ui.get(), &DesktopShareUi::snackBarRequested);
    auto window = harness.loadText(kWindow);
    QVERIFY(window);
    QVERIFY(Navigator::instance()->isAttached());
    auto app = App::instance();
    runTask(app->noAuthInitWithVersion({u"1.0"_s, 1}));
    runTask(app->init());
    qunsetenv("SAVORLARK_API_BASE");

    QVERIFY(runTask(signIn(true)));
    const qint64 account = *UserController::instance()->userId();
    RecipeInfo recipe = RecipeInfo::newRecipe();
    recipe.recipeName = u"not synced yet"_s;
    recipe.foodList = QList<FoodInfo>{};
    recipe.stepList = QList<StepInfo>{};
    app->database()->recipeDao().addBean(recipe);

    // The server ends the sign-in; the next signed call (a sync pass) meets code 120.
    server.expireTokens(account);
    QVERIFY(!runTask(UserController::instance()->sync(true)));
    QTRY_VERIFY_WITH_TIMEOUT(!UserController::instance()->isLogin(), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(onSignInPage(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(snacks.size(), 1, 5000);
    QCOMPARE(snacks.first().first().toString(), u"为了您的账号安全，请重新登录"_s);
    QVERIFY(!KVData::instance().loginUserJson());
    QVERIFY(!app->database());
    QVERIFY(!server.hasRow(account, u"recipeList"_s, recipe.uid));

    // Signing in again finds the row where it was and the next pass sends it.
    QVERIFY(runTask(signIn(false)));
    QCOMPARE(*UserController::instance()->userId(), account);
    QVERIFY(app->database()->recipeDao().queryBean(recipe.uid));
    QVERIFY2(runTask(UserController::instance()->sync(true)), qPrintable(UserController::instance()->syncStatus()));
    QVERIFY(server.hasRow(account, u"recipeList"_s, recipe.uid));
    QTest::qWait(1200);  // time for a second message, should the expiry be told twice
    QCOMPARE(snacks.size(), 1);  // one expiry, one message
    auto users = UserController::instance();
    runTask(users->logout());
    HttpClientCache::instance().clear();
  }
};

QTEST_MAIN(TestExpiredSession)
#include "tst_expired_session.moc"
