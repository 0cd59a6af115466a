// A new account's meal times as the program makes them: once its first sync pass is over, an
// account that never stored a meal-time list starts with "早", "中", "晚" (without them the
// plan tab can plan nothing and the meal-time page is empty), while the same account signing
// in again over an empty local database keeps the list the server holds for it.

#include "app/app.h"
#include "app/session/app_session_parts.h"
#include "controller/session_holders.h"
#include "controller/user_controller.h"
#include "data/db/daos.h"
#include "data/db/my_database.h"
#include "data/info/other_info.h"
#include "data/net/api_clients.h"
#include "data/net/http_net_client.h"
#include "data/net/net_api_config.h"
#include "dev_server.h"
#include "email_sign_in.h"
#include "no_auth_fixture.h"
#include "qml_page_harness.h"
#include "run_task.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
const QString kAddress = u"meals@example.org"_s;
const QString kPassword = u"secret-1"_s;

QCoro::Task<bool> signIn(bool first) {
  auto done = emailSignIn(kAddress, kPassword, first);
  co_return co_await std::move(done);
}

QStringList heldNames(SessionHolders* holders) {
  QStringList out;
  if (!holders) return out;
  for (const MealTimeInfo& m : holders->mealTimes.mealTimeList()) out << m.planMealTimeName;
  return out;
}
}  // namespace

class TestNewAccountMealTimes : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void newAccountStartsWithDefaultsAndAnExistingOneKeepsItsOwn() {
    DevServer server(DevServer::Options{QString(), u"4321"_s, QString(), QString()});
    const QString api = u"http://127.0.0.1:"_s + QString::number(server.start()) + u"/v2/"_s;
    qputenv("SAVORLARK_API_BASE", api.toUtf8());
    QmlPageHarness harness;
    useKeyFile(harness.env());
    auto app = App::instance();
    runTask(app->noAuthInitWithVersion({u"1.0"_s, 1}));
    runTask(app->init());
    qunsetenv("SAVORLARK_API_BASE");
    const auto holders = [] { return SessionParts::current()->holders(); };
    auto users = UserController::instance();

    // A new account: nothing before its first pass (the server might hold a list), the defaults
    // after it, stored and sent up by the same pass: another device of the account sees them
    // at its next sync, and the next pass here has nothing to send.
    QVERIFY(runTask(signIn(true)));
    const qint64 account = *users->userId();
    QVERIFY(heldNames(holders()).isEmpty());
    QCOMPARE(server.rowCount(account, u"otherList"_s), qint64(0));
    QVERIFY2(runTask(users->sync(true)), qPrintable(users->syncStatus()));
    QVERIFY(users->syncStatus().startsWith(u"上次同步："_s));
    QCOMPARE(heldNames(holders()), (QStringList{u"早"_s, u"中"_s, u"晚"_s}));
    const auto stored = app->database()->otherDao().queryBeanByStatus(OtherInfo::kMealTimes);
    QVERIFY(stored);
    QVERIFY(server.hasRow(account, u"otherList"_s, stored->uid));
    QVERIFY(!users->isNeedSync(stored->usn));
    const qint64 usn = server.serverUsn(account);
    QVERIFY(!runTask(users->sync(true)));  // nothing to exchange
    QCOMPARE(server.serverUsn(account), usn);

    // The user's own list: renamed and synced.
    holders()->mealTimes.renameMealTime(u"早"_s, u"Brunch"_s, false);
    holders()->mealTimes.delMealTime(2);
    QVERIFY2(runTask(users->sync(true)), qPrintable(users->syncStatus()));

    // The same account over an empty local database: its list comes down, no defaults join it.
    runTask(users->logout(true));
    QVERIFY(runTask(signIn(false)));
    users = UserController::instance();  // a sign-out replaces the controller
    QCOMPARE(*users->userId(), account);
    QVERIFY(heldNames(holders()).isEmpty());
    QVERIFY2(runTask(users->sync(true)), qPrintable(users->syncStatus()));
    QCOMPARE(heldNames(holders()), (QStringList{u"Brunch"_s, u"中"_s}));
    // A later pass leaves a stored list as it is.
    runTask(users->sync(true));  // nothing to exchange
    QCOMPARE(heldNames(holders()), (QStringList{u"Brunch"_s, u"中"_s}));

    runTask(users->logout());
    HttpClientCache::instance().clear();
  }
};

QTEST_MAIN(TestNewAccountMealTimes)
#include "tst_new_account_meal_times.moc"
