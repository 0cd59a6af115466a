// The start page's sequence over fake screens and the real stored privacy times: the
// privacy loop, the order of the steps, the saved sign-in, and every failure ending on the
// feedback page with the start-up report. Then the two pages it leads to.

#include "app/i18n/app_translation.h"
#include "app/app.h"
#include "app/app_services.h"
#include "app/session/app_session_parts.h"
#include "app/session/sharing.h"
#include "recording_share_session.h"
#include "base/service/service_registry.h"
#include "base/file/app_file_manager.h"
#include "controller/user_controller.h"
#include "data/net/http_net_client.h"
#include "data/settings/base_kv_data_data.h"
#include "data/settings/kv_data.h"
#include "dev_server.h"
#include "local_user.h"
#include "main_shell_fakes.h"
#include "no_auth_fixture.h"
#include "pager/start/feed_back_logic.h"
#include "pager/login/account_ports.h"
#include "pager/login/home_login_logic.h"
#include "pager/start/start_pager_logic.h"
#include "qml_page_harness.h"
#include "run_task.h"
#include "view/kit/privacy_dialog_logic.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QQuickItem>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The start sequence's screens, recorded.
struct FakeScreens {
  // Each fake step appends its name before doing anything else, so this list is both the order of
  // the steps and the proof that a step never ran.
  QStringList calls;
  // One entry per privacy dialog, true for the update wording. Its length also serves as the
  // dialog count that stops a runaway loop in showPrivacy.
  QList<bool> dialogUpdateWording;
  bool agree = true;
  bool signedIn = false;
  bool shown = true;
  // Runs inside the faked init step, so a test can change the state while the sequence is under
  // way.
  std::function<void()> duringInit;
  // Stays empty until the feedback step is called, so having a value shows that the sequence
  // handed over a report.
  std::optional<StartupErrorReport> report;
  // No window here: the program's privacy step is replaced below.
  DialogKit kit{nullptr};

  // Starts from the program's steps and replaces those that would need a window, a server or a
  // real start. The lambdas hold this object's address, so it must outlive the sequence and stay
  // where it is. The coroutine lambdas also read that address from their closure, so the
  // StartSteps holding them must live until their tasks finish.
  StartSteps steps() {
    // The program's reading of the stored times and its report, over the test's root.
    StartSteps s = StartSteps::program(nullptr, *ServiceRegistry::global().find<MainShellPorts>(), kit);
    // Reads the flag at each call instead of copying it, so clearing it during init is seen by the
    // next check.
    s.isShown = [this] { return shown; };
    s.showPrivacy = [this](bool) -> QCoro::Task<bool> {
      calls << u"privacy"_s;
      // The kit's own dialog state stores the agreement as the dialog does.
      PrivacyDialogLogic dialog;
      // The real store is used so that agreeing writes the very time the sequence compares next; a
      // fake that only returned true would not exercise the loop's end.
      dialog.setStore(&BaseKvDataData::instance());
      dialogUpdateWording << dialog.isUpdate();
      // The wording is recorded before this check, so a refused dialog is counted too. The limit
      // lets three dialogs be agreed and refuses the fourth: a loop that never accepts the
      // agreement then ends with a failed comparison instead of hanging the test.
      if (!agree || dialogUpdateWording.size() > 3) co_return false;
      bool stored = false;
      // Connected before agree() so that a signal sent during that call is caught. Waiting for a
      // signal that has already gone by would never finish, which is why the wait below depends on
      // this flag.
      QObject::connect(&dialog, &PrivacyDialogLogic::agreed, [&stored] { stored = true; });
      dialog.agree();  // the store may finish before agree() returns
      if (!stored) {
        auto wait = qCoro(&dialog, &PrivacyDialogLogic::agreed);
        co_await std::move(wait);
      }
      co_return true;
    };
    s.appInit = [this]() -> QCoro::Task<void> {
      calls << u"init"_s;
      if (duringInit) duringInit();
      co_return;
    };
    s.migrate = [this]() -> QCoro::Task<void> {
      calls << u"migrate"_s;
      co_return;
    };
    // Gives the answer the test chose: true leads to the main page, false to the sign-in page.
    s.loginLocal = [this]() -> QCoro::Task<bool> {
      calls << u"login"_s;
      co_return signedIn;
    };
    s.openMain = [this] { calls << u"main"_s; };
    s.openSignIn = [this] { calls << u"signIn"_s; };
    s.openFeedback = [this](const StartupErrorReport& r) {
      calls << u"feedback"_s;
      report = r;
    };
    return s;
  }
};

}  // namespace

class TestStartPager : public QObject {
  Q_OBJECT

  std::unique_ptr<AppTestEnv> m_env;

  static qint64 nowMs() { return Clock::current().nowMs(); }
  // Waits for both writes, so a sequence started afterwards reads the new values. The order of the
  // arguments matters: first the time of the agreement, then the time of the policy.
  static void storeTimes(qint64 allowed, qint64 updated) {
    runTask(BaseKvDataData::instance().allowPrivacyTimeSet(allowed));
    runTask(BaseKvDataData::instance().updatePrivacyTimeSet(updated));
  }

private Q_SLOTS:
  // Qt Test calls this before every test function and data row, so each starts with an environment
  // of its own. The version given to the App is the one failuresEndOnFeedback looks for in the
  // report as "1.0 (1)".
  void init() {
    m_env = std::make_unique<AppTestEnv>();
    useKeyFile(*m_env);
    runTask(App::instance()->noAuthInitWithVersion({u"1.0"_s, 1}));
  }
  // Also called by tests that bring their own environment. Qt Test then calls it a second time,
  // which does nothing because resetting an empty pointer has no effect.
  void cleanup() { m_env.reset(); }

  void privacyLoop_data() {
    QTest::addColumn<qint64>("allowed");
    QTest::addColumn<qint64>("updatedFromNow");  // relative to the fixed clock
    QTest::addColumn<QList<bool>>("dialogs");    // the update wording of each dialog shown
    // The clock's default is in microseconds and the stored times are in milliseconds, hence the
    // division.
    const qint64 now = TestEnv::kDefaultNowUs / 1000;
    // Adding -now to the clock gives a policy time of 0, equal to the agreement time of 0. Equal
    // times ask for a dialog, and without an earlier agreement it has the first-time wording.
    QTest::newRow("first start") << qint64(0) << -now << QList<bool>{false};
    // Agreed at now - 10, policy changed at now - 20: the policy is older, so no dialog appears.
    QTest::newRow("agreed after the last change") << now - 10 << qint64(-20) << QList<bool>{};
    QTest::newRow("policy changed since") << now - 20 << qint64(-10) << QList<bool>{true};
    // Both times are now - 10. The policy must be strictly older than the agreement to count as
    // accepted, so a tie asks again.
    QTest::newRow("changed at the agreement time") << now - 10 << qint64(-10) << QList<bool>{true};
    // The policy lies one day (86,400,000 ms) ahead. Storing the plain clock time as the agreement
    // would leave it behind the policy and bring the dialog back; exactly one dialog is expected.
    QTest::newRow("policy ahead of the clock") << qint64(0) << qint64(86'400'000) << QList<bool>{false};
    QTest::newRow("policy ahead, agreed before") << now - 10 << qint64(86'400'000) << QList<bool>{true};
  }
  void privacyLoop() {
    QFETCH(qint64, allowed);
    QFETCH(qint64, updatedFromNow);
    QFETCH(QList<bool>, dialogs);
    storeTimes(allowed, nowMs() + updatedFromNow);
    FakeScreens screens;
    StartSequence sequence(screens.steps());
    QCOMPARE(runTask(sequence.run()), StartOutcome::signIn);
    // One agreement always ends the loop, also with the clock behind the policy time.
    QCOMPARE(screens.dialogUpdateWording, dialogs);
    // Each dialog put one "privacy" at the front, so skipping as many entries as there were
    // dialogs leaves the later steps. With no dialog, nothing is skipped.
    QCOMPARE(screens.calls.mid(dialogs.size()), (QStringList{u"init"_s, u"migrate"_s, u"login"_s, u"signIn"_s}));
    // Holds for the rows without a dialog as well, and means that the next start would not ask
    // again.
    QVERIFY(BaseKvDataData::instance().updatePrivacyTime() < BaseKvDataData::instance().allowPrivacyTime());
  }

  void outcomes_data() {
    QTest::addColumn<bool>("agree");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<bool>("leaveDuringInit");
    QTest::addColumn<StartOutcome>("outcome");
    QTest::addColumn<QStringList>("calls");
    QTest::newRow("saved sign-in") << true << true << false << StartOutcome::main
                                   << QStringList{u"privacy"_s, u"init"_s, u"migrate"_s, u"login"_s, u"main"_s};
    // The saved sign-in is set to succeed, so only the refusal can be what keeps the main page
    // closed.
    QTest::newRow("refused: nothing else runs")
        << false << true << false << StartOutcome::refused << QStringList{u"privacy"_s};
    // The page goes away while init runs. Init itself still completes, but neither migration nor
    // sign-in follows and no page is opened over the new one.
    QTest::newRow("page replaced meanwhile")
        << true << true << true << StartOutcome::left << QStringList{u"privacy"_s, u"init"_s};
  }
  void outcomes() {
    QFETCH(bool, agree);
    QFETCH(bool, signedIn);
    QFETCH(bool, leaveDuringInit);
    QFETCH(StartOutcome, outcome);
    QFETCH(QStringList, calls);
    FakeScreens screens;
    screens.agree = agree;
    screens.signedIn = signedIn;
    if (leaveDuringInit) screens.duringInit = [&screens] { screens.shown = false; };
    StartSequence sequence(screens.steps());
    QCOMPARE(runTask(sequence.run()), outcome);
    QCOMPARE(screens.calls, calls);
  }

  void failuresEndOnFeedback_data() {
    QTest::addColumn<QString>("failingStep");
    QTest::newRow("App.init") << u"init"_s;
    QTest::newRow("migration") << u"migrate"_s;
    QTest::newRow("saved sign-in") << u"login"_s;
  }
  void failuresEndOnFeedback() {
    QFETCH(QString, failingStep);
    FakeScreens screens;
    StartSteps steps = screens.steps();
    // The unreachable co_return makes this lambda a coroutine. The exception is therefore kept in
    // the task and comes out where the sequence awaits it, as with a real step, and not at the
    // call itself.
    const auto fail = [&screens, failingStep]() -> QCoro::Task<void> {
      screens.calls << failingStep;
      throw std::runtime_error("the step broke");
      co_return;
    };
    if (failingStep == u"init"_s) steps.appInit = fail;
    if (failingStep == u"migrate"_s) steps.migrate = fail;
    // This step returns a bool, so it cannot take the failing lambda directly. Awaiting that task
    // rethrows its exception here, and the co_return true is never reached.
    if (failingStep == u"login"_s)
      steps.loginLocal = [fail]() -> QCoro::Task<bool> {
        auto task = fail();
        co_await std::move(task);
        co_return true;
      };
    StartSequence sequence(steps);
    QCOMPARE(runTask(sequence.run()), StartOutcome::feedback);
    QCOMPARE(screens.calls.last(), u"feedback"_s);
    QVERIFY(!screens.calls.contains(u"main"_s) && !screens.calls.contains(u"signIn"_s));
    // Must come before the lines that read the report: QVERIFY leaves the function on failure, so
    // an empty optional is never dereferenced.
    QVERIFY(screens.report);
    QVERIFY2(screens.report->fileName.startsWith(u"savorlark_startup_error_"_s), qPrintable(screens.report->fileName));
    QVERIFY(screens.report->text.contains(u"the step broke"_s));
    QVERIFY(screens.report->text.contains(u"App version: 1.0 (1)"_s));
    QVERIFY(
        screens.report->text.contains(u"App launch session: "_s + QString::number(KVData::instance().appSessionId())));
  }

  // The program's restore over the App's sessions: a saved login needs its user's
  // "db.sqlite"; without it the login is cleared and the sign-in page follows.
  void savedSignIn_data() {
    QTest::addColumn<bool>("databaseExists");
    QTest::addColumn<StartOutcome>("outcome");
    QTest::newRow("database there") << true << StartOutcome::main;
    QTest::newRow("database missing") << false << StartOutcome::signIn;
  }
  void savedSignIn() {
    QFETCH(bool, databaseExists);
    QFETCH(StartOutcome, outcome);
    auto parts = std::dynamic_pointer_cast<AppSessionParts>(SessionParts::current());
    QVERIFY(parts);
    // The init step is faked in this test, so the user controller that the real restore works with
    // is installed by hand.
    parts->installUserController();
    KVData::instance().setLoginUserJson(localUser(5).toJson());
    // Opening for writing creates an empty file, which is enough for this restore. The folder is
    // named after the user's id, 5 as in the saved login.
    if (databaseExists) {
      const QString folder = AppFileManager::instance().documentsPath() + u"/5"_s;
      QVERIFY(QDir().mkpath(folder));
      QFile file(folder + u"/db.sqlite"_s);
      QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A policy time of 0 is older than the agreement, so the sequence goes on without a privacy
    // dialog.
    storeTimes(nowMs(), 0);
    FakeScreens screens;
    StartSteps steps = screens.steps();
    // Puts the program's own restore in place of the fake one; the other steps stay recorded
    // fakes.
    steps.loginLocal = StartSteps::program(nullptr, *m_env->services().shellPorts, screens.kit).loginLocal;
    StartSequence sequence(steps);
    QCOMPARE(runTask(sequence.run()), outcome);
    // Controller, saved login and session holders must agree: all present with the database, all
    // gone without it.
    QCOMPARE(UserController::instance()->isLogin(), databaseExists);
    QCOMPARE(KVData::instance().loginUserJson().has_value(), databaseExists);
    QCOMPARE(bool(parts->holders()), databaseExists);
    if (databaseExists) runTask(UserController::instance()->logout());
  }

  // The sign-in page's tourist entry after App.init, against the development server on
  // loopback: an account is made, the session prepared and activated with its holders.
  void touristSignInAfterInit() {
    // Drops the environment made before this test, because the server's address has to be in the
    // environment variable before init() builds a new one.
    cleanup();
    DevServer server(DevServer::Options{});
    const QString api = u"http://127.0.0.1:"_s + QString::number(server.start()) + u"/v2/"_s;
    qputenv("SAVORLARK_API_BASE", api.toUtf8());
    init();
    auto app = App::instance();
    runTask(app->init());
    const AppServices& root = m_env->services();
    ProgramAccountPorts account(*root.apis, *root.oauth);
    HomeLoginLogic login(&account, UserController::instance().get(), nullptr, nullptr, nullptr);
    QVERIFY(runTask(login.touristSignIn()));
    qunsetenv("SAVORLARK_API_BASE");
    auto users = UserController::instance();
    QVERIFY(users->isLogin());
    QCOMPARE(app->homeEntryPath, u"login"_s);
    QVERIFY(app->database());
    QVERIFY(SessionParts::current()->holders());
    QVERIFY(KVData::instance().loginUserJson());  // restored at the next start
    runTask(users->logout());
    HttpClientCache::instance().clear();
  }

  // A recipe file open when the program died leaves its unpacked folder in the cache: the
  // second start-up half removes it, and keeps the folder of an open still held (by another
  // instance, say).
  void leftRecipeFileFoldersGoAtStart() {
    const QString root = AppFileManager::instance().cbTemporaryPath();
    const QString left = root + u"/0190f0aa-left"_s;
    const QString held = root + u"/0190f0ab-held"_s;
    // Both folders get the same content, so the lock file is the only thing that can decide which
    // one is kept.
    for (const QString& folder : {left, held}) {
      QVERIFY(QDir().mkpath(folder + u"/img"_s));
      QFile data(folder + u"/data.json"_s);
      QVERIFY(data.open(QIODevice::WriteOnly));
      data.write("{}");
    }
    QLockFile holder(held + u"/.savorlark-open.lock"_s);
    // A wait of 0 makes the attempt return at once. The lock must be held before App.init runs, or
    // the second folder would look abandoned as well.
    QVERIFY(holder.tryLock(0));
    runTask(App::instance()->init());
    QVERIFY(!QFileInfo::exists(left));
    QVERIFY(QFileInfo::exists(held + u"/data.json"_s));
    holder.unlock();
  }

  void standInPagesLoad_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariantMap>("properties");
    QTest::newRow("sign-in") << u"pager/login/HomeLoginPage.qml"_s << QVariantMap{{u"openMainOnSuccess"_s, false}};
    QTest::newRow("feedback with a report")
        << u"pager/start/FeedBackPager.qml"_s
        << QVariantMap{{u"reportFileName"_s, u"savorlark_startup_error_1.txt"_s}, {u"reportText"_s, u"Error: x"_s}};
    QTest::newRow("feedback without") << u"pager/start/FeedBackPager.qml"_s << QVariantMap{};
  }
  void standInPagesLoad() {
    QFETCH(QString, path);
    QFETCH(QVariantMap, properties);
    // The harness has an environment of its own, so the one from init() is taken down first.
    cleanup();
    QmlPageHarness harness;
    auto page = harness.load(path, properties);
    QVERIFY(page);
    harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // The support address is labelled as the language writes it, its colon included (the
  // Chinese full-width one followed every language's word).
  void feedbackAddressInTheLanguage_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("label");
    QTest::newRow("German") << u"de_DE"_s << u"E-Mail: "_s;
    QTest::newRow("English") << u"en_US"_s << u"E-mail: "_s;
    QTest::newRow("Chinese") << u"zh_CN"_s << u"邮箱："_s;
  }
  void feedbackAddressInTheLanguage() {
    QFETCH(QString, table);
    QFETCH(QString, label);
    cleanup();
    QmlPageHarness harness;
    auto* translation = harness.env().services().translation.get();
    translation->install(table);
    // Puts the Chinese table back even when a check below returns early. The guard is declared
    // after the harness, so it runs while the translation object still exists.
    const auto restore = qScopeGuard([translation] { translation->install(u"zh_CN"_s); });
    auto page = harness.load(u"pager/start/FeedBackPager.qml"_s);
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    const QString address = page->property("logic").value<QObject*>()->property("supportEmail").toString();
    QVERIFY(!address.isEmpty());
    auto* shown = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(page.get()), u"emailText"_s);
    QVERIFY(shown);
    QCOMPARE(shown->property("text").toString(), label + address);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // "发送错误文件" saves the report under its own name, never outside the temporary folder.
  void reportFile_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("written");
    QTest::newRow("report name") << u"savorlark_startup_error_2026.txt"_s << u"savorlark_startup_error_2026.txt"_s;
    // Only the last part of the path is kept: "../../evil.txt" is written as "evil.txt" inside the
    // temporary folder.
    QTest::newRow("path parts dropped") << u"../../evil.txt"_s << u"evil.txt"_s;
    QTest::newRow("no name") << QString() << u"savorlark_startup_error.txt"_s;
  }
  void reportFile() {
    QFETCH(QString, fileName);
    QFETCH(QString, written);
    FakeMainShellPorts ports;
    FeedBackLogic logic(&ports, fileName, u"Savorlark startup error report\nError: x"_s);
    const QString path = logic.writeReportFile();
    const QString temporary = AppFileManager::instance().temporaryPath();
    QCOMPARE(QFileInfo(path).fileName(), written);
    QVERIFY2(QFileInfo(path).absolutePath().startsWith(temporary), qPrintable(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(file.readAll()), u"Savorlark startup error report\nError: x"_s);
    // "发送错误文件" hands that file to the window's share step.
    auto session = std::make_shared<RecordingShareSession>();
    const std::shared_ptr<SessionParts> before = SessionParts::instance();
    // The registry is global, so the current session is kept in a variable, swapped for the
    // recording one and put back at the end.
    ServiceRegistry::global().remove<SessionParts>({}, true);
    ServiceRegistry::global().put<SessionParts>(session, {}, true);
    Sharing sharing;
    logic.setProperty("sharing", QVariant::fromValue(&sharing));
    logic.sendErrorFile();
    // Polls while events are processed, since the share may reach the session after
    // sendErrorFile() has returned.
    QTRY_COMPARE(session->shared, QStringList{path});
    ServiceRegistry::global().remove<SessionParts>({}, true);
    if (before) ServiceRegistry::global().put<SessionParts>(before, {}, true);
  }
};

QTEST_MAIN(TestStartPager)
#include "tst_start_pager.moc"
