/*
 * Moves a version-1 data folder, written by V1Fixture, into the current database and checks what
 * arrives. A test that runs the driver makes a ClientFixture first, then the old data under
 * v1Root() and, where needed, a stored version-1 user in KVData. Ports turns the session's hooks
 * into test hooks, and the V1MigrationDriver built on them needs init() before migration().
 * Results are read back from the session database, the image folder and the done flag in KVData,
 * which decides whether a migration is offered again. The last two tests cover support archives
 * and database snapshots, which need no driver.
 */
#include "../sync/client_fixture.h"
#include "v1_fixture.h"

#include "base/file/app_file_manager.h"
#include "data/db/my_database.h"
#include "data/settings/kv_data.h"
#include "recipe_db_v1_to_v2/support_exports.h"
#include "recipe_db_v1_to_v2/v1_migration.h"
#include "zip_reading.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

QString v1Root() { return AppFileManager::instance().platformDocumentsPath(); }

// The uid is pasted into the JSON text unescaped, so it must hold no quote or backslash. A stored
// user is what turns the migration type from local to net, and tests that need another account
// vary only the uid, since the id stays 12.
void storeV1User(const QString& uid) {
  KVData::instance().saveUserJson(
      Json::dump(Json::parse(u"{\"id\":12,\"uid\":\""_s + uid + u"\",\"name\":\"old\",\"oauthList\":[]}"_s)));
}

// The real hooks of a session, with the version-1 server and the holders left out and the
// shopping entries collected.
struct Ports {
  // The hooks made below capture this object's address, so a Ports must stay in place and outlive
  // the driver that uses them.
  ClientFixture& f;
  QList<BuyTodoInfo> shopping;
  // Raised before the real login is awaited, so a login that fails is counted as well.
  int signIns = 0;
  QStringList snacks;
  V1MigrationPorts make() {
    V1MigrationPorts h = V1MigrationPorts::fromServices();
    // Finishes at once without a user, so a run never waits for a version-1 server.
    h.refreshUser = [](qint64) -> QCoro::Task<std::optional<v1::User>> { co_return std::nullopt; };
    h.database = [this] { return f.session->database(); };
    h.addShoppingEntry = [this](const BuyTodoInfo& e) { shopping << e; };
    // The real hook is copied out before the field is overwritten; a wrapper that looked up
    // h.loginNet later would find itself.
    const auto login = h.loginNet;
    h.loginNet = [this, login](UserInfo u) -> QCoro::Task<void> {
      ++signIns;
      auto task = login(std::move(u));
      co_await std::move(task);
    };
    h.showErrorSnack = [this](const QString& text) { snacks << text; };
    return h;
  }
};

// The table name goes into the SQL as plain text, so pass only fixed names such as Db::kRecipe.
// The -1 for a missing result row cannot be mistaken for a count.
qint64 rowCount(MyDatabase& db, const char* table) {
  auto st = db.prepare(u"SELECT COUNT(*) FROM "_s + QString::fromLatin1(table));
  return st->executeStep() ? st->getColumn(0).getInt64() : -1;
}

}  // namespace

class TestV1Migration : public QObject {
  Q_OBJECT

private slots:
  void offer() {
    ClientFixture f;
    QVERIFY(!KVData::instance().v1MigrationOk());
    // This question has a side effect: with no old data it sets the done flag itself, as the next
    // check shows.
    QVERIFY(!V1MigrationDriver::hasV1DataToMigrate(v1Root()));
    QVERIFY(KVData::instance().v1MigrationOk());  // nothing to move: marked done

    // The flag set by the empty check has to go first, because a set flag hides even a complete
    // version-1 folder. The last two lines of this test show that rule on its own.
    V1MigrationDriver::clearMigrationFlag();
    V1Fixture::build(v1Root());
    QVERIFY(V1MigrationDriver::hasV1DataToMigrate(v1Root()));
    KVData::instance().setV1MigrationOk(true);
    QVERIFY(!V1MigrationDriver::hasV1DataToMigrate(v1Root()));
  }

  // The type is settled in init() from the stored user: none gives local without a confirmation,
  // one gives net with a confirmation. A second driver is made after the user is stored, so that
  // its init() sees the change.
  void initTypes() {
    ClientFixture f;
    V1Fixture::build(v1Root());
    Ports hooks{f};
    V1MigrationDriver local(v1Root(), hooks.make());
    runTask(local.init());
    QCOMPARE(local.state(), MigrationPagerType::prepare);
    QCOMPARE(local.migrationType(), std::optional(MigrationType::local));
    QVERIFY(!local.needsConfirmation());

    storeV1User(u"v1-a"_s);
    V1MigrationDriver net(v1Root(), hooks.make());
    runTask(net.init());
    QCOMPARE(net.migrationType(), std::optional(MigrationType::net));
    QVERIFY(net.needsConfirmation());
  }

  // The fixture moved end to end through the loopback server, then synced.
  void endToEnd() {
    ClientFixture f;
    V1Fixture::build(v1Root());
    storeV1User(u"v1-end"_s);
    KVData::instance().saveBuyTodoJson(QString::fromUtf8(V1Fixture::kShopping));
    Ports hooks{f};
    V1MigrationDriver driver(v1Root(), hooks.make());
    // The spy must be connected before the run, or the signal sent during migration() would be
    // missed.
    QSignalSpy closed(&driver, &V1MigrationDriver::closeRequested);
    runTask(driver.init());
    runTask(driver.migration());
    // The error text is compared first, so that a failed run reports its own message instead of a
    // puzzling wrong count further down.
    QCOMPARE(driver.errorText(), QString());
    QCOMPARE(closed.size(), 1);
    QVERIFY(KVData::instance().v1MigrationOk());
    QVERIFY(f.controller().isLogin());
    QCOMPARE(hooks.signIns, 1);

    MyDatabase& db = f.db();
    QList<ShowRecipeInfo> recipes = db.recipeDao().queryAllShowRecipe();
    QCOMPARE(recipes.size(), 2);
    std::optional<RecipeInfo> soup;
    std::optional<RecipeInfo> bread;
    // The order of the query result is not relied on. Anything not named "Tomato soup" lands in
    // bread, so the size of 2 together with both optionals being set proves that there is one of
    // each.
    for (const auto& r : recipes) {
      auto full = db.recipeDao().queryBean(r.id, true);
      if (full->recipeName == u"Tomato soup"_s)
        soup = full;
      else
        bread = full;
    }
    QVERIFY(soup && bread);
    // The "local_" prefix belongs to the stored reference only; the file itself keeps its bare
    // name, so "local_c1.jpg" is found below as c1.jpg in the image folder.
    QCOMPARE(soup->coverUri, std::optional(u"local_c1.jpg"_s));
    QCOMPARE(soup->foodList->size(), 3);
    QCOMPARE(soup->stepList->size(), 2);
    QCOMPARE(soup->stepList->at(0).imageUri, std::optional(u"local_s1.jpg"_s));
    QVERIFY(soup->todoTime);
    QCOMPARE(bread->foodList->value(0).name, std::optional(u"flour"_s));
    QCOMPARE(bread->stepList->value(0).description, std::optional(u"bake"_s));
    // Notes are tied to their recipe by its uid, not by the row id used for queryBean above.
    QCOMPARE(db.experienceDao().queryBeansByRecipeId(soup->uid).size(), 2);
    for (const char* name : {"c1.jpg", "s1.jpg", "n1.jpg"})
      QVERIFY(QFileInfo::exists(AppFileManager::instance().imagePath() + QString::fromLatin1(name)));
    QVERIFY(!QFileInfo::exists(AppFileManager::instance().imagePath() + u"sub"_s));

    // Shopping list: version-1 order kept (entries arrive last first), the group points at
    // the new recipe.
    QCOMPARE(hooks.shopping.size(), 2);
    QCOMPARE(hooks.shopping[0].type, BuyTodoInfo::kTypeSingle);
    // The shopping group carried a version-1 recipe id, which means nothing in the new database,
    // so it must have been exchanged for the uid of the migrated soup.
    QCOMPARE(hooks.shopping[1].todoRecipeInfo->recipeId, std::optional(soup->uid));

    // A second run does nothing.
    runTask(driver.migration());
    QCOMPARE(db.recipeDao().queryAllShowRecipe().size(), 2);
    QVERIFY(!V1MigrationDriver::hasV1DataToMigrate(v1Root()));

    // The stamped rows go up with the next sync.
    QVERIFY(runTask(f.session->sync()));
    // The account is known only now, as the migration itself did the signing in; server rows are
    // counted per account.
    const qint64 account = f.controller().user()->id;
    QCOMPARE(f.server->rowCount(account, u"recipeList"_s), qint64(2));
    QVERIFY(f.server->hasRow(account, u"recipeList"_s, soup->uid));
  }

  // The clean-up before a run removes the folder an earlier run left for its account, but
  // never the folder of the account signed in now: it holds that account's database.
  void cleanUpSparesSignedInFolder_data() {
    QTest::addColumn<bool>("recordedIsSignedIn");
    QTest::newRow("recorded account signed in") << true;
    QTest::newRow("recorded account elsewhere") << false;
  }
  void cleanUpSparesSignedInFolder() {
    QFETCH(bool, recordedIsSignedIn);
    ClientFixture f;
    V1Fixture::build(v1Root());
    QVERIFY(runTask(f.session->registerTourist()));
    const qint64 signedIn = f.controller().user()->id;
    f.db().recipeDao().queryAllShowRecipe();  // opens the database file
    // This picture is not part of the fixture, so the migration could not bring it back. Its
    // survival proves that the folder was kept, whereas a database file alone might have been
    // created again.
    const QString own = AppFileManager::instance().imagePath() + u"own.jpg"_s;
    V1Fixture::writePicture(own);
    // For example, with account 5 signed in the record is 5 or 1005. Adding 1000 gives a folder
    // that is not the one in use.
    const qint64 recorded = recordedIsSignedIn ? signedIn : signedIn + 1000;
    const QString stale = AppFileManager::instance().documentsPath() + u'/' + QString::number(recorded);
    if (!recordedIsSignedIn) {
      QDir().mkpath(stale + u"/image"_s);
      V1Fixture::writePicture(stale + u"/image/half.jpg"_s);
    }
    // The clean-up works from this recorded id, so it has to be stored before the driver runs.
    KVData::instance().setMigrationUserId(recorded);
    Ports hooks{f};
    V1MigrationDriver driver(v1Root(), hooks.make());
    runTask(driver.init());
    runTask(driver.migration());
    QCOMPARE(driver.errorText(), QString());
    QVERIFY(QFileInfo::exists(own));
    QVERIFY(QFileInfo::exists(AppFileManager::instance().userPath() + u"db.sqlite"_s));
    QCOMPARE(f.db().recipeDao().queryAllShowRecipe().size(), 2);
    // With the signed-in id recorded, this path is the account's own folder and must remain; with
    // the other id it is the half-finished folder and must be gone.
    QCOMPARE(QFileInfo::exists(stale), recordedIsSignedIn);
  }

  // The recipes go in as one transaction: a write refused on the third of three rows leaves
  // no recipe and no note, and a later run moves all three.
  void recipesWrittenInOneTransaction() {
    ClientFixture f;
    V1Fixture::build(v1Root());
    {
      // The inner block closes this connection before the migration reads the same file.
      SQLite::Database v1(QFile::encodeName(v1Root() + u"/database.db"_s).toStdString(), SQLite::OPEN_READWRITE);
      // The SELECT fills the columns by position, so its list must follow the column order of the
      // version-1 table. Row 2 is copied with only three values replaced: 3, 'Third' and 43.
      v1.exec(
          "INSERT INTO recipe SELECT 3, 'Third', is_todo, cover_net_path, recipe_description, people, cake_size,"
          " content, experience, origin_uri, last_time, create_time, last_modify_date, is_def_open_web, 43,"
          " sync_state FROM recipe WHERE id = 2");
    }
    QVERIFY(runTask(f.session->registerTourist()));
    // A temporary trigger is seen only by the connection that made it, so this works because the
    // migration writes through the session's own database. It counts the rows before each insert:
    // the first sees 0, the second 1, and the third sees 2 and is refused. Two rows are therefore
    // already written when the error comes, and a count of 0 afterwards can only come from a
    // rollback.
    f.db().exec(
        u"CREATE TEMP TRIGGER third_refused BEFORE INSERT ON main.recipe"
        " WHEN (SELECT COUNT(*) FROM main.recipe) >= 2 BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    Ports hooks{f};
    V1MigrationDriver driver(v1Root(), hooks.make());
    runTask(driver.init());
    runTask(driver.migration());
    QCOMPARE(driver.state(), MigrationPagerType::error);
    QVERIFY(driver.errorText().contains(u"refused"_s));
    QCOMPARE(rowCount(f.db(), Db::kRecipe), qint64(0));
    QCOMPARE(rowCount(f.db(), Db::kExperience), qint64(0));
    QVERIFY(!KVData::instance().v1MigrationOk());

    f.db().exec(u"DROP TRIGGER temp.third_refused"_s);
    // The same driver is started again without a new init(): an error state does not bar a retry,
    // and the failed run left nothing behind that would double the rows.
    runTask(driver.migration());
    QVERIFY(KVData::instance().v1MigrationOk());
    QCOMPARE(rowCount(f.db(), Db::kRecipe), qint64(3));
  }

  // A second start while the first waits on the server runs nothing twice.
  void secondStartWhileWaitingRunsNothing() {
    ClientFixture f;
    V1Fixture::build(v1Root());
    storeV1User(u"v1-twice"_s);
    Ports hooks{f};
    V1MigrationPorts h = hooks.make();
    int serverCalls = 0;
    // Declared before the driver and captured by reference, so it is still there whenever the hook
    // waits on it. It is not started yet, which holds the first run at the server call for as long
    // as the test wants.
    QTimer answer;
    answer.setSingleShot(true);
    const auto real = h.migrationV1User;
    // After the wait the coroutine still reads real from the lambda object, not from its own
    // frame, so the ports holding this lambda must live until the task ends.
    h.migrationV1User = [&serverCalls, &answer, real](QString uid) -> QCoro::Task<Result<UserInfo>> {
      ++serverCalls;
      auto arrived = qCoro(&answer, &QTimer::timeout);
      co_await std::move(arrived);
      auto task = real(std::move(uid));
      co_return co_await std::move(task);
    };
    V1MigrationDriver driver(v1Root(), h);
    runTask(driver.init());
    // The task runs at once up to its first wait, so the server call is already counted before an
    // event loop has turned. It is kept in a variable and finished later by the second runTask.
    QCoro::Task<void> first = driver.migration();
    QCOMPARE(serverCalls, 1);
    // The answer comes while the second start runs, so a second run would go on as well.
    answer.start(20);
    runTask(driver.migration());
    runTask(std::move(first));
    QCOMPARE(driver.errorText(), QString());
    QCOMPARE(serverCalls, 1);
    QCOMPARE(hooks.signIns, 1);
    QCOMPARE(f.db().recipeDao().queryAllShowRecipe().size(), 2);
    // Recipes could be guarded by their own checks, so the notes are counted too: the fixture's
    // two must not become four.
    QCOMPARE(rowCount(f.db(), Db::kExperience), qint64(2));
  }

  // A symbolic link among the version-1 pictures is neither followed nor copied.
  void pictureLinksNotCopied() {
    ClientFixture f;
    V1Fixture::build(v1Root());
    const QString outside = f.dir.path() + u"/outside"_s;
    QDir().mkpath(outside);
    V1Fixture::writePicture(outside + u"/private.jpg"_s);
    // Both kinds of link are laid out, one to a file and one to a whole folder, because a copy
    // that skips linked files could still walk into a linked folder.
    QVERIFY(QFile::link(outside + u"/private.jpg"_s, v1Root() + u"/img/link.jpg"_s));
    QVERIFY(QFile::link(outside, v1Root() + u"/img/linked"_s));
    QVERIFY(runTask(f.session->registerTourist()));
    Ports hooks{f};
    V1MigrationDriver driver(v1Root(), hooks.make());
    runTask(driver.init());
    runTask(driver.migration());
    QCOMPARE(driver.errorText(), QString());
    // Folders, hidden and system entries are listed as well, so anything beyond the three fixture
    // pictures makes the comparison fail. Sorting by name gives the list a fixed order.
    const QStringList copied = QDir(AppFileManager::instance().imagePath())
                                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                              QDir::Name);
    QCOMPARE(copied, (QStringList{u"c1.jpg"_s, u"n1.jpg"_s, u"s1.jpg"_s}));
  }

  // goesOn means that the pictures were copied, done that the flag was set and the page asked to
  // close. They differ only for 126, which ends well with nothing copied because the account was
  // moved before. Code 0 is not enough by itself: without a user the run fails.
  void userCodes_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("withUser");
    QTest::addColumn<bool>("goesOn");
    QTest::addColumn<bool>("done");
    QTest::newRow("0 with user") << 0 << true << true << true;
    QTest::newRow("125 with user") << 125 << true << true << true;
    QTest::newRow("126 with user") << 126 << true << false << true;
    QTest::newRow("0 without user") << 0 << false << false << false;
    QTest::newRow("other code") << 7 << true << false << false;
  }
  void userCodes() {
    QFETCH(int, code);
    QFETCH(bool, withUser);
    QFETCH(bool, goesOn);
    QFETCH(bool, done);
    ClientFixture f;
    V1Fixture::build(v1Root());
    storeV1User(u"v1-codes"_s);
    Ports hooks{f};
    V1MigrationPorts h = hooks.make();
    const auto real = h.migrationV1User;
    // The real call to the loopback server still happens and only its answer is altered, so the
    // rows that go on carry a genuine account.
    h.migrationV1User = [=](QString uid) -> QCoro::Task<Result<UserInfo>> {
      auto task = real(std::move(uid));
      Result<UserInfo> answer = co_await std::move(task);
      answer.code = code;
      answer.msg = u"server says no"_s;
      if (!withUser) answer.data.reset();
      co_return answer;
    };
    V1MigrationDriver driver(v1Root(), h);
    QSignalSpy closed(&driver, &V1MigrationDriver::closeRequested);
    runTask(driver.init());
    runTask(driver.migration());
    QCOMPARE(KVData::instance().v1MigrationOk(), done);
    QCOMPARE(closed.size(), done ? 1 : 0);
    // The readiness test comes first because runs that end in an error never sign in, and
    // imagePath() is asked for only once there is a user folder.
    const bool copied = AppFileManager::instance().isUserPathReady() &&
                        QFileInfo::exists(AppFileManager::instance().imagePath() + u"c1.jpg"_s);
    QCOMPARE(copied, goesOn);
    if (!done) {
      QCOMPARE(driver.state(), MigrationPagerType::error);
      // The error text is a fixed sentence, while the server's own message is shown only in the
      // snack.
      QCOMPARE(driver.errorText(), u"登录失败"_s);
      QCOMPARE(hooks.snacks, QStringList{u"server says no"_s});
    }
    // Even with nothing to copy, the account that was moved earlier is signed in.
    if (code == 126) QCOMPARE(hooks.signIns, 1);
  }

  void noSignInWithoutAccount() {
    ClientFixture f;
    V1Fixture::build(v1Root());
    Ports hooks{f};
    V1MigrationPorts h = hooks.make();
    // With no stored user the driver has to ask for a sign-in; declining it ends in an error with
    // the flag unset, so the migration can be offered again.
    h.openSignIn = []() -> QCoro::Task<bool> { co_return false; };
    V1MigrationDriver driver(v1Root(), h);
    runTask(driver.init());
    runTask(driver.migration());
    QCOMPARE(driver.state(), MigrationPagerType::error);
    QCOMPARE(driver.errorText(), u"登录失败"_s);
    QVERIFY(!KVData::instance().v1MigrationOk());
  }

  void copyErrorAndNoData() {
    ClientFixture f;
    V1Fixture::build(v1Root());
    storeV1User(u"v1-copy"_s);
    Ports hooks{f};
    V1MigrationPorts h = hooks.make();
    const QString blocked = f.dir.path() + u"/blocked/"_s;
    QDir().mkpath(blocked + u"s1.jpg"_s);  // a folder where a picture must go
    h.userImagePath = [blocked] { return blocked; };
    V1MigrationDriver driver(v1Root(), h);
    runTask(driver.init());
    runTask(driver.migration());
    QCOMPARE(driver.state(), MigrationPagerType::error);
    QVERIFY(driver.errorText().startsWith(u"迁移发生错误\n"_s));
    QVERIFY(!driver.canSkip());
    // The pictures are copied before any recipe is written, so a failed copy leaves the database
    // empty.
    QCOMPARE(f.db().recipeDao().queryAllShowRecipe().size(), 0);
    QVERIFY(!KVData::instance().v1MigrationOk());

    // A version-1 database without its recipe table: an error the page can skip.
    QDir(v1Root()).removeRecursively();
    V1Fixture::build(v1Root(), false);
    storeV1User(u"v1-copy-2"_s);  // a new account: the first one was moved already (126)
    // The ports are made afresh here, so the blocked image folder of the first half no longer
    // applies.
    V1MigrationDriver empty(v1Root(), hooks.make());
    QSignalSpy closed(&empty, &V1MigrationDriver::closeRequested);
    runTask(empty.init());
    runTask(empty.migration());
    QCOMPARE(empty.state(), MigrationPagerType::error);
    QVERIFY(empty.canSkip());
    // Skipping counts as done: it sets the flag and asks the page to close, just as a successful
    // run does.
    empty.skip();
    QVERIFY(KVData::instance().v1MigrationOk());
    QCOMPARE(closed.size(), 1);
  }

  void exports() {
    ClientFixture f;
    // No version-1 data at all: one entry, user.json with "null_data".
    const QString v1Zip = SupportExports::buildV1Zip(v1Root());
    QCOMPARE(zipEntryNames(v1Zip), QStringList{u"user.json"_s});
    QCOMPARE(zipEntry(v1Zip, u"user.json"_s), QByteArray("null_data"));
    // Nothing to pack: an empty archive.
    QCOMPARE(zipEntryNames(SupportExports::buildSyncErrorZip()), QStringList());

    V1Fixture::build(v1Root());
    QVERIFY(runTask(f.session->registerTourist()));
    const QString v1Again = SupportExports::buildV1Zip(v1Root());
    const QStringList names = zipEntryNames(v1Again);
    QVERIFY(names.contains(u"img/c1.jpg"_s));
    QVERIFY(names.contains(u"database.db"_s));
    QCOMPARE(names.last(), u"user.json"_s);
    // The stored version-1 user goes out without its sign-in secrets.
    KVData::instance().saveUserJson(uR"({"id":7,"name":"Ann","token":"t0k","password":"pw","accessToken":"a"})"_s);
    const QByteArray user = zipEntry(SupportExports::buildV1Zip(v1Root()), u"user.json"_s);
    // The values are searched for as well as the key name, so a secret moved under another key
    // would still be found.
    QVERIFY2(user.contains("\"name\":\"Ann\"") && !user.contains("t0k") && !user.contains("pw") &&
                 !user.contains("accessToken"),
             user.constData());
    // Text that cannot be parsed cannot be filtered by key either, so it is replaced as a whole
    // and the token inside it does not get out.
    KVData::instance().saveUserJson(u"not json token=t0k"_s);
    QCOMPARE(zipEntry(SupportExports::buildV1Zip(v1Root()), u"user.json"_s), QByteArray("null_data"));

    f.db().recipeDao().queryAllShowRecipe();  // opens the database file
    const QString id = QString::number(f.controller().user()->id);
    const QStringList v2 = zipEntryNames(SupportExports::buildV2Zip());
    QVERIFY(v2.contains(id + u"/db.sqlite"_s));
    // The write-ahead log is not packed, so the database entry has to be complete by itself.
    QVERIFY(!v2.contains(id + u"/db.sqlite-wal"_s));
    QVERIFY(zipEntryNames(SupportExports::buildSyncErrorZip()).contains(u"db.sqlite"_s));
    // The person's own files beside the program's in the documents folder, a key file of the
    // program and a log line.
    const auto write = [](const QString& path, const QByteArray& bytes) {
      QDir().mkpath(QFileInfo(path).absolutePath());
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    };
    const AppFileManager& fm = AppFileManager::instance();
    write(v1Root() + u"/tax-return.pdf"_s, "private");
    write(v1Root() + u"/Photos/holiday.jpg"_s, "private");
    write(fm.configPath() + u"/data.key"_s, "secret key");
    write(fm.supportPath() + u"/recipe_web_importer/rules.json"_s, "{}");
    write(fm.logPath() + u"/app.log"_s, "a log line");
    const QString all = SupportExports::buildAllZip(v1Root());
    QVERIFY(all.endsWith(u"allData.zip"_s));
    const QStringList entries = zipEntryNames(all);
    const QString top = QFileInfo(v1Root()).fileName();
    for (const QString& wanted : QStringList{top + u"/database.db"_s, top + u"/img/c1.jpg"_s, top + u"/user.json"_s,
                                  top + u"/Savorlark/"_s + id + u"/db.sqlite"_s, u"support/recipe_web_importer/rules.json"_s,
                                  u"log/app.log"_s}) {
      QVERIFY2(entries.contains(wanted), qPrintable(wanted + u" missing from "_s + entries.join(u", "_s)));
    }
    // The second half of the check: unrelated files, the key file, write-ahead logs and the
    // archive itself must all stay out, whatever folder they would be listed under.
    for (const QString& entry : entries) {
      QVERIFY2(!entry.contains(u"tax-return"_s) && !entry.contains(u"Photos"_s) && !entry.contains(u"data.key"_s) &&
                   !entry.endsWith(u"db.sqlite-wal"_s) && !entry.contains(u"allData"_s),
               qPrintable(entry));
    }
  }

  // A snapshot taken while another connection writes opens as a whole database.
  void snapshotWhileWriting() {
    AppTestEnv env;
    const QString path = env.root() + u"/live.sqlite"_s;
    {
      SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      // WAL mode is stored in the database file, so the writer's own connection below uses it
      // without asking.
      db.exec("PRAGMA journal_mode=WAL");
      db.exec("CREATE TABLE t (a INTEGER, b INTEGER)");
    }
    std::atomic<bool> stop{false};
    std::thread writer([&] {
      SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE);
      // Waits up to five seconds for a lock instead of throwing, since an exception leaving the
      // thread would end the whole program.
      db.setBusyTimeout(5000);
      for (int i = 0; !stop; ++i) {
        // Each transaction writes a pair; a torn copy would hold an odd count.
        SQLite::Transaction tx(db);
        db.exec("INSERT INTO t VALUES (" + std::to_string(i) + ", 1)");
        db.exec("INSERT INTO t VALUES (" + std::to_string(i) + ", 2)");
        tx.commit();
      }
    });
    for (int round = 0; round < 5; ++round) {
      const QString copy = env.root() + u"/copy.sqlite"_s;
      // The same target is used in all five rounds, so a snapshot must also work over an existing
      // file. The reading connection closes at the end of each round, before the next copy.
      SupportExports::snapshotDatabase(path, copy);
      SQLite::Database snap(QFile::encodeName(copy).toStdString(), SQLite::OPEN_READONLY);
      QCOMPARE(QString::fromStdString(snap.execAndGet("PRAGMA integrity_check").getString()), u"ok"_s);
      QCOMPARE(snap.execAndGet("SELECT COUNT(*) % 2 FROM t").getInt(), 0);
    }
    // The flag must be set before join(), as the writer's loop has no other end.
    stop = true;
    writer.join();
  }
};

// Supplies a core application without a GUI; the tasks and the timer above need its event loop.
QTEST_GUILESS_MAIN(TestV1Migration)
#include "tst_v1_migration.moc"
