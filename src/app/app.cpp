#include "app/app.h"

#include "functionality/share/cb_file_help.h"

#include "app/channels/app_channel.h"
#include "app/channels/cb_channel.h"
#include "app/config/app_config.h"
#include "app/diagnostics/diagnostic_log_service.h"
#include "app/i18n/app_translation.h"
#include "app/later_services.h"
#include "app/session/session_parts.h"
#include "app/startup/no_auth_init.h"
#include "app/window/desktop_window_manager.h"
#include "base/file/app_file_manager.h"
#include "base/service/i_app_channel.h"
#include "base/service/i_config.h"
#include "base/service/i_kv_data.h"
#include "base/service/i_logger.h"
#include "base/service/root_service.h"
#include "base/task/unhandled_task_error.h"
#include "data/db/dao_factory.h"
#include "data/db/my_database.h"
#include "data/db/new_recipe_journal.h"
#include "data/settings/no_sql_data.h"
#include "functionality/share/cb_file_help.h"
#include "data/settings/no_sql_table_manager.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

void recordSession(const QString& message) {
  if (DiagnosticLogService::isRunning()) {
    DiagnosticLogService::instance()->record(DiagnosticLogLevel::info, message, u"session"_s);
  }
}

QString describe(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
  }
  return u"unknown error"_s;
}

}  // namespace

App::App(QObject* parent) : QObject(parent) {}

App::~App() = default;

std::shared_ptr<App> App::instance() { return rootService<App>("App"); }

QCoro::Task<void> App::noAuthInitWithVersion(InstalledAppVersion version) {
  NoAuthInit::Options options;
  options.versionName = version.versionName;
  options.buildNumber = version.buildNumber;
  options.launchMs = launchMs;
  options.diagnosticsBuilt = [this](std::shared_ptr<DiagnosticLogService> service) {
    if (later) later->diagnostics = std::move(service);
  };
  options.afterPreferences = [this, version]() -> QCoro::Task<void> {
    auto window = initDesktopWindow ? initDesktopWindow() : DesktopWindowManager::instance()->initWindow();
    co_await std::move(window);
    languageInfo = LanguageInfo::init(NoSqlData::instance().languageType());
    AppTranslation::instance()->install(languageInfo->locale);
    // A registration that exists stays (a retried start).
    if (!IConfig::isRegistered()) IConfig::registerInstance(AppConfig::current(languageInfo->languageType, version));
    if (later) later->config = IConfig::instance();
  };
  auto steps = NoAuthInit::run(std::move(options));
  co_await std::move(steps);
}

QCoro::Task<void> App::init() {
  auto neighbours = SessionParts::current()->initNeighbours();
  co_await std::move(neighbours);
  // The signed client's way back into the program when the server says the session expired.
  // A registration that exists stays (a retried start, or a test's channel).
  if (!IAppChannel::isRegistered()) IAppChannel::registerInstance(std::make_shared<AppChannel>());
  auto pinYin = NoSqlData::instance().setPinYinVersion(1);
  co_await std::move(pinYin);
  // Recipe files a crashed run had open leave their unpacked folders behind; nothing is open yet.
  CBFileHelp::removeLeftOpenFolders();
  if (messenger) CBChannel::instance()->init(*messenger);
  if (DiagnosticLogService::isRunning()) {
    DiagnosticLogService::instance()->record(DiagnosticLogLevel::info, u"app_init_completed external=true"_s,
                                             u"startup"_s);
  }
}

QCoro::Task<void> App::initUser(qint64 userId) {
  AppFileManager::instance().initUserPath(QString::number(userId));
  co_return;
}

QCoro::Task<void> App::prepareUserSession(qint64 userId) {
  auto parts = SessionParts::current();
  parts->imageRepairReset();
  recordSession(u"user_session_prepare_started"_s);
  ++m_sessionGeneration;
  auto& files = AppFileManager::instance();
  if (m_sessionUserId != 0 && m_sessionUserId != userId) {
    // Another account: nothing of the previous one may stay in reach, also when its own
    // preparation failed half-way.
    parts->removeSessionServices();
    files.resetUserPath();
  }
  if (m_database) {
    m_database->close();
    m_database.reset();
    files.resetUserPath();
    Q_EMIT sessionChanged();
  }
  m_sessionUserId = userId;
  auto user = initUser(userId);
  co_await std::move(user);
  auto kv = IKvData::instance()->initUser(userId);
  co_await std::move(kv);
  auto noTag = NoSqlData::instance().setShowNoTagRecipe(false);
  co_await std::move(noTag);
  m_database = std::make_unique<MyDatabase>(files.dbPath());
  // Opened now, so a file that cannot be read is told at once rather than shown as an empty
  // notebook; it is left exactly as it is.
  m_notebookProblem = NotebookCheck::probe(*m_database, files.dbBackupPath());
  auto deleted = DeletedRecipeDao::instance().open();
  co_await std::move(deleted);
  parts->registerSessionServices();
  recordSession(u"user_session_prepare_completed"_s);
  Q_EMIT sessionChanged();
}

QCoro::Task<void> App::restoreNotebookBackup() {
  if (!m_database || !m_notebookProblem || m_notebookProblem->backup.isEmpty())
    throw std::logic_error("no notebook backup to restore");
  const QString path = m_database->path();
  const QString backup = m_notebookProblem->backup;
  const qint64 userId = m_sessionUserId;
  m_database->close();
  std::exception_ptr failure;
  try {
    NotebookCheck::restore(path, backup);
  } catch (...) {
    failure = std::current_exception();
  }
  // Open again over what lies there now: the copy, or the old file put back.
  auto prepare = prepareUserSession(userId);
  co_await std::move(prepare);
  if (failure) std::rethrow_exception(failure);
  auto activate = activateUserSession();
  co_await std::move(activate);
}

QCoro::Task<void> App::activateUserSession() {
  auto parts = SessionParts::current();
  if (!parts->isLogin()) {
    ILogger::ifRegistered([](ILogger& logger) { logger.error(u"session_activate_without_user"_s); });
    throw std::runtime_error("session_activate_without_user");
  }
  const quint64 generation = m_sessionGeneration;
  const qint64 userId = parts->userId();
  // An empty recipe that "+" stored just before the program was killed goes again, before the
  // lists load (a deletion needs the session's usn, set up by now).
  if (m_database && !m_notebookProblem) NewRecipeJournal::removeLeft(*m_database);
  // Pictures a recipe-file save had copied in when the program died go as well, before the
  // picture work of this session picks them up (the save stored none of its recipes).
  CBFileHelp::removeUnfinishedSaves();
  auto compression = parts->imageCompressionInit();
  co_await std::move(compression);
  // A newer session may have been prepared meanwhile; it does its own activation.
  if (generation != m_sessionGeneration || userId != parts->userId()) co_return;
  runDetached(allRef());
  runDetached(pictureWork(generation, userId));
  recordSession(u"user_session_activated"_s);
}

QCoro::Task<void> App::pictureWork(quint64 generation, qint64 userId) {
  auto parts = SessionParts::current();
  try {
    auto reconcile = parts->reconcileMappings();
    co_await std::move(reconcile);
  } catch (...) {
    const QString error = describe(std::current_exception());
    ILogger::ifRegistered([&](ILogger& logger) { logger.error(u"local_image_reconcile_failed"_s, error, {}, false); });
  }
  if (generation != m_sessionGeneration || userId != parts->userId()) co_return;
  try {
    auto scan = parts->imageRepairRefresh();
    co_await std::move(scan);
  } catch (...) {
    const QString error = describe(std::current_exception());
    ILogger::ifRegistered([&](ILogger& logger) { logger.error(u"local_image_scan_failed"_s, error, {}, false); });
  }
}

QCoro::Task<void> App::allRef() {
  // All started in order first: a load that reads on the reader pool holds up no other.
  const auto loads = SessionParts::current()->holderLoads();
  std::vector<QCoro::Task<void>> running;
  running.reserve(static_cast<std::size_t>(loads.size()));
  for (const auto& load : loads) running.push_back(load());
  for (auto& task : running) co_await std::move(task);
}

QCoro::Task<void> App::startAppOKInit() {
  if (startTasksStarted) co_return;
  startTasksStarted = true;
  auto parts = SessionParts::current();
  const QList<std::pair<QString, std::function<QCoro::Task<void>()>>> tasks{
      {u"initWindowsFile"_s, [this] { return initWindowsFile(); }},
      // No link service on this platform: there is never a link from before start-up.
      {u"updateUserNet"_s, [parts] { return parts->updateUserNet(); }},
      {u"recordUsageSnapshot"_s, [parts] { return parts->recordUsageSnapshot(u"local_loaded"_s); }},
      {u"autoSync"_s, [parts] { return parts->autoSync(); }},
      {u"updateNetPrivacyTime"_s,
       [parts]() -> QCoro::Task<void> {
         parts->updateNetPrivacyTime();
         co_return;
       }},
  };
  for (const auto& [name, run] : tasks) {
    try {
      auto task = run();
      co_await std::move(task);
    } catch (...) {
      // A named copy: lambdas cannot capture structured bindings before clang 16.
      const QString error = describe(std::current_exception()), taskName = name;
      ILogger::ifRegistered([&](ILogger& logger) { logger.error(u"start task "_s + taskName + u" failed"_s, error); });
    }
  }
  auto ready = parts->recordHomeReady(homeEntryPath);
  co_await std::move(ready);
}

QCoro::Task<void> App::initWindowsFile() {
  if (mainArguments.isEmpty()) co_return;
  const auto path = recipeFilePath(mainArguments.constFirst());
  mainArguments.clear();  // imported once per process
  if (!path) co_return;
  auto open = openRecipeFile ? openRecipeFile(*path) : CBChannel::instance()->openFile(*path);
  co_await std::move(open);
}

QCoro::Task<void> App::endUserSession() {
  SessionParts::current()->removeSessionServices();
  if (m_database) {
    m_database->close();
    m_database.reset();
  }
  m_notebookProblem.reset();
  ++m_sessionGeneration;
  m_sessionUserId = 0;
  AppFileManager::instance().resetUserPath();
  startTasksStarted = false;
  Q_EMIT sessionChanged();
  co_return;
}

bool App::isChSCUi() const {
  return languageInfo &&
         (languageInfo->languageType == LanguageType::zhSC || languageInfo->languageType == LanguageType::zhTC);
}

QString App::launchFile(const QStringList& arguments) {
  bool onlyFiles = false;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& arg = arguments.at(i);
    if (!onlyFiles && arg == u"--"_s) {
      onlyFiles = true;
      continue;
    }
    if (arg.isEmpty() || (!onlyFiles && arg.startsWith(QLatin1Char('-')))) continue;
    return QFileInfo(arg).absoluteFilePath();
  }
  return {};
}

void App::takeLaunchArguments(const QStringList& arguments) {
  mainArguments.clear();
  if (const QString file = launchFile(arguments); !file.isEmpty()) mainArguments << file;
}

std::optional<QString> App::recipeFilePath(const QString& argument) {
  if (argument.isEmpty()) return std::nullopt;
  const QFileInfo info(argument);
  // Relative names depend on where the program happened to start: not a hand-over.
  if (!info.isAbsolute()) return std::nullopt;
  if (!info.exists() || !info.isFile()) return std::nullopt;
  if (info.suffix().compare(u"cb1"_s, Qt::CaseInsensitive) != 0) return std::nullopt;
  const QString canonical = info.canonicalFilePath();
  if (canonical.isEmpty()) return std::nullopt;
  return canonical;
}
