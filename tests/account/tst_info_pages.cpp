// The information pages: the guide's pages, contents, entry points, links and pictures; the
// diagnostic log page's actions; the feedback page's contacts and report; clearing the
// cache; the about page's rows; and each page loaded in the program's QML without warnings.

#include "account_fakes.h"
#include "app/app.h"
#include "app/app_services.h"
#include "app/i18n/app_translation.h"
#include "app/navigation/app_page.h"
#include "base/util/links.h"
#include "base/util/url_launcher.h"
#include "fake_url_launcher.h"
#include "app_test_env.h"
#include "base/service/i_logger.h"
#include "base/service/service_registry.h"
#include "info_fakes.h"
#include "recording_logger.h"
#include "recording_share_session.h"
#include "holder_fixture.h"
#include "app/session/sharing.h"
#include "base/service/telemetry.h"
#include "base/util/clipboard.h"
#include "main_shell_fakes.h"
#include "pager/doc/app_doc_document.h"
#include "pager/doc/app_doc_logic.h"
#include "pager/my/about_logic.h"
#include "pager/my/diagnostic_log_logic.h"
#include "app/ui/info_program_ports.h"
#include "pager/start/feed_back_logic.h"
#include "qml/qml_page_harness.h"
#include "run_task.h"
#include "view/kit/dialog_kit.h"

#include <QClipboard>
#include <QDir>
#include <QGuiApplication>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {
// QFile creates a file but not its folders, so the parent path is made first. A failed QVERIFY
// returns from this helper alone: the failure is recorded, yet the calling test runs on.
void writeFile(const QString& path, const QByteArray& bytes = "x") {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(bytes);
}

// Reads a file compiled into the program's resources. A file that can't be opened gives an empty
// string, so callers must check for that before they trust a parse of the text.
QString readAsset(const QString& path) {
  QFile file(u":/qt/qml/Savorlark/"_s + path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll());
}

// Content before the first level-1 heading, two level-1 pages, an entry point, a picture
// in the middle of a paragraph, a nested list, and text that must stay text.
const QString kGuide =
    u"Before any page.\n"
    u"\n"
    u"# One\n"
    u"First <b>bold?</b> & more.\n"
    u"\n"
    u"## One A\n"
    u"- item 1\n"
    u"  - inner\n"
    u"- item 2\n"
    u"\n"
    u"# Two\n"
    u"<!-- doc:textEdit -->\n"
    u"## Two A\n"
    u"See ![100](assets/open_key.png) here.\n"
    u"\n"
    u"[a link](https://e.example/\"x) <script>alert(1)</script>\n"_s;

}  // namespace

// Qt Test uses one object of this class for the whole run, and calls init() and cleanup() around
// each test function and each of its data rows. Members that init() doesn't replace, such as
// m_links, carry over from test to test.
class TestInfoPages : public QObject {
  Q_OBJECT

  std::unique_ptr<AppTestEnv> m_env;
  // The kit keeps a raw pointer to this host, so the host must outlive it. The declaration order
  // sees to that on destruction, and cleanup() follows the same order by hand.
  std::unique_ptr<FakeDialogHost> m_host;
  std::unique_ptr<DialogKit> m_kit;
  std::unique_ptr<FakeInfoPorts> m_info;
  // Where Links sends what the pages open.
  std::shared_ptr<FakeUrlLauncher> m_launcher;
  Links m_links;
  // The program's clipboard, telemetry (over a recording logger and recorder) and share step
  // (over session parts that record the shared files).
  Clipboard m_clipboard;
  // The clipboard's text at each change since init(), in order, so a test can tell one copy from
  // two equal ones.
  QStringList m_copied;
  std::shared_ptr<RecordingAnalytics> m_analytics;
  std::shared_ptr<RecordingLogger> m_logger;
  // This is also the context object of the clipboard connection made in init(). When the next
  // init() replaces it, Qt drops the old connection with it; otherwise one copy would be recorded
  // several times.
  std::unique_ptr<Telemetry> m_telemetry;
  // Setting its refuse flag makes the share step fail, and its list shows which files were handed
  // over.
  std::shared_ptr<RecordingShareSession> m_session;
  Sharing m_sharing;

  // Hands a logic the program's capabilities.
  void hand(QObject& logic) {
    // setProperty() finds the property by name at run time. A name the logic doesn't declare
    // becomes a dynamic property without failing the test, so these strings must match the
    // declarations. The pointers stay owned by this class.
    logic.setProperty("clipboard", QVariant::fromValue(&m_clipboard));
    logic.setProperty("telemetry", QVariant::fromValue(m_telemetry.get()));
    logic.setProperty("sharing", QVariant::fromValue(&m_sharing));
  }
  // An event without a surface still adds an empty string, so comparing this list checks the
  // number of events as well as their surfaces.
  [[nodiscard]] QStringList surfaces() const {
    QStringList out;
    for (const auto& e : m_analytics->events) out << e.properties.value(u"surface"_s).toString();
    return out;
  }

  QStringList launched() const {
    QStringList out;
    for (const QUrl& url : std::as_const(m_launcher->launched)) out << url.toString();
    return out;
  }


private Q_SLOTS:
  void init() {
    m_env = std::make_unique<AppTestEnv>();
    m_host = std::make_unique<FakeDialogHost>();
    m_kit = std::make_unique<DialogKit>(nullptr);
    m_kit->setHost(m_host.get());
    m_info = std::make_unique<FakeInfoPorts>();
    m_launcher = std::make_shared<FakeUrlLauncher>();
    // The registry is global to the process, so an entry left from before is taken out before this
    // test's fake goes in.
    ServiceRegistry::global().remove<IUrlLauncher>({}, true);
    ServiceRegistry::global().put<IUrlLauncher>(m_launcher, {}, true);
    m_analytics = std::make_shared<RecordingAnalytics>();
    m_logger = std::make_shared<RecordingLogger>();
    // Set afresh for each test, which also restores a logger after failedSendWithoutALogger() has
    // removed it.
    ILogger::replaceWith(m_logger);
    m_telemetry = std::make_unique<Telemetry>(m_analytics);
    m_session = std::make_shared<RecordingShareSession>();
    ServiceRegistry::global().remove<SessionParts>({}, true);
    ServiceRegistry::global().put<SessionParts>(m_session, {}, true);
    // The list outlives a single test, so it is emptied before the new connection starts filling
    // it.
    m_copied.clear();
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, m_telemetry.get(),
                     [this] { m_copied << QGuiApplication::clipboard()->text(); });
  }
  // Some tests call this themselves before loading a page, and Qt Test then calls it again at the
  // end. It must therefore bear running twice: resetting an empty pointer does nothing.
  void cleanup() {
    ServiceRegistry::global().remove<IUrlLauncher>({}, true);
    // The kit goes before the host it points to.
    m_kit.reset();
    m_host.reset();
    m_info.reset();
    m_env.reset();
  }

  // ---- the guide document

  void guidePagesAndContents() {
    // A level-1 heading starts a new page and stays on it as block 0. With text ahead of the first
    // such heading, "One" becomes page 1 and "Two" page 2.
    const AppDocDocument doc = AppDocDocument::parse(kGuide);
    QCOMPARE(doc.pages().size(), 3);
    QCOMPARE(doc.pages()[0].size(), 1);  // the text before the first level-1 heading
    const QList<AppDocBlock>& one = doc.pages()[1];
    // In order: 0 "One", 1 its paragraph, 2 "One A", 3 "item 1", 4 "inner", 5 "item 2". Nested
    // items are blocks in the same flat list, told apart by their level.
    QCOMPARE(one.size(), 6);  // heading, paragraph, heading, three list items
    QCOMPARE(one[3].marker, u"•"_s);
    QCOMPARE(one[4].level, 2);  // the inner item
    QCOMPARE(one[4].html, u"inner"_s);
    // Document text is never markup: it stays escaped, raw HTML is dropped.
    QVERIFY2(one[1].html.contains(u"bold? &amp; more"_s), qPrintable(one[1].html));
    QVERIFY2(!one[1].html.contains(u"<b>"_s), qPrintable(one[1].html));
    const QList<AppDocBlock>& two = doc.pages()[2];
    // The picture cuts its paragraph into three blocks, and the doc:textEdit comment makes no
    // block of its own. That puts "Two A" at index 1 and the picture at index 3.
    QCOMPARE(two.size(), 6);  // heading, heading, "See", picture, "here.", the link paragraph
    QCOMPARE(two[3].kind, AppDocBlock::Kind::image);
    QCOMPARE(two[3].imageAlt, u"100"_s);
    QCOMPARE(two[3].imageSource, u"assets/open_key.png"_s);
    QCOMPARE(two[4].html.trimmed(), u"here."_s);
    // The quote inside the address must come out as &quot;, or it would end the href attribute
    // early.
    QVERIFY2(two[5].html.contains(u"href=\"https://e.example/&quot;x\""_s), qPrintable(two[5].html));
    QVERIFY(!two[5].html.contains(u"script"_s));

    QStringList entries;
    for (const AppDocEntry& e : doc.contents())
      entries << u"%1@%2.%3"_s.arg(e.text).arg(e.position.page).arg(e.position.block);
    QCOMPARE(entries, (QStringList{u"One@1.0"_s, u"One A@1.2"_s, u"Two@2.0"_s, u"Two A@2.1"_s}));
  }

  // With nothing before the first heading there is no empty leading page: two headings give two
  // pages, and the first entry sits at page 0, block 0.
  void guideStartingWithAHeading() {
    const AppDocDocument doc = AppDocDocument::parse(u"# Only\n\ntext\n\n# Next\n"_s);
    QCOMPARE(doc.pages().size(), 2);
    QCOMPARE(doc.contents().first().position, (AppDocPosition{0, 0}));
  }

  // The marker comment stands right before "## Two A", so textEdit starts at page 2, block 1. A
  // type without a marker falls back to the very beginning.
  void guideStartPositions_data() {
    QTest::addColumn<QString>("docType");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("block");
    QTest::newRow("normal") << u"normal"_s << 0 << 0;
    QTest::newRow("marked") << u"textEdit"_s << 2 << 1;
    QTest::newRow("not marked") << u"todoList"_s << 0 << 0;
  }
  void guideStartPositions() {
    QFETCH(QString, docType);
    QFETCH(int, page);
    QFETCH(int, block);
    QCOMPARE(AppDocDocument::parse(kGuide).startOf(docType), (AppDocPosition{page, block}));
  }

  // The picture's alt text is a number that gives its width, scaled by 1.2: 100 becomes 120 and
  // 12.5 becomes 15. Text that is no number, zero, negative or empty gives 0.
  void imageWidth_data() {
    QTest::addColumn<QString>("alt");
    QTest::addColumn<double>("width");
    QTest::newRow("100") << u"100"_s << 120.0;
    QTest::newRow("decimal") << u"12.5"_s << 15.0;
    QTest::newRow("text") << u"abc"_s << 0.0;
    QTest::newRow("zero") << u"0"_s << 0.0;
    QTest::newRow("negative") << u"-20"_s << 0.0;
    QTest::newRow("empty") << QString() << 0.0;
  }
  void imageWidth() {
    QFETCH(QString, alt);
    QFETCH(double, width);
    // QCOMPARE compares doubles with a tolerance, so a rounding error in the scaling doesn't fail
    // the test.
    QCOMPARE(AppDocDocument::imageWidthFor(alt), width);
  }

  // Every shipped guide splits into pages and places every entry point on a heading.
  void shippedGuides_data() {
    QTest::addColumn<QString>("asset");
    QTest::newRow("zh") << u"assets/data/app_doc.md"_s;
    QTest::newRow("en") << u"assets/data/app_doc_en.md"_s;
  }
  void shippedGuides() {
    QFETCH(QString, asset);
    const QString text = readAsset(asset);
    // Without this check a missing asset would show up later as a puzzling page count.
    QVERIFY(!text.isEmpty());
    const AppDocDocument doc = AppDocDocument::parse(text);
    QVERIFY(doc.pages().size() >= 5);
    for (const QString& type : {u"first"_s, u"todoList"_s, u"textEdit"_s, u"addRecipeHtml"_s,
                                u"todoAddToInventoryTip"_s}) {
      const AppDocPosition at = doc.startOf(type);
      // A default position is page 0, block 0, which is also the fallback for an unmarked type.
      // Being different from it proves that the marker was found, so a guide can't place one of
      // these entry points at its very start.
      QVERIFY2(at != AppDocPosition{}, qPrintable(type));
      QCOMPARE(doc.pages()[at.page][at.block].kind, AppDocBlock::Kind::heading);
    }
    // Its own links lead somewhere: a route of the table, an entry, or a web address.
    static const QRegularExpression href(u"href=\"([^\"]*)\""_s);
    for (const auto& page : doc.pages()) {
      for (const AppDocBlock& block : page) {
        auto it = href.globalMatch(block.html);
        while (it.hasNext()) {
          const QString link = it.next().captured(1);
          const bool leads = link.startsWith(u'/') ? AppPage::find(link).has_value()
                             : link.startsWith(u"toc://"_s) ? doc.entryNamed(link.mid(6)).has_value()
                                                            : IUrlLauncher::openableLink(link).has_value();
          QVERIFY2(leads, qPrintable(link));
        }
      }
    }
  }

  void guideLinks_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("moved");
    using T = AppDocLogic::LinkTarget;
    QTest::newRow("route") << u"/about"_s << int(T::route) << false;
    QTest::newRow("not a route") << u"/nowhere"_s << int(T::none) << false;
    QTest::newRow("https") << u"https://x.example"_s << int(T::web) << false;
    QTest::newRow("known entry") << u"toc://Two A"_s << int(T::toc) << true;
    QTest::newRow("unknown entry") << u"toc://Three"_s << int(T::none) << false;
    // Neither of the last two rows counts as a web address. "httpx" begins with the letters of
    // "http", so a test of the prefix alone would wrongly let it through.
    QTest::newRow("mail") << u"mailto:a@b.cn"_s << int(T::none) << false;
    QTest::newRow("httpx") << u"httpx://x.example"_s << int(T::none) << false;
  }
  void guideLinks() {
    QFETCH(QString, link);
    QFETCH(int, target);
    QFETCH(bool, moved);
    AppDocLogic logic(m_info.get(), &m_links, Navigator::instance().get(), u"normal"_s);
    logic.setText(kGuide);
    // Entry 1 lies at page 1, block 2, which is neither the start position nor the target of the
    // known entry. A jump that should happen and one that shouldn't can both be seen from there.
    logic.jumpToEntry(1);  // One A
    QCOMPARE(int(logic.openLink(link)), target);
    // A web link alone reaches the launcher. Routes, entries and refused links must leave its list
    // empty.
    QCOMPARE(launched(), target == int(AppDocLogic::LinkTarget::web) ? QStringList{link} : QStringList{});
    const AppDocPosition at{logic.page(), logic.block()};
    QCOMPARE(at, (moved ? AppDocPosition{2, 1} : AppDocPosition{1, 2}));
  }

  void guideLoadsThroughItsPorts() {
    m_info->guide = kGuide;
    AppDocLogic logic(m_info.get(), &m_links, nullptr, u"textEdit"_s);
    hand(logic);
    // Loading also moves to the start position of the type given to the constructor, here page 2,
    // block 1, and reports the surface "help" once.
    runTask(logic.loadGuide());
    QVERIFY(logic.loaded());
    QCOMPARE(logic.page(), 2);
    QCOMPARE(logic.block(), 1);
    QCOMPARE(logic.blocks().size(), 6);
    QCOMPARE(surfaces(), QStringList{u"help"_s});
    QVERIFY(!logic.opensContentsByItself());

    // A second logic is used for the failure, so nothing from the successful load can hide a wrong
    // state.
    m_info->guideFails = true;
    AppDocLogic failing(m_info.get(), &m_links, nullptr, u"normal"_s);
    hand(failing);
    runTask(failing.loadGuide());
    QVERIFY(!failing.loaded());
    QVERIFY(!failing.loadError().isEmpty());
    // The recording logger joins the event name and the exception's text with a bar.
    QCOMPARE(m_logger->errors, QStringList{u"app_doc_load_failed|no guide"_s});
  }

  // ---- diagnostic log page

  void formatBytes_data() {
    // Below 1024 the count is shown in whole bytes, and from 1024 on in KiB with one decimal: 1536
    // / 1024 = 1.5. There is no larger unit, so 2097152 bytes read 2048.0 KiB.
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("512") << qint64(512) << u"512 B"_s;
    QTest::newRow("1023") << qint64(1023) << u"1023 B"_s;
    QTest::newRow("1024") << qint64(1024) << u"1.0 KiB"_s;
    QTest::newRow("1536") << qint64(1536) << u"1.5 KiB"_s;
    QTest::newRow("2097152") << qint64(2097152) << u"2048.0 KiB"_s;
  }
  void formatBytes() {
    QFETCH(qint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(DiagnosticLogLogic::formatBytes(bytes), text);
  }

  // The preview's answer: export, cancel, or the dialog closed another way.
  void exportAnswers_data() {
    // The answer has three states: an empty optional means the dialog was closed without choosing.
    // It must be treated like a refusal, not like a yes.
    QTest::addColumn<std::optional<bool>>("answer");
    QTest::addColumn<bool>("exported");
    QTest::newRow("export") << std::optional<bool>(true) << true;
    QTest::newRow("cancel") << std::optional<bool>(false) << false;
    QTest::newRow("closed") << std::optional<bool>() << false;
  }
  void exportAnswers() {
    QFETCH(std::optional<bool>, answer);
    QFETCH(bool, exported);
    // Declared before the logic so that it is destroyed after it.
    FakeDiagnosticLog log;
    m_info->log = &log;
    DiagnosticLogLogic logic(m_info.get(), m_kit.get());
    hand(logic);
    QString asked;
    bool busyWhileAsked = false;
    // Stands in for the preview dialog. The strings are taken by value because a coroutine keeps
    // copies of such parameters in its frame, while references could dangle once it is suspended.
    // The captured locals outlive the task, since runTask() returns before they go.
    logic.setConfirm([&](QString title, QString text) -> QCoro::Task<std::optional<bool>> {
      asked = title + u"|"_s + text;
      // The page must already be busy while the question is open, not just once the export begins.
      // The value is kept here and checked after the task has ended.
      busyWhileAsked = logic.busy();
      co_return answer;
    });
    runTask(logic.exportTask());
    QVERIFY(busyWhileAsked);
    QVERIFY2(asked.startsWith(u"导出诊断包|"_s), qPrintable(asked));
    QVERIFY2(asked.endsWith(u"2个日志文件，31条事件，约1.5 KiB"_s), qPrintable(asked));
    // Without a yes, neither the bundle is made nor the share step reached.
    QCOMPARE(log.exports, exported ? 1 : 0);
    QCOMPARE(m_session->shared, exported ? QStringList{u"/tmp/diagnostics.zip"_s} : QStringList());
    QVERIFY(!logic.busy());
  }

  // The preview's counts read right in every number: a single file is no "1 log files".
  void exportPreviewInTheUsersLanguage_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("line");
    QTest::newRow("English") << u"en_US"_s << u"Log files: 1, events: 1, about 1.5 KiB"_s;
    QTest::newRow("German") << u"de_DE"_s << u"Logdateien: 1, Ereignisse: 1, etwa 1.5 KiB"_s;
    QTest::newRow("Japanese") << u"ja_JP"_s << u"ログファイル1個、イベント1件、約1.5 KiB"_s;
  }
  void exportPreviewInTheUsersLanguage() {
    QFETCH(QString, table);
    QFETCH(QString, line);
    AppTranslation translation;
    translation.install(table);
    FakeDiagnosticLog log;
    // One file, one event and 1536 bytes, which the text shows as 1.5 KiB.
    log.preview = {1, 1, 1536};
    m_info->log = &log;
    DiagnosticLogLogic logic(m_info.get(), m_kit.get());
    hand(logic);
    QString asked;
    logic.setConfirm([&](QString, QString text) -> QCoro::Task<std::optional<bool>> {
      asked = text;
      // The refusal ends the task after the text has been caught, as the export itself doesn't
      // matter here.
      co_return false;
    });
    runTask(logic.exportTask());
    // Chinese is put back before the check, because a failed check leaves the function at once and
    // later tests expect Chinese texts.
    translation.install(u"zh_CN"_s);
    QVERIFY2(asked.endsWith(u"\n\n"_s + line), qPrintable(asked));
  }

  void failingExportShowsShareFailed() {
    FakeDiagnosticLog log;
    m_info->log = &log;
    // The bundle is made, but handing it over fails. The user must get a message, the log an
    // entry, and the page must stop being busy.
    m_session->refuse = true;
    DiagnosticLogLogic logic(m_info.get(), m_kit.get());
    hand(logic);
    logic.setConfirm([](QString, QString) -> QCoro::Task<std::optional<bool>> { co_return true; });
    runTask(logic.exportTask());
    // The snack is awaited, since it may appear after the task itself has finished.
    QTRY_COMPARE(snackTexts(*m_host), QStringList{u"分享失败"_s});
    QCOMPARE(m_logger->errors, QStringList{u"share_diagnostic_bundle_failed|share refused"_s});
    QVERIFY(!logic.busy());
  }

  void failingSwitchKeepsTheOldValue() {
    FakeDiagnosticLog log;
    log.failSwitch = true;
    m_info->log = &log;
    DiagnosticLogLogic logic(m_info.get(), m_kit.get());
    hand(logic);
    // The exception passes through to the caller, yet the switch must still read as on and the
    // page must not stay busy. The same logic then has to work on the next try.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, runTask(logic.switchTask(false)));
    QVERIFY(logic.logEnabled());
    QVERIFY(!logic.busy());
    log.failSwitch = false;
    runTask(logic.switchTask(false));
    QVERIFY(!logic.logEnabled());
  }

  void clearingTheLog() {
    FakeDiagnosticLog log;
    m_info->log = &log;
    DiagnosticLogLogic logic(m_info.get(), m_kit.get());
    hand(logic);
    runTask(logic.clearTask());
    QTRY_COMPARE(snackTexts(*m_host), QStringList{u"诊断日志已清理"_s});
    QCOMPARE(log.clears, 1);
    // Without a started log the page offers nothing.
    m_info->log = nullptr;
    // The logic object is the one used above, so this shows that the ports are asked anew and not
    // remembered from construction.
    QVERIFY(!logic.present());
  }

  // ---- feedback page

  void failedSendWithoutALogger() {
    // Takes out the logger that init() set. A failed send wants to log its error, and must still
    // reach the user's message when there is nothing to log to.
    ServiceRegistry::global().remove<ILogger>({}, true);
    QVERIFY(!ILogger::isRegistered());
    FakeMainShellPorts ports;
    m_session->refuse = true;
    FeedBackLogic logic(&ports, u"savorlark_startup_error_1.txt"_s, u"Error: x"_s);
    hand(logic);
    logic.setProperty("dialogs", QVariant::fromValue(m_kit.get()));
    runTask(logic.sendErrorFileTask());
    QTRY_COMPARE(snackTexts(*m_host), QStringList{u"分享失败"_s});
  }

  void mailAndContacts() {
    FakeMainShellPorts ports;
    // An empty file name and text mean that there is no error report to send.
    FeedBackLogic logic(&ports, {}, {});
    // The interface type is spelled out because the deduced type would be that of the fake.
    logic.setProperty("info", QVariant::fromValue<InfoPorts*>(m_info.get()));
    logic.setProperty("links", QVariant::fromValue(&m_links));
    logic.setProperty("dialogs", QVariant::fromValue(m_kit.get()));
    hand(logic);
    QVERIFY(!logic.hasReport());
    logic.openMail();
    QCOMPARE(m_launcher->launched.size(), 1);
    const QUrl mail = m_launcher->launched.first();
    QCOMPARE(mail.scheme(), u"mailto"_s);
    QCOMPARE(mail.path(), u"support@example.com"_s);
    // The subject travels percent-encoded in the address, so it is decoded in full before it is
    // compared with readable text.
    QCOMPARE(QUrlQuery(mail).queryItemValue(u"subject"_s, QUrl::FullyDecoded), u"「厨语手帖1.2.3」反馈建议"_s);
    // No mail program: the address goes to the clipboard instead.
    m_launcher->throwOnLaunch = true;
    // Two copies follow, the mail address and then the WeChat contact, and each shows the same
    // snack. The clipboard list tells them apart, and also shows that the first, successful
    // openMail() copied nothing.
    logic.openMail();
    logic.copyWeChat();
    QTRY_COMPARE(snackTexts(*m_host), (QStringList{u"已复制到粘贴板"_s, u"已复制到粘贴板"_s}));
    QCOMPARE(m_copied, (QStringList{u"support@example.com"_s, u"support_id"_s}));
    QCOMPARE(m_logger->errors, QStringList{u"_launchEmail|launcher failed"_s});
  }

  void weChatRowByLanguage_data() {
    QTest::addColumn<int>("language");  // -1: none set
    QTest::addColumn<bool>("shown");
    QTest::newRow("none") << -1 << false;
    QTest::newRow("simplified Chinese") << int(LanguageType::zhSC) << true;
    QTest::newRow("traditional Chinese") << int(LanguageType::zhTC) << false;
    QTest::newRow("English") << int(LanguageType::enUs) << false;
  }
  void weChatRowByLanguage() {
    QFETCH(int, language);
    QFETCH(bool, shown);
    AppServices& root = m_env->services();
    // Minus one stands for no language set, which must hide the row just as traditional Chinese
    // and English do.
    root.app->languageInfo = language < 0 ? std::nullopt
                                          : std::optional(LanguageInfo::of(static_cast<LanguageType>(language)));
    ProgramInfoPorts ports(root);
    QCOMPARE(ports.isFirstWechatLogin(), shown);
  }

  // ---- clearing the cache

  void temporaryFolderCleaning() {
    // Lies outside the folder to be cleaned and is reached from it through two links, one to the
    // folder and one to the file.
    QTemporaryDir outside;
    writeFile(outside.path() + u"/keep.txt"_s);
    const QString temp = m_env->root() + u"/clean"_s;
    writeFile(temp + u"/a.txt"_s);
    writeFile(temp + u"/zip/v2Data.zip"_s);
    writeFile(temp + u"/cacheimage/p.jpg"_s);
    writeFile(temp + u"/inputCook/r1/data.json"_s);
    QVERIFY(QFile::link(outside.path(), temp + u"/linkedFolder"_s));
    QVERIFY(QFile::link(outside.path() + u"/keep.txt"_s, temp + u"/linkedFile"_s));

    // The names given are entries at the top of the folder, and each is kept with all it holds.
    // Everything else goes, including the "zip" folder with its contents.
    TemporaryFolderCleaner::clear(temp, {u"cacheimage"_s, u"inputCook"_s});
    // QDir leaves out broken links unless System is asked for, so without that flag a leftover
    // link could go unnoticed.
    QStringList left = QDir(temp).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.sort();
    QCOMPARE(left, (QStringList{u"cacheimage"_s, u"inputCook"_s}));
    QVERIFY(QFile::exists(temp + u"/cacheimage/p.jpg"_s));
    QVERIFY(QFile::exists(temp + u"/inputCook/r1/data.json"_s));
    // A link is removed, never followed.
    QVERIFY(QFile::exists(outside.path() + u"/keep.txt"_s));
  }

  void clearCacheOutcome_data() {
    QTest::addColumn<bool>("cleared");
    QTest::addColumn<QString>("snack");
    QTest::newRow("cleared") << true << u"清理成功"_s;
    QTest::newRow("failed") << false << u"抱歉，发生了未知异常，可以重新尝试。如还是失败，请联系客服。"_s;
  }
  void clearCacheOutcome() {
    QFETCH(bool, cleared);
    QFETCH(QString, snack);
    m_info->cacheCleared = cleared;
    AboutLogic logic;
    logic.setProperty("dialogs", QVariant::fromValue(m_kit.get()));
    logic.setProperty("info", QVariant::fromValue<InfoPorts*>(m_info.get()));
    runTask(logic.clearCacheTask());
    QTRY_COMPARE(snackTexts(*m_host), QStringList{snack});
    // The snack's kind is 2 for success and 0 for failure, so the two differ in more than their
    // text.
    QCOMPARE(m_host->snacks.first().value(u"kind"_s).toInt(), cleared ? 2 : 0);
  }

  // The program's clearing: the temporary folder is emptied but for the picture cache and
  // the recipe files, then it reports success.
  void programClearCache() {
    AppServices& root = m_env->services();
    // The paths are set up before one is read, as the files written below must land in the folder
    // that clearCache() empties.
    root.files->initPath();
    const QString temp = root.files->temporaryPath();
    writeFile(temp + u"/old.txt"_s);
    writeFile(temp + u"/cacheimage/p.jpg"_s);
    ProgramInfoPorts ports(root);
    QVERIFY(runTask(ports.clearCache()));
    QVERIFY(!QFile::exists(temp + u"/old.txt"_s));
    QVERIFY(QFile::exists(temp + u"/cacheimage/p.jpg"_s));
    // The folder for recipe files must exist after clearing, so that later work can write to it.
    QVERIFY(QDir(root.files->cbTemporaryPath()).exists());
  }

  void aboutRows() {
    AboutLogic logic;
    logic.setProperty("dialogs", QVariant::fromValue(m_kit.get()));
    logic.setProperty("info", QVariant::fromValue<InfoPorts*>(m_info.get()));
    logic.setProperty("links", QVariant::fromValue(&m_links));
    hand(logic);
    logic.openSite();
    logic.openThirdPartyList();
    // Sharing the site copies its address and opens nothing, which is why two addresses are
    // launched and one is copied.
    logic.shareSite();
    logic.exportMarkdown();
    // exportMarkdown() is called without a task to run to its end, so the test polls until the
    // ports have seen the export.
    QTRY_COMPARE(m_info->markdownExports, 1);
    QCOMPARE(launched(), (QStringList{u"https://help.example/"_s, u"https://static.example/threeSdk.html"_s}));
    QCOMPARE(m_copied, QStringList{u"https://help.example/"_s});
  }

  // ---- the pages in the program's QML

  void pagesLoadWithoutWarnings_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QVariantMap>("properties");
    QTest::newRow("guide") << u"pager/doc/AppDocPager.qml"_s << QVariantMap{{u"docType"_s, u"textEdit"_s}};
    QTest::newRow("laboratory") << u"pager/my/LaboratoryPager.qml"_s << QVariantMap{};
    QTest::newRow("word keyboard") << u"pager/help/HelpWordSegmentPager.qml"_s << QVariantMap{};
    QTest::newRow("diagnostic log") << u"pager/my/DiagnosticLogPager.qml"_s << QVariantMap{};
    QTest::newRow("about") << u"pager/my/AboutPager.qml"_s << QVariantMap{};
  }
  void pagesLoadWithoutWarnings() {
    QFETCH(QString, path);
    QFETCH(QVariantMap, properties);
    // Takes down the fakes from init() first, so that the page is loaded without this class's
    // launcher in the registry.
    cleanup();
    QmlPageHarness harness;
    auto page = harness.load(path, properties);
    QVERIFY(page);
    harness.settle();
    QTest::qWait(400);  // nothing may come: time for the warnings of late timers and loaders
    harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // The about header shows the program's launcher icon at 72 by 72, its drawing filling the box.
  void aboutHeaderIcon() {
    cleanup();
    QmlPageHarness harness;
    auto page = harness.load(u"pager/my/AboutPager.qml"_s);
    QVERIFY(page);
    harness.settle();
    auto* icon = page->findChild<QQuickItem*>(u"aboutIcon"_s);
    QVERIFY(icon);
    QVERIFY(icon->property("source").toUrl().toString().endsWith(u"assets/ic_launcher.png"_s));
    // The picture may still be loading when the page is there, so its status is polled before any
    // size is read.
    QTRY_COMPARE(icon->property("status").toInt(), 1);  // Image.Ready
    QCOMPARE(icon->width(), 72.0);
    QCOMPARE(icon->height(), 72.0);
    // The painted width is that of the drawing, not of the item. If the drawing were fitted with
    // bars at the sides, it would be less than 72 while the item's width still matched.
    QCOMPARE(icon->property("paintedWidth").toReal(), 72.0);
    // SL_PLAN_SHOTS names a folder: the page is saved there to be looked at.
    if (const QString folder = qEnvironmentVariable("SL_PLAN_SHOTS"); !folder.isEmpty())
      icon->window()->grabWindow().save(folder + u"/about.png"_s);
    // The picture is the round icon itself, no margin around it: its corners are clear and its
    // edge midpoints drawn.
    const QImage picture(u":/qt/qml/Savorlark/assets/ic_launcher.png"_s);
    QVERIFY(!picture.isNull());
    QCOMPARE(qAlpha(picture.pixel(0, 0)), 0);
    // Looks two pixels in from the top edge, and the next line does so from the left. Asking for
    // more than 200 of 255 leaves room for a softened edge but fails on a clear margin.
    QVERIFY(qAlpha(picture.pixel(picture.width() / 2, 2)) > 200);
    QVERIFY(qAlpha(picture.pixel(2, picture.height() / 2)) > 200);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // The guide opened from the My tab on a narrow window opens its contents by itself; from
  // elsewhere it does not; a wide window docks them.
  void guideContentsPlacement_data() {
    // Widths 600 and 1000 lie on either side of the page's switch to docked contents. Docking also
    // has to win over opening by itself, as the last row shows.
    QTest::addColumn<QString>("docType");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("drawerOpen");
    QTest::addColumn<bool>("docked");
    QTest::newRow("my tab, narrow") << u"normal"_s << 600 << true << false;
    QTest::newRow("editor, narrow") << u"textEdit"_s << 600 << false << false;
    QTest::newRow("my tab, wide") << u"normal"_s << 1000 << false << true;
  }
  void guideContentsPlacement() {
    QFETCH(QString, docType);
    QFETCH(int, width);
    QFETCH(bool, drawerOpen);
    QFETCH(bool, docked);
    cleanup();
    QmlPageHarness harness;
    auto page = harness.load(u"pager/doc/AppDocPager.qml"_s, {{u"docType"_s, docType}});
    QVERIFY(page);
    auto* item = qobject_cast<QQuickItem*>(page.get());
    // The width is set before the test waits for the guide, so that the page has it when deciding
    // whether to open the drawer.
    item->setSize(QSizeF(width, 700));
    auto* logic = page->property("logic").value<AppDocLogic*>();
    QVERIFY(logic);
    QTRY_VERIFY(logic->loaded());
    QObject* drawer = page->findChild<QObject*>(u"docDrawer"_s);
    QVERIFY(drawer);
    // "opened" turns true once the drawer has finished sliding in, while its position leaves 0 as
    // soon as it starts. Checking both also catches a drawer on its way.
    const auto drawerShown = [drawer] {
      return drawer->property("opened").toBool() || drawer->property("position").toReal() > 0;
    };
    if (drawerOpen) {
      QTRY_VERIFY(drawerShown());
    } else {
      QTest::qWait(450);  // must stay shut: longer than the 300 ms the page waits before opening it
      QVERIFY(!drawerShown());
    }
    harness.settle();
    QQuickItem* dockedList = QmlPageHarness::findItem(item, u"docDockedContents"_s);
    QVERIFY(dockedList);
    // The docked list exists at both widths and is merely hidden on a narrow window, so finding it
    // proves nothing and its visibility is compared.
    QCOMPARE(dockedList->isVisible(), docked);
    // The app bar's contents button opens the drawer on a narrow window.
    QQuickItem* button = QmlPageHarness::findItem(item, u"docContentsButton"_s);
    QVERIFY(button);
    QCOMPARE(button->isVisible(), !docked);
    // A visible item may still have no width, and then there would be nothing to press.
    QVERIFY(button->width() > 0);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }
};

// Creates the application object that the clipboard and the windows need, then runs the slots. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(TestInfoPages)
#include "tst_info_pages.moc"
