/*
 * Loads one recipe page over plain HTTP, in a headless web view or through a caller's interactive
 * loader, and turns failures into a RecipeFetchResponse instead of letting them escape. The HTTP
 * route follows redirects by hand, with one time budget and one cookie session across the hops,
 * then decodes the body. The headless route waits for the view's load signal, then polls the page
 * with a probe script until its content settles. There the view's signals and the polling share a
 * ResponseSlot, and the first answer put in it wins. Waits run through raceRecipeTask, so
 * cancellation or a time limit can end them.
 */
#include "recipe_web_importer/recipe_page_fetcher.h"

#include "base/service/i_logger.h"
#include "base/task/unhandled_task_error.h"
#include "recipe_web_importer/recipe_html_decoder.h"
#include "recipe_web_importer/recipe_import_error.h"
#include "recipe_web_importer/rule_json.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include <stdexcept>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

const char* const kRecipeDefaultUserAgent =
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) "
    "Version/17.0 Mobile/15E148 Safari/604.1";

namespace {

// A page whose body or snapshot is beyond the cap; it fails as not content.
class PageTooLarge : public std::runtime_error {
public:
  PageTooLarge() : std::runtime_error("Recipe page is larger than 10 MiB") {}
};

// A transport failure with what the user is told about it.
class FetchFailure : public std::runtime_error {
public:
  // The message is kept as UTF-8, which is why the handler in fetch reads what() back with
  // fromUtf8.
  FetchFailure(RecipeImportFailureDetail why, const QString& message)
      : std::runtime_error(message.toStdString()), detail(why) {}
  RecipeImportFailureDetail detail;
};

// Used only when no HTTP status arrived, so a 404 answer does not come here. Errors without a case
// of their own count as connectionFailed.
RecipeImportFailureDetail transportDetail(QNetworkReply::NetworkError error) {
  switch (error) {
  case QNetworkReply::HostNotFoundError: return RecipeImportFailureDetail::hostNotFound;
  case QNetworkReply::TimeoutError: return RecipeImportFailureDetail::noAnswer;
  default: return RecipeImportFailureDetail::connectionFailed;
  }
}

// The last answer of a redirect chain. finalUrl is the address that gave it, not the one first
// asked for, and contentType is empty only when the header was absent.
struct HttpOutcome {
  int status = 0;
  QByteArray body;
  std::optional<QString> contentType;
  QUrl finalUrl;
};

// Tests isFinished first because a reply that is already done does not emit finished again, and
// waiting for it would not end. The returned true carries no information.
QCoro::Task<bool> waitFinished(QNetworkReply* reply) {
  if (!reply->isFinished()) {
    auto wait = qCoro(reply, &QNetworkReply::finished);
    co_await std::move(wait);
  }
  co_return true;
}

bool isWebScheme(const QUrl& url) {
  const QString scheme = url.scheme().toLower();
  return scheme == u"http"_s || scheme == u"https"_s;
}

// Each pass of the loop sends one request. A final answer of any status is returned, 404 and 500
// included; exceptions stand for transport failures, oversized bodies, refused redirects, timeout
// and cancellation. address stays the first address while current moves along the chain.
QCoro::Task<HttpOutcome> getFollowingRedirects(QNetworkAccessManager* network, QUrl address,
                                               RecipeImportOptions options) {
  QElapsedTimer stopwatch;
  stopwatch.start();
  // Without a caller's session a fresh one is made outside the loop, so a cookie set by one hop
  // still reaches the next.
  auto session = options.session ? options.session : std::make_shared<RecipeFetchSession>();
  // The raw pointer stays valid because options, held by value in the coroutine, shares ownership
  // of the object.
  auto* cancellation = options.cancellation.get();
  int hops = 0;
  QUrl current = address;
  for (;;) {
    if (cancellation) cancellation->throwIfCancelled();
    QNetworkRequest request(current);
    // Redirects must come back to this loop, which applies the hop limit, the scheme check and the
    // cookies to each of them.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // The import keeps its own cookie jar; the shared network manager's jar stays out of it.
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    // The map compares keys case-sensitively, so a policy header replaces one of these defaults,
    // and the referer removal below finds its entry, only under the same lower-case spelling.
    QMap<QString, QString> headers{
        {u"user-agent"_s, options.userAgent.value_or(QString::fromLatin1(kRecipeDefaultUserAgent))},
        {u"accept"_s, u"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"_s},
        {u"accept-language"_s, u"ja-JP,ja;q=0.9,en;q=0.8"_s},
    };
    for (auto it = options.fetchPolicy.headers.cbegin(); it != options.fetchPolicy.headers.cend(); ++it)
      headers.insert(it.key(), it.value());
    // The comparison is with the first address, not the previous hop. The headers are rebuilt on
    // each pass, so a chain that returns to the first host sends the referer again.
    if (current.host() != address.host()) headers.remove(u"referer"_s);
    if (options.fetchPolicy.useCookies) {
      // Inserted after the policy's headers, so a session cookie replaces a cookie header from the
      // policy.
      if (const auto cookie = session->header(current)) headers.insert(u"cookie"_s, *cookie);
    }
    for (auto it = headers.cbegin(); it != headers.cend(); ++it)
      request.setRawHeader(it.key().toLatin1(), it.value().toLatin1());

    QNetworkReply* reply = network->get(request);
    bool tooLarge = false;
    // Stops an oversized body while it is still arriving. The flag is set before abort(), which
    // can emit finished at once and so end the wait below. The lambda refers to a local variable,
    // so this connection must be cut before the pass ends, on the error path as well.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, &tooLarge](qint64 received, qint64) {
      if (received > kRecipeMaxPageBytes && !tooLarge) {
        tooLarge = true;
        reply->abort();
      }
    });
    // What is left of the budget shared by all hops: with a timeout of 20000 ms and 12000 ms
    // already used, this hop may take 8000 ms. An overspent budget gives 0, not a negative
    // duration.
    const auto left = std::chrono::milliseconds(std::max<qint64>(0, options.timeout.count() - stopwatch.elapsed()));
    // Rethrown after the handler: a bare rethrow inside a coroutine's handler is not safe here.
    std::exception_ptr waitError;
    try {
      auto wait = raceRecipeTask(waitFinished(reply), cancellation, left, u"Recipe page fetch timed out"_s);
      co_await std::move(wait);
    } catch (...) {
      waitError = std::current_exception();
    }
    if (waitError) {
      // Disconnecting comes first, so that the signals abort() emits reach nobody. The reply goes
      // through deleteLater because this code may be running inside one of its signals.
      QObject::disconnect(reply, nullptr, nullptr, nullptr);
      reply->abort();
      reply->deleteLater();
      std::rethrow_exception(waitError);
    }
    QObject::disconnect(reply, &QNetworkReply::downloadProgress, nullptr, nullptr);
    // From here on a throw, the jump to the next hop and the return all release the reply.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> owned(reply, [](QNetworkReply* r) { r->deleteLater(); });
    // Checked before the status, since an aborted reply can already have one and its cut-off body
    // would pass for a page.
    if (tooLarge) throw PageTooLarge();
    const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A missing status, not reply->error(), marks a transport failure, because Qt also reports an
    // error for answers such as 404.
    if (!statusAttr.isValid()) throw FetchFailure(transportDetail(reply->error()), reply->errorString());
    const int status = statusAttr.toInt();
    // Runs before the redirect test, so cookies set by a redirect go out with the next request.
    // Values that Qt joined by line breaks become one comma-separated text: a=1 and b=2 on two
    // lines turn into "a=1, b=2".
    if (options.fetchPolicy.useCookies) {
      QStringList setCookies;
      for (const auto& [name, value] : reply->rawHeaderPairs())
        if (name.compare("set-cookie", Qt::CaseInsensitive) == 0)
          setCookies.append(QString::fromLatin1(value).replace(u'\n', u", "_s));
      session->receive(current, setCookies.isEmpty() ? std::nullopt : std::optional<QString>(setCookies.join(u", "_s)));
    }
    const QString location = QString::fromLatin1(reply->rawHeader("location")).trimmed();
    // A redirect status without a Location header is not followed; it is returned like any other
    // answer.
    if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308) && !location.isEmpty()) {
      (void)reply->readAll();
      // hops counts the redirects already followed. With maxRedirects at 5, five are followed and
      // the sixth throws; with 0 the first one throws.
      if (hops >= options.fetchPolicy.maxRedirects) throw std::runtime_error("Redirect limit exceeded");
      // A relative Location is resolved against the hop that sent it, not against the first
      // address.
      const QUrl next = current.resolved(QUrl(location, QUrl::TolerantMode));
      if (!next.isValid() || !isWebScheme(next) || next.host().isEmpty())
        throw std::runtime_error("Unsupported redirect URL");
      ++hops;
      current = next;
      continue;
    }
    HttpOutcome out;
    out.status = status;
    out.body = reply->readAll();
    // Measures the bytes really read, so the cap holds even if no progress report crossed it. A
    // body of exactly 10485760 bytes still passes.
    if (out.body.size() > kRecipeMaxPageBytes) throw PageTooLarge();
    const QByteArray contentType = reply->rawHeader("content-type");
    if (!contentType.isNull()) out.contentType = QString::fromLatin1(contentType);
    out.finalUrl = current;
    co_return out;
  }
}

}  // namespace

// An answer with an error status still fills page, and failureReason comes from the status, so a
// caller has to look at both. Cancellation ends in the last handler as error text, whereas the
// web-view routes answer with a cancelled page.
QCoro::Task<RecipeFetchResponse> RecipeHttpPageFetcher::fetch(QUrl address, RecipeFetchMethod method,
                                                              RecipeImportOptions options) {
  if (method != RecipeFetchMethod::http) {
    RecipeFetchResponse r;
    r.error = u"A web-view fetch needs the full page fetcher"_s;
    co_return r;
  }
  RecipeFetchResponse response;
  try {
    auto task = getFollowingRedirects(m_network, address, options);
    const HttpOutcome outcome = co_await std::move(task);
    const QString html = decodeRecipeHtml(outcome.body, outcome.contentType, options.fetchPolicy.encoding);
    response.page = RecipeFetchedPage{outcome.finalUrl, html, RecipeFetchMethod::http, outcome.status, false};
    response.statusCode = outcome.status;
    response.failureReason = recipeFailureReasonForStatus(outcome.status);
  } catch (const PageTooLarge& e) {
    // Starting from a blank response drops whatever the try block had filled in before it threw.
    response = RecipeFetchResponse{};
    response.error = QString::fromUtf8(e.what());
    response.failureReason = RecipeImportFailureReason::notContent;
    response.detail = RecipeImportFailureDetail::pageTooComplex;
  } catch (const FetchFailure& e) {
    response = RecipeFetchResponse{};
    response.error = QString::fromUtf8(e.what());
    response.detail = e.detail;
  } catch (const RecipeTimeoutError& e) {
    response = RecipeFetchResponse{};
    response.error = QString::fromUtf8(e.what());
    response.detail = RecipeImportFailureDetail::noAnswer;
  } catch (...) {
    response = RecipeFetchResponse{};
    response.error = RuleJson::errorText(std::current_exception());
  }
  co_return response;
}

// ---- page fetcher --------------------------------------------------------------------------

QCoro::Task<RecipeFetchResponse> RecipePageFetcher::fetch(QUrl address, RecipeFetchMethod method,
                                                          RecipeImportOptions options) {
  switch (method) {
  case RecipeFetchMethod::interactiveWebView: {
    auto task = fetchInteractive(address, options);
    co_return co_await std::move(task);
  }
  case RecipeFetchMethod::headlessWebView: {
    auto task = fetchHeadless(address, options);
    co_return co_await std::move(task);
  }
  case RecipeFetchMethod::http: break;
  }
  // Only this route uses m_http, which must be set for it.
  auto task = m_http->fetch(address, method, options);
  co_return co_await std::move(task);
}

// Runs the caller's loader under the fixed interactiveTimeout, not options.timeout. A timeout ends
// in the last handler as fetchFailed.
QCoro::Task<RecipeFetchResponse> RecipePageFetcher::fetchInteractive(QUrl address, RecipeImportOptions options) {
  RecipeFetchResponse response;
  if (!options.interactiveRequestLoader) {
    response.error = u"Interactive WebView unavailable"_s;
    co_return response;
  }
  try {
    // Checked before the loader is called, so an import that is already cancelled does not start
    // it.
    if (options.cancellation) options.cancellation->throwIfCancelled();
    auto load = options.interactiveRequestLoader(address, options);
    auto raced = raceRecipeTask(std::move(load), options.cancellation.get(), RecipeImportOptions::interactiveTimeout,
                                u"Interactive recipe import timed out"_s);
    const std::optional<RecipeFetchedPage> page = co_await std::move(raced);
    // No page from the loader is not an error: it tells the caller that verification is still
    // needed.
    if (!page) {
      response.needsVerification = true;
    } else {
      response.page = *page;
    }
  } catch (const RecipeImportCancelledException&) {
    response = RecipeFetchResponse{};
    response.page = RecipeFetchedPage::cancelledPage(address, RecipeFetchMethod::interactiveWebView);
  } catch (...) {
    response = RecipeFetchResponse{};
    response.error = RuleJson::errorText(std::current_exception());
    response.failureReason = RecipeImportFailureReason::fetchFailed;
  }
  co_return response;
}

namespace {

// The first answer of a headless fetch; later ones are ignored.
struct ResponseSlot {
  std::optional<RecipeFetchResponse> response;
  recipe_race_detail::Fired filled;
  void fill(RecipeFetchResponse r) {
    // The response is stored before the signal goes out, because waitSlot can resume inside the
    // emit and read it at once.
    if (response) return;
    response = std::move(r);
    Q_EMIT filled.fired();
  }
};

// Looks at the slot first, since it may have been filled before the wait began and the signal is
// not repeated. Holding the slot by shared pointer keeps the signal's sender alive during the
// wait.
QCoro::Task<RecipeFetchResponse> waitSlot(std::shared_ptr<ResponseSlot> slot) {
  if (!slot->response) {
    auto wait = qCoro(&slot->filled, &recipe_race_detail::Fired::fired);
    co_await std::move(wait);
  }
  co_return *slot->response;
}

// Runs detached, with nobody to receive an exception, so each outcome is turned into an answer in
// the slot. If the slot is already filled, that answer is dropped.
QCoro::Task<void> runReadyWait(std::shared_ptr<ResponseSlot> slot, std::shared_ptr<RecipeImportCancellation> own,
                               RecipeReadyCondition condition, RecipeScriptEvaluator evaluate, QUrl address) {
  try {
    auto wait = waitForRecipeWebView(own, condition, evaluate, address, RecipeFetchMethod::headlessWebView);
    RecipeFetchedPage page = co_await std::move(wait);
    RecipeFetchResponse r;
    r.page = std::move(page);
    slot->fill(std::move(r));
  } catch (const RecipeImportCancelledException&) {
    RecipeFetchResponse r;
    r.page = RecipeFetchedPage::cancelledPage(address, RecipeFetchMethod::headlessWebView);
    slot->fill(std::move(r));
  } catch (const PageTooLarge& e) {
    // The snapshot went over the page cap; the answer is the same as for an oversized HTTP body.
    RecipeFetchResponse r;
    r.error = QString::fromUtf8(e.what());
    r.failureReason = RecipeImportFailureReason::notContent;
    r.detail = RecipeImportFailureDetail::pageTooComplex;
    slot->fill(std::move(r));
  } catch (...) {
    RecipeFetchResponse r;
    r.error = RuleJson::errorText(std::current_exception());
    slot->fill(std::move(r));
  }
}

}  // namespace

namespace {
// A host where the view cannot run throws its reason: the fetch fails with it, and the log
// keeps it even when an earlier attempt's result, with its own trace, stays the import's.
std::unique_ptr<IRecipeHeadlessView> makeHeadlessView(const RecipeHeadlessViewFactory& factory) {
  try {
    std::unique_ptr<IRecipeHeadlessView> view = factory();
    // An empty result becomes an exception, so it is logged and reported like a factory that
    // throws.
    if (!view) throw std::runtime_error("Headless WebView unavailable");
    return view;
  } catch (const std::exception& e) {
    const QString why = QString::fromUtf8(e.what());
    ILogger::ifRegistered([&](ILogger& log) { log.warning(u"recipe_import_headless_unavailable: "_s + why); });
    throw;
  }
}
}  // namespace

// Connects the view's signals to a slot, loads the address and waits for the first answer, the
// timeout or cancellation. The cleanup after the handlers runs for each of these outcomes.
QCoro::Task<RecipeFetchResponse> RecipePageFetcher::fetchHeadless(QUrl address, RecipeImportOptions options) {
  RecipeFetchResponse answer;
  if (!m_headless) {
    answer.error = u"Headless WebView unavailable"_s;
    co_return answer;
  }
  auto slot = std::make_shared<ResponseSlot>();
  // A separate cancellation lets this fetch stop its own polling without cancelling the whole
  // import. The link runs one way, from the caller's object to this one.
  auto own = std::make_shared<RecipeImportCancellation>();
  QMetaObject::Connection link;
  if (options.cancellation)
    link = QObject::connect(options.cancellation.get(), &RecipeImportCancellation::cancelled, own.get(),
                            &RecipeImportCancellation::cancel);
  std::unique_ptr<IRecipeHeadlessView> view;
  try {
    if (options.cancellation) options.cancellation->throwIfCancelled();
    view = makeHeadlessView(m_headless);
    // The detached polling can call evaluate after the view is destroyed. The guard is null by
    // then, and the call ends as a cancellation instead of touching a dead object.
    QPointer<IRecipeHeadlessView> guard(view.get());
    RecipeScriptEvaluator evaluate = [guard](QString script) -> QCoro::Task<QString> {
      if (!guard) throw RecipeImportCancelledException();
      auto task = guard->evaluate(std::move(script));
      co_return co_await std::move(task);
    };
    auto started = std::make_shared<bool>(false);
    // loadFinished can come more than once, but only the first may start polling. None starts if
    // an HTTP or load error has already filled the slot.
    QObject::connect(view.get(), &IRecipeHeadlessView::loadFinished, view.get(),
                     [slot, own, started, evaluate, address, condition = options.readyCondition] {
                       if (*started || slot->response) return;
                       *started = true;
                       runDetached(runReadyWait(slot, own, condition, evaluate, address));
                     });
    // Answers at once and without a page, so the content of a server's error page is not waited
    // for.
    QObject::connect(view.get(), &IRecipeHeadlessView::mainDocumentHttpError, view.get(), [slot](int status) {
      RecipeFetchResponse r;
      r.statusCode = status;
      r.failureReason = recipeFailureReasonForStatus(status);
      slot->fill(std::move(r));
    });
    QObject::connect(view.get(), &IRecipeHeadlessView::mainDocumentLoadError, view.get(), [slot](const QString& error) {
      RecipeFetchResponse r;
      r.error = error;
      slot->fill(std::move(r));
    });
    // Loading starts after the connections are made, so a signal emitted during the call is not
    // missed.
    view->load(address, options.fetchPolicy.headers, options.fetchPolicy.webViewUserAgent);
    // This limit covers the load and the ready wait together, while the ready condition's own
    // limit starts counting at the first loadFinished.
    auto wait = raceRecipeTask(waitSlot(slot), options.cancellation.get(), options.timeout,
                               u"Headless recipe page fetch timed out"_s);
    answer = co_await std::move(wait);
  } catch (const RecipeImportCancelledException&) {
    answer = RecipeFetchResponse{};
    answer.page = RecipeFetchedPage::cancelledPage(address, RecipeFetchMethod::headlessWebView);
  } catch (const RecipeTimeoutError& e) {
    answer = RecipeFetchResponse{};
    answer.error = QString::fromUtf8(e.what());
    answer.detail = RecipeImportFailureDetail::noAnswer;
  } catch (...) {
    answer = RecipeFetchResponse{};
    answer.error = RuleJson::errorText(std::current_exception());
  }
  // Stops polling that may still be running after a timeout or cancellation. The blank answer then
  // wakes a waitSlot that is still pending and closes the slot to late signals; it is not
  // returned, because answer is already set.
  own->cancel();
  if (!slot->response) slot->fill(RecipeFetchResponse{});
  QObject::disconnect(link);
  if (view) {
    // Handlers are cut off before the view goes. Deletion is deferred because this coroutine can
    // be resumed from inside one of the view's own signals.
    view->disconnect();
    view.release()->deleteLater();
  }
  co_return answer;
}

// ---- ready wait ----------------------------------------------------------------------------

QString recipeReadyProbeScript(const QStringList& selectors) {
  // Dumping the selectors as JSON gives a valid script array with quotes escaped, so a selector
  // such as a[title="x"] cannot break the script.
  OrderedJson list = OrderedJson::array();
  for (const QString& s : selectors) list.push_back(s.toStdString());
  // Ready means that the document is complete and the first match of each selector has text, a
  // child element or a src. An empty list asks only for a complete document, and a selector the
  // browser rejects counts as not found. The address and HTML are returned even when the page is
  // not ready.
  return uR"((function(){var sels=%1;var ready=document.readyState==='complete';for(var i=0;ready&&i<sels.length;i++){var el=null;try{el=document.querySelector(sels[i]);}catch(e){el=null;}if(!el){ready=false;break;}var t=(el.textContent||'').trim();var src=el.getAttribute('src')||'';if(!(t.length>0||el.children.length>0||src.length>0)){ready=false;}}var root=document.documentElement;return JSON.stringify({ready:ready,url:String(location.href),html:root?root.outerHTML:''});})())"_s
      .arg(QString::fromStdString(list.dump()));
}

QCoro::Task<RecipeFetchedPage> waitForRecipeWebView(std::shared_ptr<RecipeImportCancellation> cancellation,
                                                    RecipeReadyCondition condition, RecipeScriptEvaluator evaluate,
                                                    QUrl address, RecipeFetchMethod method) {
  QElapsedTimer stopwatch;
  stopwatch.start();
  const qint64 limit = condition.timeoutMilliseconds;
  const qint64 settle = condition.settleMilliseconds;
  const QString probe = recipeReadyProbeScript(condition.selectors);
  std::optional<std::pair<QString, QString>> last;
  qint64 stableSince = 0;
  // A limit of zero or less throws the timeout without probing once.
  while (stopwatch.elapsed() < limit) {
    if (cancellation) cancellation->throwIfCancelled();
    // Time may run out between the loop's test and this line; the floor of 1 keeps the duration
    // positive.
    const auto left = std::chrono::milliseconds(std::max<qint64>(1, limit - stopwatch.elapsed()));
    auto eval = raceRecipeTask(evaluate(probe), cancellation.get(), left, u"Recipe content did not become ready"_s);
    QString answer = co_await std::move(eval);
    // The probe's own answer starts with a brace, so quotes at both ends mean that the view
    // returned the text as a JSON string. That one layer is removed before the real parse.
    if (answer.size() >= 2 && answer.startsWith(u'"') && answer.endsWith(u'"')) {
      const OrderedJson decoded = Json::parse(answer);
      if (decoded.is_string()) answer = QString::fromStdString(decoded.get<std::string>());
    }
    const OrderedJson probeValue = Json::parse(answer);
    if (!probeValue.is_object()) throw RecipeImportFormatError(u"Ready probe did not give a JSON object"_s);
    const QString html = Json::optString(probeValue, "html").value_or(QString());
    const QString url = Json::optString(probeValue, "url").value_or(address.toString(QUrl::FullyEncoded));
    // Checked before readiness, so an oversized page fails at once instead of being polled until
    // the limit.
    if (html.size() > kRecipeMaxPageBytes) throw PageTooLarge();
    const auto ready = probeValue.find("ready");
    const qint64 now = stopwatch.elapsed();
    if (ready != probeValue.end() && ready->is_boolean() && ready->get<bool>() && !html.trimmed().isEmpty()) {
      // A change of HTML or address restarts the settle time. With settle at 500, a first ready
      // snapshot at 1200 ms and a changed one at 1400 ms, the page is returned by the first poll
      // at 1900 ms or later. With settle at 0 the first ready snapshot is returned.
      if (!last || last->first != html || last->second != url) {
        last = std::make_pair(html, url);
        stableSince = now;
      }
      if (now - stableSince >= settle) {
        if (cancellation) cancellation->throwIfCancelled();
        QUrl pageUrl(url, QUrl::StrictMode);
        // An address the view reports that does not parse strictly falls back to the requested
        // one.
        if (!pageUrl.isValid() || pageUrl.isEmpty()) pageUrl = address;
        co_return RecipeFetchedPage{pageUrl, html, method, std::nullopt, false};
      }
    } else {
      // A page that stops being ready loses its progress: the same HTML must settle again from the
      // start.
      last.reset();
      stableSince = now;
    }
    auto sleep = recipeSleep(100ms, cancellation.get());
    co_await std::move(sleep);
  }
  throw RecipeTimeoutError(u"Recipe content did not become ready"_s);
}

QCoro::Task<bool> recipeSleep(std::chrono::milliseconds duration, RecipeImportCancellation* cancellation) {
  // The lambda captures nothing and takes the duration as a parameter, because captures live in
  // the lambda object and not in the coroutine that outlasts the call.
  auto timer = [](std::chrono::milliseconds d) -> QCoro::Task<bool> {
    QTimer t;
    t.setSingleShot(true);
    t.start(d);
    co_await qCoro(t).waitForTimeout();
    co_return true;
  };
  auto raced = raceRecipeTask(timer(duration), cancellation, std::chrono::milliseconds(-1), QString());
  co_return co_await std::move(raced);
}

// An unknown frame counts as the main one; only an explicit false rules it out. An empty mainFrame
// with "HTTPS" gives true, while true with "data" gives false.
bool recipeIsMainDocumentRequest(std::optional<bool> mainFrame, const QString& scheme) {
  if (mainFrame && !*mainFrame) return false;
  const QString s = scheme.toLower();
  return s == u"http"_s || s == u"https"_s;
}
