/*
 * Runs an HTTP server on the loopback interface and a client for its JSON endpoints. No routes are
 * registered, so handle() gets the requests through the missing handler, picks a branch by path,
 * keeps what arrived in the public lists and counters, and answers from the public fields. Those
 * fields are read when a request comes in, so a test sets them before it sends. On the client side
 * call() does the HTTP exchange, and the three get methods turn its code and data into typed
 * results.
 */
#include "analytics_test_server.h"

#include "app/analytics/sls_log_group_encoder.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <protozero/pbf_reader.hpp>

using namespace Qt::StringLiterals;

// Names match in any letter case and the first match wins. An absent header gives an empty array,
// the same as a header with an empty value.
QByteArray AnalyticsTestServer::PutLogs::header(const QByteArray& name) const {
  for (const auto& [key, value] : headers)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return {};
}

AnalyticsTestServer::AnalyticsTestServer() : m_server(std::make_unique<QHttpServer>()) {
  // The handler captures this, so the object must stay at its address while the server lives.
  m_server->setMissingHandler([this](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
    handle(request, std::move(responder));
  });
  // Port 0 lets the system pick a free port, so several servers can run side by side; base(),
  // credentialsJson() and loopbackRewrite() build on the number kept here.
  m_port = m_server->listen(QHostAddress::LocalHost, 0);
}

QUrl AnalyticsTestServer::base() const { return QUrl(u"http://127.0.0.1:%1"_s.arg(m_port)); }

OrderedJson AnalyticsTestServer::credentialsJson(qint64 issuedAtS, const QString& expirationIso,
                                                 const QString& logstore) const {
  OrderedJson j = OrderedJson::object();
  j["accessKeyId"] = "LTAI-loopback";
  j["accessKeySecret"] = accessKeySecret.toStdString();
  j["securityToken"] = "token-loopback";
  j["issuedAt"] = issuedAtS;
  j["expiration"] = expirationIso.toStdString();
  j["endpoint"] = u"https://127.0.0.1:%1"_s.arg(m_port).toStdString();
  j["project"] = "recipe-analytics";
  j["logstore"] = logstore.toStdString();
  return j;
}

std::function<QUrl(const QUrl&)> AnalyticsTestServer::loopbackRewrite() const {
  // The port is copied into the lambda, so the returned function does not depend on this object's
  // lifetime.
  const quint16 port = m_port;
  return [port](const QUrl& url) {
    QUrl out = url;
    if (url.scheme() == u"https"_s && url.host().endsWith(u".127.0.0.1"_s)) {
      out.setScheme(u"http"_s);
      out.setHost(u"127.0.0.1"_s);
      out.setPort(port);
    }
    return out;
  };
}

void AnalyticsTestServer::decodeLogGroup(const QByteArray& body, PutLogs& into) {
  // Makes an owned copy of the bytes, since a view only points into the body.
  const auto text = [](protozero::data_view v) { return QString::fromUtf8(v.data(), qsizetype(v.size())); };
  // A Content or LogTag: key in field 1, value in field 2.
  const auto pairOf = [&](protozero::pbf_reader pair) {
    std::pair<QString, QString> kv;
    while (pair.next()) {
      if (pair.tag() == 1)
        kv.first = text(pair.get_view());
      else if (pair.tag() == 2)
        kv.second = text(pair.get_view());
      else
        pair.skip();
    }
    return kv;
  };
  protozero::pbf_reader group(body.constData(), size_t(body.size()));
  // protozero requires the value of a field to be read or skipped before next() is called again,
  // which is why the loops here skip the fields they don't use.
  while (group.next()) {
    if (group.tag() == 1) {
      protozero::pbf_reader log = group.get_message();
      QList<std::pair<QString, QString>> contents;
      while (log.next()) {
        if (log.tag() == 1) {
          // Times go to one flat list beside logs, so the two match by index when each log carries
          // exactly one time field.
          into.logTimes << qint64(log.get_uint64());
        } else if (log.tag() == 2) {
          contents << pairOf(log.get_message());
        } else {
          log.skip();
        }
      }
      // Appended even when empty, so a log without contents still counts as one entry.
      into.logs << contents;
    } else if (group.tag() == 6) {
      into.tags << pairOf(group.get_message());
    } else {
      group.skip();
    }
  }
}

void AnalyticsTestServer::handle(const QHttpServerRequest& request, QHttpServerResponder&& responder) {
  // Counted before the path is looked at, so requests answered with 404 are included.
  ++requestCount;
  // The path stays percent-encoded because the PutLogs signature below is computed over this text.
  const QString path = request.url().path(QUrl::FullyEncoded);
  // The code travels inside the JSON body; the HTTP status stays 200 even when the code reports a
  // failure.
  const auto json = [&](int code, const std::optional<OrderedJson>& data) {
    OrderedJson answer = OrderedJson::object();
    answer["code"] = code;
    if (data) answer["data"] = *data;
    responder.write(QByteArray::fromStdString(answer.dump()), "application/json");
  };
  if (path == u"/analytics/credentials"_s) {
    ++credentialsRequests;
    credentialsBodies << Json::parse(request.body());
    json(credentialsCode, credentialsData);
  } else if (path == u"/analytics/identity"_s) {
    ++identityRequests;
    json(identityCode, identityData);
  } else if (path == u"/monitoring/config"_s) {
    // Without an envelope the answer is code 1 and no data.
    json(monitoringEnvelope ? 0 : 1, monitoringEnvelope);
  } else if (path.startsWith(u"/logstores/"_s) && path.endsWith(u"/shards/lb"_s)) {
    PutLogs entry;
    entry.path = path;
    entry.headers = request.headers();
    const QByteArray body = request.body();
    const QString md5 = QString::fromLatin1(entry.header("content-md5"));
    // The digest is compared as uppercase hex, so the same digest in lowercase does not match.
    entry.md5Valid =
        md5 == QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex().toUpper());
    QList<SlsRequestSigner::Header> logHeaders;
    for (const auto& [key, value] : entry.headers) {
      // Names are lowercased before the prefix test and for signing; values are passed on as they
      // came.
      const QString name = QString::fromLatin1(key).toLower();
      if (name.startsWith(u"x-log-"_s) || name.startsWith(u"x-acs-"_s))
        logHeaders.append({name, QString::fromUtf8(value)});
    }
    const QString authorization = QString::fromUtf8(entry.header("authorization"));
    // Takes the part before the first colon and drops its four-character scheme prefix: "LOG
    // LTAI-loopback:abc=" gives "LTAI-loopback". The id comes from the request, so the comparison
    // below turns on accessKeySecret.
    const QString keyId = authorization.section(u':', 0, 0).mid(4);
    // Signs the request again from its own headers and compares the whole authorization text. The
    // MD5 used is the one in the header, so a body that differs from it shows in md5Valid and not
    // here.
    entry.signatureValid =
        authorization == SlsRequestSigner::authorization(keyId, accessKeySecret, md5,
                                                         QString::fromLatin1(entry.header("content-type")),
                                                         QString::fromLatin1(entry.header("date")), logHeaders, path);
    try {
      decodeLogGroup(body, entry);
    } catch (const std::exception&) {
      // A body that does not decode leaves the entry without logs, but the request is still
      // recorded and answered.
      entry.logs.clear();
    }
    // Recorded before the status is chosen, so refused uploads can be inspected too.
    putLogs << entry;
    // putLogsStatus applies only when both checks pass; a wrong MD5 gives 401 just as a wrong
    // signature does.
    const int status = entry.signatureValid && entry.md5Valid ? putLogsStatus : 401;
    responder.write(QByteArray(), "text/plain", static_cast<QHttpServerResponder::StatusCode>(status));
  } else if (path.startsWith(u"/api/"_s) && path.endsWith(u"/envelope/"_s)) {
    envelopes << Envelope{path, request.value("x-sentry-auth"), request.body()};
    responder.write(QByteArray("{}"), "application/json");
  } else {
    responder.write(QHttpServerResponder::StatusCode::NotFound);
  }
}

// Sends a POST when there is a body and a GET otherwise. Gives the answer's code, or -1 if it has
// none, and its data, which stays unset when the key is absent.
QCoro::Task<std::pair<int, std::optional<OrderedJson>>> LoopbackAnalyticsConfigApi::call(
    QString path, std::optional<OrderedJson> body) {
  QUrl url = m_base;
  url.setPath(path);
  QNetworkRequest request(url);
  request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
  QNetworkReply* reply =
      body ? m_network->post(request, QByteArray::fromStdString(body->dump())) : m_network->get(request);
  auto finished = qCoro(reply).waitForFinished();
  co_await std::move(finished);
  // Deletion waits for the event loop, so the reply can still be read on the next line.
  reply->deleteLater();
  const OrderedJson answer = Json::parse(reply->readAll());
  std::optional<OrderedJson> data;
  if (answer.contains("data")) data = answer["data"];
  co_return std::pair<int, std::optional<OrderedJson>>{answer.value("code", -1), data};
}

QCoro::Task<AnalyticsApiResult<AnalyticsSlsCredentialsInfo>> LoopbackAnalyticsConfigApi::getAnalyticsCredentials(
    AnalyticsCredentialsRequestInfo request) {
  auto task = call(u"/analytics/credentials"_s, request.toJson());
  const auto [code, data] = co_await std::move(task);
  AnalyticsApiResult<AnalyticsSlsCredentialsInfo> result{code, std::nullopt};
  // Data is decoded whenever it is present, whatever the code, so a caller can receive a failure
  // code together with data.
  if (data) result.data = AnalyticsSlsCredentialsInfo::fromJson(*data);
  co_return result;
}

QCoro::Task<AnalyticsApiResult<AnalyticsAccountIdentityInfo>> LoopbackAnalyticsConfigApi::getAnalyticsIdentity(
    AnalyticsIdentityRequestInfo request) {
  auto task = call(u"/analytics/identity"_s, request.toJson());
  const auto [code, data] = co_await std::move(task);
  AnalyticsApiResult<AnalyticsAccountIdentityInfo> result{code, std::nullopt};
  if (data) result.data = AnalyticsAccountIdentityInfo::fromJson(*data);
  co_return result;
}

QCoro::Task<AnalyticsApiResult<OrderedJson>> LoopbackAnalyticsConfigApi::getMonitoringConfig() {
  auto task = call(u"/monitoring/config"_s, std::nullopt);
  const auto [code, data] = co_await std::move(task);
  co_return AnalyticsApiResult<OrderedJson>{code, data};
}
