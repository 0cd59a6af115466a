/*
 * Chooses the configuration Sentry runs with, starts the client and sends reports through it.
 * initialize starts from the release settings, lets a verified cached payload replace them, then
 * sets the client's options and scope tags. The analytics ids are held as members, so they reach
 * the scope whether they are set before or after the client starts. Image failures take a separate
 * path: the reporter drops repeats within a time window and hands the rest to the monitoring
 * object in detached tasks.
 */
#include "app/sentry/sentry_app_monitoring.h"

#include "app/diagnostics/diagnostic_log_redactor.h"
#include "base/service/i_logger.h"
#include "base/task/unhandled_task_error.h"
#include "base/time/clock.h"
#include "data/settings/preference_file.h"
#include "functionality/image/image_sync_progress.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {
QString fileExistsText(const std::optional<bool>& v) { return v ? (*v ? u"true"_s : u"false"_s) : u"unknown"_s; }
// Sends one image report; its failure, at once or later, is dropped. The parameters live
// in the coroutine frame.
QCoro::Task<void> captureSafely(SentryImageLoadFailureReporter::Capture capture, ImageLoadSentryEvent event) {
  // The try spans both the call and the await, since capture may throw before it returns a task.
  // The coroutine runs detached, so no caller could receive the exception.
  try {
    auto task = capture(event);
    co_await std::move(task);
  } catch (...) {
  }
}
void logError(const QString& message, const QString& error) {
  ILogger::ifRegistered([&](ILogger& logger) { logger.error(message, error); });
}
}  // namespace

// Only the DSN comes from the release settings; the other fields keep the defaults of the struct.
SentryRuntimeConfig SentryRuntimeConfig::resolve(const TelemetryReleaseSettings& settings) {
  SentryRuntimeConfig c;
  c.dsn = settings.crashDsn.trimmed();
  return c;
}

SentryRuntimeConfig SentryRuntimeConfig::fromPayload(const MonitoringConfigPayload& payload) {
  SentryRuntimeConfig c;
  const MonitoringPlatformConfig windows = payload.platform();
  // Either flag alone switches monitoring off: the one for the whole document or the one for the
  // Windows entry.
  c.enabled = payload.enabled && windows.enabled;
  c.environment = payload.environment;
  c.dsn = windows.dsn.trimmed();
  c.tracesSampleRate = payload.tracesSampleRate;
  c.features = payload.features;
  // Stays off whatever the payload's nativeCrashHandling says.
  c.nativeCrashHandling = false;
  c.source = u"remote-lkg"_s;
  return c;
}

ImageLoadSentryEvent ImageLoadSentryEvent::fromFailure(const ImageLoadFailure& failure,
                                                       std::optional<QString> stackTrace) {
  static const QRegularExpression outside(u"[^A-Za-z0-9_.<>-]"_s);
  // The cause becomes a tag value, so each character outside the set turns into an underscore:
  // "Http Error: 404" gives "Http_Error__404". The result is cut to 64 characters below, and an
  // empty cause is reported as "Error".
  QString cause = QString(failure.causeType).replace(outside, u"_"_s);
  if (cause.isEmpty()) cause = u"Error"_s;
  return {failure.source, cause.left(64), failure.fileExists, std::move(stackTrace)};
}

QString ImageLoadSentryEvent::toString() const {
  return u"ImageLoadSentryEvent(source="_s + source + u", causeType="_s + causeType + u", fileExists="_s +
         fileExistsText(fileExists) + u')';
}

// m_config is resolved from the member m_settings because the parameter has been moved from by
// then. This needs m_settings to be declared ahead of m_config in the class.
SentryAppMonitoring::SentryAppMonitoring(std::shared_ptr<PreferenceStore> preferences,
                                         std::shared_ptr<MonitoringConfigRepository> repository,
                                         std::shared_ptr<SentryClient> client, TelemetryReleaseSettings settings,
                                         QString versionName, qint64 buildNumber)
    : m_preferences(std::move(preferences)),
      m_repository(std::move(repository)),
      m_client(std::move(client)),
      m_settings(std::move(settings)),
      m_versionName(std::move(versionName)),
      m_buildNumber(buildNumber),
      m_config(SentryRuntimeConfig::resolve(m_settings)) {}

// The remote configuration decides only the values read from config. Profiling, replay,
// screenshots, view hierarchy and default personal data are fixed off here, and errors are sent
// unsampled at 1.0, so a payload cannot change them.
void SentryAppMonitoring::applyOptions(SentryOptions& o, const SentryRuntimeConfig& config, const QString& dist,
                                       const QString& release) {
  o.dsn = config.dsn;
  o.environment = config.environment;
  o.release = release;
  o.dist = dist;
  o.sampleRate = 1.0;
  o.tracesSampleRate = config.tracesSampleRate;
  o.profilesSampleRate = 0;
  o.replaySessionSampleRate = 0;
  o.replayOnErrorSampleRate = 0;
  o.sendDefaultPii = false;
  o.attachScreenshot = false;
  o.attachViewHierarchy = false;
  o.enableUserInteractionTracing = false;
  o.enableAutoPerformanceTracing = config.features.autoPerformanceTracing;
  o.enableAutoSessionTracking = config.features.autoSessionTracking;
  o.enableLogs = config.features.logs;
  o.enableFramesTracking = config.features.framesTracking;
  o.enableAppHangTracking = config.features.appHangTracking;
  o.anrEnabled = config.features.anr;
  o.enableNativeCrashHandling = config.nativeCrashHandling;
  o.debug = false;
  // The test keeps the entry from being added twice if the list already has it.
  if (!o.inAppIncludes.contains(u"recipe"_s)) o.inAppIncludes.append(u"recipe"_s);
}

QCoro::Task<void> SentryAppMonitoring::initialize() {
  // The switch is read again on each call, even after the start, and a missing preference counts
  // as on. The capture gates use the stored value, so a later call can silence them without
  // restarting the client.
  m_userSwitch = m_preferences->getBool(kUserSwitchKey).value_or(true);
  if (!m_userSwitch || m_started) co_return;
  // Set before the first await so that a second call arriving during the cache load returns at
  // once. With the switch off this line is not reached, and a later call can still start the
  // client.
  m_started = true;
  m_config = SentryRuntimeConfig::resolve(m_settings);
  m_lastError.reset();
  try {
    auto load = m_repository->loadLastKnownGood();
    const auto payload = co_await std::move(load);
    // Without a usable cached payload the configuration from the release settings stays in force.
    if (payload) m_config = SentryRuntimeConfig::fromPayload(*payload);
  } catch (const std::exception& e) {
    logError(u"Monitoring config cache read failed; using local default"_s, QString::fromUtf8(e.what()));
  }
  if (!m_config.isConfigured()) co_return;
  try {
    const QString dist = QString::number(m_buildNumber);
    const QString release = u"recipe@"_s + m_versionName + u'+' + dist;
    const SentryRuntimeConfig config = m_config;
    m_client->init([&](SentryOptions& options) { applyOptions(options, config, dist, release); });
    auto& scope = m_client->scope();
    scope.setTag(u"savorlark.monitoring_provider"_s, u"sentry-compatible"_s);
    scope.setTag(u"savorlark.platform"_s, m_config.platform);
    scope.setTag(u"savorlark.distribution"_s, m_config.distribution);
    scope.setTag(u"savorlark.monitoring_config_source"_s, m_config.source);
    // Ids that arrived before the client was started have only been stored so far; this puts them
    // on the scope.
    applyAnalyticsContextToScope();
  } catch (const std::exception& e) {
    // The failure is kept in m_lastError and logged instead of thrown, so a monitoring error does
    // not stop the caller.
    m_lastError = QString::fromUtf8(e.what());
    logError(u"Sentry monitoring initialization failed"_s, *m_lastError);
  }
}

void SentryAppMonitoring::applyAnalyticsContextToScope() {
  auto& scope = m_client->scope();
  // An absent value removes its tag. Otherwise the id of an earlier account would stay on reports
  // sent after the account is gone; setUser gets the same optional for that reason.
  const auto replaceTag = [&](const QString& name, const std::optional<QString>& value) {
    if (value)
      scope.setTag(name, *value);
    else
      scope.removeTag(name);
  };
  replaceTag(u"savorlark.installation_id"_s, m_installationId);
  replaceTag(u"savorlark.analytics_session_id"_s, m_sessionId);
  replaceTag(u"savorlark.account_analytics_id"_s, m_accountId);
  scope.setUser(m_accountId);
}

QCoro::Task<void> SentryAppMonitoring::setAnalyticsContext(QString installationId, QString analyticsSessionId,
                                                           std::optional<QString> accountAnalyticsId) {
  m_installationId = installationId;
  m_sessionId = analyticsSessionId;
  m_accountId = accountAnalyticsId;
  // While the client is disabled the ids are only stored, and initialize applies them later.
  if (m_client->isEnabled()) applyAnalyticsContextToScope();
  co_return;
}

// The parameters are references, so everything needed from them is read or copied before the
// await, after which the caller's strings may be gone.
QCoro::Task<void> SentryAppMonitoring::captureLoggedError(const QString& eventName, const std::optional<QString>& error,
                                                          const std::optional<QString>& stackTrace) {
  if (!m_userSwitch || !m_client->isEnabled()) co_return;
  // Without an error the report is a state error named by the event.
  const auto& redactor = DiagnosticLogRedactor::shared();
  const QString type = error ? u"LoggedError"_s : u"StateError"_s;
  const QString value = error ? redactor.redact(*error) : eventName;
  // The stack trace can carry the same private details as the error text, so it goes through the
  // redactor too. An absent trace stays absent.
  const std::optional<QString> stack = stackTrace ? std::optional(redactor.redact(*stackTrace)) : std::nullopt;
  SentryTags tags{{u"savorlark.error_source"_s, u"legacy_logger"_s}, {u"savorlark.error_event"_s, eventName}};
  // A picture-sync failure arrives as its text form; its diagnostic fields become tags.
  if (error)
    if (const auto fields = imageSyncDiagnosticFieldsOf(*error))
      for (const auto& [key, field] : *fields) tags.append({u"savorlark.image_"_s + key, field});
  auto task = m_client->captureException(type, value, stack, tags);
  co_await std::move(task);
}

// Does not consult the user switch; the reporter made by install does so before it calls here.
QCoro::Task<void> SentryAppMonitoring::captureImageLoadFailure(QString causeType, std::optional<bool> fileExists,
                                                               QString source, std::optional<QString> stackTrace) {
  const QString message = u"ImageLoadException(source="_s + source + u", causeType="_s + causeType +
                          u", fileExists="_s + fileExistsText(fileExists) + u')';
  const SentryTags tags{{u"savorlark.error_category"_s, u"image_load"_s},
                        {u"savorlark.image_source"_s, source},
                        {u"savorlark.image_cause_type"_s, causeType},
                        {u"savorlark.image_file_exists"_s, fileExistsText(fileExists)}};
  auto task = m_client->captureException(u"_SentryImageLoadException"_s, message, stackTrace, tags);
  co_await std::move(task);
}

// The tag and breadcrumb are put on the scope in advance, because no code here gets to run once
// the crash has happened.
void SentryAppMonitoring::prepareCrash(const QString& testCase) {
  m_client->scope().setTag(u"savorlark.test_case"_s, testCase);
  m_client->scope().addBreadcrumb(
      {u"Triggering "_s + testCase, u"savorlark.sentry_validation"_s, u"warning"_s, Clock::current().nowUs()});
}

QCoro::Task<std::optional<QString>> SentryAppMonitoring::captureException(QString error,
                                                                          std::optional<QString> stackTrace) {
  const auto& redactor = DiagnosticLogRedactor::shared();
  // The parameter is the coroutine's own copy, so it can be overwritten with the redacted text.
  if (stackTrace) stackTrace = redactor.redact(*stackTrace);
  auto task = m_client->captureException(u"ValidationError"_s, redactor.redact(error), stackTrace,
                                         {{u"savorlark.test_case"_s, QString(kHandledExceptionCase)}});
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> SentryAppMonitoring::captureMessage() {
  auto task = m_client->captureMessage(u"Savorlark Alibaba Cloud Sentry validation: message"_s,
                                       {{u"savorlark.test_case"_s, u"message"_s}});
  co_return co_await std::move(task);
}

SentryImageLoadFailureReporter::SentryImageLoadFailureReporter(Capture capture, std::function<bool()> enabled,
                                                               NowUs nowUs)
    : m_capture(std::move(capture)), m_enabled(std::move(enabled)), m_nowUs(std::move(nowUs)) {
  if (!m_nowUs) m_nowUs = [] { return Clock::current().nowUs(); };
}

std::shared_ptr<SentryImageLoadFailureReporter> SentryImageLoadFailureReporter::install(
    std::shared_ptr<SentryAppMonitoring> monitoring) {
  // Both lambdas hold the shared pointer, so the reporter keeps the monitoring object alive. The
  // state is asked at each report, so a changed switch takes effect without a new reporter.
  auto enabled = [monitoring] { return monitoring->userSwitch() && monitoring->isClientEnabled(); };
  auto capture = [monitoring](ImageLoadSentryEvent event) {
    return monitoring->captureImageLoadFailure(event.causeType, event.fileExists, event.source, event.stackTrace);
  };
  return std::make_shared<SentryImageLoadFailureReporter>(capture, enabled);
}

void SentryImageLoadFailureReporter::report(const ImageLoadFailure& failure, std::optional<QString> stackTrace) {
  // Leaves before anything is recorded, so a failure seen while reporting is off does not suppress
  // a later one with the same key.
  if (!m_enabled()) return;
  const qint64 now = m_nowUs();
  // The times are in microseconds, hence the factor. An entry exactly kWindowS seconds old is
  // dropped, so its key may be reported again.
  m_seen.removeIf([&](const std::pair<qint64, qint64>& e) { return now - e.second >= kWindowS * 1'000'000; });
  // A repeat leaves the stored time alone. The window therefore runs from the last report sent,
  // and an image that keeps failing is reported again once it ends.
  for (const auto& e : m_seen)
    if (e.first == failure.deduplicationKey) return;
  // Expired entries are already gone, so one still inside its window is given up only when the
  // list is full of such entries.
  if (m_seen.size() >= kMaxKeys) {
    // The earliest time goes; among equal times the one inserted later.
    qsizetype victim = 0;
    // With times 5, 3, 3 the victim moves from index 0 to 1 and then, because of <=, to 2.
    for (qsizetype i = 1; i < m_seen.size(); ++i)
      if (m_seen[i].second <= m_seen[victim].second) victim = i;
    m_seen.removeAt(victim);
  }
  // Recorded before sending, so a report that fails to go out still holds back its repeats for the
  // window.
  m_seen.append({failure.deduplicationKey, now});
  // report returns without waiting for the delivery.
  runDetached(captureSafely(m_capture, ImageLoadSentryEvent::fromFailure(failure, std::move(stackTrace))));
}
