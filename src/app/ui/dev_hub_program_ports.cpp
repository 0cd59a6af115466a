/*
 * Answers the developer hub by forwarding to the services held by the composition root. No copies
 * are cached, so a read reflects the service at the moment of the call. Simple settings are read
 * and written directly, while slower operations hand back a QCoro task for the caller to await.
 * Configuration, logging and crash monitoring are reached through static access points instead of
 * the root; where one of these may be absent, the call checks first and falls back to defaults, an
 * empty answer or no action.
 */
#include "app/ui/dev_hub_program_ports.h"

#include "app/app.h"
#include "app/app_services.h"
#include "app/config/app_config.h"
#include "app/i18n/app_translation.h"
#include "app/i18n/language_info.h"
#include "app/navigation/app_page.h"
#include "app/sentry/sentry_app_monitoring.h"
#include "app/session/app_telemetry.h"
#include "base/file/app_file_manager.h"
#include "base/service/i_config.h"
#include "base/service/i_logger.h"
#include "data/db/my_database.h"
#include "data/settings/base_kv_data_data.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_data.h"
#include "image_compression/image_compression_task_manager.h"
#include "recipe_db_v1_to_v2/v1_migration.h"
#include "base/task/unhandled_task_error.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLocale>

using namespace Qt::StringLiterals;

ProgramDevHubPorts::ProgramDevHubPorts(const AppServices& root, QObject* parent) : DevHubPorts(parent), m_root(root) {}

bool ProgramDevHubPorts::supDebug() const { return m_root.kvData->supDebug(); }

void ProgramDevHubPorts::setSupDebug(bool value) { m_root.kvData->setSupDebug(value); }

bool ProgramDevHubPorts::compressionEnabled() const { return m_root.kvData->imageCompressionEnabled(); }

// The manager's own task is handed straight back, so this is no coroutine itself and the caller
// awaits the manager's work directly.
QCoro::Task<void> ProgramDevHubPorts::setCompressionEnabled(bool value) {
  return m_root.imageCompression->setEnabled(value);
}

std::optional<QString> ProgramDevHubPorts::debugUrl() const { return m_root.baseKvData->debugUrl(); }

QCoro::Task<void> ProgramDevHubPorts::setDebugUrl(std::optional<QString> value) {
  return m_root.baseKvData->debugUrlSet(std::move(value));
}

QCoro::Task<void> ProgramDevHubPorts::setOpenProxy(bool value) { return m_root.baseKvData->isOpenProxySet(value); }

// internalPage comes from the release configuration and is filled in before the check, so it is
// present even when no IConfig is registered. The other fields then keep the defaults of the
// struct.
DevHubPorts::Configuration ProgramDevHubPorts::configuration() const {
  Configuration c;
  c.internalPage = ReleaseConfiguration::current().devInternalPage;
  if (!IConfig::isRegistered()) return c;
  const auto config = IConfig::instance();
  c.apiBaseUrl = config->apiBaseUrl();
  c.isRelease = config->isRelease();
  c.buildNumber = config->buildNumber();
  c.versionName = config->versionName();
  return c;
}

QStringList ProgramDevHubPorts::folderLines() const {
  const AppFileManager& f = *m_root.files;
  // The paths are not asked for until the file manager is initialised; before that the page gets
  // an empty list, not lines with blank paths.
  if (!f.isInit()) return {};
  return {u"supportPath="_s + f.supportPath(),     u"temporaryPath="_s + f.temporaryPath(),
          u"cbTemporaryPath="_s + f.cbTemporaryPath(), u"documentsPath="_s + f.documentsPath(),
          u"logPath="_s + f.logPath(),             u"netCache="_s + f.netCache(),
          u"imagePath="_s + f.imagePath()};
}

QString ProgramDevHubPorts::locale() const { return m_root.translation->locale(); }

// The operating system's locale, such as "en_US", which can differ from the one the translation
// uses and locale() returns.
QString ProgramDevHubPorts::platformLocale() const { return QLocale::system().name(); }

// With no language stored the answer is the text "null", so the page can show that state apart
// from a chosen language.
QString ProgramDevHubPorts::languageType() const {
  const std::optional<LanguageType> type = m_root.noSqlData->languageType();
  return type ? LanguageInfo::toText(*type) : u"null"_s;
}

// Text logged before a logger is registered is dropped. The switch has no default, so a new level
// needs its own case or it logs nothing.
void ProgramDevHubPorts::log(LogLevel level, const QString& text) {
  if (!ILogger::isRegistered()) return;
  const auto logger = ILogger::instance();
  switch (level) {
  case LogLevel::verbose: logger->verbose(text); break;
  case LogLevel::info: logger->info(text); break;
  case LogLevel::error: logger->error(text); break;
  case LogLevel::warning: logger->warning(text); break;
  }
}

bool ProgramDevHubPorts::openWebView(const QString& address) { return AppPage::openWebView(address); }

// Either the app or its open database may be missing; both cases give an empty path.
QString ProgramDevHubPorts::userDatabasePath() const {
  MyDatabase* db = m_root.app ? m_root.app->database() : nullptr;
  return db ? db->path() : QString();
}

// The caller gets no task back, so it can neither wait for the clearing nor see its result.
void ProgramDevHubPorts::resetMigration() { runDetached(V1MigrationDriver::clearMigration()); }

QCoro::Task<ImageCompressionDebugInfo> ProgramDevHubPorts::compressionDebugInfo() {
  return m_root.imageCompression->debugInfo();
}

QCoro::Task<void> ProgramDevHubPorts::pauseCompression() { return m_root.imageCompression->pauseQueue(); }

QCoro::Task<void> ProgramDevHubPorts::resumeCompression() { return m_root.imageCompression->resumeQueue(); }

QCoro::Task<void> ProgramDevHubPorts::retryCompressionTask(QString taskId) {
  return m_root.imageCompression->retryTask(std::move(taskId));
}

QCoro::Task<void> ProgramDevHubPorts::cancelCompressionTask(QString taskId) {
  return m_root.imageCompression->cancelTask(std::move(taskId));
}

DevHubPorts::CrashMonitoringStatus ProgramDevHubPorts::crashMonitoring() const {
  CrashMonitoringStatus status;
  // The local shared pointer keeps the monitoring object alive over the reads below, even if the
  // telemetry lets go of it meanwhile.
  const std::shared_ptr<SentryAppMonitoring> m = AppTelemetry::monitoring();
  if (!m) return status;
  status.running = m->isClientEnabled();
  status.startError = m->lastInitializationError();
  status.platform = m->config().platform;
  status.distribution = m->config().distribution;
  status.environment = m->config().environment;
  status.dsn = m->config().dsn;
  status.nativeCrashes = false;  // the client here has no native part
  return status;
}

// An empty answer can mean that no monitoring exists, in which case nothing was sent. The shared
// pointer lives in the coroutine's frame and so holds the monitoring object until the send has
// ended.
QCoro::Task<std::optional<QString>> ProgramDevHubPorts::sendTestMessage() {
  const std::shared_ptr<SentryAppMonitoring> m = AppTelemetry::monitoring();
  if (!m) co_return std::nullopt;
  auto sent = m->captureMessage();
  co_return co_await std::move(sent);
}

// Both texts are taken by value, so they belong to the coroutine before they are moved into the
// capture call.
QCoro::Task<std::optional<QString>> ProgramDevHubPorts::sendHandledException(QString error, QString stack) {
  const std::shared_ptr<SentryAppMonitoring> m = AppTelemetry::monitoring();
  if (!m) co_return std::nullopt;
  auto sent = m->captureException(std::move(error), std::move(stack));
  co_return co_await std::move(sent);
}

void ProgramDevHubPorts::prepareCrash(const QString& testCase) {
  if (const std::shared_ptr<SentryAppMonitoring> m = AppTelemetry::monitoring()) m->prepareCrash(testCase);
}
