// The stand-in pages from their QML files: the loading page's work runs once, "发送" with the
// diagnostic log stopped writes the redacted error file, the web page decodes its address
// and refuses anything but http(s). Any QML warning fails a case.

#include "recording_share_session.h"
#include "app/session/sharing.h"
#include "app/navigation/fallback_pages.h"
#include "app/theme/theme_model.h"
#include "app/session/session_parts.h"
#include "app/ui/app_root_logic.h"
#include "base/util/url_launcher.h"
#include "data/settings/kv_data.h"
#include "fake_url_launcher.h"
#include "main_shell_fakes.h"
#include "pager/fallback/fallback_logic.h"
#include "pager/web_view/web_view_logic.h"
#include "qml_page_harness.h"
#include "run_task.h"

#include <QFile>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Stands in for the system browser: it notes each address in call order and starts nothing. It
// always reports success, so a false answer from the logic under test can't have come from the
// launcher.
class RecordingLauncher : public IUrlLauncher {
public:
  QList<QUrl> opened;

protected:
  bool launchUrl(const QUrl& url) override {
    opened.append(url);
    return true;
  }
};

}  // namespace

class TestFallbackPages : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The page is left to start the work by itself first; the two direct start() calls after that
  // must not raise the count.
  void theLoadingPageRunsItsWorkOnce() {
    QmlPageHarness harness;
    int runs = 0;
    // The work counts through a reference to runs, which is declared before page and so outlives
    // it.
    auto* work = new LoadingWork([&runs]() -> QCoro::Task<void> {
      ++runs;
      co_return;
    });
    auto page = harness.load(u"pager/fallback/LoadingPager.qml"_s, {{u"work"_s, QVariant::fromValue<QObject*>(work)}});
    QVERIFY(page);
    auto* logic = page->property("logic").value<LoadingLogic*>();
    QTRY_COMPARE(runs, 1);
    logic->start();
    logic->start();
    // Gives a second run, had start() queued one, the chance to happen before the count is read
    // again.
    harness.settle();
    QCOMPARE(runs, 1);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  void sendWithTheLogStoppedSharesTheRedactedErrorFile() {
    QmlPageHarness harness;
    auto ports = harness.provide<MainShellPorts>(std::make_shared<FakeMainShellPorts>());
    // The page shares through the window's share step, over the session's.
    auto session = std::make_shared<RecordingShareSession>();
    harness.provide<SessionParts>(session);
    AppFileManager::instance().initPath();
    auto page = harness.load(u"pager/fallback/ErrorPage.qml"_s,
                             {{u"errorText"_s, u"boom at /home/alice/x.txt"_s}, {u"stackTrace"_s, u"#0 main"_s}});
    QVERIFY(page);
    auto* logic = page->property("logic").value<ErrorPageLogic*>();
    // The spy must be connected before the click, or a signal sent during the click would be
    // missed.
    QSignalSpy sent(logic, &ErrorPageLogic::sent);
    auto* send = page->findChild<QQuickItem*>(u"sendButton"_s);
    QVERIFY(send);
    // Emits the button's clicked signal directly, so no pointer position or window focus is
    // involved. This tests the wiring behind the button, not whether a mouse can reach it.
    QMetaObject::invokeMethod(send, "clicked");
    QTRY_COMPARE(sent.size(), 1);
    const QString path = sent.first().first().toString();
    QVERIFY2(path.endsWith(u"/error_log.txt"_s), qPrintable(path));
    // The path the page announces and the one handed to the session must be the same, and shared
    // exactly once.
    QCOMPARE(session->shared, QStringList{path});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // The file holds the error text under its label first, then the stack trace under a label on a
    // line of its own.
    QVERIFY(text.startsWith(u"错误信息: "_s));
    QVERIFY(text.contains(u"\n堆栈跟踪:\n"_s));
    QVERIFY2(!text.contains(u"alice"_s), qPrintable(text));  // paths are masked
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // With the diagnostic log running, "发送" shares its bundle instead of the error file.
  void sendWithTheLogRunningSharesTheBundle() {
    QmlPageHarness harness;
    FakeMainShellPorts ports;
    ports.diagnosticLog = true;
    ports.bundlePath = u"/tmp/bundle.zip"_s;
    auto session = std::make_shared<RecordingShareSession>();
    harness.provide<SessionParts>(session);
    Sharing sharing;
    // Here the logic is built without its QML page, so the test sets the sharing property itself.
    // ports and sharing are declared before logic, so they are destroyed after it and its pointers
    // to them stay valid.
    ErrorPageLogic logic(&ports, u"boom"_s, u"#0 main"_s);
    logic.setProperty("sharing", QVariant::fromValue(&sharing));
    QSignalSpy sent(&logic, &ErrorPageLogic::sent);
    logic.send();
    QTRY_COMPARE(sent.size(), 1);
    // Comparing the whole list also proves that the error file was not shared beside the bundle.
    QCOMPARE(session->shared, QStringList{u"/tmp/bundle.zip"_s});
  }

  // The forced-update wall shows the stored notice and opens its address.
  void theForceUpdateWallShowsTheStoredNotice() {
    QmlPageHarness harness;
    AppFileManager::instance().initPath();
    // The settings store has to be open before the notice is written to it, and the notice is
    // written before the logic that shows it is built.
    runTask(KVData::instance().init());
    UpdateInfo notice;
    notice.title = u"必须更新"_s;
    notice.subTitle = u"旧版本已停用"_s;
    notice.btnText = u"去下载"_s;
    notice.netUrl = u"https://example.invalid/get"_s;
    KVData::instance().setForceUpdateInfo(notice);
    FakeMainShellPorts ports;
    auto launcher = harness.provide<IUrlLauncher>(std::make_shared<FakeUrlLauncher>());
    Links links;
    ForceUpdateLogic logic(&ports);
    logic.setProperty("links", QVariant::fromValue(&links));
    QCOMPARE(logic.title(), u"必须更新"_s);
    QCOMPARE(logic.subTitle(), u"旧版本已停用"_s);
    QCOMPARE(logic.buttonText(), u"去下载"_s);
    QVERIFY(logic.openUpdate());
    // The cast holds because this test itself provided a FakeUrlLauncher. The list must contain
    // the stored address once and nothing else.
    QCOMPARE(static_cast<FakeUrlLauncher*>(launcher.get())->launched, QList<QUrl>{QUrl(u"https://example.invalid/get"_s)});
  }

  void webPageAddress_data() {
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("openable");
    // The percent codes are undone once: %3A gives a colon, %2F a slash and %20 a space, so the
    // expected address has a plain space in it.
    QTest::newRow("encoded https") << u"https%3A%2F%2Fexample.org%2Fa%20b"_s << u"https://example.org/a b"_s << true;
    // The scheme is judged on the decoded address. A refused address is still reported by
    // address(), but it can't be opened.
    QTest::newRow("file") << u"file%3A%2F%2F%2Fetc%2Fpasswd"_s << u"file:///etc/passwd"_s << false;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << u"javascript:alert(1)"_s << false;
    QTest::newRow("missing") << QString() << QString() << false;
  }
  void webPageAddress() {
    QFETCH(QString, uri);
    QFETCH(QString, address);
    QFETCH(bool, openable);
    QmlPageHarness harness;
    auto launcher = harness.provide<IUrlLauncher>(std::make_shared<RecordingLauncher>());
    QVariantMap arguments{{u"title"_s, u"帮助"_s}};
    // A null string marks the row where the argument is left out of the route altogether, which is
    // not the same as passing an empty one.
    if (!uri.isNull()) arguments.insert(u"uri"_s, uri);
    auto page = harness.load(u"pager/web_view/WebViewPager.qml"_s,
                             {{u"routeName"_s, u"/webview"_s}, {u"routeArguments"_s, arguments}});
    QVERIFY(page);
    auto* logic = page->property("logic").value<WebViewLogic*>();
    QCOMPARE(logic->address(), address);
    QCOMPARE(logic->title(), u"帮助"_s);
    QCOMPARE(logic->isOpenable(), openable);
    // Offscreen there is no OpenGL for Qt WebEngine: the address and the way to the browser,
    // with the message saying so where the address could be opened.
    QVERIFY(!logic->isEmbedded());
    auto* root = qobject_cast<QQuickItem*>(page.get());
    QVERIFY(QmlPageHarness::findItem(root, u"fallback"_s)->isVisible());
    QCOMPARE(QmlPageHarness::findItem(root, u"fallbackText"_s)->isVisible(), openable);
    QCOMPARE(QmlPageHarness::findItem(root, u"openButton"_s)->isEnabled(), openable);
    QCOMPARE(logic->openInBrowser(), openable);
    // The return value alone would not show a launch that happened despite a refusal, so the
    // recorded launches are counted too.
    QCOMPARE(std::static_pointer_cast<RecordingLauncher>(launcher)->opened.size(), openable ? 1 : 0);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // What the embedded page loads itself and what it hands to the system browser, for a page
  // of https://help.example.org/start.
  void webPageNavigation_data() {
    // In the rows below an address either loads in the page, goes to the launcher, or does neither
    // and is dropped; no row expects both.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("mainFrame");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("settled");  // the first page has loaded
    QTest::addColumn<bool>("loads");
    QTest::addColumn<bool>("launched");
    const int link = WebViewLogic::LinkClickedNavigation;
    const int redirect = WebViewLogic::RedirectNavigation;
    QTest::newRow("same site") << u"https://help.example.org/faq"_s << true << link << true << true << false;
    // Upper case in the host and http in place of https still count as the same site, while the
    // explicit port 8443 further down makes it another one.
    QTest::newRow("same site over http") << u"http://HELP.example.org/faq"_s << true << link << true << true << false;
    QTest::newRow("other site") << u"https://example.com/x"_s << true << link << true << false << true;
    QTest::newRow("other port") << u"https://help.example.org:8443/x"_s << true << link << true << false << true;
    QTest::newRow("mail") << u"mailto:a@example.org"_s << true << link << true << false << false;
    QTest::newRow("local file") << u"file:///etc/passwd"_s << true << link << true << false << false;
    QTest::newRow("script") << u"javascript:alert(1)"_s << true << link << true << false << false;
    // Until the first page has loaded, a redirect to another host is followed inside the page. The
    // next row shows the same kind of redirect after loading, which goes out to the browser.
    QTest::newRow("first load redirected") << u"https://www.example.org/"_s << true << redirect << false << true << false;
    QTest::newRow("later redirect away") << u"https://sso.example.com/"_s << true << redirect << true << false << true;
    // A frame may load another site's web page without anything going to the browser, but a local
    // file is refused in a frame as well.
    QTest::newRow("frame of another site") << u"https://video.example.net/e/1"_s << false << link << true << true << false;
    QTest::newRow("frame of a local file") << u"file:///etc/passwd"_s << false << link << true << false << false;
  }
  void webPageNavigation() {
    QFETCH(QString, address);
    QFETCH(bool, mainFrame);
    QFETCH(int, type);
    QFETCH(bool, settled);
    QFETCH(bool, loads);
    QFETCH(bool, launched);
    QmlPageHarness harness;
    auto launcher = std::static_pointer_cast<RecordingLauncher>(
        harness.provide<IUrlLauncher>(std::make_shared<RecordingLauncher>()));
    WebViewLogic logic;
    Links links;
    logic.setProperty("links", QVariant::fromValue(&links));
    logic.setRouteArguments({{u"uri"_s, u"https%3A%2F%2Fhelp.example.org%2Fstart"_s}});
    // Marks the end of the first load; rows with settled false skip it to stay in the state where
    // redirects are followed.
    if (settled) logic.pageLoaded(QUrl(u"https://help.example.org/start"_s));
    // The call both answers and, for an outside web address, launches it, so the launcher is
    // checked straight afterwards.
    QCOMPARE(logic.allowsNavigation(QUrl(address), mainFrame, type), loads);
    QCOMPARE(launcher->opened, launched ? QList<QUrl>{QUrl(address)} : QList<QUrl>{});
    // A new window of the page: its own site's address loads here, any other goes out.
    if (mainFrame && type == WebViewLogic::LinkClickedNavigation) {
      // The navigation check above may already have recorded this address; clearing the list makes
      // the next comparison count only the new-window request.
      launcher->opened.clear();
      QCOMPARE(logic.allowsNewWindow(QUrl(address)), loads);
      QCOMPARE(launcher->opened, launched ? QList<QUrl>{QUrl(address)} : QList<QUrl>{});
    }
  }

  // One root object is asked again after each change, so a scale remembered from its construction
  // would fail.
  void theTextScaleFollowsTheSetting() {
    QmlPageHarness harness;
    AppFileManager::instance().initPath();
    AppRootLogic root;
    QCOMPARE(root.textScale(), 1.0);  // before the preferences are open
    runTask(KVData::instance().init());
    QCOMPARE(root.textScale(), 1.0);  // the system's text size by default
    KVData::instance().setIsSystemTextScaleFactor(false);
    KVData::instance().setTextScaleFactorIndex(1);
    // Index 1 stands for a scale of 0.82, which turns the 10 point base font below into 8.2
    // points.
    QCOMPARE(root.textScale(), 0.82);
    QFont base;
    base.setPointSizeF(10);
    QCOMPARE(root.scaledFont(base).pointSizeF(), 8.2);
    // The index is still 1 here, yet the size returns to 10: the chosen index counts only while
    // the system's size is switched off.
    KVData::instance().setIsSystemTextScaleFactor(true);
    QCOMPARE(root.scaledFont(base).pointSizeF(), 10.0);
  }

  void theComingSoonPageSaysSo() {
    QmlPageHarness harness;
    auto page = harness.load(u"pager/fallback/ComingSoonPage.qml"_s, {{u"routeName"_s, u"/about"_s}});
    QVERIFY(page);
    auto* text = page->findChild<QQuickItem*>(u"comingSoonText"_s);
    QVERIFY(text);
    QCOMPARE(text->property("text").toString(), u"功能正在开发中，即将推出"_s);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // The back glyph stands out from its bar in both themes (it was white on a light bar in
  // dark mode).
  void theComingSoonBackGlyphIsReadable_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void theComingSoonBackGlyphIsReadable() {
    QFETCH(bool, dark);
    QmlPageHarness harness;
    // The theme is set before the page loads, so the page is created with the colours of the row's
    // theme.
    ServiceRegistry::global().find<ThemeModel>()->setSystemDark(dark);
    auto page = harness.load(u"pager/fallback/ComingSoonPage.qml"_s, {{u"routeName"_s, u"/about"_s}});
    QVERIFY(page);
    auto* bar = page->findChild<QQuickItem*>(u"comingSoonBar"_s);
    QVERIFY(bar);
    const QColor barColor = bar->property("color").value<QColor>();
    QQuickItem* glyph = nullptr;
    // The glyph is recognised by having both a symbol and a color property; if several items under
    // the bar match, the last one is used.
    for (auto* item : bar->findChildren<QQuickItem*>())
      if (item->property("symbol").isValid() && item->property("color").isValid()) glyph = item;
    QVERIFY(glyph);
    const QColor glyphColor = glyph->property("color").value<QColor>();
    // Confirms that the theme really took hold: the bar must be darker than middle lightness
    // exactly in the dark row.
    QCOMPARE(barColor.lightnessF() < 0.5, dark);
    // Lightness runs from 0 to 1. A bar at 0.1 with a glyph at 0.9 differs by 0.8 and passes; a
    // white glyph on a bar at 0.95 differs by 0.05 and fails.
    QVERIFY2(std::abs(barColor.lightnessF() - glyphColor.lightnessF()) > 0.5,
             qPrintable(barColor.name() + u" / "_s + glyphColor.name()));
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }
};

// Generates the main function that runs the private slots, once per row where a matching _data
// slot exists. The moc include after it is needed because the Q_OBJECT class is defined in this
// source file.
QTEST_MAIN(TestFallbackPages)
#include "tst_fallback_pages.moc"
