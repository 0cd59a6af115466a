#pragma once

#include "base/service/i_net_api_config.h"
#include "data/net/api_clients.h"

#include <QHash>

#include <chrono>
#include <memory>

// The registry of API objects by name ("OrdinaryApi", "IConfigApi", "IUserApi",
// "ISyncApi", "IApiExtra").
class ApiCache {
public:
  static ApiCache& instance();
  [[nodiscard]] std::shared_ptr<TokenAndSignApiClient> get(const QString& name) const { return m_apis.value(name); }
  void put(const QString& name, std::shared_ptr<TokenAndSignApiClient> api) { m_apis.insert(name, std::move(api)); }
  void clear() { m_apis.clear(); }

  // Typed look-ups; std::logic_error before NetApiConfig::init has run.
  template <typename T> static std::shared_ptr<T> find() {
    auto api = std::dynamic_pointer_cast<T>(instance().get(T::kName));
    if (!api) throw std::logic_error("API client " + T::kName.toStdString() + " is not set up");
    return api;
  }

private:
  QHash<QString, std::shared_ptr<TokenAndSignApiClient>> m_apis;
};

// Builds the API clients once: the plain client, then the three signed ones on the chosen
// API base (the "debugUrl" override when it is an acceptable address, else the release
// setting), all on the injected access manager.
class NetApiConfig : public INetApiConfig {
public:
  struct Options {
    QNetworkAccessManager* manager = nullptr;
    QString apiBaseUrl;               // the release setting
    std::optional<QString> debugUrl;  // the developer override as stored
    std::chrono::milliseconds signedTimeout{std::chrono::seconds(120)};
    // A whole signed call, and the largest answer read (see HttpClient::Settings).
    std::chrono::milliseconds signedTotalTimeout{std::chrono::minutes(10)};
    qint64 maxAnswerBytes = HttpClient::kDefaultMaxAnswerBytes;
    std::shared_ptr<INetInterceptor> signInterceptor;  // default: the shared one
  };
  explicit NetApiConfig(Options options) : m_o(std::move(options)) {}

  void init() override;
  // The address the signed clients use, and whether it is the developer override (which
  // the developer screens show while it is active).
  [[nodiscard]] const QString& chosenBaseUrl() const { return m_chosen; }
  [[nodiscard]] bool isDebugUrlActive() const { return m_debugActive; }

private:
  Options m_o;
  QString m_chosen;
  bool m_debugActive = false;
};
