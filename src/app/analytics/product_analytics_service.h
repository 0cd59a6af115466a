#pragma once

#include "app/analytics/file_analytics_event_queue.h"
#include "app/diagnostics/diagnostic_operation_chain.h"
#include "base/json/json_util.h"
#include "controller/i_analytics_recorder.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class PreferenceStore;

struct AnalyticsAppMetadata {
  QString platform = QStringLiteral("windows");
  QString distribution = QStringLiteral("direct");
  QString environment = QStringLiteral("production");
  QString appVersion;
  qint64 buildNumber = 1;
  qint64 consentRevision = 1;
  qint64 analyticsConfigVersion = 1;
};

// The server-issued analytics identity of the signed-in account, tied to one installation.
struct AnalyticsAccountIdentity {
  QString accountAnalyticsId;
  QString installationId;
  qint64 issuedAtS = 0;
  qint64 expiresAtS = 0;
  QString claim;

  // Throws JsonTypeError unless all five members are present with their types.
  static AnalyticsAccountIdentity fromJson(const OrderedJson& json);
  [[nodiscard]] OrderedJson toJson() const;
  [[nodiscard]] bool isValidFor(const QString& installation, qint64 nowUs) const;
};

// The analytics session: a new id at start, at identity changes and after 30 minutes in
// the background.
class AnalyticsSessionManager {
public:
  static constexpr qint64 kTimeoutS = 1800;
  explicit AnalyticsSessionManager(std::function<QString()> newId) : m_newId(std::move(newId)) {}

  QString startNew();
  void onBackground(qint64 nowUs) { m_backgroundAtUs = nowUs; }
  bool onForeground(qint64 nowUs);
  // Throws std::logic_error "Analytics session is not initialized" before the first start.
  [[nodiscard]] QString currentSessionId() const;
  [[nodiscard]] bool hasSession() const { return m_sessionId.has_value(); }

private:
  std::function<QString()> m_newId;
  std::optional<QString> m_sessionId;
  std::optional<qint64> m_backgroundAtUs;
};

// The analytics keys of the preference store.
class AnalyticsLocalState {
public:
  static constexpr QLatin1String kInstallationIdKey{"product_analytics_installation_id_v1"};
  static constexpr QLatin1String kBehaviorEnabledKey{"product_analytics_behavior_enabled_v1"};
  static constexpr QLatin1String kClientSequenceKey{"product_analytics_client_sequence_v1"};
  static constexpr QLatin1String kAccountIdentityKey{"product_analytics_account_identity_v1"};

  explicit AnalyticsLocalState(std::shared_ptr<PreferenceStore> store) : m_store(std::move(store)) {}

  [[nodiscard]] std::optional<QString> installationId() const;
  QCoro::Task<bool> setInstallationId(QString id);
  [[nodiscard]] bool behaviorEnabled() const;
  // Throws "Failed to persist analytics client sequence" when the store cannot write.
  QCoro::Task<qint64> nextClientSequence();
  // A stored text that is no identity is removed and counts as none.
  QCoro::Task<std::optional<AnalyticsAccountIdentity>> readAccountIdentity();
  QCoro::Task<bool> writeAccountIdentity(AnalyticsAccountIdentity identity);
  QCoro::Task<bool> clearAccountIdentity();
  [[nodiscard]] PreferenceStore& store() const { return *m_store; }

private:
  std::shared_ptr<PreferenceStore> m_store;
};

// Turns drafts into validated events under the switches, sampling, session and identity,
// and queues them. Chained operations run one at a time and never fail for their callers:
// a failure goes to the failure reporter.
class ProductAnalyticsService {
public:
  using NowUs = std::function<qint64()>;
  using IdGenerator = std::function<QString()>;
  using Sampler = std::function<bool(const QString& key, double rate)>;
  using FailureReporter = std::function<void(std::exception_ptr)>;

  struct Options {
    NowUs nowUs;
    IdGenerator eventId;
    IdGenerator actionId;
    IdGenerator installationId;
    IdGenerator sessionId;
    Sampler sampler;
  };

  ProductAnalyticsService(std::shared_ptr<FileAnalyticsEventQueue> queue, std::shared_ptr<AnalyticsLocalState> state,
                          AnalyticsAppMetadata metadata, FailureReporter reporter, Options options = {});

  QCoro::Task<void> initialize(QString startReason);
  QCoro::Task<bool> record(AnalyticsEventDraft draft);
  QCoro::Task<void> applyRemoteConfig(qint64 configVersion, bool enabled, double sampleRate,
                                      bool authenticated = false);
  QCoro::Task<void> setAccountIdentity(AnalyticsAccountIdentity identity);
  QCoro::Task<void> clearAccountIdentity();
  QCoro::Task<bool> restoreStoredAccountIdentity();
  QCoro::Task<void> onForeground(bool signedIn);
  QCoro::Task<void> onBackground();
  // Completes when every operation queued so far has finished.
  QCoro::Task<void> drained() { return m_chain.drained(); }

  [[nodiscard]] bool needsAccountIdentityRefresh() const;
  QString newActionId() { return m_options.actionId(); }
  [[nodiscard]] bool isEnabled() const;
  [[nodiscard]] bool behaviorEnabled() const;
  [[nodiscard]] std::optional<QString> analyticsSessionId() const;
  [[nodiscard]] const std::optional<QString>& installationId() const { return m_installationId; }
  [[nodiscard]] const std::optional<AnalyticsAccountIdentity>& accountIdentity() const { return m_identity; }
  [[nodiscard]] const AnalyticsAppMetadata& metadata() const { return m_metadata; }
  [[nodiscard]] double sampleRate() const { return m_sampleRate; }
  [[nodiscard]] FileAnalyticsEventQueue& queue() const { return *m_queue; }

  // SHA-256 of the key; its first 8 bytes as a big-endian fraction of 2^64, admitted when
  // below the rate. The same key is always or never admitted at one rate.
  static bool stableSample(const QString& key, double rate);

private:
  template <typename T> QCoro::Task<T> guarded(std::function<QCoro::Task<T>()> operation, T fallback);
  QCoro::Task<void> guardedVoid(std::function<QCoro::Task<void>()> operation);
  QCoro::Task<bool> recordInternal(AnalyticsEventDraft draft);
  QCoro::Task<void> recordSessionStart(QString authState, QString entryReason);

  std::shared_ptr<FileAnalyticsEventQueue> m_queue;
  std::shared_ptr<AnalyticsLocalState> m_state;
  AnalyticsAppMetadata m_metadata;
  FailureReporter m_reporter;
  Options m_options;
  AnalyticsSessionManager m_sessions;
  DiagnosticOperationChain m_chain;
  std::optional<QString> m_installationId;
  std::optional<AnalyticsAccountIdentity> m_identity;
  bool m_initialized = false;
  bool m_remoteEnabled = true;
  double m_sampleRate = 1.0;
  qint64 m_configVersion = 1;
};
