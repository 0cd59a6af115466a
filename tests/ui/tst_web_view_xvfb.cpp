// The embedded web page on a real X server (Qt WebEngine draws through OpenGL, which the offscreen
// platform does not give here), prepared as the program's main prepares the process, against a
// loopback server of two pages: the page's title and the end of its progress, a link to another
// site handed to the launcher instead of loaded, a link of the site loaded in place, and an
// address that cannot load showing the message, whose retry loads it once it can.

#include "base/util/url_launcher.h"
#include "base/util/web_engine_process.h"
#include "fake_url_launcher.h"
#include "pager/web_view/web_view_logic.h"
#include "qml_page_harness.h"

#include <QDir>
#include <QGuiApplication>
#include <QHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;

class TestWebViewXvfb : public QObject {
  Q_OBJECT

private:
  QHttpServer m_server;
  quint16 m_port = 0;
  int m_awayRequests = 0;

  [[nodiscard]] QString site() const { return u"http://127.0.0.1:%1"_s.arg(m_port); }

  // The page over the address (percent-encoded, as routes carry it) in the harness's window.
  static std::unique_ptr<QObject> loadPage(QmlPageHarness& harness, const QString& address, const QString& title = {}) {
    return harness.load(u"pager/web_view/WebViewPager.qml"_s,
                        {{u"routeName"_s, u"/webview"_s},
                         {u"routeArguments"_s,
                          QVariantMap{{u"title"_s, title},
                                      {u"uri"_s, QString::fromLatin1(QUrl::toPercentEncoding(address))}}}});
  }

  static QQuickItem* item(QObject* page, const QString& name) {
    return QmlPageHarness::findItem(qobject_cast<QQuickItem*>(page), name);
  }

  static QString barTitle(QObject* page) {
    QQuickItem* title = item(page, u"appBarTitle"_s);
    return title ? title->property("text").toString() : QString();
  }

  // A left click at a point of the view, as the pointer gives it.
  static void clickView(QQuickItem* view, QPointF at) {
    QTest::mouseClick(view->window(), Qt::LeftButton, {}, view->mapToScene(at).toPoint());
  }

private Q_SLOTS:
  void initTestCase() {
    m_server.route(u"/"_s, [this] {
      // The first link leaves the site (another host name of the same server), the second stays.
      const QByteArray away = "http://localhost:" + QByteArray::number(m_port) + "/away";
      return QHttpServerResponse(
          "text/html", "<!doctype html><html><head><title>Hilfe</title></head><body style=\"margin:0\">"
                       "<a id=\"off\" href=\"" + away + "\" style=\"display:block;height:100px;background:#ddd\">away</a>"
                       "<a id=\"on\" href=\"/two\" style=\"display:block;height:100px;background:#bbb\">two</a>"
                       "</body></html>");
    });
    m_server.route(u"/two"_s, [] {
      return QHttpServerResponse("text/html", "<!doctype html><html><head><title>Zwei</title></head><body>2</body></html>");
    });
    m_server.route(u"/away"_s, [this] {
      ++m_awayRequests;
      return QHttpServerResponse("text/html", "<!doctype html><title>Away</title>");
    });
    m_port = m_server.listen(QHostAddress(u"127.0.0.1"_s), 0);
    QVERIFY(m_port != 0);
  }

  void thePageShowsInsideWithItsTitle() {
    QmlPageHarness harness;
    QVERIFY2(WebViewLogic::webEngineCanShowPages(harness.engine().importPathList()),
             "Qt WebEngine cannot show pages here (its QML module, or OpenGL under the X server)");
    // Where the engine finds no QtWebEngine module, the page keeps to its fallback.
    QVERIFY(!WebViewLogic::webEngineCanShowPages({QDir::tempPath(), u"qrc:/qt/qml"_s}));
    auto page = loadPage(harness, site() + u"/"_s);
    QVERIFY(page);
    QTRY_VERIFY(page->property("view").value<QQuickItem*>());
    auto* view = page->property("view").value<QQuickItem*>();
    // The route gives no title: the bar shows the page's own.
    QTRY_COMPARE_WITH_TIMEOUT(barTitle(page.get()), u"Hilfe"_s, 20000);
    // The progress ends: the bar goes once the view has loaded it all.
    QTRY_VERIFY(!item(page.get(), u"loadProgress"_s)->isVisible());
    QVERIFY(!view->property("loading").toBool());
    QCOMPARE(view->property("loadProgress").toInt(), 100);
    QVERIFY(item(page.get(), u"webContent"_s)->isVisible());
    QVERIFY(!item(page.get(), u"fallback"_s)->isVisible());
    QVERIFY(!item(page.get(), u"loadError"_s)->isVisible());
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // The route's title stays in the bar; a page of the site loads in place, another site goes
  // to the launcher and this view stays where it was.
  void linksLeavingTheSiteGoToTheLauncher() {
    QmlPageHarness harness;
    auto launcher = harness.provide<IUrlLauncher>(std::make_shared<FakeUrlLauncher>());
    auto* fake = static_cast<FakeUrlLauncher*>(launcher.get());
    m_awayRequests = 0;
    auto page = loadPage(harness, site() + u"/"_s, u"帮助"_s);
    QVERIFY(page);
    QTRY_VERIFY(page->property("view").value<QQuickItem*>());
    auto* view = page->property("view").value<QQuickItem*>();
    QTRY_COMPARE_WITH_TIMEOUT(view->property("title").toString(), u"Hilfe"_s, 20000);
    QTRY_VERIFY(!view->property("loading").toBool());
    QCOMPARE(barTitle(page.get()), u"帮助"_s);

    clickView(view, {150, 50});
    QTRY_COMPARE(fake->launched, QList<QUrl>{QUrl(u"http://localhost:%1/away"_s.arg(m_port))});
    QTest::qWait(300);  // a navigation the view took would have reached the server by now
    QCOMPARE(m_awayRequests, 0);
    QCOMPARE(view->property("url").toUrl(), QUrl(site() + u"/"_s));

    clickView(view, {150, 150});
    QTRY_COMPARE_WITH_TIMEOUT(view->property("title").toString(), u"Zwei"_s, 20000);
    QCOMPARE(view->property("url").toUrl(), QUrl(site() + u"/two"_s));
    QCOMPARE(fake->launched.size(), 1);

    // A right click opens the view's own menu, which Escape closes, without a QML problem.
    QSignalSpy menu(view, SIGNAL(contextMenuRequested(QWebEngineContextMenuRequest*)));
    // The page that just loaded may not take input yet: the click is repeated until it does.
    for (int tries = 0; tries < 10 && menu.isEmpty(); ++tries) {
      QTest::mouseClick(view->window(), Qt::RightButton, {}, view->mapToScene({100, 30}).toPoint());
      menu.wait(1000);
    }
    QVERIFY(!menu.isEmpty());
    QTest::qWait(300);  // the menu comes from the web process after the signal; it shows no state to wait on
    QTest::keyClick(view->window(), Qt::Key_Escape);
    QTest::qWait(100);  // nothing may come: time for a QML problem of the closing menu to be told
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // Nothing listens at the address: the message with its two ways on; once a server answers
  // there, the retry shows the page.
  void anAddressThatCannotLoadShowsTheMessage() {
    QmlPageHarness harness;
    auto launcher = harness.provide<IUrlLauncher>(std::make_shared<FakeUrlLauncher>());
    auto* fake = static_cast<FakeUrlLauncher*>(launcher.get());
    quint16 port = 0;
    {
      QTcpServer probe;
      QVERIFY(probe.listen(QHostAddress(u"127.0.0.1"_s), 0));
      port = probe.serverPort();
    }
    const QString address = u"http://127.0.0.1:%1/"_s.arg(port);
    auto page = loadPage(harness, address);
    QVERIFY(page);
    QQuickItem* message = item(page.get(), u"loadError"_s);
    QTRY_VERIFY_WITH_TIMEOUT(message->isVisible(), 20000);
    QCOMPARE(item(page.get(), u"loadErrorText"_s)->property("text").toString(), u"网页加载失败"_s);
    QVERIFY(!item(page.get(), u"webContent"_s)->isVisible());
    QVERIFY(!item(page.get(), u"loadProgress"_s)->isVisible());

    QMetaObject::invokeMethod(item(page.get(), u"browserButton"_s), "clicked");
    QCOMPARE(fake->launched, QList<QUrl>{QUrl(address)});

    QHttpServer late;
    late.route(u"/"_s, [] { return QHttpServerResponse("text/html", "<!doctype html><title>Wieder da</title>"); });
    QCOMPARE(late.listen(QHostAddress(u"127.0.0.1"_s), port), port);
    QMetaObject::invokeMethod(item(page.get(), u"retryButton"_s), "clicked");
    QTRY_COMPARE_WITH_TIMEOUT(barTitle(page.get()), u"Wieder da"_s, 20000);
    QTRY_VERIFY(!message->isVisible());
    QVERIFY(item(page.get(), u"webContent"_s)->isVisible());
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }
};

int main(int argc, char** argv) {
  // As the program's main: before the application object.
  web_engine_process::prepare(argc, argv);
  QGuiApplication app(argc, argv);
  TestWebViewXvfb test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_web_view_xvfb.moc"
