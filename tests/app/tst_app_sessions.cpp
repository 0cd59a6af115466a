// User sessions of the App object over faked neighbours: a switch leaves nothing of the
// previous account in reach, a stale activation stops, start tasks run once per home and
// survive a failing task, and the recipe-file hand-over accepts only real ".cb1" files.

#include "app/app.h"
#include "app/session/session_parts.h"
#include "base/file/app_file_manager.h"
#include "base/service/i_logger.h"
#include "data/db/my_database.h"
#include "no_auth_fixture.h"
#include "run_task.h"
#include "app_test_env.h"

#include <QCoroTimer>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Replaces the session's neighbours and writes each step's name into calls, which the tests search
// and count. The flags are read at the time of each call, so a test can change the user or cause a
// failure in the middle of a run.
class FakeParts : public SessionParts {
public:
  bool login = true;
  qint64 user = 0;
  // The default -1 matches no user folder of these tests, so registration succeeds unless a case
  // sets an id.
  qint64 failRegisteringFor = -1;
  QStringList calls;
  // The user folder each registration saw.
  QStringList registeredIn;
  int removed = 0;
  // Optional hook that lets a test hold an activation at this step. A coroutine lambda reads its
  // captures from the function object stored here, so the hook must not be replaced while a wait
  // is running.
  std::function<QCoro::Task<void>()> compression;
  bool failUserRefresh = false;

  [[nodiscard]] bool isLogin() const override { return login; }
  [[nodiscard]] qint64 userId() const override { return user; }
  QCoro::Task<void> imageCompressionInit() override {
    // Noted before the wait, so calls shows that the step began even while it is held up.
    calls.append(u"compression"_s);
    if (compression) {
      auto wait = compression();
      co_await std::move(wait);
    }
  }
  QCoro::Task<void> reconcileMappings() override {
    calls.append(u"reconcile"_s);
    co_return;
  }
  void registerSessionServices() override {
    const QString folder = AppFileManager::instance().userPath();
    // The slashes on both sides keep id 7 from matching folders such as 17 or 70. The throw comes
    // before the append, so a failed registration leaves no entry in registeredIn.
    if (folder.contains(u"/"_s + QString::number(failRegisteringFor) + u"/"_s)) throw std::runtime_error("register");
    registeredIn.append(folder);
  }
  void removeSessionServices() override { ++removed; }
  // One load that only leaves its name. The task refers to the lambda it came from, so the caller
  // has to keep the list until the load is done.
  QList<std::function<QCoro::Task<void>()>> holderLoads() override {
    return {[this]() -> QCoro::Task<void> {
      calls.append(u"load"_s);
      co_return;
    }};
  }
  QCoro::Task<void> updateUserNet() override {
    calls.append(u"updateUserNet"_s);
    // Thrown after the call was noted, so failed attempts are counted too.
    if (failUserRefresh) throw std::runtime_error("offline");
    co_return;
  }
  QCoro::Task<void> autoSync() override {
    calls.append(u"autoSync"_s);
    co_return;
  }
};

// Keeps errors only, each as message, colon, space and error text. Without an error text the entry
// ends in the colon and the space, which the expected strings have to include.
class CapturingLogger : public ILogger {
public:
  QStringList errors;
  void error(const QString& message, const std::optional<QString>& error, const std::optional<QString>&,
             bool) override {
    errors.append(message + u": "_s + error.value_or(QString()));
  }
  void warning(const QString&) override {}
  void info(const QString&) override {}
  void verbose(const QString&) override {}
  void navigationLogWriter(const QString&, bool) override {}
};

}  // namespace

// Runs the real App object over FakeParts. The test holds the same FakeParts object as the
// registry, so it can steer the App and read back what it called.
class TestAppSessions : public QObject {
  Q_OBJECT

  std::unique_ptr<AppTestEnv> m_env;
  std::shared_ptr<FakeParts> m_parts;
  std::shared_ptr<App> m_app;

  QString userFolderOf(qint64 id) const { return QString::number(id); }

private Q_SLOTS:
  // The order matters: the key file needs the environment's folder and must be in place before the
  // start-up steps ask for a key. The fake parts go in after the App has finished its own start.
  void init() {
    m_env = std::make_unique<AppTestEnv>();
    useKeyFile(*m_env);
    m_app = App::instance();
    runTask(m_app->noAuthInitWithVersion({u"1.0"_s, 1}));
    m_parts = std::make_shared<FakeParts>();
    ServiceRegistry::global().replace<SessionParts>(m_parts);
  }
  // The reverse of init: the test's own references to the App and the parts are released before
  // the environment they live in.
  void cleanup() {
    m_app.reset();
    m_parts.reset();
    m_env.reset();
  }

  void aSecondUserGetsEverythingOfItsOwn_data() {
    QTest::addColumn<bool>("firstFails");
    QTest::newRow("7 prepared") << false;
    QTest::newRow("7 failed half-way") << true;
  }
  // Prepares 7, then 9, and checks folder, database, services and session id. The outcome for 9
  // must not depend on whether 7 was finished.
  void aSecondUserGetsEverythingOfItsOwn() {
    QFETCH(bool, firstFails);
    QSignalSpy sessionChanged(m_app.get(), &App::sessionChanged);
    if (firstFails) m_parts->failRegisteringFor = 7;
    try {
      runTask(m_app->prepareUserSession(7));
      QVERIFY(!firstFails);
    } catch (const std::runtime_error&) {
      QVERIFY(firstFails);
    }
    MyDatabase* first = m_app->database();
    // Holds in the failing row as well, so the database is already open when registering the
    // services throws.
    QVERIFY(first);
    runTask(m_app->prepareUserSession(9));
    auto& files = AppFileManager::instance();
    QVERIFY2(files.userPath().contains(u"/9/"_s), qPrintable(files.userPath()));
    QCOMPARE(m_app->database()->path(), files.dbPath());
    QVERIFY(files.dbPath().endsWith(u"/9/db.sqlite"_s) || files.dbPath().contains(u"/9/"_s));
    // The count is one in both rows: services of a session that failed half-way are removed just
    // like those of a finished one.
    QCOMPARE(m_parts->removed, 1);  // 7's holders and page states went, forced
    QVERIFY(m_parts->registeredIn.last().contains(u"/9/"_s));
    QCOMPARE(m_app->sessionUserId(), 9);
    // Lower bounds, so extra signals do no harm. The failing row is allowed one signal fewer.
    QVERIFY(sessionChanged.size() >= (firstFails ? 2 : 3));  // QML rebinds to 9's objects
  }

  void activationWithoutUserThrows() {
    auto logger = std::make_shared<CapturingLogger>();
    ILogger::replaceWith(logger);
    // Session 3 can still be prepared without a login, so the refusal below comes from the login
    // state and not from a missing session.
    m_parts->login = false;
    runTask(m_app->prepareUserSession(3));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, runTask(m_app->activateUserSession()));
    QCOMPARE(logger->errors, QStringList{u"session_activate_without_user: "_s});
    QVERIFY(!m_parts->calls.contains(u"compression"_s));
  }

  // Holds the activation for 7 at its compression step, prepares 9 meanwhile and then lets the old
  // activation go on. It has to notice the change and end quietly, without loading anything into
  // the session of 9.
  void aStaleActivationStops() {
    m_parts->user = 7;
    runTask(m_app->prepareUserSession(7));
    bool release = false;
    bool first = true;
    m_parts->compression = [&]() -> QCoro::Task<void> {
      if (!first) co_return;
      first = false;
      // The first activation waits here while another session is prepared.
      while (!release) {
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(5));
        co_await std::move(pause);
      }
    };
    // Started but not run to its end: it stays suspended in the compression hook while the next
    // line switches the session.
    auto activation = m_app->activateUserSession();
    runTask(m_app->prepareUserSession(9));
    // Changed before the release, so the old activation wakes up to a user id that already fits
    // session 9.
    m_parts->user = 9;
    release = true;
    runTask(std::move(activation));
    QTest::qWait(20);  // nothing may come: time for the stale activation to load wrongly
    QVERIFY(!m_parts->calls.contains(u"load"_s));
    QVERIFY(!m_parts->calls.contains(u"reconcile"_s));
    // The new session's own activation goes through.
    runTask(m_app->activateUserSession());
    // Polls, because the load and the reconcile step may still be on their way when the activation
    // itself has returned.
    QTRY_VERIFY(m_parts->calls.contains(u"load"_s));
    QTRY_VERIFY(m_parts->calls.contains(u"reconcile"_s));
  }

  void startTasksRunOncePerHomeAndSurviveAFailure() {
    auto logger = std::make_shared<CapturingLogger>();
    ILogger::replaceWith(logger);
    m_parts->failUserRefresh = true;
    runTask(m_app->startAppOKInit());
    // The repeated call must add nothing, which the counts of one below confirm, even though one
    // of the tasks failed the first time.
    runTask(m_app->startAppOKInit());
    QCOMPARE(m_parts->calls.count(u"updateUserNet"_s), 1);
    QCOMPARE(m_parts->calls.count(u"autoSync"_s), 1);  // the next task ran
    QCOMPARE(logger->errors.size(), 1);
    QVERIFY(logger->errors.constFirst().contains(u"updateUserNet"_s));
    // Sign-out and a new sign-in: the tasks run again.
    runTask(m_app->endUserSession());
    runTask(m_app->startAppOKInit());
    QCOMPARE(m_parts->calls.count(u"updateUserNet"_s), 2);
  }

  void recipeFileArgument_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("x.cb1") << u"x.cb1"_s << true;
    // The suffix is compared without regard to case.
    QTest::newRow("X.CB1") << u"X.CB1"_s << true;
    QTest::newRow("missing") << u"missing.cb1"_s << false;
    QTest::newRow("directory") << u"dir.cb1"_s << false;
    QTest::newRow("a.cb1.txt") << u"a.cb1.txt"_s << false;
    QTest::newRow("relative") << u"relative"_s << false;
    QTest::newRow("empty") << QString() << false;
  }
  void recipeFileArgument() {
    QFETCH(QString, argument);
    QFETCH(bool, accepted);
    const QString root = m_env->root();
    // Where the file system ignores case, the first two names are one file that is simply opened
    // twice.
    for (const auto& name : {u"x.cb1"_s, u"X.CB1"_s, u"a.cb1.txt"_s}) {
      QFile file(root + u"/"_s + name);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QDir(root).mkpath(u"dir.cb1"_s));
    QString path = argument;
    // The name does exist in the current folder, so this row is refused for being relative and not
    // for a missing file.
    if (argument == u"relative"_s) {
      QDir::setCurrent(root);
      path = u"x.cb1"_s;
    } else if (!argument.isEmpty()) {
      path = root + u"/"_s + argument;
    }
    const auto result = App::recipeFilePath(path);
    QCOMPARE(result.has_value(), accepted);
    // The result is the canonical path, so the expected one is resolved in the same way, in case
    // the test folder lies behind a link.
    if (accepted) QCOMPARE(*result, QFileInfo(path).canonicalFilePath());
  }

  // As the program's start passes its arguments: a name relative to the folder it was started
  // in opens on the first launch too, not only when a second launch hands it over.
  void theCommandLineFileIsHandedOverOnce_data() {
    QTest::addColumn<QStringList>("arguments");
    // The %1 stays open here because Qt calls the data function before init, when there is no
    // environment folder yet. The test fills it in.
    QTest::newRow("absolute") << QStringList{u"savorlark"_s, u"%1/cake.cb1"_s};
    QTest::newRow("relative") << QStringList{u"savorlark"_s, u"cake.cb1"_s};
    QTest::newRow("after an option") << QStringList{u"savorlark"_s, u"--self-test"_s, u"./sub/../cake.cb1"_s};
  }
  void theCommandLineFileIsHandedOverOnce() {
    QFETCH(QStringList, arguments);
    const QString file = m_env->root() + u"/cake.cb1"_s;
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // The path ./sub/../cake.cb1 passes through this folder, so it has to exist for the path to
    // resolve everywhere.
    QVERIFY(QDir(m_env->root()).mkpath(u"sub"_s));
    const QString before = QDir::currentPath();
    QDir::setCurrent(m_env->root());
    for (QString& argument : arguments) argument = argument.replace(u"%1"_s, m_env->root());
    m_app->takeLaunchArguments(arguments);
    // Going back before anything is opened proves that a relative name is resolved when the
    // arguments are taken, not when the file is opened.
    QDir::setCurrent(before);
    QStringList opened;
    m_app->openRecipeFile = [&opened](const QString& path) -> QCoro::Task<void> {
      opened.append(path);
      co_return;
    };
    runTask(m_app->startAppOKInit());
    // Start tasks run again after a sign-out, but the file must not be opened a second time: the
    // list below holds one path after two starts.
    runTask(m_app->endUserSession());
    runTask(m_app->startAppOKInit());
    QCOMPARE(opened, QStringList{QFileInfo(file).canonicalFilePath()});
    QVERIFY(m_app->mainArguments.isEmpty());
    // The hook refers to the local list, so it is removed before the list goes out of scope.
    m_app->openRecipeFile = nullptr;
  }

  void isChSCUi_data() {
    // The enum travels as an int, which needs no metatype of its own in the data table.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("expected");
    QTest::newRow("zhSC") << int(LanguageType::zhSC) << true;
    QTest::newRow("zhTC") << int(LanguageType::zhTC) << true;
    QTest::newRow("zhTcHk") << int(LanguageType::zhTcHk) << false;
    QTest::newRow("enUs") << int(LanguageType::enUs) << false;
  }
  void isChSCUi() {
    QFETCH(int, type);
    QFETCH(bool, expected);
    m_app->languageInfo = LanguageInfo::of(LanguageType(type));
    QCOMPARE(m_app->isChSCUi(), expected);
    // With no language set the answer has to be false, not a failure.
    m_app->languageInfo.reset();
    QVERIFY(!m_app->isChSCUi());
  }
};

QTEST_GUILESS_MAIN(TestAppSessions)
#include "tst_app_sessions.moc"
