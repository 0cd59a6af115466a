#pragma once

#include "app/diagnostics/logged_error_sink.h"
#include "app/sentry/monitoring_config.h"
#include "app/sentry/sentry_client.h"
#include "app/sentry/telemetry_release_settings.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class PreferenceStore;

// The crash-monitoring settings in force: the local default or a verified payload's.
struct SentryRuntimeConfig {
  bool enabled = true;
  QString environment = QStringLiteral("production");
  QString platform = QStringLiteral("windows");
  QString distribution = QStringLiteral("windows");
  QString dsn;
  double tracesSampleRate = 0;
  MonitoringFeatureConfig features;
  bool nativeCrashHandling = false;
  QString source = QStringLiteral("local-default");

  static SentryRuntimeConfig resolve(const TelemetryReleaseSettings& settings);
  static SentryRuntimeConfig fromPayload(const MonitoringConfigPayload& payload);
  [[nodiscard]] bool isConfigured() const { return enabled && !dsn.trimmed().isEmpty(); }
};

// A picture that failed to load, as the picture views report it.
struct ImageLoadFailure {
  QString source;
  QString causeType;
  std::optional<bool> fileExists;
  qint64 deduplicationKey = 0;
};

struct ImageLoadSentryEvent {
  QString source;
  QString causeType;
  std::optional<bool> fileExists;
  std::optional<QString> stackTrace;
  // The cause type limited to [A-Za-z0-9_.<>-] ("_" elsewhere), "Error" when empty, 64 at most.
  static ImageLoadSentryEvent fromFailure(const ImageLoadFailure& failure, std::optional<QString> stackTrace);
  [[nodiscard]] QString toString() const;
};

// Crash monitoring: decides whether the client starts and with what, tags its scope and
// offers the captures the logger, analytics and the picture views use.
class SentryAppMonitoring : public LoggedErrorSink {
public:
  static constexpr QLatin1String kUserSwitchKey{"crash_reporting_user_enabled_v1"};
  static constexpr QLatin1String kHandledExceptionCase{"handled-exception"};

  SentryAppMonitoring(std::shared_ptr<PreferenceStore> preferences,
                      std::shared_ptr<MonitoringConfigRepository> repository, std::shared_ptr<SentryClient> client,
                      TelemetryReleaseSettings settings, QString versionName, qint64 buildNumber);

  // Once per process: reads the switch and the cached configuration and starts the client.
  QCoro::Task<void> initialize();
  static void applyOptions(SentryOptions& options, const SentryRuntimeConfig& config, const QString& dist,
                           const QString& release);

  QCoro::Task<void> captureLoggedError(const QString& eventName, const std::optional<QString>& error,
                                       const std::optional<QString>& stackTrace) override;
  QCoro::Task<void> setAnalyticsContext(QString installationId, QString analyticsSessionId,
                                        std::optional<QString> accountAnalyticsId);
  QCoro::Task<void> captureImageLoadFailure(QString causeType, std::optional<bool> fileExists, QString source,
                                            std::optional<QString> stackTrace);

  // Developer validation; these ignore the user switch (the client ignores them when off).
  void prepareCrash(const QString& testCase);
  // Each gives the sent event's id (none when the client sent nothing).
  QCoro::Task<std::optional<QString>> captureException(QString error, std::optional<QString> stackTrace);
  QCoro::Task<std::optional<QString>> captureMessage();

  [[nodiscard]] bool userSwitch() const { return m_userSwitch; }
  [[nodiscard]] bool isClientEnabled() const { return m_client->isEnabled(); }
  [[nodiscard]] const SentryRuntimeConfig& config() const { return m_config; }
  [[nodiscard]] const std::optional<QString>& lastInitializationError() const { return m_lastError; }
  [[nodiscard]] SentryClient& client() { return *m_client; }

private:
  void applyAnalyticsContextToScope();

  std::shared_ptr<PreferenceStore> m_preferences;
  std::shared_ptr<MonitoringConfigRepository> m_repository;
  std::shared_ptr<SentryClient> m_client;
  TelemetryReleaseSettings m_settings;
  QString m_versionName;
  qint64 m_buildNumber;
  SentryRuntimeConfig m_config;
  bool m_userSwitch = true;
  bool m_started = false;
  std::optional<QString> m_lastError;
  std::optional<QString> m_installationId;
  std::optional<QString> m_sessionId;
  std::optional<QString> m_accountId;
};

// Turns failed picture loads into reports, at most one per failure key in 300 s, keeping
// at most 128 keys.
class SentryImageLoadFailureReporter {
public:
  static constexpr qint64 kWindowS = 300;
  static constexpr qsizetype kMaxKeys = 128;
  using Capture = std::function<QCoro::Task<void>(ImageLoadSentryEvent)>;
  using NowUs = std::function<qint64()>;

  SentryImageLoadFailureReporter(Capture capture, std::function<bool()> enabled, NowUs nowUs = {});
  // A reporter on the monitoring's capture, enabled while the switch is on and the client runs.
  static std::shared_ptr<SentryImageLoadFailureReporter> install(std::shared_ptr<SentryAppMonitoring> monitoring);

  void report(const ImageLoadFailure& failure, std::optional<QString> stackTrace = std::nullopt);
  [[nodiscard]] qsizetype keyCount() const { return m_seen.size(); }

private:
  Capture m_capture;
  std::function<bool()> m_enabled;
  NowUs m_nowUs;
  QList<std::pair<qint64, qint64>> m_seen;  // key, last report time (µs), in insertion order
};
