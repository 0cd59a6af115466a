#include "run_task.h"

#include "recipe_web_importer/recipe_builtin_rules.h"
#include "recipe_web_importer/recipe_web_importer.h"
#include "recipe_web_importer/webengine/recipe_web_engine_view.h"

#include <QNetworkAccessManager>

#include <QGuiApplication>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// The real headless page against a loopback server: scripts run, the ready probe waits for
// the content, and an HTTP error of the main document becomes its failure reason.
class TestWebEngine : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void initTestCase();
  void scriptFilledPageIsTaken();
  void mainDocumentStatusIsReported();
  void scriptFilledRecipeImportsWithBuiltinRules();

private:
  QHttpServer m_server;
  quint16 m_port = 0;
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

void TestWebEngine::scriptFilledPageIsTaken() {
  RecipePageFetcher fetcher(nullptr, recipeWebEngineViewFactory());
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
  RecipePageFetcher fetcher(nullptr, recipeWebEngineViewFactory());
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
      std::make_shared<RecipePageFetcher>(std::make_shared<RecipeHttpPageFetcher>(&network), recipeWebEngineViewFactory()));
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
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QGuiApplication app(argc, argv);
  TestWebEngine test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_webengine.moc"
