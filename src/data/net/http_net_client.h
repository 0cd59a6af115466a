#pragma once

#include "data/net/net_request.h"

#include <QCoroTask>
#include <QHash>
#include <QNetworkAccessManager>
#include <QPointer>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

// A configured HTTP client: the injected access manager, a base address, the interceptor
// chain and the network log. Shared by every description with the same settings.
class HttpClient {
public:
  struct Settings {
    QNetworkAccessManager* manager = nullptr;
    std::optional<QString> baseAddress;
    std::vector<std::shared_ptr<INetInterceptor>> interceptors;
    bool log = false;
    // Inactivity limit for a whole call. Without one a stalled answer would hold a sync
    // pass for the life of the process, so signed calls get 120 s.
    std::chrono::milliseconds timeout{std::chrono::minutes(10)};
    // The whole call, however the answer trickles in: an answer that drips a byte now and
    // then never trips the inactivity limit.
    std::chrono::milliseconds totalTimeout{std::chrono::minutes(30)};
    // The largest answer read; a larger one ends the call as a transport failure.
    qint64 maxAnswerBytes = kDefaultMaxAnswerBytes;
  };
  // Far above the largest real notebook (20,000 recipes answer in well under 100 MiB).
  static constexpr qint64 kDefaultMaxAnswerBytes = 256LL * 1024 * 1024;
  explicit HttpClient(Settings settings) : m_s(std::move(settings)) {}

  // Runs the interceptors, sends, and gives the answer; NetTransportError on failure. With a
  // sink, a successful answer's bytes go there as they arrive (the cap still counts them).
  QCoro::Task<NetResponse> send(NetRequest request, BodySink sink = {});
  QCoro::Task<void> download(QString address, QString filePath);
  [[nodiscard]] const Settings& settings() const { return m_s; }

private:
  void logRequest(const NetRequest& request, const QString& url) const;
  void logResponse(const QString& url, int status, const QList<QPair<QByteArray, QByteArray>>& headers) const;
  void logError(const QString& url, const QString& description, int status) const;

  Settings m_s;
};

// The process-wide cache of configured clients, keyed by access manager, base address,
// interceptor identities and log switch.
class HttpClientCache {
public:
  static HttpClientCache& instance();
  std::shared_ptr<HttpClient> getClient(const HttpClient::Settings& settings);
  void clear() { m_clients.clear(); }

private:
  static QString getKey(const HttpClient::Settings& settings);
  QHash<QString, std::shared_ptr<HttpClient>> m_clients;
};

// The description of one API object's transport; its calls run on the shared client.
class HttpNetClient {
public:
  explicit HttpNetClient(HttpClient::Settings settings) : m_settings(std::move(settings)) {}

  QCoro::Task<NetResponse> post(QString path, std::optional<FormData> form, std::optional<QString> json,
                                QList<QPair<QString, QString>> headers, QString contentType, BodySink sink = {});
  QCoro::Task<NetResponse> get(QString path, QList<QPair<QString, QString>> queryParameters = {});
  QCoro::Task<void> download(QString address, QString filePath);
  [[nodiscard]] std::shared_ptr<HttpClient> getClient() const;
  [[nodiscard]] const HttpClient::Settings& settings() const { return m_settings; }

private:
  HttpClient::Settings m_settings;
};
