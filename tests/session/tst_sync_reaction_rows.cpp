// Rows the program writes in answer to a sync go up in the same pass: plan entries that came
// from another device without their meal-time heads get their heads at the plan holder's
// reload, and the pass sends them before it reports itself done, so the other device has them
// at its next sync and the next pass here has nothing to send.

#include "app/app.h"
#include "app/session/app_session_parts.h"
#include "controller/user_controller.h"
#include "data/db/daos.h"
#include "data/db/my_database.h"
#include "data/net/http_net_client.h"
#include "dev_server.h"
#include "email_sign_in.h"
#include "no_auth_fixture.h"
#include "qml_page_harness.h"
#include "run_task.h"
#include "sync_client_runner.h"

#include "base/json/json_util.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestSyncReactionRows : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void headsMadeAtTheReloadGoUpInTheSamePass() {
    QTemporaryDir dir;
    DevServer server(DevServer::Options{dir.path() + u"/server"_s, u"4321"_s, QString(), QString()});
    const QString api = u"http://127.0.0.1:"_s + QString::number(server.start()) + u"/v2/"_s;
    qputenv("SAVORLARK_API_BASE", api.toUtf8());
    QmlPageHarness harness;
    useKeyFile(harness.env());
    auto app = App::instance();
    runTask(app->noAuthInitWithVersion({u"1.0"_s, 1}));
    runTask(app->init());
    qunsetenv("SAVORLARK_API_BASE");
    QVERIFY(runTask(emailSignIn(u"heads@example.org"_s, u"secret-1"_s, true)));
    auto users = UserController::instance();
    const qint64 account = *users->userId();

    // The other device plans two recipes on two days; its plan rows carry no heads.
    const SyncClientRunner other(QStringLiteral(SYNC_CLIENT_PATH), dir.path(), api);
    QVERIFY(other.ok(u"b"_s, {u"sign-in"_s, u"--email"_s, u"heads@example.org"_s, u"--password"_s, u"secret-1"_s}));
    QVERIFY(other.ok(u"b"_s, {u"seed"_s, u"2"_s, u"--seed"_s, u"1"_s}));
    QVERIFY(other.ok(u"b"_s, {u"sync"_s}));
    QCOMPARE(server.rowCount(account, u"planList"_s), qint64(2));

    QVERIFY2(runTask(users->sync(true)), qPrintable(users->syncStatus()));
    QVERIFY(users->syncStatus().startsWith(u"上次同步："_s));
    MyDatabase& db = *app->database();
    const auto plans = db.planDao().table().select();
    QCOMPARE(plans.size(), size_t(4));  // the two entries and a head for each of their days
    for (const auto& row : plans) {
      QVERIFY2(!users->isNeedSync(row.usn), qPrintable(row.uid));
      QVERIFY2(server.hasRow(account, u"planList"_s, row.uid), qPrintable(row.uid));
    }
    const qint64 usn = server.serverUsn(account);
    QVERIFY(!runTask(users->sync(true)));  // nothing to exchange
    QCOMPARE(server.serverUsn(account), usn);

    QVERIFY(other.ok(u"b"_s, {u"sync"_s}));
    QCOMPARE(Json::parse(other.client(u"b"_s, {u"dump"_s}).out)["plans"].size(), size_t(4));

    runTask(users->logout());
    HttpClientCache::instance().clear();
  }
};

QTEST_MAIN(TestSyncReactionRows)
#include "tst_sync_reaction_rows.moc"
