/*
 * Sends requests through the HttpNetClient and reduces the outcome of a POST to a Result envelope.
 * A POST has two stages: postRaw makes the transfer and sorts out transport failures and empty
 * answers, then requestRaw parses the body and looks at the envelope's code. The streamed call in
 * the header uses the first stage alone and leaves the parsing to its own reader. GET and download
 * have no envelope, so a failure thrown by the client reaches their caller. The `catching` flag
 * decides whether a POST's exceptions become codes 11 and 12 or are thrown on.
 */
#include "data/net/token_and_sign_api_client.h"

#include "base/service/i_app_channel.h"
#include "base/service/i_logger.h"
#include "base/task/unhandled_task_error.h"
#include "data/info/info_tr.h"
#include "data/net/net_util.h"

#include <QTimer>

using namespace Qt::StringLiterals;

// The two parts are joined as they are: base "B" and path "/x" give "B/x", and no slash is added
// when both lack one.
QString IApiClient::createPath(const QString& path) const {
  if (m_basePath && !m_basePath->isEmpty() && !path.startsWith(u"http"_s)) return *m_basePath + path;
  return path;
}

QCoro::Task<NetResponse> IApiClient::get(QString path, QList<QPair<QString, QString>> queryParameters) {
  auto task = m_client->get(createPath(path), std::move(queryParameters));
  co_return co_await std::move(task);
}

QCoro::Task<void> IApiClient::download(QString path, QString filePath) {
  auto task = m_client->download(createPath(path), std::move(filePath));
  co_await std::move(task);
}

// The number tells the failures apart on screen: 1 comes from caught(), 2 from a transport
// failure, 3 from an empty answer.
QString TokenAndSignApiClient::networkErrorText(int variant) {
  return infoTr(u"网络请求异常"_s) + u"（"_s + QString::number(variant) + u"）"_s;
}

QString TokenAndSignApiClient::sessionExpiredText() { return infoTr(u"为了您的账号安全，请重新登录"_s); }

// The timer's lambda captures nothing, so it may fire after the client is gone; whether a channel
// is registered is asked when it fires, not when it is set.
void TokenAndSignApiClient::scheduleSignOut() {
  QTimer::singleShot(1000, [] {
    if (IAppChannel::isRegistered()) runDetached(IAppChannel::instance()->logout());
  });
}

Result<OrderedJson> TokenAndSignApiClient::caught(const QString& path, const char* what) {
  ILogger::ifRegistered(
      [&](ILogger& log) { log.error(u"requestV2=>catch:uri:"_s + path, QString::fromUtf8(what), std::nullopt); });
  return {Result<OrderedJson>::kOther, networkErrorText(1), std::nullopt};
}

Result<OrderedJson> TokenAndSignApiClient::sessionEnded() {
  scheduleSignOut();
  return {Result<OrderedJson>::kSessionOrEmpty, sessionExpiredText(), std::nullopt};
}

// Exactly one part of Posted counts: `failure` when it is set, otherwise `body`. An empty answer
// gives the 9999 envelope even with `catching` off, so such callers must still look at the code.
QCoro::Task<TokenAndSignApiClient::Posted> TokenAndSignApiClient::postRaw(bool isToken, bool isRepeat, QString path,
                                                                          std::optional<FormData> formData,
                                                                          std::optional<QString> json, bool catching,
                                                                          bool underBasePath, BodySink sink) {
  using R = Result<OrderedJson>;
  QList<QPair<QString, QString>> headers = {{u"is-token"_s, isToken ? u"2"_s : u"0"_s},
                                            {u"is-repeat"_s, isRepeat ? u"2"_s : u"0"_s}};
  // Chosen before the call below moves formData away.
  const QString contentType = formData ? u"application/x-www-form-urlencoded"_s : u"application/json"_s;
  NetResponse response;
  std::exception_ptr failure;
  try {
    // path is passed without a move because the handlers below still log it.
    auto task = m_client->post(underBasePath ? createPath(path) : path, std::move(formData), std::move(json),
                               std::move(headers), contentType, std::move(sink));
    response = co_await std::move(task);
  } catch (const NetTransportError& e) {
    if (!catching) {
      failure = std::current_exception();
    } else {
      ILogger::ifRegistered([&](ILogger& log) {
        log.error(u"requestV2=>"_s + QString::fromLatin1(NetTransportError::kTypeName) + u":uri:"_s + path,
                  QString::fromUtf8(e.what()), std::nullopt);
      });
      co_return Posted{R{R::kTransport, networkErrorText(2), std::nullopt}, {}};
    }
  } catch (const std::exception& e) {
    if (catching) co_return Posted{caught(path, e.what()), {}};
    failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  // A sink leaves the body empty on success too, so the count of streamed bytes is what tells a
  // delivered answer from an empty one. This 9999 does not schedule a sign-out.
  if (response.body.isEmpty() && response.streamed == 0)
    co_return Posted{R{R::kSessionOrEmpty, networkErrorText(3), std::nullopt}, {}};
  co_return Posted{std::nullopt, std::move(response.body)};
}

QCoro::Task<Result<OrderedJson>> TokenAndSignApiClient::requestRaw(bool isToken, bool isRepeat, QString path,
                                                                   std::optional<FormData> formData,
                                                                   std::optional<QString> json, bool catching,
                                                                   bool underBasePath) {
  using R = Result<OrderedJson>;
  auto task = postRaw(isToken, isRepeat, path, std::move(formData), std::move(json), catching, underBasePath);
  Posted posted = co_await std::move(task);
  // Nothing was received that could be parsed, so the envelope made by postRaw goes on unchanged.
  if (posted.failure) co_return std::move(*posted.failure);
  std::exception_ptr failure;
  R read;
  try {
    OrderedJson doc = Json::parse(posted.body);
    // The answer's bytes are not kept beside their parsed form.
    posted.body = QByteArray();
    // The envelope is checked without its data; the data is then moved out, not copied.
    read = R::fromJson(doc, [](const OrderedJson&) { return OrderedJson(); });
    // The placeholder reader ran only if "data" was there and not null, so the key exists here and
    // a missing or null "data" stays nullopt.
    if (read.data) read.data = std::move(doc["data"]);
  } catch (const std::exception& e) {
    if (catching) co_return caught(path, e.what());
    failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  // Checked whatever `catching` says: an ended session signs the user out on the uncaught path as
  // well, and the answer's own text and data are dropped.
  if (read.code == 120) co_return sessionEnded();
  co_return read;
}
