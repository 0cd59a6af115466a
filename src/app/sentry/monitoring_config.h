#pragma once

#include "app/sentry/telemetry_release_settings.h"
#include "base/json/json_util.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

class PreferenceStore;
class IAnalyticsConfigApi;

// A monitoring configuration that breaks a rule; carries the rule's message.
class MonitoringConfigFormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The signed monitoring document as the server hands it out.
struct SignedMonitoringConfigEnvelope {
  qint64 schemaVersion = 0;
  QString keyId;
  qint64 issuedAt = 0;
  qint64 expiresAt = 0;
  qint64 revision = 0;
  QString payload;    // base64url of the payload JSON
  QString signature;  // base64url of the Ed25519 signature

  static SignedMonitoringConfigEnvelope fromJson(const OrderedJson& value);
  [[nodiscard]] OrderedJson toJson() const;
  // The compact JSON text of toJson.
  static QString encode(const SignedMonitoringConfigEnvelope& envelope);
  [[nodiscard]] QByteArray signingBytes(const QString& contextLine) const;
};

struct MonitoringConfigTrustAnchor {
  QString keyId;
  QString publicKey;  // base64url, 43 characters
  QString contextLine;
  static MonitoringConfigTrustAnchor fromSettings(const TelemetryReleaseSettings& settings) {
    return {settings.monitoringKeyId, settings.monitoringPublicKey, settings.monitoringContextLine};
  }
};

struct MonitoringFeatureConfig {
  bool autoPerformanceTracing = false;
  bool autoSessionTracking = false;
  bool logs = false;
  bool framesTracking = false;
  bool appHangTracking = false;
  bool anr = false;
  static MonitoringFeatureConfig fromJson(const OrderedJson& object);
};

struct MonitoringPlatformConfig {
  bool enabled = false;
  QString dsn;
  bool nativeCrashHandling = false;
  static MonitoringPlatformConfig fromJson(const OrderedJson& object);
};

struct ProductAnalyticsRemoteConfig {
  bool enabled = true;
  double sampleRate = 1.0;
  qint64 minimumUploadIntervalSeconds = 30;
  static ProductAnalyticsRemoteConfig fromJson(const OrderedJson& object);
};

struct MonitoringConfigPayload {
  bool enabled = false;
  QString environment;
  double tracesSampleRate = 0;
  MonitoringFeatureConfig features;
  QHash<QString, MonitoringPlatformConfig> platforms;
  ProductAnalyticsRemoteConfig analytics;
  static MonitoringConfigPayload fromJson(const OrderedJson& object);
  // The entry of the platform the program runs as: "windows".
  [[nodiscard]] MonitoringPlatformConfig platform() const { return platforms.value(QStringLiteral("windows")); }
};

// Base64url with or without padding, after trimming; MonitoringConfigFormatError otherwise.
QByteArray decodeBase64Url(const QString& text);

// Checks an envelope against the trust anchor, the revision floor and the validity window,
// then reads its payload.
class MonitoringConfigVerifier {
public:
  static constexpr qint64 kAllowedSkewS = 300;
  using NowS = std::function<qint64()>;
  explicit MonitoringConfigVerifier(MonitoringConfigTrustAnchor anchor, NowS nowS = {});

  [[nodiscard]] MonitoringConfigPayload verify(const SignedMonitoringConfigEnvelope& envelope,
                                               std::optional<qint64> minimumRevision = std::nullopt,
                                               const std::optional<QString>& previousEnvelope = std::nullopt) const;

private:
  MonitoringConfigTrustAnchor m_anchor;
  NowS m_nowS;
};

// The last-known-good envelope in the preference store.
class MonitoringConfigCache {
public:
  static constexpr QLatin1String kKey{"monitoring_config_lkg_v1"};
  explicit MonitoringConfigCache(std::shared_ptr<PreferenceStore> store) : m_store(std::move(store)) {}
  [[nodiscard]] std::optional<QString> read() const;
  QCoro::Task<bool> write(SignedMonitoringConfigEnvelope envelope);

private:
  std::shared_ptr<PreferenceStore> m_store;
};

class MonitoringConfigRepository {
public:
  MonitoringConfigRepository(MonitoringConfigCache cache, MonitoringConfigVerifier verifier)
      : m_cache(std::move(cache)), m_verifier(std::move(verifier)) {}
  // Verifies against the cached revision and makes the envelope the last-known-good one.
  QCoro::Task<MonitoringConfigPayload> accept(SignedMonitoringConfigEnvelope envelope);
  // The cached payload verified again (so an expired one yields nothing); never throws.
  QCoro::Task<std::optional<MonitoringConfigPayload>> loadLastKnownGood();
  [[nodiscard]] const MonitoringConfigCache& cache() const { return m_cache; }

private:
  MonitoringConfigCache m_cache;
  MonitoringConfigVerifier m_verifier;
};

// Fetches, verifies and caches the current document once per start; never throws (a
// rejection is logged as an error).
namespace SentryMonitoringConfigRefresh {
using OnConfig = std::function<QCoro::Task<void>(MonitoringConfigPayload payload, qint64 revision)>;
QCoro::Task<void> refresh(std::shared_ptr<IAnalyticsConfigApi> api,
                          std::shared_ptr<MonitoringConfigRepository> repository, OnConfig onConfig);
}  // namespace SentryMonitoringConfigRefresh
