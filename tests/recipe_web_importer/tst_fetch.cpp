#include "run_task.h"
#include "test_env.h"

#include "recipe_web_importer/recipe_page_fetcher.h"
#include "recipe_web_importer/recipe_web_importer.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QNetworkAccessManager>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Two loopback servers: 127.0.0.1 and 127.0.0.2 count as two hosts for the referer rule.
struct PageServers {
  QHttpServer a;
  QHttpServer b;
  // The ports are known only once the constructor has finished, yet handlers that redirect to the
  // other server need them. Those handlers capture this and read the port when a request arrives,
  // so the routes can be set up before listening starts.
  quint16 portA = 0;
  quint16 portB = 0;
  // One entry per recorded request, in order of arrival. A request without the header adds an
  // empty byte array, so "visited without a referer" differs from "never visited".
  QList<QPair<QString, QByteArray>> referers;  // path, referer header
  QList<QPair<QString, QByteArray>> cookies;   // path, cookie header

  PageServers() {
    // Each handler gets its own copy of this lambda, but the copies append to the same two lists
    // through this, so the struct has to stay in place while the servers run.
    auto record = [this](const QHttpServerRequest& r) {
      referers.append({r.url().path(), r.value("referer")});
      cookies.append({r.url().path(), r.value("cookie")});
    };
    // The location goes out exactly as given, which lets the routes below cover relative, absolute
    // and non-http targets. The status is 302 unless a route names another.
    auto redirect = [](const QByteArray& location,
                       QHttpServerResponse::StatusCode code = QHttpServerResponse::StatusCode::Found) {
      QHttpServerResponse resp(QByteArray("moved"), code);
      resp.addHeader("Location", location);
      return resp;
    };
    a.route(u"/page"_s, [record](const QHttpServerRequest& r) {
      record(r);
      return QHttpServerResponse("text/html", QByteArray("<html><title>Page</title><h1>Soup</h1></html>"));
    });
    a.route(u"/r1"_s, [record, redirect](const QHttpServerRequest& r) {
      record(r);
      return redirect("/page", QHttpServerResponse::StatusCode::MovedPermanently);
    });
    a.route(u"/r2"_s, [record, redirect](const QHttpServerRequest& r) {
      record(r);
      // There is no leading slash, so the client has to resolve the target against the address it
      // just asked for: "r1" seen from /r2 becomes /r1. Together the routes form the chain /r3,
      // /r2, /r1, /page with a different status code at each hop.
      return redirect("r1", QHttpServerResponse::StatusCode::SeeOther);
    });
    a.route(u"/r3"_s, [record, redirect](const QHttpServerRequest& r) {
      record(r);
      return redirect("/r2", QHttpServerResponse::StatusCode::TemporaryRedirect);
    });
    // A 302 with a body and no Location header leaves the client nowhere to go, so the redirects
    // test expects this response itself to be the page.
    a.route(u"/nolocation"_s, [record](const QHttpServerRequest& r) {
      record(r);
      return QHttpServerResponse(QByteArray("<p>x</p>"), QHttpServerResponse::StatusCode::Found);
    });
    a.route(u"/toftp"_s, [redirect](const QHttpServerRequest&) { return redirect("ftp://127.0.0.1/file"); });
    // Starts a round trip from server a to server b (/hop2) and back to a (/final), so one fetch
    // shows what is sent to the first host, to a foreign host and to the first host again.
    a.route(u"/hop"_s, [this, record, redirect](const QHttpServerRequest& r) {
      record(r);
      return redirect("http://127.0.0.2:" + QByteArray::number(portB) + "/hop2");
    });
    a.route(u"/final"_s, [record](const QHttpServerRequest& r) {
      record(r);
      return QHttpServerResponse("text/html", QByteArray("<p>final</p>"));
    });
    b.route(u"/hop2"_s, [this, record, redirect](const QHttpServerRequest& r) {
      record(r);
      return redirect("http://127.0.0.1:" + QByteArray::number(portA) + "/final");
    });
    a.route(u"/setcookie"_s, [record](const QHttpServerRequest& r) {
      record(r);
      QHttpServerResponse resp("text/html", QByteArray("<p>c</p>"));
      // The Expires date contains a comma, which must not be mistaken for the border between two
      // cookies. cookiesOverHttp expects exactly two cookies from this response.
      resp.addHeader("Set-Cookie", "sid=abc; Path=/; Expires=Wed, 21 Oct 2037 07:28:00 GMT");
      resp.addHeader("Set-Cookie", "lang=zh; Path=/");
      return resp;
    });
    // Sets a cookie for 127.0.0.1 and sends the client on to "localhost", another host on the
    // same machine and port.
    a.route(u"/cookiehop"_s, [this, record](const QHttpServerRequest& r) {
      record(r);
      QHttpServerResponse resp(QByteArray("moved"), QHttpServerResponse::StatusCode::Found);
      resp.addHeader("Set-Cookie", "sid=abc; Path=/");
      resp.addHeader("Location", "http://localhost:" + QByteArray::number(portA) + "/final");
      return resp;
    });
    // The body has no meta tag, so the charset in the Content-Type header is the only thing that
    // names the encoding.
    a.route(u"/gbk"_s,
            [] { return QHttpServerResponse("text/html; charset=GBK", QByteArray("<p>\xB7\xAC\xC7\xD1</p>")); });
    // 11 * 1024 * 1024 is 11,534,336 bytes, a size that bodyDecodingAndLimits expects to be
    // refused.
    a.route(u"/big"_s, [] { return QHttpServerResponse("text/html", QByteArray(11 * 1024 * 1024, 'a')); });
    // The wait runs on a pool thread because server and client share the test's thread. Sleeping
    // in the handler itself would also hold up the client's timeout and the cancel timer, and the
    // tests that use this route could not measure either.
    a.route(u"/slow"_s, [] {
      return QtConcurrent::run([] {
        QThread::msleep(1500);
        return QHttpServerResponse("text/html", QByteArray("<p>late</p>"));
      });
    });
    // The number in the path becomes the response status, so /status/404 answers 404 with a small
    // HTML body.
    a.route(u"/status/<arg>"_s, [](int code) {
      return QHttpServerResponse(QByteArray("<p>status</p>"), static_cast<QHttpServerResponse::StatusCode>(code));
    });
    // Port 0 lets the system pick a free port, so test runs side by side do not fight over a fixed
    // one.
    portA = a.listen(QHostAddress(u"127.0.0.1"_s), 0);
    portB = b.listen(QHostAddress(u"127.0.0.2"_s), 0);
  }
  // The path is appended straight after the port, so it has to begin with a slash.
  [[nodiscard]] QUrl urlA(const QString& path) const { return QUrl(u"http://127.0.0.1:%1%2"_s.arg(portA).arg(path)); }
  // Returns one value per visit, so comparing with a one-element list also checks that the path
  // was requested exactly once.
  [[nodiscard]] QList<QByteArray> referersFor(const QString& path) const {
    QList<QByteArray> out;
    for (const auto& [p, v] : referers)
      if (p == path) out.append(v);
    return out;
  }
};

// Each call makes a new session, so cookies do not leak from one set of options to another unless
// a test hands the session over, as cookiesOverHttp does.
RecipeImportOptions options(int maxRedirects = 5) {
  RecipeImportOptions o;
  o.session = std::make_shared<RecipeFetchSession>();
  o.fetchPolicy.maxRedirects = maxRedirects;
  return o;
}

// A headless view whose probe answers come from a script the test controls.
class FakeView : public IRecipeHeadlessView {
public:
  // Called anew for every evaluate(), so a test can change the answer between probes. While it is
  // unset, evaluate() gives an empty string.
  std::function<QString()> answer;
  QUrl loaded;
  // Loading only notes the address and emits nothing. The test has to emit loadFinished or
  // mainDocumentHttpError itself, which headlessFetch does through its onLoad hook.
  void load(const QUrl& address, const QMap<QString, QString>&, const std::optional<QString>&) override {
    loaded = address;
  }
  QCoro::Task<QString> evaluate(QString) override { co_return answer ? answer() : QString(); }
};

// Builds the JSON text that the page script would return: whether the page is ready, its current
// address and its markup. The address may differ from the one loaded, to stand for a redirect
// inside the view.
QString probe(bool ready, const QString& html, const QString& url = u"https://e.com/p"_s) {
  OrderedJson o = OrderedJson::object();
  o["ready"] = ready;
  o["url"] = url.toStdString();
  o["html"] = html.toStdString();
  return QString::fromStdString(o.dump());
}

// A fetcher that answers from a table by address and method, recording what it was asked.
class ScriptedFetcher : public RecipePageFetcher {
public:
  // The base class gets no network manager, because fetch() is overridden and sends nothing.
  ScriptedFetcher() : RecipePageFetcher(nullptr) {}
  // Has to be set before the first fetch, since calling an empty std::function throws.
  std::function<RecipeFetchResponse(const QUrl&, RecipeFetchMethod)> answer;
  QStringList asked;
  QCoro::Task<RecipeFetchResponse> fetch(QUrl address, RecipeFetchMethod method, RecipeImportOptions) override {
    asked.append(recipeFetchMethodName(method) + u" "_s + address.toString());
    co_return answer(address, method);
  }
};

// The url is where the page was finally found. Passing another address than the one asked for
// makes the driver see a redirect. The page is marked as fetched over http whatever method was
// asked for.
RecipeFetchResponse pageResponse(const QString& url, const QString& html, int status = 200) {
  RecipeFetchResponse r;
  r.page = RecipeFetchedPage{QUrl(url), html, RecipeFetchMethod::http, status, false};
  r.statusCode = status;
  return r;
}

RecipeImportRuleSet ruleSet(const char* json) { return RecipeImportRuleSet::fromJson(OrderedJson::parse(json)); }

}  // namespace

class TestFetch : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // QtTest runs init() and cleanup() around each test function, and around each data row, so no
  // row sees an environment that an earlier one changed.
  void init() { m_env = std::make_unique<TestEnv>(); }
  void cleanup() { m_env.reset(); }
  void redirects_data();
  void redirects();
  void refererDroppedAcrossHosts();
  void cookiesOverHttp();
  void cookiesStayWithTheirHost();
  void bodyDecodingAndLimits();
  void sharedBudget();
  void cancelDuringHttpFetch();
  void cookieJar();
  void headlessReadyWait();
  void headlessFetch();
  void driverPlansAttempts();
  void driverRedirectRules();
  void driverResultsAndConfidence();
  void driverCancellation();

private:
  std::unique_ptr<TestEnv> m_env;
};

// A row expects either a page, given by finalPath and status, or an error. An empty error text
// marks the first kind, and in error rows the other two columns are placeholders.
void TestFetch::redirects_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("maxRedirects");
  QTest::addColumn<QString>("finalPath");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("error");
  // The limit is inclusive: /r2 to /r1 to /page takes two redirects and passes with a limit of 2,
  // while /r3 needs a third and fails in the next row.
  QTest::newRow("two hops allowed") << u"/r2"_s << 2 << u"/page"_s << 200 << QString();
  QTest::newRow("three hops over limit") << u"/r3"_s << 2 << QString() << 0 << u"Redirect limit exceeded"_s;
  QTest::newRow("no redirects allowed") << u"/r1"_s << 0 << QString() << 0 << u"Redirect limit exceeded"_s;
  QTest::newRow("302 without location is the page") << u"/nolocation"_s << 5 << u"/nolocation"_s << 302 << QString();
  QTest::newRow("non-http redirect") << u"/toftp"_s << 5 << QString() << 0 << u"Unsupported redirect URL"_s;
  QTest::newRow("404 is still a page") << u"/status/404"_s << 5 << u"/status/404"_s << 404 << QString();
}

void TestFetch::redirects() {
  QFETCH(QString, path);
  QFETCH(int, maxRedirects);
  QFETCH(QString, finalPath);
  QFETCH(int, status);
  QFETCH(QString, error);
  PageServers servers;
  QNetworkAccessManager network;
  RecipeHttpPageFetcher fetcher(&network);
  const RecipeFetchResponse r =
      runTask(fetcher.fetch(servers.urlA(path), RecipeFetchMethod::http, options(maxRedirects)));
  // An error row ends here, because its finalPath and status mean nothing. value_or turns a
  // missing error into a readable mismatch in the comparison.
  if (!error.isEmpty()) {
    QVERIFY(!r.page);
    QCOMPARE(r.error.value_or(QString()), error);
    return;
  }
  // A failed check returns from the function, so r.page is known to hold a value in the lines
  // below.
  QVERIFY2(r.page, qPrintable(r.error.value_or(QString())));
  QCOMPARE(r.page->url.path(), finalPath);
  QCOMPARE(r.statusCode, std::optional<int>(status));
  // The expected reason comes from the status mapping itself, so this checks that the fetcher
  // applies the mapping even when it also returns a page.
  QCOMPARE(r.failureReason, recipeFailureReasonForStatus(status));
}

// The referer belongs to the host first asked. It is left out on the other host and sent again on
// the way back, so the choice has to be made for each hop and not by deleting the header for good.
void TestFetch::refererDroppedAcrossHosts() {
  PageServers servers;
  QNetworkAccessManager network;
  RecipeHttpPageFetcher fetcher(&network);
  RecipeImportOptions o = options();
  o.fetchPolicy.headers.insert(u"referer"_s, u"https://ref.example/"_s);
  const RecipeFetchResponse r = runTask(fetcher.fetch(servers.urlA(u"/hop"_s), RecipeFetchMethod::http, o));
  QVERIFY(r.page);
  QCOMPARE(servers.referersFor(u"/hop"_s), QList<QByteArray>{"https://ref.example/"});
  // A list with one empty value means the hop was requested once and carried no referer.
  QCOMPARE(servers.referersFor(u"/hop2"_s), QList<QByteArray>{QByteArray()});
  QCOMPARE(servers.referersFor(u"/final"_s), QList<QByteArray>{"https://ref.example/"});
}

void TestFetch::cookiesOverHttp() {
  PageServers servers;
  QNetworkAccessManager network;
  RecipeHttpPageFetcher fetcher(&network);
  RecipeImportOptions o = options();
  QVERIFY(runTask(fetcher.fetch(servers.urlA(u"/setcookie"_s), RecipeFetchMethod::http, o)).page);
  QCOMPARE(o.session->cookies().size(), 2);
  QVERIFY(runTask(fetcher.fetch(servers.urlA(u"/page"_s), RecipeFetchMethod::http, o)).page);
  // The test does not depend on the order of cookies in the header, so the parts are split and
  // sorted before they are compared.
  QStringList sent = QString::fromLatin1(servers.cookies.last().second).split(u"; "_s);
  sent.sort();
  QCOMPARE(sent, (QStringList{u"lang=zh"_s, u"sid=abc"_s}));
  RecipeImportOptions off = options();
  off.fetchPolicy.useCookies = false;
  // Sharing the filled session makes the check meaningful: the header is missing because
  // useCookies is off and not because the jar is empty.
  off.session = o.session;
  QVERIFY(runTask(fetcher.fetch(servers.urlA(u"/page"_s), RecipeFetchMethod::http, off)).page);
  QCOMPARE(servers.cookies.last().second, QByteArray());
}

// The second address has the same port and reaches the same server, so the host name is the only
// thing that can keep the cookie back.
void TestFetch::cookiesStayWithTheirHost() {
  PageServers servers;
  QNetworkAccessManager network;
  RecipeHttpPageFetcher fetcher(&network);
  RecipeImportOptions o = options();
  const RecipeFetchResponse r = runTask(fetcher.fetch(servers.urlA(u"/cookiehop"_s), RecipeFetchMethod::http, o));
  QVERIFY(r.page);
  QCOMPARE(r.page->url.host(), u"localhost"_s);
  // The cookie came with the redirect response, not with the final page, so cookies have to be
  // stored at every hop.
  QCOMPARE(o.session->cookies().size(), 1);
  QCOMPARE(servers.cookies.size(), 2);
  QCOMPARE(servers.cookies.last().first, u"/final"_s);
  QCOMPARE(servers.cookies.last().second, QByteArray());
  // Back on the host that set it, the cookie is sent.
  QVERIFY(runTask(fetcher.fetch(servers.urlA(u"/final"_s), RecipeFetchMethod::http, o)).page);
  QCOMPARE(servers.cookies.last().second, QByteArray("sid=abc"));
}

void TestFetch::bodyDecodingAndLimits() {
  PageServers servers;
  QNetworkAccessManager network;
  RecipeHttpPageFetcher fetcher(&network);
  const auto gbk = runTask(fetcher.fetch(servers.urlA(u"/gbk"_s), RecipeFetchMethod::http, options()));
  QVERIFY(gbk.page);
  QCOMPARE(gbk.page->html, u"<p>番茄</p>"_s);
  const auto big = runTask(fetcher.fetch(servers.urlA(u"/big"_s), RecipeFetchMethod::http, options()));
  QVERIFY(!big.page);
  QCOMPARE(big.failureReason, std::optional(RecipeImportFailureReason::notContent));
  // The HTTP fetcher refuses a method it does not serve with an error, although /page would load
  // over plain HTTP.
  const auto webView = runTask(fetcher.fetch(servers.urlA(u"/page"_s), RecipeFetchMethod::headlessWebView, options()));
  QVERIFY(!webView.page);
  QVERIFY(webView.error);
}

void TestFetch::sharedBudget() {
  PageServers servers;
  QNetworkAccessManager network;
  RecipeHttpPageFetcher fetcher(&network);
  RecipeImportOptions o = options();
  o.timeout = 400ms;
  QElapsedTimer t;
  t.start();
  const auto r = runTask(fetcher.fetch(servers.urlA(u"/slow"_s), RecipeFetchMethod::http, o));
  QVERIFY(!r.page);
  QCOMPARE(r.error.value_or(QString()), u"Recipe page fetch timed out"_s);
  // The server answers after 1500 ms and the budget is 400 ms. A bound of 1400 ms leaves room for
  // a slow machine and still proves that the fetch did not wait for the reply.
  QVERIFY(t.elapsed() < 1400);
}

void TestFetch::cancelDuringHttpFetch() {
  PageServers servers;
  QNetworkAccessManager network;
  auto http = std::make_shared<RecipeHttpPageFetcher>(&network);
  RecipeWebImporter importer(std::make_shared<RecipePageFetcher>(http));
  RecipeImportOptions o;
  o.cancellation = std::make_shared<RecipeImportCancellation>();
  // The token is also the timer's context object, so the timer cannot fire on a token that is
  // already gone.
  QTimer::singleShot(100, o.cancellation.get(), &RecipeImportCancellation::cancel);
  const auto rules = RecipeImportRuleSet::fromJson(OrderedJson::parse(
      R"~({"id":"s","version":1,"domains":["127.0.0.1"],"fetchOrder":["http"],"fields":{"title":{"type":"css","selector":"h1"}}})~"));
  QElapsedTimer t;
  t.start();
  const auto r = runTask(importer.importUrl(o, rules, servers.urlA(u"/slow"_s).toString()));
  QCOMPARE(r.kind, RecipeImportResult::Kind::cancelled);
  QCOMPARE(r.trace.events.last(), u"import-cancelled"_s);
  // Staying under the server's 1500 ms shows that the running request was abandoned and not merely
  // ignored once it had finished.
  QVERIFY(t.elapsed() < 1400);
}

void TestFetch::cookieJar() {
  RecipeFetchSession jar;
  const QUrl page(u"https://www.shop.example/recipes/soup/1"_s);
  // Three cookies joined in one header. The first is accepted because its domain is a parent of
  // the page's host, the second is refused because its domain is unrelated, and the third names
  // its own path, which leaves two.
  jar.receive(page, u"a=1; Domain=.shop.example, b=2; Domain=other.example, c=3; Path=/recipes; Max-Age=60"_s);
  QCOMPARE(jar.cookies().size(), 2);
  // A cookie without a Path gets the directory of the page that set it: /recipes/soup/1 gives
  // /recipes/soup.
  QCOMPARE(jar.cookies().at(0).path, u"/recipes/soup"_s);
  QCOMPARE(jar.header(QUrl(u"https://www.shop.example/recipes/soup/2"_s)), std::optional<QString>(u"a=1; c=3"_s));
  QCOMPARE(jar.header(QUrl(u"https://shop.example/recipes/soup/2"_s)), std::nullopt);  // stored for its own host only
  // A path matches only at a slash. /recipesX starts with the text /recipes but is not below it,
  // so c is not sent.
  QCOMPARE(jar.header(QUrl(u"https://www.shop.example/recipesX"_s)), std::nullopt);
  // /recipes is exactly the path of c but lies above the /recipes/soup of a, so only c is sent.
  QCOMPARE(jar.header(QUrl(u"https://www.shop.example/recipes"_s)), std::optional<QString>(u"c=3"_s));
  // Max-Age=0 deletes the stored cookie of the same name and path, whatever the new value says.
  jar.receive(page, u"c=gone; Path=/recipes; Max-Age=0"_s);
  QCOMPARE(jar.header(QUrl(u"https://www.shop.example/recipes"_s)), std::nullopt);
  // A Secure cookie is refused when it arrives over plain http, so only a is left.
  jar.receive(QUrl(u"http://www.shop.example/"_s), u"s=1; Secure"_s);
  QCOMPARE(jar.cookies().size(), 1);
  // A name with a space in it is refused without losing the valid cookie beside it, so the jar
  // holds a and ok.
  jar.receive(page, u"bad name=1, ok=2"_s);
  QCOMPARE(jar.cookies().size(), 2);
  m_env->clock().advanceMs(61 * 1000);
  RecipeFetchSession full;
  // k0 to k100 are 101 cookies for a jar that keeps 100. The oldest, k0, is dropped and k1 becomes
  // the first.
  for (int i = 0; i < 101; ++i) full.receive(page, u"k%1=v; Path=/"_s.arg(i));
  QCOMPARE(full.cookies().size(), 100);
  QCOMPARE(full.cookies().first().name, u"k1"_s);
  // HTTP dates also come in two older forms: this one with a two-digit year, and the asctime form
  // below, which pads a one-digit day with a second space.
  QVERIFY(RecipeFetchSession::parseHttpDate(u"Sunday, 06-Nov-94 08:49:37 GMT"_s));
  QVERIFY(RecipeFetchSession::parseHttpDate(u"Sun Nov  6 08:49:37 1994"_s));
}

void TestFetch::headlessReadyWait() {
  auto cancel = std::make_shared<RecipeImportCancellation>();
  RecipeReadyCondition settle;
  // The wait gives up after 1200 ms, while a page counts as settled only after 400 ms without a
  // change.
  settle.timeoutMilliseconds = 1200;
  settle.settleMilliseconds = 400;
  int n = 0;
  QElapsedTimer clock;
  clock.start();
  // Content that changes every 300 ms never settles for 400 ms.
  RecipeScriptEvaluator changing = [&](QString) -> QCoro::Task<QString> {
    // The whole-number division gives 0 up to 299 ms, 1 from 300 ms, 2 from 600 ms and so on. The
    // probe says ready each time, so only the changing markup can hold the wait back until it
    // times out.
    co_return probe(true, u"<p>%1</p>"_s.arg(clock.elapsed() / 300));
  };
  QVERIFY_THROWS_EXCEPTION(RecipeTimeoutError,
                           runTask(waitForRecipeWebView(cancel, settle, changing, QUrl(u"https://e.com/"_s),
                                                        RecipeFetchMethod::headlessWebView)));
  RecipeReadyCondition instant;
  instant.settleMilliseconds = 0;
  RecipeScriptEvaluator ready = [&](QString) -> QCoro::Task<QString> {
    // Counted before the probe is built: call 1 says not ready (1 >= 2 is false) and call 2 says
    // ready. With no settle time the wait has to stop there, which the count of 2 confirms.
    ++n;
    // A JSON-string wrapped answer is unwrapped once.
    co_return QString::fromStdString(
        OrderedJson(probe(n >= 2, u"<p>ok</p>"_s, u"https://e.com/final"_s).toStdString()).dump());
  };
  const RecipeFetchedPage page = runTask(
      waitForRecipeWebView(cancel, instant, ready, QUrl(u"https://e.com/"_s), RecipeFetchMethod::headlessWebView));
  QCOMPARE(n, 2);
  // The page's address is the one the probe reported, not the one passed to the wait.
  QCOMPARE(page.url, QUrl(u"https://e.com/final"_s));
  QCOMPARE(page.html, u"<p>ok</p>"_s);
  // An empty answer has to end the wait with an exception. The check accepts any std::exception,
  // so it does not fix the type.
  RecipeScriptEvaluator garbage = [](QString) -> QCoro::Task<QString> { co_return QString(); };
  QVERIFY_THROWS_EXCEPTION(std::exception,
                           runTask(waitForRecipeWebView(cancel, instant, garbage, QUrl(u"https://e.com/"_s),
                                                        RecipeFetchMethod::headlessWebView)));
  // Cancels well before the 1200 ms timeout, so the exception type tells which of the two ended
  // the wait. This comes after the other waits because they share the token and a cancelled token
  // stays cancelled.
  QTimer::singleShot(150, cancel.get(), &RecipeImportCancellation::cancel);
  RecipeScriptEvaluator never = [](QString) -> QCoro::Task<QString> { co_return probe(false, QString()); };
  QVERIFY_THROWS_EXCEPTION(RecipeImportCancelledException,
                           runTask(waitForRecipeWebView(cancel, settle, never, QUrl(u"https://e.com/"_s),
                                                        RecipeFetchMethod::headlessWebView)));
  // A request known to be outside the main frame is refused. Where that is not known the scheme
  // decides, in any letter case, and a data address is refused even in the main frame.
  QVERIFY(!recipeIsMainDocumentRequest(false, u"https"_s));
  QVERIFY(recipeIsMainDocumentRequest(std::nullopt, u"HTTP"_s));
  QVERIFY(!recipeIsMainDocumentRequest(true, u"data"_s));
}

void TestFetch::headlessFetch() {
  FakeView* last = nullptr;
  int made = 0;
  std::function<void(FakeView*)> onLoad;
  RecipePageFetcher fetcher(nullptr, [&]() -> std::unique_ptr<IRecipeHeadlessView> {
    auto v = std::make_unique<FakeView>();
    last = v.get();
    ++made;
    v->answer = [] { return probe(true, u"<h1>Ready</h1>"_s); };
    // The zero timer puts the event off until control is back in the event loop, because inside
    // this factory the fetcher does not have the view yet and could not be listening to it. The
    // view is the timer's context, so nothing fires once the view is destroyed.
    if (onLoad) QTimer::singleShot(0, v.get(), [v = v.get(), &onLoad] { onLoad(v); });
    return v;
  });
  RecipeImportOptions o = options();
  o.readyCondition.settleMilliseconds = 0;
  onLoad = [](FakeView* v) {
    Q_EMIT v->loadFinished();
    Q_EMIT v->loadFinished();  // a second load event starts no second wait
  };
  const auto ok = runTask(fetcher.fetch(QUrl(u"https://e.com/p"_s), RecipeFetchMethod::headlessWebView, o));
  QVERIFY(ok.page);
  QCOMPARE(ok.page->method, RecipeFetchMethod::headlessWebView);
  // The HTTP error arrives without a loadFinished, so it has to end the fetch by itself.
  onLoad = [](FakeView* v) { Q_EMIT v->mainDocumentHttpError(429); };
  const auto limited = runTask(fetcher.fetch(QUrl(u"https://e.com/p"_s), RecipeFetchMethod::headlessWebView, o));
  QVERIFY(!limited.page);
  QCOMPARE(limited.failureReason, std::optional(RecipeImportFailureReason::rateLimited));
  QCOMPARE(limited.statusCode, std::optional<int>(429));
  o.cancellation = std::make_shared<RecipeImportCancellation>();
  onLoad = [&o](FakeView*) { o.cancellation->cancel(); };
  const auto cancelled = runTask(fetcher.fetch(QUrl(u"https://e.com/p"_s), RecipeFetchMethod::headlessWebView, o));
  // A cancelled fetch comes back as a page marked cancelled and not as an error, so callers have
  // to look at that flag before they use the page.
  QVERIFY(cancelled.page && cancelled.page->cancelled);
  // Three fetches made three views, so a view is not reused.
  QCOMPARE(made, 3);
  Q_UNUSED(last);
  RecipePageFetcher noView(nullptr);
  const auto unavailable =
      runTask(noView.fetch(QUrl(u"https://e.com/p"_s), RecipeFetchMethod::headlessWebView, options()));
  QCOMPARE(unavailable.error, std::optional<QString>(u"Headless WebView unavailable"_s));
  const auto interactive =
      runTask(noView.fetch(QUrl(u"https://e.com/p"_s), RecipeFetchMethod::interactiveWebView, options()));
  QCOMPARE(interactive.error, std::optional<QString>(u"Interactive WebView unavailable"_s));
  RecipeImportOptions withLoader = options();
  // A loader that returns no page is reported as needing verification, unlike the missing loader
  // above, which gives an error.
  withLoader.interactiveRequestLoader = [](QUrl, RecipeImportOptions) -> QCoro::Task<std::optional<RecipeFetchedPage>> {
    co_return std::nullopt;
  };
  QVERIFY(runTask(noView.fetch(QUrl(u"https://e.com/p"_s), RecipeFetchMethod::interactiveWebView, withLoader))
              .needsVerification);
}

void TestFetch::driverPlansAttempts() {
  auto fetcher = std::make_shared<ScriptedFetcher>();
  // Http attempts fail with a reason and headless ones with only an error text, so the test can
  // tell which kind of failure the driver keeps.
  fetcher->answer = [](const QUrl&, RecipeFetchMethod m) {
    RecipeFetchResponse r;
    if (m == RecipeFetchMethod::http) {
      r.statusCode = 429;
      r.failureReason = RecipeImportFailureReason::rateLimited;
    } else {
      r.error = u"load error"_s;
    }
    return r;
  };
  RecipeWebImporter importer(fetcher);
  const auto rules =
      ruleSet(R"~({"id":"s","version":1,"domains":["e.com"],"fields":{"title":{"type":"css","selector":"h1"}},
      "fetchOrder":["http","headlessWebView"],"urlCandidates":["{url}","{scheme}://m.{host}{path}"]})~");
  const RecipeImportResult r = runTask(importer.importUrl(RecipeImportOptions{}, rules, u"  https://e.com/r/1  "_s));
  // Methods are the inner loop and address candidates the outer one: two candidates with two
  // methods give four attempts. The spaces around the typed address are gone before the first
  // candidate is built.
  QCOMPARE(fetcher->asked, (QStringList{u"http https://e.com/r/1"_s, u"headlessWebView https://e.com/r/1"_s,
                                        u"http https://m.e.com/r/1"_s, u"headlessWebView https://m.e.com/r/1"_s}));
  QVERIFY(r.isFailure(RecipeImportFailureReason::rateLimited));
  QCOMPARE(r.trace.events.mid(0, 3),
           (QStringList{u"candidate:https://e.com/r/1"_s, u"fetch-start:http"_s, u"fetch-empty:http:429"_s}));
  // A later failure without a reason leaves the earlier result with its own trace.
  QCOMPARE(r.trace.events.size(), 9);
  // The last event belongs to the http attempt on m.e.com. The headless attempt that followed it
  // left nothing in this trace.
  QCOMPARE(r.trace.events.last(), u"fetch-empty:http:429"_s);
  // Interactive attempts are never planned on this desktop.
  fetcher->asked.clear();
  const auto defaults =
      ruleSet(R"~({"id":"s","version":1,"domains":["e.com"],"fields":{"title":{"type":"css","selector":"h1"}}})~");
  (void)runTask(importer.importUrl(RecipeImportOptions{}, defaults, u"https://e.com/r/1"_s));
  // The rule names no fetchOrder, so the default order applies, and one candidate leads to two
  // attempts.
  QCOMPARE(fetcher->asked.size(), 2);
  const auto invalid = runTask(importer.importUrl(RecipeImportOptions{}, defaults, u"ftp://e.com/r"_s));
  QVERIFY(invalid.isFailure(RecipeImportFailureReason::invalidUrl));
  // The single event shows that the import stopped before it planned a candidate.
  QCOMPARE(invalid.trace.events, QStringList{u"invalid-url"_s});
  const auto other = runTask(importer.importUrl(RecipeImportOptions{}, defaults, u"https://x.org/r"_s));
  QCOMPARE(other.trace.events, QStringList{u"unsupported-domain:x.org"_s});
}

void TestFetch::driverRedirectRules() {
  auto fetcher = std::make_shared<ScriptedFetcher>();
  // Each site redirects to the next one: a.com -> b.com -> ... -> g.com.
  fetcher->answer = [](const QUrl& url, RecipeFetchMethod) {
    // Takes the first letter of the host and moves on by one, so a request to a.com is answered
    // with a page at b.com.
    const QChar site = url.host().at(0);
    const QChar next = QChar(site.unicode() + 1);
    return pageResponse(u"https://%1.com/r"_s.arg(next), u"<p>nothing</p>"_s);
  };
  // Seven site rules are more than the five allowed, so it is the limit that ends the chain and
  // not a lack of rules. Each one ends with a comma, which the fallback rule needs before it to
  // close the list.
  QString json = u"{\"rules\":["_s;
  for (char c = 'a'; c <= 'g'; ++c)
    json +=
        u"{\"id\":\"%1\",\"version\":1,\"domains\":[\"%1.com\"],\"fetchOrder\":[\"http\"],\"fields\":{\"title\":{\"type\":\"css\",\"selector\":\"h1\"}}},"_s
            .arg(QChar::fromLatin1(c));
  json +=
      uR"~({"id":"any","version":1,"domains":["*"],"fetchOrder":["http"],"fields":{"title":{"type":"css","selector":"h1"}}}]})~"_s;
  const auto rules = RecipeImportRuleSet::fromJson(OrderedJson::parse(json.toStdString()));
  RecipeWebImporter importer(fetcher);
  const RecipeImportResult r = runTask(importer.importUrl(RecipeImportOptions{}, rules, u"https://a.com/r"_s));
  QCOMPARE(fetcher->asked.size(), 5);  // a, b, c, d, e: at most five rules per import
  QVERIFY(r.trace.events.contains(u"redirect-rule:a->b"_s));
  QVERIFY(r.isFailure(RecipeImportFailureReason::emptyResult));
  // A redirect to a host only the fallback rule serves keeps the site rule.
  fetcher->asked.clear();
  fetcher->answer = [](const QUrl&, RecipeFetchMethod) {
    return pageResponse(u"https://elsewhere.net/x"_s, u"<h1>T</h1>"_s);
  };
  const RecipeImportResult kept = runTask(importer.importUrl(RecipeImportOptions{}, rules, u"https://a.com/r"_s));
  QCOMPARE(kept.kind, RecipeImportResult::Kind::success);
  QCOMPARE(kept.draft->ruleId, u"a"_s);
  for (const QString& e : kept.trace.events) QVERIFY(!e.startsWith(u"redirect-rule:"_s));
}

void TestFetch::driverResultsAndConfidence() {
  auto fetcher = std::make_shared<ScriptedFetcher>();
  // Captured by reference below, so assigning new markup changes what the next import reads while
  // the fetcher and the importer stay the same.
  QString html;
  fetcher->answer = [&html](const QUrl& url, RecipeFetchMethod) { return pageResponse(url.toString(), html); };
  RecipeWebImporter importer(fetcher);
  const auto rules = ruleSet(R"~({"id":"s","version":7,"domains":["e.com"],"fetchOrder":["http"],"minConfidence":0.6,
      "fields":{"title":{"type":"css","selector":"h1"},"cover":{"type":"css","selector":"img","attr":"src"},
                "steps":{"type":"cssList","selector":"li"}},
      "pagePolicy":{"success":{"selectors":["main"]}}})~");
  html = u"<main><h1>T</h1><img src=\"https://e.com/c.jpg\"><li>step</li></main>"_s;
  const auto ok = runTask(importer.importUrl(RecipeImportOptions{}, rules, u" https://e.com/r "_s));
  QCOMPARE(ok.kind, RecipeImportResult::Kind::success);
  QCOMPARE(ok.trace.events.last(), u"extract-ok:s:7"_s);
  // The draft keeps the address as it was typed, spaces included, although the fetch used the
  // trimmed one.
  QCOMPARE(ok.draft->sourceUrl, u" https://e.com/r "_s);
  // Without the cover the confidence is 0.45, below the 0.6 the rule asks for, so a page with a
  // title and a step still fails.
  html = u"<main><h1>T</h1><li>step</li></main>"_s;
  const auto low = runTask(importer.importUrl(RecipeImportOptions{}, rules, u"https://e.com/r"_s));
  QVERIFY(low.isFailure(RecipeImportFailureReason::lowConfidence));
  QCOMPARE(low.trace.events.last(), u"low-confidence:0.45:0.6"_s);
  // All three fields are there but the main element is not, so the page fails on the rule's
  // success condition despite its content.
  html = u"<h1>T</h1><img src=\"https://e.com/c.jpg\"><li>step</li>"_s;
  const auto noMain = runTask(importer.importUrl(RecipeImportOptions{}, rules, u"https://e.com/r"_s));
  QVERIFY(noMain.isFailure(RecipeImportFailureReason::notContent));
  QCOMPARE(noMain.trace.events.last(), u"success-condition-not-met:s"_s);
  // This page has no main element either, yet it is reported as empty, so the check for an empty
  // result comes before the success condition.
  html = u"<p>nothing</p>"_s;
  const auto empty = runTask(importer.importUrl(RecipeImportOptions{}, rules, u"https://e.com/r"_s));
  QVERIFY(empty.isFailure(RecipeImportFailureReason::emptyResult));
  QCOMPARE(empty.trace.events.last(), u"empty-result:s:7"_s);
}

void TestFetch::driverCancellation() {
  auto fetcher = std::make_shared<ScriptedFetcher>();
  RecipeImportOptions o;
  o.cancellation = std::make_shared<RecipeImportCancellation>();
  fetcher->answer = [&o](const QUrl& url, RecipeFetchMethod m) {
    // Cancels from inside the fetch, so both the token and the returned page say cancelled by the
    // time the driver gets the answer.
    o.cancellation->cancel();
    RecipeFetchResponse r;
    r.page = RecipeFetchedPage::cancelledPage(url, m);
    return r;
  };
  RecipeWebImporter importer(fetcher);
  const auto rules = ruleSet(
      R"~({"id":"s","version":1,"domains":["e.com"],"fetchOrder":["headlessWebView"],"fields":{"title":{"type":"css","selector":"h1"}}})~");
  const auto r = runTask(importer.importUrl(o, rules, u"https://e.com/r"_s));
  QCOMPARE(r.kind, RecipeImportResult::Kind::cancelled);
  // Both endings are accepted, since the driver may notice the token or the cancelled page first.
  QVERIFY(r.trace.events.last() == u"import-cancelled"_s ||
          r.trace.events.last() == u"import-cancelled:headlessWebView"_s);
  // The token stays cancelled, so a second import with the same options ends at once, with a
  // single event and no candidate.
  const auto again = runTask(importer.importUrl(o, rules, u"https://e.com/r"_s));
  QCOMPARE(again.trace.events, QStringList{u"import-cancelled"_s});
}

// The servers, timers and network need an event loop but no window, so the test runs on a
// QCoreApplication.
QTEST_GUILESS_MAIN(TestFetch)
#include "tst_fetch.moc"
