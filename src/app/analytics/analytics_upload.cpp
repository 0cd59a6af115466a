/*
 * Delivers queued analytics events to a log service over signed HTTPS. The coordinator's flush
 * runs through an operation chain, peeks a batch, obtains temporary credentials from the provider
 * or its cache, and hands both to the uploader, which encodes, signs and posts them. Events leave
 * the queue only after a successful upload, so a failure keeps them for a later attempt. HTTP
 * results become typed failures, and the coordinator turns any failure in these steps into a
 * back-off; its cached credentials, failure count and next attempt time are the state that
 * successive flushes share.
 */
#include "app/analytics/analytics_upload.h"

#include "app/analytics/product_analytics_service.h"
#include "base/time/clock.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDateTime>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSet>

#include "base/crypto/crypto_library.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Called before any key is read, so an array or a scalar is reported as a type error.
void requireObject(const OrderedJson& j) {
  if (!j.is_object()) throw JsonTypeError("an object was expected");
}

}  // namespace

OrderedJson AnalyticsCredentialsRequestInfo::toJson() const {
  OrderedJson j = OrderedJson::object();
  Json::put(j, "installationId", installationId);
  Json::put(j, "platform", platform);
  Json::put(j, "distribution", distribution);
  Json::put(j, "appVersion", appVersion);
  Json::put(j, "buildNumber", buildNumber);
  return j;
}

AnalyticsSlsCredentialsInfo AnalyticsSlsCredentialsInfo::fromJson(const OrderedJson& j) {
  requireObject(j);
  AnalyticsSlsCredentialsInfo c;
  c.accessKeyId = Json::requireString(j, "accessKeyId");
  c.accessKeySecret = Json::requireString(j, "accessKeySecret");
  c.securityToken = Json::requireString(j, "securityToken");
  c.issuedAtS = Json::requireInt(j, "issuedAt");
  // The expiry arrives as text and is kept in microseconds, the unit validCredentials compares,
  // while issuedAt stays in whole seconds for the encoder.
  const auto expiration = ProductAnalyticsEvent::parseInstant(Json::requireString(j, "expiration"));
  if (!expiration) throw JsonTypeError("missing or invalid expiration");
  c.expirationUs = *expiration;
  c.endpoint = Json::requireString(j, "endpoint");
  c.project = Json::requireString(j, "project");
  c.logstore = Json::requireString(j, "logstore");
  return c;
}

OrderedJson AnalyticsIdentityRequestInfo::toJson() const {
  OrderedJson j = OrderedJson::object();
  Json::put(j, "installationId", installationId);
  return j;
}

AnalyticsAccountIdentityInfo AnalyticsAccountIdentityInfo::fromJson(const OrderedJson& j) {
  requireObject(j);
  // The braces fill the struct by position, so this order must follow the field order in the
  // header.
  return {Json::requireString(j, "accountAnalyticsId"), Json::requireInt(j, "issuedAt"),
          Json::requireInt(j, "expiresAt"), Json::requireString(j, "claim")};
}

QString analyticsUploadFailureKindName(AnalyticsUploadFailureKind kind) {
  switch (kind) {
  case AnalyticsUploadFailureKind::unauthorized: return u"unauthorized"_s;
  case AnalyticsUploadFailureKind::retryable: return u"retryable"_s;
  // Leaves the switch for the final return, which also covers a value outside the enum.
  case AnalyticsUploadFailureKind::permanent: break;
  }
  return u"permanent"_s;
}

// A retryable 503 reads "AnalyticsUploadException(kind=retryable, status=503)"; without an HTTP
// answer the status reads null.
AnalyticsUploadException::AnalyticsUploadException(AnalyticsUploadFailureKind kind, std::optional<int> status)
    : std::runtime_error(QString(u"AnalyticsUploadException(kind="_s + analyticsUploadFailureKindName(kind) +
                                 u", status="_s + (status ? QString::number(*status) : u"null"_s) + u')')
                             .toStdString()),
      m_kind(kind),
      m_status(status) {}

NetworkAnalyticsHttpClient::NetworkAnalyticsHttpClient(QNetworkAccessManager* network,
                                                       std::function<QUrl(const QUrl&)> rewrite)
    : m_network(network), m_rewrite(std::move(rewrite)) {}

// The arguments are taken by value because the coroutine outlives the caller's expression and
// needs its own copies while suspended.
QCoro::Task<int> NetworkAnalyticsHttpClient::post(QUrl url, QList<Header> headers, QByteArray body, int timeoutMs) {
  if (!m_network) throw AnalyticsTransportError("analytics upload without a network");
  QNetworkRequest request(m_rewrite ? m_rewrite(url) : url);
  for (const auto& [name, value] : headers) request.setRawHeader(name, value);
  request.setTransferTimeout(timeoutMs);
  // A redirect is not followed, so the signed headers go to no other address. A 302 comes back as
  // a plain status, which upload treats as permanent.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // The reply dies with its network, which may end while the upload waits.
  QPointer<QNetworkReply> reply = m_network->post(request, body);
  auto finished = qCoro(reply.data()).waitForFinished();
  co_await std::move(finished);
  if (!reply) throw AnalyticsTransportError("analytics upload transport failure");
  reply->deleteLater();
  const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // The attribute is missing when no HTTP answer arrived, for instance after a time-out. A 4xx or
  // 5xx does have a status and is returned, not thrown.
  if (!status.isValid()) throw AnalyticsTransportError("analytics upload transport failure");
  co_return status.toInt();
}

SlsAnalyticsBatchUploader::SlsAnalyticsBatchUploader(std::shared_ptr<AnalyticsHttpClient> http, NowUs nowUs)
    : m_http(std::move(http)), m_nowUs(std::move(nowUs)) {
  if (!m_nowUs) m_nowUs = [] { return Clock::current().nowUs(); };
}

// Accepts only a bare https origin and puts the project in front of the host unless it is already
// there. With project p, host a.b becomes p.a.b, while p.a.b stays as it is.
QUrl SlsAnalyticsBatchUploader::resolveEndpoint(const AnalyticsSlsCredentialsInfo& credentials) {
  const QUrl url(credentials.endpoint, QUrl::StrictMode);
  const QString path = url.path();
  if (!url.isValid() || url.scheme() != u"https"_s || url.host().isEmpty() || url.hasQuery() || url.hasFragment() ||
      !(path.isEmpty() || path == u"/"_s))
    throw AnalyticsFormatError("Invalid analytics SLS endpoint");
  QUrl out = url;
  const QString host = url.host();
  if (host != credentials.project && !host.startsWith(credentials.project + u'.'))
    out.setHost(credentials.project + u'.' + host);
  // Drops a lone "/" so that the resource, which starts with its own slash, can be appended
  // without doubling it.
  out.setPath(QString());
  return out;
}

// Encodes the name as one path segment, leaving the listed punctuation as it is: "a/b" gives
// "/logstores/a%2Fb/shards/lb". The same string goes into the URL and the signature, so the two
// cannot differ.
QString SlsAnalyticsBatchUploader::resourceFor(const QString& logstore) {
  return u"/logstores/"_s + QString::fromLatin1(QUrl::toPercentEncoding(logstore, "!*'()")) + u"/shards/lb"_s;
}

// The C locale keeps day and month names English whatever the system language is. An input of 0
// gives "Thu, 01 Jan 1970 00:00:00 GMT".
QString SlsAnalyticsBatchUploader::httpDate(qint64 utcUs) {
  const QDateTime t = QDateTime::fromMSecsSinceEpoch(utcUs / 1000, Qt::UTC);
  return QLocale::c().toString(t, u"ddd, dd MMM yyyy HH:mm:ss"_s) + u" GMT"_s;
}

// Returns normally only for status 200. The body, date, digest and resource are each computed once
// and then used both in the request and in its signature, so changing one of them after signing
// would make the two disagree.
QCoro::Task<void> SlsAnalyticsBatchUploader::upload(QList<ProductAnalyticsEvent> events,
                                                    AnalyticsSlsCredentialsInfo credentials) {
  const QByteArray body = SlsLogGroupEncoder::encode(events, credentials.issuedAtS);
  const QString resource = resourceFor(credentials.logstore);
  const QUrl origin = resolveEndpoint(credentials);
  // The resource is already percent-encoded; fromEncoded keeps it that way, where a decoded setter
  // could encode the percent signs again.
  const QUrl url = QUrl::fromEncoded(origin.toEncoded() + resource.toLatin1(), QUrl::StrictMode);
  const QString date = httpDate(m_nowUs());
  const QString md5 = QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex().toUpper());
  const QString contentType = u"application/x-protobuf"_s;
  // The body goes out uncompressed, so this one number serves as both the content length and the
  // raw size.
  const QString length = QString::number(body.size());
  // This list is signed and also copied into the request headers below. A header added here
  // reaches both places.
  const QList<SlsRequestSigner::Header> logHeaders{{u"x-acs-security-token"_s, credentials.securityToken},
                                                   {u"x-log-apiversion"_s, u"0.6.0"_s},
                                                   {u"x-log-bodyrawsize"_s, length},
                                                   {u"x-log-signaturemethod"_s, u"hmac-sha1"_s}};
  QList<AnalyticsHttpClient::Header> headers{{"content-type", contentType.toLatin1()},
                                             {"content-length", length.toLatin1()},
                                             {"date", date.toLatin1()},
                                             {"content-md5", md5.toLatin1()}};
  for (const auto& [name, value] : logHeaders) headers.append({name.toLatin1(), value.toUtf8()});
  headers.append({"authorization", SlsRequestSigner::authorization(credentials.accessKeyId, credentials.accessKeySecret,
                                                                   md5, contentType, date, logHeaders, resource)
                                       .toUtf8()});
  int status = 0;
  try {
    auto post = m_http->post(url, headers, body, 15'000);
    status = co_await std::move(post);
  } catch (const AnalyticsTransportError&) {
    // No status exists here, and the service may or may not have received the batch, so a later
    // attempt can send the same events again.
    throw AnalyticsUploadException(AnalyticsUploadFailureKind::retryable, std::nullopt);
  }
  // Only 200 counts as delivered; another 2xx such as 204 ends up as permanent below.
  if (status == 200) co_return;
  if (status == 401 || status == 403) throw AnalyticsUploadException(AnalyticsUploadFailureKind::unauthorized, status);
  // Time-outs, rate limits and server errors may pass with time, so they are kept apart from
  // refusals of the request itself.
  if (status == 408 || status == 429 || status >= 500)
    throw AnalyticsUploadException(AnalyticsUploadFailureKind::retryable, status);
  throw AnalyticsUploadException(AnalyticsUploadFailureKind::permanent, status);
}

// Needs the service's installation id to exist already. The request copies the id and metadata
// before the wait, so nothing refers into the service while suspended.
QCoro::Task<AnalyticsSlsCredentialsInfo> KestrelAnalyticsCredentialsProvider::issue() {
  const auto& installation = m_service->installationId();
  if (!installation) throw std::logic_error("Analytics installation is not initialized");
  const auto& meta = m_service->metadata();
  AnalyticsCredentialsRequestInfo request{*installation, meta.platform, meta.distribution, meta.appVersion,
                                          meta.buildNumber};
  auto call = m_api->getAnalyticsCredentials(request);
  auto result = co_await std::move(call);
  // Both conditions matter, since an envelope can carry code 0 without data. The exception makes
  // the coordinator back off.
  if (result.code != 0 || !result.data) throw std::runtime_error("Analytics credentials unavailable");
  co_return *result.data;
}

// Dropping 11 of 64 bits leaves 53, which a double holds exactly; scaling by 2^-53 gives at most 1
// - 2^-53, so 1.0 is not reached. If the generator fails, 0.5 stands in and the back-off becomes
// three quarters of its base.
double secureRandomUnit() {
  quint64 bits = 0;
  const CryptoLibrary& crypto = CryptoLibrary::required();
  if (crypto.RAND_bytes(reinterpret_cast<unsigned char*>(&bits), sizeof bits) != 1) return 0.5;
  return std::ldexp(static_cast<double>(bits >> 11), -53);
}

AnalyticsUploadCoordinator::AnalyticsUploadCoordinator(std::shared_ptr<FileAnalyticsEventQueue> queue,
                                                       std::shared_ptr<KestrelAnalyticsCredentialsProvider> credentials,
                                                       std::shared_ptr<SlsAnalyticsBatchUploader> uploader,
                                                       FailureReporter reporter, qint64 minimumAttemptIntervalS,
                                                       NowUs nowUs, Random random)
    : m_queue(std::move(queue)),
      m_provider(std::move(credentials)),
      m_uploader(std::move(uploader)),
      m_reporter(std::move(reporter)),
      m_minimumIntervalS(minimumAttemptIntervalS),
      m_nowUs(std::move(nowUs)),
      m_random(std::move(random)) {
  if (!m_nowUs) m_nowUs = [] { return Clock::current().nowUs(); };
  if (!m_random) m_random = &secureRandomUnit;
}

// Turning uploads off forgets the credentials and the back-off but leaves queued events alone.
// After re-enabling, the first flush is not held back by an earlier attempt time.
void AnalyticsUploadCoordinator::setEnabled(bool enabled) {
  m_enabled = enabled;
  if (!enabled) {
    m_credentials.reset();
    m_nextAttemptUs.reset();
    m_failures = 0;
  }
}

// An attempt time already set is not moved; the new interval counts from the next successful
// flush.
void AnalyticsUploadCoordinator::setMinimumAttemptInterval(qint64 seconds) {
  if (seconds < 30 || seconds > 3600) throw std::invalid_argument("Invalid analytics upload interval");
  m_minimumIntervalS = seconds;
}

// The base doubles from 30 s with each failure, and the draw picks a point between half of it and
// the whole. Three failures with r = 0.5 give a base of 120 and a delay of 90 s. The first failure
// always waits 30 s, since 15 to 30 is raised to the minimum; from the ninth on even half the
// base, 3840, exceeds the cap, so the wait is 3600 s.
qint64 AnalyticsUploadCoordinator::backoffSeconds(int failures, double r) {
  const int k = std::clamp(failures, 1, 11);
  const double base = 30.0 * std::ldexp(1.0, k - 1);
  // std::clamp would let NaN through, and converting NaN to an integer is undefined.
  const double draw = std::isnan(r) ? 0.0 : std::clamp(r, 0.0, 1.0);
  const auto delay = static_cast<qint64>(std::round(base * (0.5 + 0.5 * draw)));
  return std::clamp<qint64>(delay, 30, kMaxBackoffS);
}

QCoro::Task<AnalyticsFlushOutcome> AnalyticsUploadCoordinator::flush(bool force) {
  // A lambda coroutine reads its captures from the function object, not from its own frame, so
  // that object and this coordinator must both live until the run ends.
  std::function<QCoro::Task<AnalyticsFlushOutcome>()> op = [this, force]() -> QCoro::Task<AnalyticsFlushOutcome> {
    try {
      auto run = runFlush(force);
      co_return co_await std::move(run);
    } catch (...) {
      // Reached when runFlush throws outside its own try block, for example from a failing peek.
      // The failure count and the next attempt time stay unchanged then.
      if (m_reporter) m_reporter(std::current_exception());
    }
    co_return AnalyticsFlushOutcome::failed;
  };
  auto task = m_chain.run<AnalyticsFlushOutcome>(std::move(op));
  co_return co_await std::move(task);
}

// Reuses the cached credentials only while more than 300 s remain; at exactly 300 s new ones are
// issued. If issuing throws, the cache keeps its old content and the next flush asks again.
QCoro::Task<AnalyticsSlsCredentialsInfo> AnalyticsUploadCoordinator::validCredentials(qint64 nowUs) {
  // QCoro moves from a co_returned lvalue, so the cached credentials are returned as copies.
  if (m_credentials && m_credentials->expirationUs > nowUs + kCredentialRenewS * 1'000'000)
    co_return AnalyticsSlsCredentialsInfo(*m_credentials);
  auto issue = m_provider->issue();
  m_credentials = co_await std::move(issue);
  co_return AnalyticsSlsCredentialsInfo(*m_credentials);
}

// Force skips the wait for the next attempt time, but not the enabled check. That check happens
// when the run starts, so a flush that waited in the chain sees the current setting.
QCoro::Task<AnalyticsFlushOutcome> AnalyticsUploadCoordinator::runFlush(bool force) {
  if (!m_enabled) co_return AnalyticsFlushOutcome::disabled;
  // Read once, so the expiry check and both next attempt times count from the start of the flush,
  // not from the end of the upload.
  const qint64 now = m_nowUs();
  if (!force && m_nextAttemptUs && *m_nextAttemptUs > now) co_return AnalyticsFlushOutcome::deferred;
  auto peek = m_queue->peek(50);
  const QList<ProductAnalyticsEvent> batch = co_await std::move(peek);
  if (batch.isEmpty()) co_return AnalyticsFlushOutcome::empty;
  try {
    auto credentials = validCredentials(now);
    const AnalyticsSlsCredentialsInfo valid = co_await std::move(credentials);
    auto upload = m_uploader->upload(batch, valid);
    co_await std::move(upload);
    // Removal goes by the ids that were sent, so events queued during the upload stay.
    QSet<QString> ids;
    for (const auto& event : batch) ids.insert(event.eventId());
    // Still inside the try block: if removal fails, the flush counts as failed and the delivered
    // batch can be sent again.
    auto removal = m_queue->removeByEventId(ids);
    co_await std::move(removal);
  } catch (...) {
    const auto error = std::current_exception();
    try {
      // Rethrown only to learn its type. An unauthorized answer drops the cached credentials, so
      // the next attempt has new ones issued; other errors keep them.
      std::rethrow_exception(error);
    } catch (const AnalyticsUploadException& e) {
      if (e.kind() == AnalyticsUploadFailureKind::unauthorized) m_credentials.reset();
    } catch (...) {
    }
    ++m_failures;
    // The count is raised first, so the first failure is passed as 1. The seconds become
    // microseconds here.
    m_nextAttemptUs = now + backoffSeconds(m_failures, m_random()) * 1'000'000;
    if (m_reporter) m_reporter(error);
    co_return AnalyticsFlushOutcome::failed;
  }
  m_failures = 0;
  // A success also sets a wait: with the default of 30 s, an unforced flush before now +
  // 30,000,000 µs is deferred.
  m_nextAttemptUs = now + m_minimumIntervalS * 1'000'000;
  co_return AnalyticsFlushOutcome::uploaded;
}
