#pragma once

#include "app/analytics/analytics_upload.h"

#include <QByteArray>
#include <QHttpServer>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <utility>

// The telemetry side of the loopback test server: the analytics credentials and identity
// endpoints, a PutLogs endpoint that checks the MD5 and HMAC-SHA1 signature and decodes
// the protobuf LogGroup, the monitoring configuration endpoint and an envelope intake.
// Records everything it receives.
class AnalyticsTestServer {
public:
  struct PutLogs {
    QString path;
    QList<std::pair<QByteArray, QByteArray>> headers;
    bool md5Valid = false;
    bool signatureValid = false;
    QList<QList<std::pair<QString, QString>>> logs;
    QList<qint64> logTimes;
    QList<std::pair<QString, QString>> tags;
    [[nodiscard]] QByteArray header(const QByteArray& name) const;
  };
  struct Envelope {
    QString path;
    QByteArray auth;
    QByteArray body;
  };

  AnalyticsTestServer();
  [[nodiscard]] quint16 port() const { return m_port; }
  [[nodiscard]] QUrl base() const;

  // Answers of the JSON endpoints: {"code": code, "data": data}; no data when unset.
  int credentialsCode = 0;
  std::optional<OrderedJson> credentialsData;
  int identityCode = 0;
  std::optional<OrderedJson> identityData;
  std::optional<OrderedJson> monitoringEnvelope;
  // The status PutLogs answers with a valid signature (an invalid one gets 401).
  int putLogsStatus = 200;
  // The secret the PutLogs signature is checked with.
  QString accessKeySecret = QStringLiteral("loopback-secret");

  QList<PutLogs> putLogs;
  QList<Envelope> envelopes;
  int credentialsRequests = 0;
  int identityRequests = 0;
  QList<OrderedJson> credentialsBodies;
  // Every request of any kind.
  int requestCount = 0;

  // Credentials whose endpoint names this server (https, rewritten to loopback by the client).
  [[nodiscard]] OrderedJson credentialsJson(qint64 issuedAtS, const QString& expirationIso,
                                            const QString& logstore = QStringLiteral("events")) const;
  // Sends requests for any https "*.127.0.0.1" address to this server over plain HTTP.
  [[nodiscard]] std::function<QUrl(const QUrl&)> loopbackRewrite() const;

  // Decodes a LogGroup body; throws on malformed bytes.
  static void decodeLogGroup(const QByteArray& body, PutLogs& into);

private:
  void handle(const QHttpServerRequest& request, QHttpServerResponder&& responder);

  std::unique_ptr<QHttpServer> m_server;
  quint16 m_port = 0;
};

// IAnalyticsConfigApi over the loopback server's JSON endpoints.
class LoopbackAnalyticsConfigApi : public IAnalyticsConfigApi {
public:
  LoopbackAnalyticsConfigApi(QNetworkAccessManager* network, QUrl base) : m_network(network), m_base(std::move(base)) {}
  QCoro::Task<AnalyticsApiResult<AnalyticsSlsCredentialsInfo>> getAnalyticsCredentials(
      AnalyticsCredentialsRequestInfo request) override;
  QCoro::Task<AnalyticsApiResult<AnalyticsAccountIdentityInfo>> getAnalyticsIdentity(
      AnalyticsIdentityRequestInfo request) override;
  QCoro::Task<AnalyticsApiResult<OrderedJson>> getMonitoringConfig() override;

private:
  QCoro::Task<std::pair<int, std::optional<OrderedJson>>> call(QString path, std::optional<OrderedJson> body);
  QNetworkAccessManager* m_network;
  QUrl m_base;
};
