#include "run_task.h"

#include "recipe_web_importer/recipe_builtin_rules.h"
#include "recipe_web_importer/recipe_web_importer.h"
#include "recipe_web_importer/webengine/recipe_web_engine_view.h"

#include <QNetworkAccessManager>

#include <QFile>
#include <QGuiApplication>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Whether Qt WebEngine is mapped into this process.
bool webEngineMapped() {
  QFile maps(u"/proc/self/maps"_s);
  if (!maps.open(QIODevice::ReadOnly)) return false;
  return maps.readAll().contains("libQt6WebEngineCore");
}

}  // namespace

// The real headless page, loaded as the program loads it, against a loopback server: Qt
// WebEngine comes into the process with the first view only, scripts run, the ready probe
// waits for the content, and an HTTP error of the main document becomes its failure reason.
// Where the view cannot run, each fetch fails with the reason.
class TestWebEngine : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase();
  void moduleLoadsWithTheFirstView();
  void unavailableViewSaysWhy_data();
  void unavailableViewSaysWhy();
  void scriptFilledPageIsTaken();
  void mainDocumentStatusIsReported();
  void scriptFilledRecipeImportsWithBuiltinRules();

private:
  QHttpServer m_server;
  quint16 m_port = 0;
  // The program's page views: the module from the folder beside this executable, as the
  // program loads it from its own.
  RecipeHeadlessViewFactory m_views = recipeWebEngineViewFactory({QCoreApplication::applicationDirPath()});
};

void TestWebEngine::initTestCase() {
  m_server.route(u"/late"_s, [] {
    return QHttpServerResponse("text/html", QByteArray(R"(<html><body><div id="content"></div><script>
      setTimeout(function(){document.getElementById('content').textContent='Braised tofu';}, 300);</script></body></html>)"));
  });
  m_server.route(u"/limited"_s, [] {
    return QHttpServerResponse(QByteArray("<p>slow down</p>"), QHttpServerResponse::StatusCode::TooManyRequests);
  });
  // A recipe that only the page's script writes: the plain fetch sees an empty shell.
  m_server.route(u"/recipe"_s, [] {
    return QHttpServerResponse("text/html", QByteArray(R"(<html><head><title>Loading</title></head><body><div id="app"></div>
      <script>(function(){document.title='Miso soup';document.getElementById('app').innerHTML=
      '<div itemscope itemtype="https://schema.org/Recipe"><h1 itemprop="name">Miso soup</h1>'+
      '<h2>Ingredients</h2><ul><li>600 ml dashi</li><li>3 tbsp miso</li></ul>'+
      '<h2>Method</h2><ol><li>Heat the dashi.</li><li>Whisk in the miso.</li></ol></div>';})();</script></body></html>)"));
  });
  m_port = m_server.listen(QHostAddress(u"127.0.0.1"_s), 0);
  QVERIFY(m_port != 0);
}

void TestWebEngine::moduleLoadsWithTheFirstView() {
  QVERIFY2(!webEngineMapped(), "Qt WebEngine came in before any page needed it");
  std::unique_ptr<IRecipeHeadlessView> view = m_views();
  QVERIFY(view);
  QVERIFY(webEngineMapped());
}

void TestWebEngine::unavailableViewSaysWhy_data() {
  QTest::addColumn<QString>("module");  // what lies at the module's name; empty: nothing
  QTest::addColumn<bool>("sandboxSwitch");
  QTest::addColumn<QString>("reason");
  QTest::newRow("no module") << QString() << true << u"libsavorlark_webengine_view.so not found in"_s;
  QTest::newRow("not a library") << u"not a library"_s << true << u"libsavorlark_webengine_view.so"_s;
  QTest::newRow("root without the sandbox switch")
      << QString() << false << u"Qt WebEngine does not run as root with its sandbox"_s;
}

void TestWebEngine::unavailableViewSaysWhy() {
  QFETCH(QString, module);
  QFETCH(bool, sandboxSwitch);
  QFETCH(QString, reason);
  if (!sandboxSwitch && ::geteuid() != 0) QSKIP("only a process running as root refuses the sandbox");
  QTemporaryDir folder;
  if (!module.isEmpty()) {
    QFile file(folder.filePath(QString::fromLatin1(kRecipeWebEngineViewModule)));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(module.toUtf8());
  }
  // The root row keeps the module the other tests load: the refusal comes before any loading.
  const RecipeHeadlessViewFactory views =
      recipeWebEngineViewFactory({sandboxSwitch ? folder.path() : QCoreApplication::applicationDirPath()});
  if (!sandboxSwitch) qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
  const auto restore = qScopeGuard([] { qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); });
  RecipePageFetcher fetcher(nullptr, views);
  RecipeImportOptions o;
  o.timeout = 5s;
  // Twice: a module that failed is not taken for loaded the second time.
  for (int i = 0; i < 2; ++i) {
    const auto r = runTask(fetcher.fetch(QUrl(u"http://127.0.0.1:%1/late"_s.arg(m_port)),
                                         RecipeFetchMethod::headlessWebView, o));
    QVERIFY(!r.page);
    QVERIFY2(r.error.value_or(QString()).startsWith(u"Headless WebView unavailable: "_s),
             qPrintable(r.error.value_or(QString())));
    QVERIFY2(r.error->contains(reason), qPrintable(*r.error));
  }
}

void TestWebEngine::scriptFilledPageIsTaken() {
  RecipePageFetcher fetcher(nullptr, m_views);
  RecipeImportOptions o;
  o.timeout = 20s;
  o.readyCondition.selectors = {u"#content"_s};
  o.readyCondition.timeoutMilliseconds = 15000;
  o.readyCondition.settleMilliseconds = 200;
  const auto r =
      runTask(fetcher.fetch(QUrl(u"http://127.0.0.1:%1/late"_s.arg(m_port)), RecipeFetchMethod::headlessWebView, o));
  QVERIFY2(r.page, qPrintable(r.error.value_or(QString())));
  QVERIFY(r.page->html.contains(u"Braised tofu"_s));
  QCOMPARE(r.page->method, RecipeFetchMethod::headlessWebView);
}

void TestWebEngine::mainDocumentStatusIsReported() {
  RecipePageFetcher fetcher(nullptr, m_views);
  RecipeImportOptions o;
  o.timeout = 20s;
  const auto r =
      runTask(fetcher.fetch(QUrl(u"http://127.0.0.1:%1/limited"_s.arg(m_port)), RecipeFetchMethod::headlessWebView, o));
  QVERIFY(!r.page);
  QCOMPARE(r.statusCode, std::optional<int>(429));
  QCOMPARE(r.failureReason, std::optional(RecipeImportFailureReason::rateLimited));
}

void TestWebEngine::scriptFilledRecipeImportsWithBuiltinRules() {
  QNetworkAccessManager network;
  RecipeWebImporter importer(
      std::make_shared<RecipePageFetcher>(std::make_shared<RecipeHttpPageFetcher>(&network), m_views));
  RecipeImportOptions o;
  o.timeout = 20s;
  const auto r = runTask(importer.importUrl(o, RecipeBuiltinRules::loadAllRecipeRuleSets(),
                                            u"http://127.0.0.1:%1/recipe"_s.arg(m_port)));
  QVERIFY2(r.draft, qPrintable(r.trace.events.join(u' ')));
  QVERIFY2(r.trace.events.contains(u"fetch-ok:headlessWebView"_s), qPrintable(r.trace.events.join(u' ')));
  QCOMPARE(r.draft->title, std::optional<QString>(u"Miso soup"_s));
  QCOMPARE(r.draft->ingredients.size(), 2);
  QCOMPARE(r.draft->steps.size(), 2);
}

int main(int argc, char** argv) {
  // Chromium refuses its sandbox as root; the test page is our own loopback server.
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  QGuiApplication app(argc, argv);
  TestWebEngine test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_webengine.moc"
