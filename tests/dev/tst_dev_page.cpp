// The developer hub over fake ports: the proxy field and its buttons, the two switches,
// test errors reaching the global hook, the database browser (read only, token masked),
// the hub and its pages in QML, and root mode guarding the way in.

#include "base/util/clipboard.h"
#include <QClipboard>
#include <QGuiApplication>
#include "card_world.h"
#include "main_shell_fakes.h"
#include "qml_page_harness.h"
#include "recording_page_stack.h"

#include "app/navigation/navigator.h"
#include "base/task/unhandled_task_error.h"
#include "pager/dev/database_browser_logic.h"
#include "pager/dev/dev_hub_ports.h"
#include "pager/dev/dev_page_logic.h"
#include "pager/dev/v1_test_logic.h"
#include "recipe_db_v1_to_v2/v1_help.h"
#include "fake_usn_source.h"
#include "sync/usn_source.h"
#include "pager/dev/crash_report_validation_logic.h"
#include "pager/dev/image_compression_debug_logic.h"
#include "pager/my/my_page_logic.h"
#include "data/settings/no_sql_data.h"
#include "../support/run_task.h"
#include "view/services/qml_services.h"

#include <SQLiteCpp/Database.h>

#include <QCoroTimer>
#include <QQuickItem>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Stands in for the application behind the developer pages. Setters write to public fields and
// getters answer from the same fields, so a test can arrange state before setPorts and read the
// effects afterwards. Most tests declare it ahead of the logic, which makes it outlive the object
// holding its pointer.
class FakeDevPorts : public DevHubPorts {
public:
  bool sup = false;
  std::optional<bool> compression;  // absent: true
  // Keeps the whole sequence, where compression holds just the latest value, so a repeated or
  // missing call shows up.
  QList<bool> compressionCalls;
  // Two kinds of "nothing" are distinct here: nullopt is an absent key, an engaged empty string is
  // a stored override with no text.
  std::optional<QString> url;
  // Stays unset until setOpenProxy runs, which tells "never called" from "switched off".
  std::optional<bool> proxy;
  QStringList logs;
  QStringList opened;
  QString dbPath;

  bool supDebug() const override { return sup; }
  void setSupDebug(bool v) override { sup = v; }
  bool compressionEnabled() const override { return compression.value_or(true); }
  QCoro::Task<void> setCompressionEnabled(bool v) override {
    compressionCalls << v;
    compression = v;
    co_return;
  }
  std::optional<QString> debugUrl() const override { return url; }
  QCoro::Task<void> setDebugUrl(std::optional<QString> v) override {
    url = std::move(v);
    co_return;
  }
  QCoro::Task<void> setOpenProxy(bool v) override {
    proxy = v;
    co_return;
  }
  Configuration configuration() const override {
    // Tests compare against these literals: the address returns as the proxy preset, 42 and 1.2.3
    // form the build text, and true becomes "isRelease=true". Change them together.
    return {u"https://api.example/v2/"_s, true, 42, u"1.2.3"_s, u"https://example.org/"_s};
  }
  QStringList folderLines() const override { return {u"supportPath=/s"_s}; }
  QString locale() const override { return u"zh_Hans_CN"_s; }
  QString platformLocale() const override { return u"en_US"_s; }
  QString languageType() const override { return u"null"_s; }
  // Joins the numeric level and the text so that one comparison checks both: level 0 with
  // "v打开外部网页" is kept as "0v打开外部网页".
  void log(LogLevel level, const QString& text) override { logs << QString::number(int(level)) + text; }
  bool openWebView(const QString& address) override {
    opened << address;
    return true;
  }
  QString userDatabasePath() const override { return dbPath; }
  void resetMigration() override {}

  // Each load answers when the test releases it, in any order.
  bool holdLoads = false;
  // One flag for each load, in call order. The list and the waiting coroutine share ownership, so
  // setting element i to true releases exactly load i.
  QList<std::shared_ptr<bool>> loadsWaiting;
  ImageCompressionDebugInfo info;
  QStringList actions;
  // A held load polls its flag every 2 ms, so it moves on only while the event loop runs; tests
  // wait with QTRY macros or qWait for that reason.
  QCoro::Task<ImageCompressionDebugInfo> compressionDebugInfo() override {
    // holdLoads is read once, at the call. Changing it later affects new loads but neither frees
    // nor blocks one already waiting.
    auto released = std::make_shared<bool>(!holdLoads);
    loadsWaiting << released;
    const ImageCompressionDebugInfo answer = info;  // as it stood when asked
    while (!*released) co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    co_return answer;
  }
  QCoro::Task<void> pauseCompression() override {
    // The four queue actions do nothing but leave a line here, with the task id where there is
    // one, as in "cancel new".
    actions << u"pause"_s;
    co_return;
  }
  QCoro::Task<void> resumeCompression() override {
    actions << u"resume"_s;
    co_return;
  }
  QCoro::Task<void> retryCompressionTask(QString id) override {
    actions << u"retry "_s + id;
    co_return;
  }
  QCoro::Task<void> cancelCompressionTask(QString id) override {
    actions << u"cancel "_s + id;
    co_return;
  }

  CrashMonitoringStatus crash;
  // A single gate for sendTestMessage, open by default. Unlike loadsWaiting it is shared by all
  // sends, so closing it holds each message sent until it opens again.
  std::shared_ptr<bool> sendReleased = std::make_shared<bool>(true);
  QStringList prepared;
  CrashMonitoringStatus crashMonitoring() const override { return crash; }
  QCoro::Task<std::optional<QString>> sendTestMessage() override {
    // The local copy keeps the flag alive by itself; once suspended, the coroutine no longer reads
    // any member of the ports.
    auto released = sendReleased;
    while (!*released) co_await QCoro::sleepFor(std::chrono::milliseconds(2));
    co_return u"ev1"_s;
  }
  QCoro::Task<std::optional<QString>> sendHandledException(QString, QString) override {
    // Because the body contains co_return, this is a coroutine: the exception is stored in the
    // task and surfaces where the caller awaits it, not at the call itself. Removing the
    // unreachable co_return below would turn it into an ordinary function that throws straight
    // away.
    throw std::runtime_error("offline");
    co_return std::nullopt;
  }
  // Only notes the case name; nothing crashes in the test process.
  void prepareCrash(const QString& testCase) override { prepared << testCase; }
};

// Builds a task that differs from others just by id and creation second. Status and stage keep
// their defaults, which taskTextWritesNull sees as "pending" and "created".
CompressionTaskSnapshot task(const QString& id, qint64 createdS) {
  CompressionTaskSnapshot t;
  t.taskId = id;
  t.originalFileName = id + u".jpg"_s;
  t.sourceFilePath = u"/pics/"_s + id + u".jpg"_s;
  t.createdAt = MicroTime::fromSeconds(createdS);
  t.updatedAt = t.createdAt;
  return t;
}


// Lives at namespace scope so that the free function below and the test slot can both reach it.
std::exception_ptr g_reported;
bool recordReport(std::exception_ptr error, const QString&) {
  // Holding the exception_ptr keeps the exception object alive until the test rethrows it to read
  // its message.
  g_reported = error;
  return true;
}
}  // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table for its
// namesake, which then runs once per row. Ports and logic are built anew in each test, but the
// error hook, the settings instance, the registered source and the clipboard belong to the whole
// process.
class TestDevPage : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Typing then deleting stores an empty override with the proxy off; the preset shows the
  // built-in base at once; "clear" removes the key.
  void proxyField() {
    FakeDevPorts ports;
    DevPageLogic logic;
    logic.setPorts(&ports);
    QCOMPARE(logic.debugUrlLine(), u"debugUrl=null"_s);
    logic.proxyEdited(u"h"_s);
    // The setters are coroutines, so the result is awaited with the event loop running instead of
    // being compared at once.
    QTRY_COMPARE(ports.proxy, std::optional<bool>(true));
    QCOMPARE(ports.url, u"h"_s);
    logic.proxyEdited(QString());
    QTRY_COMPARE(ports.proxy, std::optional<bool>(false));
    QCOMPARE(ports.url, QString(u""_s));
    // An engaged empty string is the state after deleting the text; clearProxy below must end in
    // the other state, nullopt.
    QVERIFY(ports.url.has_value());
    logic.presetProxy();
    QTRY_COMPARE(logic.debugUrl(), u"https://api.example/v2/"_s);
    logic.clearProxy();
    QTRY_COMPARE(ports.url, std::nullopt);
    // With the key gone the field's text is empty, while the read-out line spells the absence as
    // "null".
    QCOMPARE(logic.debugUrl(), QString());
    QCOMPARE(logic.debugUrlLine(), u"debugUrl=null"_s);
  }

  // "supDebug=" starts false and alternates; the compression switch hands on the opposite.
  void switches() {
    FakeDevPorts ports;
    DevPageLogic logic;
    logic.setPorts(&ports);
    QCOMPARE(logic.supDebugLabel(), u"supDebug=false"_s);
    logic.toggleSupDebug();
    QCOMPARE(logic.supDebugLabel(), u"supDebug=true"_s);
    logic.toggleSupDebug();
    QCOMPARE(logic.supDebugLabel(), u"supDebug=false"_s);
    // Nothing is stored yet, so the port answers true by default and the first toggle has to send
    // false. The second starts from the stored false and sends true.
    QCOMPARE(logic.compressionLabel(), u"图片压缩=true"_s);
    logic.toggleCompression();
    QTRY_COMPARE(ports.compressionCalls, QList<bool>{false});
    QCOMPARE(logic.compressionLabel(), u"图片压缩=false"_s);
    logic.toggleCompression();
    QTRY_COMPARE(ports.compressionCalls, (QList<bool>{false, true}));
  }

  // Read-outs: the build text only after the first frame; numbers always with a fraction.
  void readOuts() {
    FakeDevPorts ports;
    DevPageLogic logic;
    logic.setPorts(&ports);
    QCOMPARE(logic.buildText(), QString());
    logic.firstFrame();
    QCOMPARE(logic.buildText(), u"buildNumber=42  vName=1.2.3"_s);
    QCOMPARE(logic.configurationLines(), (QStringList{u"域名=https://api.example/v2/"_s, u"isRelease=true"_s}));
    // Whole numbers gain ".0" (1280 becomes 1280.0), while 1.25 keeps its own digits.
    QCOMPARE(logic.screenLine(1280, 900, 1.25), u"width=1280.0 height=900.0 extScaleFactor=1.25"_s);
    // The comparison is exact, including the space before the first and third line breaks and its
    // absence before the second.
    QCOMPARE(logic.insetsText(0, 0, 0, 0),
             u"padding.top=0.0 \npadding.bottom=0.0\npadding.right=0.0 \npadding.left=0.0"_s);
    logic.writeTestLogs();
    // Pins the level numbers as well as the order: the error line (2) is written before the
    // warning line (3).
    QCOMPARE(ports.logs, (QStringList{u"0v打开外部网页"_s, u"1i打开外部网页"_s, u"2e打开外部网页"_s, u"3w打开外部网页"_s}));
  }

  // A test error goes to the global hook as an escaped error does; the process goes on.
  void testErrorReachesTheHook() {
    // The hook is process-wide, so the replaced handler is kept and put back at the end for the
    // tests that follow.
    const auto previous = UnhandledTaskError::setHandler(&recordReport);
    // Cleared first, otherwise a report left from earlier would satisfy the wait below.
    g_reported = nullptr;
    DevPageLogic logic;
    logic.raiseTestError(u"上报全局错误"_s);
    QTRY_VERIFY(g_reported != nullptr);
    QString message;
    try {
      std::rethrow_exception(g_reported);
    } catch (const std::exception& e) {
      // what() carries bytes; decoding them as UTF-8 checks that the Chinese text survives the
      // trip through the exception.
      message = QString::fromUtf8(e.what());
    }
    QCOMPARE(message, u"上报全局错误"_s);
    UnhandledTaskError::setHandler(previous);
  }

  // The browser reads pages of any table, masks the token and cannot write.
  void databaseBrowser() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"user.db"_s);
    {
      // The enclosing block closes this writing connection before the browser opens the file.
      SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
      db.exec("CREATE TABLE user (id INTEGER, name TEXT, token TEXT)");
      // One token is present and one is NULL, so the test can tell masking a value from showing a
      // missing one.
      db.exec("INSERT INTO user VALUES (1, 'ann', 'secret-token'), (2, 'bob', NULL)");
      // The doubled quotes are SQL escaping; the real name is odd "name. Reading such a table
      // works only if the browser quotes identifiers itself.
      db.exec("CREATE TABLE \"odd \"\"name\" (x INTEGER)");
      for (int i = 0; i < 120; ++i) db.exec("INSERT INTO \"odd \"\"name\" VALUES (" + std::to_string(i) + ")");
    }
    DatabaseBrowserLogic logic;
    logic.setPath(path);
    QCOMPARE(logic.tables(), (QStringList{u"odd \"name"_s, u"user"_s}));
    // No table has been selected yet, so this count shows that setPath opens the first table in
    // the list.
    QCOMPARE(logic.rowCount(), 120);
    QCOMPARE(logic.pageCount(), 3);
    // Pages count from zero. With 120 rows on three pages of 50, page 2 holds the values 100 to
    // 119: 20 rows, starting at 100.
    logic.showPage(2);
    QCOMPARE(logic.rows().size(), 20);
    QCOMPARE(logic.rows().constFirst().toStringList(), QStringList{u"100"_s});
    logic.selectTable(u"user"_s);
    QCOMPARE(logic.columns(), (QStringList{u"id"_s, u"name"_s, u"token"_s}));
    QCOMPARE(logic.rows().at(0).toStringList(), (QStringList{u"1"_s, u"ann"_s, QString(DatabaseBrowserLogic::kMask)}));
    // A NULL token reads "null" like any other NULL and is not masked, so the page still shows
    // whether a token exists.
    QCOMPARE(logic.rows().at(1).toStringList(), (QStringList{u"2"_s, u"bob"_s, u"null"_s}));
    logic.selectTable(u"user; DROP TABLE user"_s);  // not a table of the schema: ignored
    QCOMPARE(logic.table(), u"user"_s);
    bool refused = false;
    try {
      // Goes through the browser's own connection, so the refusal must come from how that
      // connection was opened, not from a missing button.
      logic.connection()->exec("DELETE FROM user");
    } catch (const std::exception&) {
      refused = true;
    }
    QVERIFY(refused);
    // A separate connection counts what is really in the file, independent of the browser's view
    // of it.
    SQLite::Database check(path.toStdString());
    QCOMPARE(check.execAndGet("SELECT COUNT(*) FROM user").getInt(), 2);
  }

  // The hub and each of its own pages load without a QML problem; the entries open their
  // pages through the navigator.
  void pagesLoad_data() {
    QTest::addColumn<QString>("path");
    for (const char* p : {"pager/dev/DevPage.qml", "pager/dev/ImageCompressionDebugPage.qml",
                          "pager/dev/CrashReportValidationPage.qml", "pager/dev/V1TestPage.qml", "pager/dev/SnackBarDebugPage.qml", "pager/dev/TextFieldTestPager.qml",
                          "pager/dev/SymbolsIconTestPager.qml", "pager/dev/TimeoutPager.qml",
                          "pager/dev/DesignTemplatePager.qml", "pager/dev/DatabaseBrowserPage.qml"})
      QTest::newRow(p) << QString::fromLatin1(p);
  }
  void pagesLoad() {
    QFETCH(QString, path);
    QmlPageHarness harness;
    FakeDevPorts ports;
    // Handed over before the load so that the ports are in place while the page is being created.
    QmlServices::of(harness.engine()).hand<DevHubPorts>(&ports);
    auto page = harness.load(path);
    auto* item = qobject_cast<QQuickItem*>(page.get());
    // When the load fails there is no item, and the collected QML problems become the failure
    // message.
    QVERIFY2(item, qPrintable(harness.problems().join(u'\n')));
    item->window()->resize(720, 800);
    item->setSize(QSizeF(720, 800));
    harness.settle();
    // Destroyed before the final check and followed by another settle, so warnings raised during
    // teardown count too.
    page.reset();
    harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  void fileSummaries_data() {
    QTest::addColumn<qint64>("bytes");  // -1: none
    QTest::addColumn<QString>("md5");   // empty: none
    QTest::addColumn<QString>("expected");
    // 1572864 / 1048576 = 1.5, so a megabyte here is 1024 × 1024 bytes, printed with two decimals.
    QTest::newRow("1.5 MB, no digest") << qint64(1572864) << QString() << u"1.50 MB  -"_s;
    QTest::newRow("none") << qint64(-1) << QString() << u"-  -"_s;
    // 1000 bytes are about 0.00095 MB and round to "0.00"; a known but tiny size must not turn
    // into the "-" of an unknown one.
    QTest::newRow("small with digest") << qint64(1000) << u"abc"_s << u"0.00 MB  abc"_s;
  }
  void fileSummaries() {
    QFETCH(qint64, bytes);
    QFETCH(QString, md5);
    QFETCH(QString, expected);
    // The table columns hold plain values, so -1 and the empty digest are turned into nullopt
    // here.
    QCOMPARE(ImageCompressionDebugLogic::fileSummary(bytes < 0 ? std::nullopt : std::optional<qint64>(bytes),
                                                     md5.isEmpty() ? std::nullopt : std::optional<QString>(md5)),
             expected);
  }

  void taskTextWritesNull() {
    CompressionTaskSnapshot t = task(u"t1"_s, 10);
    // Only the error code is set; the output path and error message stay absent and must be
    // written as "null", not left blank.
    t.errorCode = u"cancelled_by_user"_s;
    QCOMPARE(ImageCompressionDebugLogic::taskText(t),
             u"taskId=t1\nstatus=pending\nstage=created\nsource=/pics/t1.jpg\noutput=null\n"
             u"errorCode=cancelled_by_user\nerrorMessage=null"_s);
  }

  // Newest first; an empty store's texts; a slow older load never replaces a newer one;
  // actions reload.
  void queuePage() {
    FakeDevPorts ports;
    ports.holdLoads = true;
    ImageCompressionDebugLogic logic;
    Clipboard clipboard;
    logic.setProperty("clipboard", QVariant::fromValue(&clipboard));
    logic.setPorts(&ports);  // the first load, still waiting
    QCOMPARE(logic.state(), u"loading"_s);
    // The first load has already copied the empty info, so this assignment reaches only loads
    // started from now on.
    ports.info.allTasks = {task(u"old"_s, 1), task(u"new"_s, 2)};
    logic.reload();  // the second load sees the two tasks
    QCOMPARE(ports.loadsWaiting.size(), 2);
    *ports.loadsWaiting[1] = true;
    QTRY_COMPARE(logic.state(), u"ready"_s);
    *ports.loadsWaiting[0] = true;  // the older, empty answer comes last
    QTest::qWait(50);  // nothing may change: time for the stale answer to be taken wrongly
    QCOMPARE(logic.tasks().size(), 2);
    // "new" was created at second 2 and "old" at second 1, so the list is sorted against the order
    // in which the port gave it.
    QCOMPARE(logic.tasks().at(0).toMap().value(u"taskId"_s).toString(), u"new"_s);
    // The empty list is shown as a single "-" entry, so the number of paths has to come from
    // protectedCount, which stays 0.
    QCOMPARE(logic.protectedPaths(), QStringList{u"-"_s});
    QCOMPARE(logic.protectedCount(), 0);
    logic.copy(u"old"_s);
    QVERIFY(QGuiApplication::clipboard()->text().startsWith(u"taskId=old\n"_s));
    logic.cancel(u"new"_s);
    // The third entry is the reload that follows the action; the cancel itself is checked next.
    QTRY_COMPARE(ports.loadsWaiting.size(), 3);
    QCOMPARE(ports.actions, QStringList{u"cancel new"_s});
    *ports.loadsWaiting[2] = true;
  }

  void crashStatusLine_data() {
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("startError");
    QTest::addColumn<QString>("dsn");
    QTest::addColumn<QString>("expected");
    QTest::newRow("running") << true << QString() << u"https://k@x/1"_s << u"已初始化"_s;
    // A DSN is set here as well, which shows that a start error takes precedence over the
    // "configured but off" text.
    QTest::newRow("start error") << false << u"bad dsn"_s << u"x"_s << u"初始化失败：bad dsn"_s;
    QTest::newRow("dsn, off") << false << QString() << u"https://k@x/1"_s << u"DSN 已配置，SDK 未启用"_s;
    QTest::newRow("no dsn") << false << QString() << QString() << u"未配置 DSN，SDK 未启用"_s;
  }
  void crashStatusLine() {
    QFETCH(bool, running);
    QFETCH(QString, startError);
    QFETCH(QString, dsn);
    QFETCH(QString, expected);
    FakeDevPorts ports;
    ports.crash.running = running;
    // Left unset for an empty column, so that the "no error" rows carry no error at all instead of
    // an empty one.
    if (!startError.isEmpty()) ports.crash.startError = startError;
    ports.crash.dsn = dsn;
    CrashReportValidationLogic logic;
    logic.setPorts(&ports);
    QCOMPARE(logic.statusLine(), expected);
    // The last line tells only whether a DSN is present; its value is not printed.
    QCOMPARE(logic.configurationLines().constLast(), dsn.isEmpty() ? u"dsnConfigured=false"_s : u"dsnConfigured=true"_s);
    QCOMPARE(logic.canReport(), running);
    QVERIFY(!logic.canCrash());  // no native part here
  }

  // Only the sent events make the page busy; a failed send shows the error; a result that
  // arrives after the page is gone is dropped.
  void crashEvents() {
    FakeDevPorts ports;
    ports.crash.running = true;
    // Held by pointer so that the test can destroy the logic at a chosen moment, in the middle of
    // a send.
    auto logic = std::make_unique<CrashReportValidationLogic>();
    logic->setPorts(&ports);
    QCOMPARE(logic->result(), u"尚未触发测试事件"_s);
    *ports.sendReleased = false;
    logic->sendMessage();
    QVERIFY(logic->busy());
    // Monitoring is still running, so it is the send in progress that blocks further reports.
    QVERIFY(!logic->canReport());
    QCOMPARE(logic->result(), u"正在发送 message……"_s);
    *ports.sendReleased = true;
    QTRY_VERIFY(!logic->busy());
    QCOMPARE(logic->result(), u"已发送 message，eventId=ev1"_s);
    logic->sendHandledException();
    // "offline" is the text thrown by the fake's sendHandledException, so the cause reaches the
    // result line.
    QTRY_VERIFY(logic->result().startsWith(u"发送 handled-exception 失败：offline"_s));
    QVERIFY(!logic->busy());
    logic->raiseAsyncError();
    logic->raiseAsyncError();
    QVERIFY(!logic->busy());
    // Both presses were prepared, as an async error does not make the page busy and so does not
    // block the next one.
    QCOMPARE(ports.prepared, (QStringList{u"unhandled-async-error"_s, u"unhandled-async-error"_s}));
    QTest::qWait(400);  // the two errors reach the global hook; the test runner goes on
    *ports.sendReleased = false;
    logic->sendMessage();
    // The gate opens only after this, so the answer is certain to arrive when its receiver no
    // longer exists.
    logic.reset();  // the page is left while the message is on its way
    *ports.sendReleased = true;
    QTest::qWait(50);  // nothing may come: time for the late result to reach the page that is gone
  }

  // A blank message field sends the default message.
  void snackBarBlankMessage() {
    QmlPageHarness harness;
    auto page = harness.load(u"pager/dev/SnackBarDebugPage.qml"_s);
    QVERIFY(page);
    auto* field = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(page.get()), u"snackMessage"_s);
    field->setProperty("text", u"   "_s);
    // Three spaces are trimmed to nothing and give the default, whereas "  hi  " below is trimmed
    // to "hi".
    QCOMPARE(page->property("message").toString(), u"这是一条 SnackBar 测试消息"_s);
    field->setProperty("text", u"  hi  "_s);
    QCOMPARE(page->property("message").toString(), u"hi"_s);
    page.reset();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // The version-1 test's shipped list converts.
  void shippedVersion1Recipes() {
    QmlPageHarness harness;
    IUsnSource::registerInstance(std::make_shared<FakeUsnSource>());
    QFile dump{QString(V1TestLogic::kDump)};
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QList<RecipeInfo> recipes = V1Help::convertDump(dump.readAll());
    // Tied to the content of the shipped dump: adding or reordering recipes there means changing
    // these expectations.
    QCOMPARE(recipes.size(), 2);
    QCOMPARE(recipes.at(0).recipeName, std::optional(u"番茄炒蛋"_s));
  }

  // The long press on the settings row opens the hub only in root mode.
  void hubOnlyInRootMode() {
    QmlPageHarness harness;
    CardWorld world;  // the settings boxes
    Navigator navigator;
    RecordingPageStack stack;
    navigator.attach(&stack);
    NoSqlData& settings = NoSqlData::instance();
    MyPageLogic my(nullptr, &navigator, nullptr, &settings);
    QVERIFY(!my.rootMode());
    my.onOpenSettingLongPress();
    QVERIFY(stack.pushed.isEmpty());
    // The setting changes after MyPageLogic was built, so the same object has to notice the new
    // value at its next long press.
    runTask(settings.setIsRoot(true));
    my.onOpenSettingLongPress();
    QCOMPARE(stack.pushed.size(), 1);
    // Only the end of the address is compared, which leaves the scheme and prefix of the QML
    // location open.
    QVERIFY(stack.pushed[0].toString().endsWith(u"pager/dev/DevPage.qml"_s));
  }

  // "显示错误组件" puts the error page in place of the failing element; the element's
  // failure is the one warning expected.
  void errorBoundaryShowsTheErrorPage() {
    QmlPageHarness harness;
    FakeDevPorts ports;
    QmlServices::of(harness.engine()).hand<DevHubPorts>(&ports);
    auto page = harness.load(u"pager/dev/DevPage.qml"_s);
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY(item);
    auto* logic = page->property("logic").value<DevPageLogic*>();
    logic->setShowError();
    harness.settle();
    QTRY_VERIFY(QmlPageHarness::findItem(item, u"errorPage"_s));
    const QStringList problems = harness.problems();
    // An empty list would mean that the element never failed, and the name check makes sure the
    // warning is the intended one.
    QVERIFY2(!problems.isEmpty() && problems.join(u'\n').contains(u"neverGiven"_s), qPrintable(problems.join(u'\n')));
    // The expected warning is dropped here so that the last check judges the teardown alone.
    harness.clearProblems();
    page.reset();
    harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  void symbolSize_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("error");
    QTest::newRow("decimal") << u"23.5"_s << 23.5 << false;
    // Input that is not a number falls back to 24.0 and sets the error text; an emptied field is
    // treated the same way.
    QTest::newRow("not a number") << u"abc"_s << 24.0 << true;
    QTest::newRow("emptied") << u""_s << 24.0 << true;
  }
  void symbolSize() {
    QFETCH(QString, typed);
    QFETCH(double, size);
    QFETCH(bool, error);
    QmlPageHarness harness;
    auto page = harness.load(u"pager/dev/SymbolsIconTestPager.qml"_s);
    QVERIFY(page);
    // Functions declared in QML without types take their arguments as QVariant, so the string has
    // to be wrapped for the call to match.
    QMetaObject::invokeMethod(page.get(), "sizeEdited", Q_ARG(QVariant, typed));
    QCOMPARE(page->property("iconSize").toDouble(), size);
    QCOMPARE(!page->property("errorText").toString().isEmpty(), error);
    auto* current = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(page.get()), u"symbolsCurrent"_s);
    // The label prints a fraction even for whole sizes. Just the two sizes of the table are
    // handled, so a row with another size needs this line extended.
    QVERIFY(current->property("text").toString().endsWith(size == 24.0 ? u"24.0"_s : u"23.5"_s));
    page.reset();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }
};

// Supplies main() and runs the slots. The moc include after it is needed because a Q_OBJECT class
// is defined in a .cpp file.
QTEST_MAIN(TestDevPage)
#include "tst_dev_page.moc"
