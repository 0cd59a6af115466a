#pragma once

#include "app/analytics/analytics_upload.h"
#include "app/analytics/product_analytics_service.h"
#include "app/sentry/monitoring_config.h"
#include "controller/i_analytics_recorder.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

class QTimer;

// What the runtime is built on; the composition root fills it, tests give fakes.
struct ProductAnalyticsRuntimePorts {
  std::shared_ptr<PreferenceStore> preferences;
  std::shared_ptr<IAnalyticsConfigApi> api;
  std::shared_ptr<AnalyticsHttpClient> http;
  std::shared_ptr<MonitoringConfigRepository> monitoringRepository;
  QString supportFolder;
  QString versionName;
  qint64 buildNumber = 1;
  // The crash-monitoring user switch and the monitoring context setter.
  std::function<bool()> crashMonitoringEnabled;
  std::function<QCoro::Task<void>(QString installationId, QString sessionId, std::optional<QString> accountId)>
      setMonitoringContext;
  std::function<qint64()> nowUs;  // defaults to the process clock
  ProductAnalyticsService::Options serviceOptions;
  std::function<double()> random;  // back-off draws; defaults to the CSPRNG
};

// The one entry point of product analytics: wires queue, service and uploads, follows the
// lifecycle and sign-in, flushes on a timer and records for the rest of the program.
// Never throws to callers once running.
class ProductAnalyticsRuntime : public IAnalyticsRecorder,
                                public std::enable_shared_from_this<ProductAnalyticsRuntime> {
public:
  static constexpr QLatin1String kFirstObservedHomeKey{"product_analytics_first_observed_home_v1"};
  static constexpr QLatin1String kUsageSnapshotKeyPrefix{"product_analytics_usage_snapshot_v2_"};
  static constexpr int kTimerIntervalMs = 300'000;

  // Starts analytics once; a second call answers the running runtime. A failure reaches
  // the caller and leaves no running runtime.
  static QCoro::Task<std::shared_ptr<ProductAnalyticsRuntime>> initialize(ProductAnalyticsRuntimePorts deps,
                                                                          std::function<bool()> signedIn,
                                                                          QString startReason);
  // Throws std::logic_error "ProductAnalyticsRuntime is not initialized" before initialize ends.
  static std::shared_ptr<ProductAnalyticsRuntime> instance();
  // Empty until started; callers that must not fail skip analytics then.
  static std::shared_ptr<ProductAnalyticsRuntime> startedInstance();
  // Forgets the running runtime; for tests.
  static void resetForTests();
  // The failure reporter: one warning in the diagnostic log, with kind and status for upload failures.
  static void recordFailure(std::exception_ptr error);
  // "product_analytics_failure type=<type>", for upload failures with " kind=<kind> status=<status|none>".
  static QString failureText(std::exception_ptr error);

  ~ProductAnalyticsRuntime() override;

  // IAnalyticsRecorder: records without waiting.
  [[nodiscard]] bool isStarted() const override { return true; }
  QString newActionId() override { return m_service->newActionId(); }
  void record(const AnalyticsEventDraft& event) override;

  // Records and, when the queue accepted, starts a flush; answers whether it was accepted.
  QCoro::Task<bool> recordEvent(AnalyticsEventDraft draft);
  QCoro::Task<AnalyticsFlushOutcome> flush(bool force = false);
  [[nodiscard]] bool behaviorEnabled() const { return m_service->behaviorEnabled(); }
  QCoro::Task<void> onAuthenticated();
  QCoro::Task<void> onSignedOut();
  QCoro::Task<void> onForeground();
  QCoro::Task<void> onBackground();
  QCoro::Task<void> refreshAccountIdentity(bool force = false);
  QCoro::Task<void> applyRemoteConfig(ProductAnalyticsRemoteConfig config, qint64 revision);
  QCoro::Task<void> recordUsageSnapshot(QString dataState, qint64 planCount, qint64 recipeCount);
  QCoro::Task<void> recordHomeReady(QString entryPath);

  [[nodiscard]] ProductAnalyticsService& service() const { return *m_service; }
  [[nodiscard]] AnalyticsUploadCoordinator& coordinator() const { return *m_coordinator; }
  [[nodiscard]] bool uploadActive() const { return m_uploadActive; }

private:
  ProductAnalyticsRuntime() = default;
  QCoro::Task<void> syncMonitoringContext();
  void startFlush(bool force);
  void startRefresh(bool force);
  [[nodiscard]] qint64 now() const { return m_nowUs(); }

  ProductAnalyticsRuntimePorts m_deps;
  std::function<bool()> m_signedIn;
  std::function<qint64()> m_nowUs;
  std::shared_ptr<FileAnalyticsEventQueue> m_queue;
  std::shared_ptr<ProductAnalyticsService> m_service;
  std::shared_ptr<AnalyticsUploadCoordinator> m_coordinator;
  std::unique_ptr<QTimer> m_timer;
  std::optional<qint64> m_lastIdentityRefreshUs;
  bool m_uploadActive = false;
};
