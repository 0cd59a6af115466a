#include "data/net/http_net_client.h"

#include "base/file/safe_file_writer.h"
#include "base/service/i_logger.h"
#include "base/service/root_service.h"
#include "data/net/net_util.h"

#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkReply>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>

#include <QCoroNetworkReply>

using namespace Qt::StringLiterals;

namespace {
QString joinedUrl(const HttpClient::Settings& s, const QString& path) {
  return s.baseAddress ? NetUtil::joinUrl(*s.baseAddress, path) : path;
}
}  // namespace

namespace {
// How much of a streamed answer the reply holds unread at most, and how much goes to the sink
// at a time.
constexpr qint64 kStreamBuffer = 1024 * 1024;
constexpr qint64 kStreamPiece = 256 * 1024;
}  // namespace

QCoro::Task<NetResponse> HttpClient::send(NetRequest request, BodySink sink) {
  for (const auto& interceptor : m_s.interceptors) interceptor->onRequest(request);
  if (!m_s.manager) throw NetTransportError("no network access manager", 0);
  const QString url = joinedUrl(m_s, request.path);
  QNetworkRequest req{QUrl(url)};
  req.setTransferTimeout(int(m_s.timeout.count()));
  // Signed headers must not follow a redirect to another host.
  req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
  for (const auto& [name, value] : request.headers) req.setRawHeader(name.toUtf8(), value.toUtf8());
  if (m_s.log) logRequest(request, url);

  QNetworkReply* reply = nullptr;
  if (request.method == "GET") {
    reply = m_s.manager->get(req);
  } else if (request.form) {
    // A form always goes as multipart form data, whatever type the caller declared.
    auto* multi = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto& [name, value] : *request.form) {
      QHttpPart part;
      QString escaped = name;
      escaped.replace(u'"', u"%22"_s);
      part.setHeader(QNetworkRequest::ContentDispositionHeader, QString(u"form-data; name=\""_s + escaped + u'"'));
      part.setBody(value.value_or(QString()).toUtf8());
      multi->append(part);
    }
    req.setRawHeader("content-type", "multipart/form-data; boundary=" + multi->boundary());
    reply = m_s.manager->post(req, multi);
    multi->setParent(reply);
  } else {
    if (!request.contentType.isEmpty()) req.setRawHeader("content-type", request.contentType.toUtf8());
    reply = m_s.manager->post(req, request.json ? request.json->toUtf8() : QByteArray());
  }
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> guard(reply, [](QNetworkReply* r) { r->deleteLater(); });
  // A streamed answer is read from the connection only as fast as the sink takes it, so the
  // reply never gathers the whole of a large answer (a first sync's tens of MB) meanwhile.
  if (sink) reply->setReadBufferSize(kStreamBuffer);
  // The answer is taken as it arrives, into the cap, so a huge or endless one costs at most
  // the cap; the total time ends one that never completes.
  QObject context;
  // Asks a full sink again.
  QTimer resume;
  QByteArray body;
  qint64 streamed = 0;
  std::string stopped;
  const qint64 cap = m_s.maxAnswerBytes;
  auto stop = [&stopped, reply](std::string why) {
    if (!stopped.empty()) return;
    stopped = std::move(why);
    // Aborted on the next turn: the reply's own signal may be running this.
    QTimer::singleShot(0, reply, [reply] { reply->abort(); });
  };
  auto take = [&] {
    if (!stopped.empty()) return;
    const qint64 declared = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    if (declared > cap || body.size() + streamed + reply->bytesAvailable() > cap) {
      stop("answer larger than " + std::to_string(cap) + " bytes");
      return;
    }
    const int code = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (sink && code >= 200 && code < 300) {
      // In pieces, each freed once handed on: the reply's buffer is never copied whole. A full
      // sink leaves the rest in the reply, whose buffer then holds the connection back.
      QByteArray piece;
      while (reply->bytesAvailable() > 0) {
        if (!reply->isFinished() && sink.isFull()) {
          if (!resume.isActive()) resume.start();
          break;
        }
        piece.resize(qsizetype(std::min<qint64>(reply->bytesAvailable(), kStreamPiece)));
        const qint64 got = reply->read(piece.data(), piece.size());
        if (got <= 0) break;
        streamed += got;
        sink(piece.constData(), qsizetype(got));
      }
      return;
    }
    if (body.isEmpty() && declared > 0) body.reserve(declared);
    body.append(reply->readAll());
  };
  if (sink) {
    // Set only as the reply is made, the size did not hold the connection back (Qt 6.4): a
    // quick server's whole answer was read in while the sink was full. Set again once the
    // request is out and when the answer's head comes, it does.
    const auto limit = [reply] { reply->setReadBufferSize(kStreamBuffer); };
    QObject::connect(reply, &QNetworkReply::uploadProgress, &context, [limit](qint64 sent, qint64 total) {
      if (sent == total) limit();
    });
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &context, limit);
  }
  QObject::connect(reply, &QNetworkReply::metaDataChanged, &context, take);
  QObject::connect(reply, &QNetworkReply::readyRead, &context, take);
  resume.setInterval(1);
  resume.setSingleShot(true);
  QObject::connect(&resume, &QTimer::timeout, &context, take);
  QTimer total;
  total.setSingleShot(true);
  QObject::connect(&total, &QTimer::timeout, &context, [&] {
    stop("no complete answer within " + std::to_string(m_s.totalTimeout.count()) + " ms");
  });
  total.start(m_s.totalTimeout);
  if (!reply->isFinished()) co_await qCoro(reply).waitForFinished();
  total.stop();
  resume.stop();
  take();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (!stopped.empty()) {
    if (m_s.log) logError(url, QString::fromStdString(stopped), status);
    throw NetTransportError(stopped, status);
  }
  if (reply->error() != QNetworkReply::NoError) {
    if (m_s.log) logError(url, reply->errorString(), status);
    throw NetTransportError(reply->errorString().toStdString(), status, body, int(reply->error()));
  }
  if (m_s.log) logResponse(url, status, reply->rawHeaderPairs());
  co_return NetResponse{status, body, url, streamed};
}

QCoro::Task<void> HttpClient::download(QString address, QString filePath) {
  NetRequest request;
  request.method = "GET";
  request.path = std::move(address);
  auto task = send(std::move(request));
  const NetResponse response = co_await std::move(task);
  // A local failure, not the network's: the caller is told which file could not be written.
  SafeFileWriter::replace(filePath, response.body);
}

void HttpClient::logRequest(const NetRequest& request, const QString& url) const {
  ILogger::ifRegistered([&](ILogger& log) {
    log.verbose(u"*** Request ***"_s);
    log.verbose(u"uri: "_s + url);
    log.verbose(u"method: "_s + QString::fromLatin1(request.method));
    log.verbose(u"responseType: plain"_s);
    log.verbose(u"followRedirects: true"_s);
    log.verbose(u"connectTimeout: "_s + QString::number(m_s.timeout.count()));
    log.verbose(u"sendTimeout: null"_s);
    log.verbose(u"receiveTimeout: null"_s);
    log.verbose(u"receiveDataWhenStatusError: true"_s);
    log.verbose(u"extra: {}"_s);
    log.verbose(u"headers:"_s);
    for (const auto& [name, value] : request.headers) log.verbose(u" "_s + name + u": "_s + value);
    log.verbose(QString());
  });
}

void HttpClient::logResponse(const QString& url, int status,
                             const QList<QPair<QByteArray, QByteArray>>& headers) const {
  ILogger::ifRegistered([&](ILogger& log) {
    log.verbose(u"*** Response ***"_s);
    log.verbose(u"uri: "_s + url);
    log.verbose(u"statusCode: "_s + QString::number(status));
    log.verbose(u"headers:"_s);
    for (const auto& [name, value] : headers)
      log.verbose(u" "_s + QString::fromLatin1(name) + u": "_s + QString::fromUtf8(value));
    log.verbose(QString());
  });
}

void HttpClient::logError(const QString& url, const QString& description, int status) const {
  ILogger::ifRegistered([&](ILogger& log) {
    log.verbose(u"*** "_s + QString::fromLatin1(NetTransportError::kTypeName) + u" ***:"_s);
    log.verbose(u"uri: "_s + url);
    log.verbose(description);
    if (status) log.verbose(u"statusCode: "_s + QString::number(status));
    log.verbose(QString());
  });
}

HttpClientCache& HttpClientCache::instance() { return *rootService<HttpClientCache>("HttpClientCache"); }

QString HttpClientCache::getKey(const HttpClient::Settings& s) {
  QString key = QString::number(quintptr(s.manager), 16) + u'|' + s.baseAddress.value_or(u"-"_s) + u'|';
  for (const auto& i : s.interceptors) key += QString::number(quintptr(i.get()), 16) + u',';
  key += s.log ? u"|log|"_s : u"|nolog|"_s;
  key += QString::number(s.timeout.count()) + u'|' + QString::number(s.totalTimeout.count()) + u'|' +
         QString::number(s.maxAnswerBytes);
  return key;
}

std::shared_ptr<HttpClient> HttpClientCache::getClient(const HttpClient::Settings& settings) {
  const QString key = getKey(settings);
  auto it = m_clients.find(key);
  if (it == m_clients.end()) it = m_clients.insert(key, std::make_shared<HttpClient>(settings));
  return *it;
}

std::shared_ptr<HttpClient> HttpNetClient::getClient() const {
  return HttpClientCache::instance().getClient(m_settings);
}

QCoro::Task<NetResponse> HttpNetClient::post(QString path, std::optional<FormData> form, std::optional<QString> json,
                                             QList<QPair<QString, QString>> headers, QString contentType,
                                             BodySink sink) {
  NetRequest request;
  request.path = std::move(path);
  request.form = std::move(form);
  if (!request.form) request.json = std::move(json);
  request.headers = std::move(headers);
  request.contentType = std::move(contentType);
  auto client = getClient();
  auto task = client->send(std::move(request), std::move(sink));
  co_return co_await std::move(task);
}

QCoro::Task<NetResponse> HttpNetClient::get(QString path, QList<QPair<QString, QString>> queryParameters) {
  NetRequest request;
  request.method = "GET";
  if (!queryParameters.isEmpty()) {
    QUrlQuery query;
    query.setQueryItems(queryParameters);
    path += (path.contains(u'?') ? u'&' : u'?') + query.toString(QUrl::FullyEncoded);
  }
  request.path = std::move(path);
  auto client = getClient();
  auto task = client->send(std::move(request));
  co_return co_await std::move(task);
}

QCoro::Task<void> HttpNetClient::download(QString address, QString filePath) {
  auto client = getClient();
  auto task = client->download(std::move(address), std::move(filePath));
  co_await std::move(task);
}
