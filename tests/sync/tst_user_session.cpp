// The user record, the user controller's sign-in, restore and sign-out, the usn counters,
// and tourist sign-in.
#include "client_fixture.h"
#include "app/i18n/app_translation.h"
#include "base/time/clock.h"
#include "test_fakes.h"

#include "data/net/net_api_config.h"
#include "data/net/oauth_login_help.h"
#include "data/settings/base_kv_data_data.h"
#include "data/settings/kv_data.h"

#include <QtTest>

using namespace Qt::StringLiterals;

// Checks that a signed-in user stays consistent across the places that hold it: the controller's
// user in memory, its database row, the login record in KVData, and the id and token in
// BaseKvDataData. Session tests build their own ClientFixture, sign in through its session, act on
// the controller and compare those copies. Restore tests install a second UserController over the
// stored data and call loginLocal() on it, as a new start of the program would. The other tests
// work on plain UserInfo values, oauth text and OauthLoginHelp without a signed-in user.
class TestUserSession : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void userJson_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QByteArray>("written");  // empty: not checked
    // The id arrives as the double 12.0 and must be written as the integer 12. The absent counters
    // come out as 0, while the absent avatar and lastSyncTime are left out of the output
    // altogether.
    QTest::newRow("no serverMaxUsn reads 0 and is written")
        << QByteArray(R"({"id":12.0,"uid":"u","name":"n","oauthList":[],"token":"t"})") << true
        << QByteArray(
               R"({"id":12,"uid":"u","name":"n","oauthList":[],"token":"t","isSyncing":0,"lastSyncUsn":0,"localMaxUsn":0,"serverMaxUsn":0})");
    // The second oauthList entry has no oauthId and must be written back without one, not with a
    // null or an empty string.
    QTest::newRow("avatar and lastSyncTime kept")
        << QByteArray(
               R"({"id":1,"uid":"u","name":"n","avatar":"a","oauthList":[{"oauthType":5,"oauthId":"e"},{"oauthType":4}],"token":"t","lastSyncTime":7,"serverMaxUsn":3})")
        << true
        << QByteArray(
               R"({"id":1,"uid":"u","name":"n","avatar":"a","oauthList":[{"oauthType":5,"oauthId":"e"},{"oauthType":4}],"token":"t","isSyncing":0,"lastSyncTime":7,"lastSyncUsn":0,"localMaxUsn":0,"serverMaxUsn":3})");
    // From here on, each row drops one required key from an otherwise readable record, so a
    // failure names the key whose check was lost.
    QTest::newRow("missing token") << QByteArray(R"({"id":1,"uid":"u","name":"n","oauthList":[]})") << false
                                   << QByteArray();
    QTest::newRow("missing uid") << QByteArray(R"({"id":1,"name":"n","oauthList":[],"token":"t"})") << false
                                 << QByteArray();
    QTest::newRow("missing name") << QByteArray(R"({"id":1,"uid":"u","oauthList":[],"token":"t"})") << false
                                  << QByteArray();
    QTest::newRow("missing oauthList") << QByteArray(R"({"id":1,"uid":"u","name":"n","token":"t"})") << false
                                       << QByteArray();
  }
  void userJson() {
    QFETCH(QByteArray, json);
    QFETCH(bool, readable);
    QFETCH(QByteArray, written);
    // Unreadable rows must return here: their written column is empty and would fail the byte
    // comparison below.
    if (!readable) {
      QVERIFY_THROWS_EXCEPTION(JsonTypeError, UserInfo::fromJson(Json::parse(json)));
      return;
    }
    const UserInfo user = UserInfo::fromJson(Json::parse(json));
    // Compares the dumped bytes, so the order of the keys counts as well as their values.
    QCOMPARE(QByteArray::fromStdString(user.toJson().dump()), written);
    QCOMPARE(UserInfo::fromJson(user.toJson()), user);
    // The same user must also survive the trip through the table's column form, which is separate
    // from the JSON form.
    QCOMPARE(UserInfo::tableData(user.toTabData()), user);
  }

  void oauthListText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("object") << u"{}"_s << 0;
    QTest::newRow("not json") << u"x"_s << 0;
    QTest::newRow("two") << u"[{\"oauthType\":5,\"oauthId\":\"a\"},{\"oauthType\":4}]"_s << 2;
  }
  // Text that is empty, not JSON, or JSON other than an array must give an empty list; an
  // exception escaping jsonToList() would fail the row.
  void oauthListText() {
    QFETCH(QString, text);
    QFETCH(int, count);
    QCOMPARE(Oauth::jsonToList(text).size(), count);
  }

  void setSyncDateKeepsTheRest() {
    UserInfo u;
    u.id = 3;
    u.name = u"n"_s;
    u.serverMaxUsn = 9;
    u.setSyncDate(1, 5, 6, 7);
    // The second call overwrites the first with zeros, which shows that zero arguments do not
    // spill over into serverMaxUsn or the name.
    u.setSyncDate(0, 0, 0, 0);
    QCOMPARE(u.serverMaxUsn, std::optional<qint64>(9));
    QCOMPARE(u.name, u"n"_s);
  }

  // The rows trace the rule. Server 5 with local 3 gives 5 + 1 = 6, and an absent server counter
  // acts as 0 and gives 1. Local 10 is already past server 7, so 10 is handed out again and
  // nothing is stored.
  void nextUsn_data() {
    QTest::addColumn<std::optional<qint64>>("server");
    QTest::addColumn<qint64>("local");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<bool>("written");
    QTest::newRow("server ahead") << std::optional<qint64>(5) << qint64(3) << qint64(6) << true;
    QTest::newRow("nothing yet") << std::optional<qint64>() << qint64(0) << qint64(1) << true;
    QTest::newRow("local ahead") << std::optional<qint64>(7) << qint64(10) << qint64(10) << false;
  }
  void nextUsn() {
    QFETCH(std::optional<qint64>, server);
    QFETCH(qint64, local);
    QFETCH(qint64, expected);
    QFETCH(bool, written);
    ClientFixture f;
    QVERIFY(runTask(f.session->registerTourist()));
    auto user = f.controller().user();
    // Changes the controller's own user through the pointer, so nextUsn() works from these values
    // without a sync.
    user->serverMaxUsn = server;
    user->localMaxUsn = local;
    // No row expects -1, so if it is still there after the call, the database was not written.
    f.db().userDao().updateLocalMaxUsn(user->id, -1);
    QCOMPARE(f.controller().nextUsn(), expected);
    QCOMPARE(f.db().userDao().queryBean(user->id)->localMaxUsn, written ? expected : qint64(-1));
    QCOMPARE(f.controller().nextUsn(), expected);  // stable until the next sync
    if (written) QCOMPARE(UserInfo::fromJson(*KVData::instance().loginUserJson()).localMaxUsn, expected);
  }

  // With nobody signed in, asking for a usn throws, but the state calls stay harmless:
  // setSyncState(true) is ignored and the status keeps its default text.
  void noUser() {
    ClientFixture f;
    QVERIFY_THROWS_EXCEPTION(SessionStateError, f.controller().nextUsn());
    QVERIFY(f.controller().isNeedSync(1));
    QVERIFY(!f.controller().isLogin());
    f.controller().setSyncState(true, u"x"_s);
    QCOMPARE(f.controller().isSyncing(), false);
    QCOMPARE(f.controller().syncStatus(), u"未同步"_s);
  }

  void syncStateTexts_data() {
    QTest::addColumn<bool>("syncing");
    QTest::addColumn<std::optional<QString>>("text");
    QTest::addColumn<std::optional<qint64>>("time");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("running default") << true << std::optional<QString>() << std::optional<qint64>()
                                     << u"正在同步数据中"_s;
    QTest::newRow("running text") << true << std::optional<QString>(u"x"_s) << std::optional<qint64>() << u"x"_s;
    QTest::newRow("failed default") << false << std::optional<QString>() << std::optional<qint64>()
                                    << u"同步发生一些错误"_s;
    // A finished time outranks the given text "x". The column holds a prefix because the rest of
    // the line depends on the date.
    QTest::newRow("done wins over text") << false << std::optional<QString>(u"x"_s)
                                         << std::optional<qint64>(1709784306123) << u"上次同步："_s;
  }
  void syncStateTexts() {
    QFETCH(bool, syncing);
    QFETCH(std::optional<QString>, text);
    QFETCH(std::optional<qint64>, time);
    QFETCH(QString, prefix);
    ClientFixture f;
    QVERIFY(runTask(f.session->registerTourist()));
    const qint64 id = *f.controller().userId();
    f.controller().setSyncState(syncing, text, {time, std::nullopt, std::nullopt, std::nullopt, false});
    QVERIFY2(f.controller().syncStatus().startsWith(prefix), qPrintable(f.controller().syncStatus()));
    QCOMPARE(f.controller().isSyncing(), syncing);
    // Not persisted: the row keeps is_syncing 0, the login record follows.
    QCOMPARE(f.db().userDao().queryBean(id)->isSyncing, qint64(0));
    QCOMPARE(UserInfo::fromJson(*KVData::instance().loginUserJson()).isSyncing, qint64(syncing ? 1 : 0));
    // The second value is lastSyncUsn. With the last flag true the new counter 4 reaches the row,
    // and isNeedSync() then turns from false at 4 to true at 5.
    f.controller().setSyncState(false, std::nullopt, {std::nullopt, 4, std::nullopt, std::nullopt, true});
    QCOMPARE(f.db().userDao().queryBean(id)->lastSyncUsn, qint64(4));
    QVERIFY(!f.controller().isNeedSync(4));
    QVERIFY(f.controller().isNeedSync(5));
  }

  void signInInstallsThenRestores() {
    ClientFixture f;
    QVERIFY(runTask(f.session->registerTourist()));
    auto user = f.controller().user();
    QCOMPARE(f.controller().syncStatus(), u"未同步"_s);
    const auto row = f.db().userDao().queryBean(user->id);
    QVERIFY(row);
    QCOMPARE(row->lastSyncUsn, qint64(0));
    QCOMPARE(row->localMaxUsn, qint64(0));
    QCOMPARE(row->token, user->token);
    QCOMPARE(BaseKvDataData::instance().userId(), std::optional<qint64>(user->id));
    QCOMPARE(BaseKvDataData::instance().userToken(), std::optional<QString>(user->token));

    // A pass was cut off: the restored record says syncing.
    UserInfo saved = *user;
    // The interrupted state goes into both the login record and the row, since the restore has to
    // clear both.
    saved.isSyncing = 1;
    saved.lastSyncUsn = 4;
    KVData::instance().setLoginUserJson(saved.toJson());
    f.db().userDao().updateSyncState(saved.id, true);
    auto host = std::make_shared<BasicUserSessionHost>();
    auto fresh = std::make_shared<UserController>(host);
    UserController::install(fresh);
    QVERIFY(runTask(fresh->loginLocal()));
    QCOMPARE(fresh->user()->id, saved.id);
    // The row's lastSyncUsn was 0 above and 4 was put into the login record alone, so this shows
    // that the restore takes its counters from the record.
    QCOMPARE(fresh->user()->lastSyncUsn, qint64(4));
    QCOMPARE(fresh->user()->isSyncing, qint64(0));
    QCOMPARE(fresh->isSyncing(), false);
    QCOMPARE(host->openDatabase()->userDao().queryBean(saved.id)->isSyncing, qint64(0));
    QCOMPARE(UserInfo::fromJson(*KVData::instance().loginUserJson()).isSyncing, qint64(0));
    QCOMPARE(host->lastEntryPath, std::optional<HomeEntryPath>(HomeEntryPath::local_session));
    host->closeDatabase();
  }

  // A restored session shows its last sync's date alone; "今天" follows the language, also when
  // it changes after the restore.
  void restoredSyncDateFollowsTheLanguage() {
    AppTranslation language;
    language.install(u"de_DE"_s);
    ClientFixture f;
    QVERIFY(runTask(f.session->registerTourist()));
    UserInfo saved = *f.controller().user();
    // Read from the program's clock, not the system's, so that syncStatus() sees this moment as
    // today.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(Clock::current().nowMs());
    saved.lastSyncTime = at.toMSecsSinceEpoch();
    KVData::instance().setLoginUserJson(saved.toJson());
    auto host = std::make_shared<BasicUserSessionHost>();
    auto fresh = std::make_shared<UserController>(host);
    UserController::install(fresh);
    // A failing QVERIFY or QCOMPARE returns from the function at once, so the cleanup sits in a
    // guard. Chinese must come back because other tests compare Chinese texts.
    const auto closing = qScopeGuard([&] {
      host->closeDatabase();
      language.install(u"zh_CN"_s);
    });
    QVERIFY(runTask(fresh->loginLocal()));
    const QString time = at.toString(u"HH:mm"_s);
    QCOMPARE(fresh->syncStatus(), u"Heute "_s + time);
    language.install(u"en_US"_s);
    // No state was set since the German check, so a line built once at restore and then kept would
    // fail here.
    QCOMPARE(fresh->syncStatus(), u"Today "_s + time);
    // A pass's own line keeps its prefix.
    fresh->setSyncState(false, std::nullopt, {saved.lastSyncTime, std::nullopt, std::nullopt, std::nullopt, false});
    QCOMPARE(fresh->syncStatus(), u"Last sync: Today "_s + time);
  }

  void signInAgainKeepsCounters() {
    ClientFixture f;
    QVERIFY(runTask(f.session->registerEmail(u"a@b.c"_s, u"pw"_s, u"4321"_s)));
    const qint64 id = *f.controller().userId();
    // Sets time 100, lastSyncUsn 5 and localMaxUsn 6. The two counters differ so that a mix-up
    // between them would show after the second sign-in.
    f.controller().setSyncState(false, std::nullopt, {100, 5, 6, 5, true});
    QVERIFY(runTask(f.session->signIn(u"a@b.c"_s, u"pw"_s)));
    auto user = f.controller().user();
    QCOMPARE(user->id, id);
    QCOMPARE(user->lastSyncUsn, qint64(5));
    QCOMPARE(user->localMaxUsn, qint64(6));
    QCOMPARE(user->serverMaxUsn, std::optional<qint64>(0));  // the server's
    QCOMPARE(f.controller().email(), std::optional<QString>(u"a@b.c"_s));
    QCOMPARE(f.db().userDao().queryBean(id)->lastSyncUsn, qint64(5));
    // A wrong password changes nothing.
    QVERIFY(!runTask(f.session->signIn(u"a@b.c"_s, u"nope"_s)));
    QCOMPARE(f.controller().userId(), std::optional<qint64>(id));
  }

  void confirmFromServer() {
    ClientFixture f;
    QVERIFY(runTask(f.session->registerTourist()));
    f.controller().setSyncState(false, std::nullopt, {100, 3, 4, 3, true});
    // Renames through the API, past the controller. The confirm below must then bring in the new
    // name and still keep the local lastSyncUsn of 3.
    const auto renamed = runTask(ApiCache::find<UserApi>()->putUserData(UserSetType::name, u"Renamed"_s));
    QCOMPARE(renamed.code, qint64(0));
    QVERIFY(runTask(f.controller().confirmUserFromServer()));
    QCOMPARE(f.controller().user()->name, u"Renamed"_s);
    QCOMPARE(f.controller().user()->lastSyncUsn, qint64(3));
    QCOMPARE(f.db().userDao().queryBean(*f.controller().userId())->name, u"Renamed"_s);
  }

  void restoreWithoutDatabase() {
    ClientFixture f;
    QVERIFY(runTask(f.session->registerTourist()));
    // Read before the session is reset, because the reset closes the database this path comes
    // from.
    const QString dbPath = f.db().path();
    auto host = std::make_shared<BasicUserSessionHost>();
    f.session.reset();  // closes the database
    QVERIFY(QFile::remove(dbPath));
    auto fresh = std::make_shared<UserController>(host);
    UserController::install(fresh);
    // A login record without its database file is not enough: the restore returns false and also
    // clears the record, the token and the user id, so the next start finds no half session.
    QVERIFY(!runTask(fresh->loginLocal()));
    QVERIFY(!KVData::instance().loginUserJson());
    QVERIFY(!BaseKvDataData::instance().userToken());
    QVERIFY(!BaseKvDataData::instance().userId());
  }

  void signOutLeavesNoToken_data() {
    QTest::addColumn<bool>("isDel");
    QTest::newRow("keep data") << false;
    QTest::newRow("delete data") << true;
  }
  void signOutLeavesNoToken() {
    QFETCH(bool, isDel);
    ClientFixture f;
    QVERIFY(runTask(f.session->registerTourist()));
    // Token, path and id are copied now, since after logout there is no signed-in user or open
    // database to ask.
    const QString token = f.controller().user()->token;
    const QString dbPath = f.db().path();
    const qint64 id = *f.controller().userId();
    // Guards the file searches below: an empty token would match any file, and a very short one
    // could match by chance.
    QVERIFY(token.size() >= 32);
    // Protected at rest while signed in too.
    QCOMPARE(f.filesContaining(token.toUtf8()), QStringList());
    auto old = UserController::instance();
    runTask(old->logout(isDel, false));
    QVERIFY(UserController::instance() != old);
    QVERIFY(!UserController::instance()->isLogin());
    QVERIFY(!KVData::instance().loginUserJson());
    QVERIFY(!BaseKvDataData::instance().userToken());
    QVERIFY(!BaseKvDataData::instance().userId());
    QCOMPARE(f.filesContaining(token.toUtf8()), QStringList());
    QCOMPARE(QFile::exists(dbPath), !isDel);
    if (!isDel) {
      // Logout has closed the session's database, so the kept file is opened again directly. The
      // user's row must remain with its token blanked.
      MyDatabase db(dbPath);
      const auto row = db.userDao().queryBean(id);
      QVERIFY(row);
      // QString() compares equal to an empty string, so a null and an empty token both pass.
      QCOMPARE(row->token, QString());
    }
    // A further stamped write fails: nobody is signed in.
    QVERIFY_THROWS_EXCEPTION(SessionStateError, SyncUsn::next());
  }

  void touristCredentials() {
    AppTestEnv env;
    std::optional<QString> error;
    QList<OauthLoginResp> results;
    auto& help = OauthLoginHelp::instance();
    help.setListen({}, {}, {});
    help.login(OauthType::tourist);  // nothing installed: nothing happens
    help.setListen([&](const QString& e) { error = e; }, [&](const OauthLoginResp& r) { results << r; }, {});
    help.login(OauthType::tourist);
    // Moves the test clock on by 5 ms, so the two credentials are made at different times.
    env.clock().advanceMs(5);
    help.login(OauthType::tourist);
    QCOMPARE(results.size(), 2);
    QVERIFY(results[0].credential != results[1].credential);
    for (const auto& r : results) {
      QCOMPARE(r.credential->size(), 36);
      // In the 36-character text form of a UUID, index 14 is the version digit; 7 is the
      // time-ordered version.
      QCOMPARE(r.credential->at(14), u'7');
      QVERIFY(!r.oauthId && !r.oauthToken && !r.name);
    }
    // These four kinds must call neither listener: the result count stays at 2 and no error is
    // set.
    for (OauthType kind : {OauthType::qq, OauthType::weibo, OauthType::email, OauthType::phone}) help.login(kind);
    QCOMPARE(results.size(), 2);
    QVERIFY(!error);
    help.login(OauthType::google);
    QCOMPARE(error, std::optional<QString>(u"登录失败"_s));
    help.login(OauthType::apple);
    // The error still holds the Google text at this point, so the check polls while events run
    // until the Apple message replaces it.
    QTRY_COMPARE(error, std::optional<QString>(u"当前设备不支持苹果登录"_s));
    QCOMPARE(oauthTypeId(OauthType::phone), qint64(100));
    QCOMPARE(oauthTypeId(OauthType::tourist), qint64(4));
    // The listeners capture local variables by reference and the helper is a shared instance that
    // outlives this test, so they must be removed before it returns.
    help.setListen({}, {}, {});
  }
};

QTEST_GUILESS_MAIN(TestUserSession)
#include "tst_user_session.moc"
