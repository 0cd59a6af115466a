#pragma once

#include "app/analytics/file_analytics_event_queue.h"
#include "app/analytics/product_analytics_event.h"
#include "app/analytics/sls_log_group_encoder.h"
#include "app/diagnostics/diagnostic_operation_chain.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class ProductAnalyticsService;

struct AnalyticsCredentialsRequestInfo {
  QString installationId;
  QString platform;
  QString distribution;
  QString appVersion;
  qint64 buildNumber = 0;
  [[nodiscard]] OrderedJson toJson() const;
};

// Temporary log-service credentials; the secret and token live in memory only.
struct AnalyticsSlsCredentialsInfo {
  QString accessKeyId;
  QString accessKeySecret;
  QString securityToken;
  qint64 issuedAtS = 0;
  qint64 expirationUs = 0;
  QString endpoint;
  QString project;
  QString logstore;
  // Every key required with its type, else JsonTypeError.
  static AnalyticsSlsCredentialsInfo fromJson(const OrderedJson& json);
};

struct AnalyticsIdentityRequestInfo {
  QString installationId;
  [[nodiscard]] OrderedJson toJson() const;
};

struct AnalyticsAccountIdentityInfo {
  QString accountAnalyticsId;
  qint64 issuedAtS = 0;
  qint64 expiresAtS = 0;
  QString claim;
  static AnalyticsAccountIdentityInfo fromJson(const OrderedJson& json);
};

// The server's answer envelope: code 0 with data is success.
template <typename T> struct AnalyticsApiResult {
  int code = -1;
  std::optional<T> data;
};

// The configuration endpoints telemetry needs from the server's API client.
class IAnalyticsConfigApi {
public:
  virtual ~IAnalyticsConfigApi() = default;
  virtual QCoro::Task<AnalyticsApiResult<AnalyticsSlsCredentialsInfo>> getAnalyticsCredentials(
      AnalyticsCredentialsRequestInfo request) = 0;
  virtual QCoro::Task<AnalyticsApiResult<AnalyticsAccountIdentityInfo>> getAnalyticsIdentity(
      AnalyticsIdentityRequestInfo request) = 0;
  // The signed monitoring configuration envelope as JSON.
  virtual QCoro::Task<AnalyticsApiResult<OrderedJson>> getMonitoringConfig() = 0;
};

enum class AnalyticsUploadFailureKind { unauthorized, retryable, permanent };
QString analyticsUploadFailureKindName(AnalyticsUploadFailureKind kind);

// A refused or failed upload: its kind and the HTTP status when there was one. Carries
// nothing of the request (no headers, no credentials).
class AnalyticsUploadException : public std::runtime_error {
public:
  AnalyticsUploadException(AnalyticsUploadFailureKind kind, std::optional<int> status);
  [[nodiscard]] AnalyticsUploadFailureKind kind() const { return m_kind; }
  [[nodiscard]] std::optional<int> status() const { return m_status; }

private:
  AnalyticsUploadFailureKind m_kind;
  std::optional<int> m_status;
};

// A time-out, socket or transport failure of the HTTP client.
class AnalyticsTransportError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The HTTP POST the uploader needs. Answers the status; throws AnalyticsTransportError
// when no answer came.
class AnalyticsHttpClient {
public:
  using Header = std::pair<QByteArray, QByteArray>;
  virtual ~AnalyticsHttpClient() = default;
  virtual QCoro::Task<int> post(QUrl url, QList<Header> headers, QByteArray body, int timeoutMs) = 0;
};

// AnalyticsHttpClient over QNetworkAccessManager. `rewrite` lets a test point the request
// at a loopback server; the program gives none. The client is process-wide while the network
// belongs to the session's parts: once that network is gone a post fails as a transport error
// until setNetwork gives the next one.
class NetworkAnalyticsHttpClient : public AnalyticsHttpClient {
public:
  explicit NetworkAnalyticsHttpClient(QNetworkAccessManager* network, std::function<QUrl(const QUrl&)> rewrite = {});
  QCoro::Task<int> post(QUrl url, QList<Header> headers, QByteArray body, int timeoutMs) override;
  void setNetwork(QNetworkAccessManager* network) { m_network = network; }

private:
  QPointer<QNetworkAccessManager> m_network;
  std::function<QUrl(const QUrl&)> m_rewrite;
};

// Sends one batch as a signed PutLogs request.
class SlsAnalyticsBatchUploader {
public:
  using NowUs = std::function<qint64()>;
  SlsAnalyticsBatchUploader(std::shared_ptr<AnalyticsHttpClient> http, NowUs nowUs = {});

  QCoro::Task<void> upload(QList<ProductAnalyticsEvent> events, AnalyticsSlsCredentialsInfo credentials);

  // The https origin of the log project; AnalyticsFormatError "Invalid analytics SLS endpoint".
  static QUrl resolveEndpoint(const AnalyticsSlsCredentialsInfo& credentials);
  static QString resourceFor(const QString& logstore);
  static QString httpDate(qint64 utcUs);

private:
  std::shared_ptr<AnalyticsHttpClient> m_http;
  NowUs m_nowUs;
};

// Issues credentials through the server for the service's installation.
class KestrelAnalyticsCredentialsProvider {
public:
  KestrelAnalyticsCredentialsProvider(std::shared_ptr<IAnalyticsConfigApi> api,
                                      std::shared_ptr<ProductAnalyticsService> service)
      : m_api(std::move(api)), m_service(std::move(service)) {}
  virtual ~KestrelAnalyticsCredentialsProvider() = default;
  virtual QCoro::Task<AnalyticsSlsCredentialsInfo> issue();

private:
  std::shared_ptr<IAnalyticsConfigApi> m_api;
  std::shared_ptr<ProductAnalyticsService> m_service;
};

enum class AnalyticsFlushOutcome { disabled, deferred, empty, uploaded, failed };

// Decides when a flush may run, keeps credentials until shortly before expiry, removes
// delivered events and backs off after failures. Flushes run one after another.
class AnalyticsUploadCoordinator {
public:
  static constexpr qint64 kCredentialRenewS = 300;
  static constexpr qint64 kMaxBackoffS = 3600;
  using NowUs = std::function<qint64()>;
  using Random = std::function<double()>;
  using FailureReporter = std::function<void(std::exception_ptr)>;

  AnalyticsUploadCoordinator(std::shared_ptr<FileAnalyticsEventQueue> queue,
                             std::shared_ptr<KestrelAnalyticsCredentialsProvider> credentials,
                             std::shared_ptr<SlsAnalyticsBatchUploader> uploader, FailureReporter reporter,
                             qint64 minimumAttemptIntervalS = 30, NowUs nowUs = {}, Random random = {});

  QCoro::Task<AnalyticsFlushOutcome> flush(bool force = false);
  void setEnabled(bool enabled);
  // 30..3600 s, else std::invalid_argument "Invalid analytics upload interval".
  void setMinimumAttemptInterval(qint64 seconds);
  [[nodiscard]] bool isEnabled() const { return m_enabled; }
  [[nodiscard]] std::optional<qint64> nextAttemptUs() const { return m_nextAttemptUs; }
  [[nodiscard]] int consecutiveFailures() const { return m_failures; }
  [[nodiscard]] bool hasCredentials() const { return m_credentials.has_value(); }

  // The back-off for n consecutive failures, given a draw r in [0, 1).
  static qint64 backoffSeconds(int failures, double r);

private:
  QCoro::Task<AnalyticsFlushOutcome> runFlush(bool force);
  QCoro::Task<AnalyticsSlsCredentialsInfo> validCredentials(qint64 nowUs);

  std::shared_ptr<FileAnalyticsEventQueue> m_queue;
  std::shared_ptr<KestrelAnalyticsCredentialsProvider> m_provider;
  std::shared_ptr<SlsAnalyticsBatchUploader> m_uploader;
  FailureReporter m_reporter;
  qint64 m_minimumIntervalS;
  NowUs m_nowUs;
  Random m_random;
  DiagnosticOperationChain m_chain;
  std::optional<AnalyticsSlsCredentialsInfo> m_credentials;
  std::optional<qint64> m_nextAttemptUs;
  int m_failures = 0;
  bool m_enabled = true;
};

// A draw from the system CSPRNG in [0, 1).
double secureRandomUnit();
