/*
 * Starts crash monitoring, then product analytics, over one set of parts that outlives any single
 * session. initMonitoring readies the preferences, the HTTP client and the configuration
 * repository and publishes the monitoring object; initAnalytics reads all of these, so it belongs
 * second. If it finds no monitoring, analytics still starts with crash monitoring reported as off.
 * A later session mainly swaps the network under the shared HTTP client. Exceptions from either
 * start are caught and logged, and the monitoring configuration is fetched in the background at
 * the end.
 */
#include "app/session/app_telemetry.h"

#include "app/analytics/analytics_upload.h"
#include "app/analytics/product_analytics_runtime.h"
#include "app/diagnostics/diagnostic_error_hooks.h"
#include "app/diagnostics/diagnostic_log_service.h"
#include "app/diagnostics/logged_error_sink.h"
#include "app/sentry/monitoring_config.h"
#include "app/sentry/sentry_app_monitoring.h"
#include "app/sentry/sentry_client.h"
#include "app/sentry/telemetry_release_settings.h"
#include "app/startup/bootstrap.h"
#include "base/file/app_file_manager.h"
#include "base/service/i_config.h"
#include "base/service/i_logger.h"
#include "base/service/service_registry.h"
#include "base/task/unhandled_task_error.h"
#include "controller/user_controller.h"
#include "data/net/api_clients.h"
#include "data/net/net_api_config.h"
#include "data/settings/no_sql_data.h"
#include "data/settings/preference_file.h"

using namespace Qt::StringLiterals;

namespace {

// Turns the exception into text and hands it to the logger if one is registered; without a logger
// the failure passes silently.
void logFailure(const QString& what, const std::exception_ptr& error) {
  const QString text = StartupStages::describe(error);
  ILogger::ifRegistered([&](ILogger& log) { log.error(what, text, std::nullopt, false); });
}

// The body is parsed when the code is 0 and data came with it. A non-zero code, or 0 with no body,
// leaves data empty, so callers must test data as well as code.
template <typename T> AnalyticsApiResult<T> typed(const Result<OrderedJson>& answer) {
  AnalyticsApiResult<T> out;
  out.code = int(answer.code);
  if (answer.code == 0 && answer.data) out.data = T::fromJson(*answer.data);
  return out;
}

// Telemetry's configuration calls over the program's signed configuration API.
class ConfigApiForTelemetry : public IAnalyticsConfigApi {
public:
  // The API client is looked up at each call, so it has to be registered by the time a call is
  // made, not when this object is built.
  QCoro::Task<AnalyticsApiResult<AnalyticsSlsCredentialsInfo>> getAnalyticsCredentials(
      AnalyticsCredentialsRequestInfo request) override {
    auto call = ApiCache::find<ConfigApi>()->getAnalyticsCredentials(request.toJson());
    const Result<OrderedJson> answer = co_await std::move(call);
    co_return typed<AnalyticsSlsCredentialsInfo>(answer);
  }
  QCoro::Task<AnalyticsApiResult<AnalyticsAccountIdentityInfo>> getAnalyticsIdentity(
      AnalyticsIdentityRequestInfo request) override {
    auto call = ApiCache::find<ConfigApi>()->getAnalyticsIdentity(request.toJson());
    const Result<OrderedJson> answer = co_await std::move(call);
    co_return typed<AnalyticsAccountIdentityInfo>(answer);
  }
  // Unlike the two typed calls, this passes the raw body on whatever the code is; the reader has
  // to check the code before using the data.
  QCoro::Task<AnalyticsApiResult<OrderedJson>> getMonitoringConfig() override {
    auto call = ApiCache::find<ConfigApi>()->getMonitoringConfig();
    const Result<OrderedJson> answer = co_await std::move(call);
    AnalyticsApiResult<OrderedJson> out;
    out.code = int(answer.code);
    out.data = answer.data;
    co_return out;
  }
};

// What both halves share, made once per process.
struct TelemetryParts {
  std::shared_ptr<PreferenceStore> preferences = std::make_shared<PreferenceStore>();
  // Null until initMonitoring has got past the preferences; initAnalytics takes null to mean there
  // is no configuration to refresh.
  std::shared_ptr<MonitoringConfigRepository> repository;
  // Made with the first session's network and handed each later one (the parts outlive a
  // session's parts, which own the network).
  std::shared_ptr<NetworkAnalyticsHttpClient> http;
  // Set after initialize() has succeeded, so non-null means started.
  std::shared_ptr<SentryAppMonitoring> monitoring;
};

// Built on first use and kept until the process ends, which lets a second session find what the
// first one started.
TelemetryParts& parts() {
  static TelemetryParts p;
  return p;
}

QString versionName() { return IConfig::isRegistered() ? IConfig::instance()->versionName() : QString(); }
qint64 buildNumber() { return IConfig::isRegistered() ? IConfig::instance()->buildNumber() : 1; }

}  // namespace

QCoro::Task<void> AppTelemetry::initMonitoring(QNetworkAccessManager* network) {
  auto& p = parts();
  // Must come before the early return below: the previous network belonged to the previous
  // session's parts, and the client would go on using it.
  if (p.http) p.http->setNetwork(network);
  if (p.monitoring) {
    // Started before in this process; a rebuilt registry (tests) needs the sink again.
    if (!LoggedErrorSink::isRegistered()) LoggedErrorSink::registerInstance(p.monitoring);
    co_return;
  }
  try {
    // The repository's cache and the monitoring share this store, so it is loaded before either is
    // built.
    auto init = p.preferences->init();
    co_await std::move(init);
    const TelemetryReleaseSettings settings;
    p.http = std::make_shared<NetworkAnalyticsHttpClient>(network);
    p.repository = std::make_shared<MonitoringConfigRepository>(
        MonitoringConfigCache(p.preferences),
        MonitoringConfigVerifier(MonitoringConfigTrustAnchor::fromSettings(settings)));
    auto monitoring = std::make_shared<SentryAppMonitoring>(
        p.preferences, p.repository, std::make_shared<SentryClient>(p.http), settings, versionName(), buildNumber());
    auto start = monitoring->initialize();
    co_await std::move(start);
    // Published last. If initialize() throws, this stays null and the next call builds a new
    // client, repository and monitoring instead of returning early.
    p.monitoring = monitoring;
    // Logged errors reach crash monitoring from now on (it drops them while switched off).
    LoggedErrorSink::registerInstance(monitoring);
    SentryImageLoadFailureReporter::install(monitoring);
  } catch (...) {
    logFailure(u"crash_monitoring_init_failed"_s, std::current_exception());
  }
  // Stands outside the try, so the error hooks are installed even when crash monitoring failed to
  // start. They depend on the diagnostic log alone.
  if (DiagnosticLogService::isRunning()) DiagnosticErrorHooks::install(DiagnosticLogService::instance());
}

std::shared_ptr<SentryAppMonitoring> AppTelemetry::monitoring() { return parts().monitoring; }

QCoro::Task<void> AppTelemetry::initAnalytics(QNetworkAccessManager* network) {
  auto& p = parts();
  // The client is missing here when initMonitoring failed before making it, or did not run;
  // analytics then makes its own and leaves it for later sessions.
  if (p.http)
    p.http->setNetwork(network);
  else
    p.http = std::make_shared<NetworkAnalyticsHttpClient>(network);
  auto api = std::make_shared<ConfigApiForTelemetry>();
  try {
    ProductAnalyticsRuntimePorts deps;
    deps.preferences = p.preferences;
    deps.api = api;
    deps.http = p.http;
    deps.monitoringRepository = p.repository;
    deps.supportFolder = AppFileManager::instance().supportPath();
    deps.versionName = versionName();
    deps.buildNumber = buildNumber();
    auto monitoring = p.monitoring;
    auto preferences = p.preferences;
    // The monitoring pointer is captured as it is now: if null, this answers false for good.
    // Otherwise the user's switch is read afresh at each call, and a switch never set counts as
    // on.
    deps.crashMonitoringEnabled = [monitoring, preferences] {
      return monitoring && preferences->getBool(SentryAppMonitoring::kUserSwitchKey, true).value_or(true);
    };
    deps.setMonitoringContext = [monitoring](QString installationId, QString sessionId,
                                             std::optional<QString> accountId) -> QCoro::Task<void> {
      if (!monitoring) co_return;
      auto set = monitoring->setAnalyticsContext(std::move(installationId), std::move(sessionId), std::move(accountId));
      co_await std::move(set);
    };
    // A device id already in the store marks an earlier installation, so the reason is
    // existing_install_migration; with none it is fresh_install.
    const QString reason = NoSqlData::instance().deviceId() ? u"existing_install_migration"_s : u"fresh_install"_s;
    auto start = ProductAnalyticsRuntime::initialize(
        deps,
        [] {
          // Registration is tested first because analytics may ask before a user controller
          // exists; that counts as signed out.
          return ServiceRegistry::global().isRegistered<UserController>() && UserController::instance()->isLogin();
        },
        reason);
    co_await std::move(start);
  } catch (...) {
    logFailure(u"product_analytics_init_failed"_s, std::current_exception());
  }
  // Tests the repository, not the monitoring: if monitoring failed inside initialize(), the
  // repository is already there and the refresh still runs.
  if (!p.repository) co_return;
  // Detached so that the start does not wait for the server. The running analytics is looked up
  // when the configuration arrives; if analytics failed to start, its part of the payload is
  // skipped.
  runDetached(SentryMonitoringConfigRefresh::refresh(
      api, p.repository, [](MonitoringConfigPayload payload, qint64 revision) -> QCoro::Task<void> {
        if (auto runtime = ProductAnalyticsRuntime::startedInstance()) {
          auto apply = runtime->applyRemoteConfig(payload.analytics, revision);
          co_await std::move(apply);
        }
      }));
}
