/*
 * Carries a user session from start-up to sign-out on the application's side. initNeighbours sets
 * up monitoring, the API clients, analytics, the user controller and the importer's rule cache.
 * When a session is prepared, registerSessionServices publishes its holders in the global
 * registry, and removeSessionServices takes them out again at sign-out. The user controller
 * reaches this through AppUserSessionHost, which passes session steps on to the App and to
 * AppSessionParts. The holder set is the shared state: background loads and sync reloads keep weak
 * references to it, so they end quietly once it is gone.
 */
#include "app/session/app_session_parts.h"

#include "app/analytics/product_analytics_runtime.h"
#include "app/app.h"
#include "app/later_services.h"
#include "app/navigation/app_page.h"
#include "app/navigation/fallback_pages.h"
#include "app/navigation/navigator.h"
#include "app/session/app_telemetry.h"
#include "app/startup/bootstrap.h"
#include "base/file/app_file_manager.h"
#include "base/service/i_config.h"
#include "base/service/i_kv_data.h"
#include "base/service/i_logger.h"
#include "base/service/refresh_hub.h"
#include "base/service/service_registry.h"
#include "base/task/unhandled_task_error.h"
#include "controller/holder_share_recipe_store.h"
#include "controller/session_holders.h"
#include "controller/user_controller.h"
#include "data/db/dao_factory.h"
#include "data/db/my_database.h"
#include "data/net/api_clients.h"
#include "data/net/net_api_config.h"
#include "data/net/release_net_settings.h"
#include "data/settings/base_kv_data_data.h"
#include "functionality/image/disk_image_image_manager.h"
#include "functionality/image/image_mapping.h"
#include "functionality/image/image_repair.h"
#include "functionality/image/image_sync_driver.h"
#include "functionality/share/cb_file_help.h"
#include "functionality/share/i_share_ui.h"
#include "functionality/share/share_manager.h"
#include "image_compression/image_compression_task_manager.h"
#include "recipe_web_importer/recipe_web_importer_rule_cache.h"

#include <QCoroTimer>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// A holder's load, awaited where it reads in the background (the holder is not touched once
// that is under way).
template <typename Holder> QCoro::Task<void> loadHolder(Holder& holder) {
  // The choice is made at compile time: a holder with a reload() is awaited, any other is loaded
  // synchronously and the task is then already complete.
  if constexpr (requires { holder.reload(); }) {
    auto loading = holder.reload();
    co_await std::move(loading);
  } else {
    holder.load();
    co_return;
  }
}

// A holder as the sync's reload target: a reload is the holder's own load, while the set it
// belongs to is still the session's.
template <typename Holder> class HolderReload : public ISyncReloadTarget {
public:
  // The plain reference does not keep the holder alive; the weak pointer to its set tells whether
  // it may still be used, so both must belong to the same set.
  HolderReload(std::weak_ptr<SessionHolders> holders, Holder& holder) : m_holders(std::move(holders)), m_holder(holder) {}
  QCoro::Task<void> reloadAfterSync() override {
    // The holders may have gone with a sign-out meanwhile.
    if (!m_holders.lock()) co_return;
    auto loading = loadHolder(m_holder);
    co_await std::move(loading);
  }

private:
  std::weak_ptr<SessionHolders> m_holders;
  Holder& m_holder;
};

}  // namespace

bool RuntimeAnalyticsRecorder::isStarted() const { return bool(ProductAnalyticsRuntime::startedInstance()); }

// Gives an empty id while analytics has not started, so callers must accept an empty string.
QString RuntimeAnalyticsRecorder::newActionId() {
  auto runtime = ProductAnalyticsRuntime::startedInstance();
  return runtime ? runtime->newActionId() : QString();
}

// An event recorded before analytics has started is dropped, not queued.
void RuntimeAnalyticsRecorder::record(const AnalyticsEventDraft& event) {
  if (auto runtime = ProductAnalyticsRuntime::startedInstance()) runtime->record(event);
}

// The later services are optional: a null pointer is accepted, and each use below checks for it.
AppSessionParts::AppSessionParts(LaterServices* later) : m_later(later) {}

AppSessionParts::~AppSessionParts() = default;

bool AppSessionParts::isLogin() const {
  auto users = ServiceRegistry::global().isRegistered<UserController>() ? UserController::instance() : nullptr;
  return users && users->isLogin();
}

// 0 stands both for nobody signed in and for a signed-in user without an id, so it must not be
// taken as a real account.
qint64 AppSessionParts::userId() const {
  auto users = ServiceRegistry::global().isRegistered<UserController>() ? UserController::instance() : nullptr;
  return users && users->isLogin() ? users->userId().value_or(0) : 0;
}

QCoro::Task<void> AppSessionParts::imageCompressionInit() {
  // Picture compression is background work: when its store cannot be opened (a full disk)
  // the session opens without it, and pictures stay as they are.
  try {
    auto init = ImageCompressionTaskManager::instance().init();
    co_await std::move(init);
  } catch (const std::exception& e) {
    // The reason is copied out of the exception before logging, and the task still completes
    // normally, so start-up steps after it go on.
    const QString why = QString::fromUtf8(e.what());
    ILogger::ifRegistered([&](ILogger& log) { log.error(u"image_compression_init_failed "_s + why); });
  }
}

// Nothing of the previous session's picture work may reach the next one's database.
void AppSessionParts::imageRepairReset() {
  ImageRepairController::instance()->reset();
  ImageMappingService::instance()->resetSession();
  ImageCompressionTaskManager::instance().resetSession();
}

QCoro::Task<void> AppSessionParts::reconcileMappings() {
  auto mapping = ImageMappingService::instance()->reconcileMappings();
  co_await std::move(mapping);
}

// The mapping has just run in the same background pass; the scan need not run it again.
QCoro::Task<void> AppSessionParts::imageRepairRefresh() {
  auto scan = ImageRepairController::instance()->refresh(false);
  co_await std::move(scan);
}

// May run again for the same session: the holders and their registrations are made once, the
// recipe store is replaced on each call, and the picture services are added only where none is
// registered.
void AppSessionParts::registerSessionServices() {
  auto& registry = ServiceRegistry::global();
  // A second preparation without a sign-out keeps the holders and their registrations (a
  // second registration would be an error); they read the new database at their next load.
  if (!m_holders) {
    // The refresh hub is dereferenced at once, so it has to be in the registry before a session is
    // prepared.
    HolderContext context{DaoFactory::instance(), *registry.find<RefreshHub>(), m_analytics, m_settings};
    m_holders = std::make_shared<SessionHolders>(context);
    const std::shared_ptr<SessionHolders> holders = m_holders;
    holders->forEachObject([&](auto& member) {
      using T = std::remove_reference_t<decltype(member)>;
      // The pointer refers to one member but shares ownership of the whole set, so a registered
      // member keeps all holders alive until its entry is removed.
      registry.put<T>(std::shared_ptr<T>(holders, &member), {}, true);
    });
    holders->forEachHolder([&](auto& holder) {
      using T = std::remove_reference_t<decltype(holder)>;
      // Every holder registers under the same interface, and the key from its type keeps the
      // entries apart. The removal must use the same key.
      registry.put<ISyncReloadTarget>(std::make_shared<HolderReload<T>>(holders, holder), holderKey<T>(), true);
    });
  }
  // Recipe files and exports store through the session's recipe holder.
  registry.remove<IShareRecipeStore>();
  // The store keeps a plain pointer into the holder set, so it has to leave the registry before
  // the holders are released.
  IShareRecipeStore::registerInstance(std::make_shared<HolderShareRecipeStore>(&m_holders->recipes));
  // Pictures of this session: the import for screens, the upload before each sync pass.
  if (!IDiskImageManager::isRegistered())
    IDiskImageManager::registerInstance(std::make_shared<DiskImageImageManager>());
  if (m_later) m_later->images = IDiskImageManager::instance();
  if (!IImageUploadDriver::isRegistered())
    IImageUploadDriver::registerInstance(std::make_shared<ImageSyncDriver>(ImageSyncDriver::Ports::defaults()));
}

// Undoes registerSessionServices. The registry entries go before m_holders is reset, because the
// entries share ownership of the set and would otherwise keep it alive. With m_holders empty, the
// next preparation builds a fresh set.
void AppSessionParts::removeSessionServices() {
  auto& registry = ServiceRegistry::global();
  if (m_holders) {
    m_holders->forEachObject([&](auto& member) {
      registry.remove<std::remove_reference_t<decltype(member)>>({}, true);
    });
    m_holders->forEachHolder([&](auto& holder) {
      registry.remove<ISyncReloadTarget>(holderKey<std::remove_reference_t<decltype(holder)>>(), true);
    });
  }
  registry.remove<IShareRecipeStore>();
  m_holders.reset();
  // The picture upload belongs to the signed-in user's database.
  imageRepairReset();
  registry.remove<IImageUploadDriver>();
  registry.remove<IDiskImageManager>();
  if (m_later) m_later->images.reset();
}

// Returns the loads as functions to be started later; nothing is read here. Without a session the
// list is empty.
QList<std::function<QCoro::Task<void>()>> AppSessionParts::holderLoads() {
  QList<std::function<QCoro::Task<void>()>> loads;
  if (!m_holders) return loads;
  const std::weak_ptr<SessionHolders> weak = m_holders;
  m_holders->forEachHolder([&](auto& holder) {
    // The weak pointer is checked when the load starts, not when the list is made, so a load
    // started after the set has gone does nothing. The captures are read before the first
    // suspension.
    loads.append([weak, &holder]() -> QCoro::Task<void> {
      if (!weak.lock()) co_return;
      auto loading = loadHolder(holder);
      co_await std::move(loading);
    });
  });
  return loads;
}

// Completes without waiting for the import, which runs detached. The path is passed by value into
// the inner coroutine because the caller's reference may be gone by the time the import resumes.
QCoro::Task<void> AppSessionParts::importRecipeFile(const QString& path) {
  runDetached([](QString file) -> QCoro::Task<void> {
    auto open = CBFileHelp::openHandedOverFile(std::move(file));
    co_await std::move(open);
  }(path));
  co_return;
}

QCoro::Task<void> AppSessionParts::shareFile(const QString& path) {
  auto share = ShareManager::instance().shareFileToMore(path);
  co_await std::move(share);
}

QCoro::Task<void> AppSessionParts::updateUserNet() {
  if (ServiceRegistry::global().isRegistered<UserController>()) UserController::instance()->updateUserNet();
  co_return;
}

// Records nothing when analytics has not started or no database is open. Both counts are read
// before the first suspension, so the database is not used after the wait.
QCoro::Task<void> AppSessionParts::recordUsageSnapshot(const QString& state) {
  auto runtime = ProductAnalyticsRuntime::startedInstance();
  MyDatabase* db = App::instance()->database();
  if (!runtime || !db) co_return;
  const qint64 recipes = db->recipeDao().queryAllBeanCount();
  const qint64 plans = db->planDao().queryAllBeanCount();
  // The plan count goes before the recipe count here, the reverse of the order in which they are
  // read; swapped arguments would be easy to miss.
  auto record = runtime->recordUsageSnapshot(state, plans, recipes);
  co_await std::move(record);
}

QCoro::Task<void> AppSessionParts::autoSync() {
  if (!ServiceRegistry::global().isRegistered<UserController>()) co_return;
  auto users = UserController::instance();
  auto pass = users->backgroundSync();
  co_await std::move(pass);
}

void AppSessionParts::updateNetPrivacyTime() { runDetached(updateNoStateConfig()); }

QCoro::Task<void> AppSessionParts::recordHomeReady(const QString& entryPath) {
  auto runtime = ProductAnalyticsRuntime::startedInstance();
  if (!runtime) co_return;
  auto record = runtime->recordHomeReady(entryPath);
  co_await std::move(record);
}

// Fetches the shared configuration and passes its parts on: the privacy time to the settings, the
// importer's part to the rule cache. An exception from any step in the try block ends in the
// cache's failure record instead of reaching the caller, which matters because
// updateNetPrivacyTime runs this detached.
QCoro::Task<void> AppSessionParts::updateNoStateConfig() {
  auto cache = ServiceRegistry::global().isRegistered<RecipeWebImporterRuleCache>()
                   ? ServiceRegistry::global().find<RecipeWebImporterRuleCache>()
                   : nullptr;
  try {
    auto api = ApiCache::find<ConfigApi>();
    const QString address = IConfig::isRegistered() ? IConfig::instance()->noStateConfigUrl() : QString();
    auto fetch = api->getNoStateConfig(address);
    const std::optional<NoStateConfigInfo> answer = co_await std::move(fetch);
    // A missing or zero update time leaves the stored privacy time as it is.
    if (answer && answer->privacyInfo && answer->privacyInfo->updateTime.value_or(0) > 0) {
      auto store = BaseKvDataData::instance().updatePrivacyTimeSet(*answer->privacyInfo->updateTime);
      co_await std::move(store);
    }
    if (cache) {
      // The cache is updated even when there was no answer or no importer part; it then receives
      // nullopt.
      auto update = cache->updateFromManifest(answer ? answer->recipeWebImporter : std::nullopt);
      co_await std::move(update);
    }
    co_return;
  } catch (...) {
    if (cache) cache->recordManifestFetchFailure(StartupStages::describe(std::current_exception()));
  }
}

// The host is made once and reused by later controllers. It refers back to this object, so the
// parts must outlive every use of the host.
void AppSessionParts::installUserController() {
  if (!m_host) m_host = std::make_shared<AppUserSessionHost>(App::instance(), *this);
  auto controller = std::make_shared<UserController>(m_host);
  UserController::install(controller);
  handUserController(controller);
}

void AppSessionParts::handUserController(const std::shared_ptr<UserController>& controller) {
  if (m_later) m_later->user = controller;
}

// Runs the start-up steps in sequence, each awaited before the next. The network manager is lent
// by pointer to monitoring, the API clients, analytics and the rule cache, so it has to outlive
// them.
QCoro::Task<void> AppSessionParts::initNeighbours() {
  auto telemetry = AppTelemetry::initMonitoring(&m_network);
  co_await std::move(telemetry);
  // The server API clients, on the address of the release settings (a development run
  // points them at its own server).
  const auto net = ReleaseNetSettings::load(AppFileManager::instance().configPath());
  NetApiConfig::Options options;
  options.manager = &m_network;
  // An address in the release settings wins; the registered configuration is asked only when that
  // one is empty.
  options.apiBaseUrl =
      net.apiBaseUrl.isEmpty() && IConfig::isRegistered() ? IConfig::instance()->apiBaseUrl() : net.apiBaseUrl;
  options.debugUrl = BaseKvDataData::instance().debugUrl();
  // The setting is in MiB and the option in bytes: 8 becomes 8,388,608.
  options.maxAnswerBytes = net.maxAnswerMiB * 1024 * 1024;
  // A repeated start-up keeps the clients' set-up it made first and runs it again.
  if (!INetApiConfig::isRegistered()) INetApiConfig::registerInstance(std::make_shared<NetApiConfig>(options));
  INetApiConfig::instance()->init();
  auto analytics = AppTelemetry::initAnalytics(&m_network);
  co_await std::move(analytics);
  installUserController();
  // The web importer's shared rule cache, which the no-state configuration keeps current.
  if (!ServiceRegistry::global().isRegistered<RecipeWebImporterRuleCache>()) {
    ServiceRegistry::global().put<RecipeWebImporterRuleCache>(
        std::make_shared<RecipeWebImporterRuleCache>(RecipeWebImporterRuleCache::defaultSettings(&m_network)), {},
        true);
  }
  // The imports read the same cache the configuration updates.
  if (m_later) m_later->importerRules = ServiceRegistry::global().find<RecipeWebImporterRuleCache>();
}

AppUserSessionHost::AppUserSessionHost(std::shared_ptr<App> app, AppSessionParts& parts)
    : m_app(std::move(app)), m_parts(parts) {}

// The switch has no default, so a compiler can warn about a new entry path that is not handled;
// until it is, such a path reads as "local_session".
QString AppUserSessionHost::entryPathName(HomeEntryPath path) {
  switch (path) {
  case HomeEntryPath::login: return u"login"_s;
  case HomeEntryPath::register_: return u"register"_s;
  case HomeEntryPath::migration: return u"migration"_s;
  case HomeEntryPath::local_session: break;
  }
  return u"local_session"_s;
}

QCoro::Task<void> AppUserSessionHost::prepareUserSession(qint64 userId) {
  // The App is held weakly between calls and by a shared pointer during this one, so it cannot
  // vanish while the preparation is suspended.
  auto app = m_app.lock();
  if (!app) co_return;
  auto prepare = app->prepareUserSession(userId);
  co_await std::move(prepare);
}

QCoro::Task<void> AppUserSessionHost::activateUserSession(HomeEntryPath path) {
  auto app = m_app.lock();
  if (!app) co_return;
  // The entry path is set before activation so that work started by the activation already sees
  // the right one.
  app->homeEntryPath = entryPathName(path);
  auto activate = app->activateUserSession();
  co_await std::move(activate);
  // Analytics learns of the sign-in after the activation has completed; an activation that throws
  // is not reported as a sign-in.
  if (auto runtime = ProductAnalyticsRuntime::startedInstance()) {
    auto told = runtime->onAuthenticated();
    co_await std::move(told);
  }
}

// The pointer is not owned and may be null; fetch it again after a wait instead of keeping it,
// since a sign-out closes the database.
MyDatabase* AppUserSessionHost::openDatabase() {
  auto app = m_app.lock();
  return app ? app->database() : nullptr;
}

// The order matters: picture work is reset first, the loading page replaces the user's screens,
// and the base class finishes its part while the session services are still registered. Removing
// them last resets the picture work once more, which also covers work begun during the wait.
QCoro::Task<void> AppUserSessionHost::beforeSignOut() {
  m_parts.imageRepairReset();
  if (Navigator::instance()->isAttached()) FallbackPages::openLoading([]() -> QCoro::Task<void> { co_return; });
  auto close = BasicUserSessionHost::beforeSignOut();
  co_await std::move(close);
  m_parts.removeSessionServices();
}

QCoro::Task<void> AppUserSessionHost::analyticsSignedOut() {
  if (auto runtime = ProductAnalyticsRuntime::startedInstance()) {
    auto told = runtime->onSignedOut();
    co_await std::move(told);
  }
}

void AppUserSessionHost::closeDatabase() {
  // The App's end of a session: holders gone, database closed, folders reset, start tasks
  // armed again. It does not suspend, so it is over when this returns.
  if (auto app = m_app.lock()) runDetached(app->endUserSession());
}

// The sign-in page is shown at once in either case; the half-second wait and the message follow
// only when isTokeExp is set.
QCoro::Task<void> AppUserSessionHost::afterSignOut(bool isTokeExp) {
  if (auto app = m_app.lock()) app->startTasksStarted = false;
  if (Navigator::instance()->isAttached()) Navigator::instance()->replaceAll(AppPage::signInPage());
  if (isTokeExp) {
    auto wait = QCoro::sleepFor(std::chrono::milliseconds(500));
    co_await std::move(wait);
    showSnackBar(qtTrId("为了您的账号安全，请重新登录"));
  }
}

QCoro::Task<void> AppUserSessionHost::allRef(const AppControllerUpdateInfo& flags) {
  auto reload = flags.ref();
  co_await std::move(reload);
  // After a completed pass: an account that has no meal times anywhere gets the defaults.
  if (SessionHolders* holders = m_parts.holders()) {
    try {
      holders->mealTimes.addDefaultsForNewAccount();
    } catch (const std::exception& e) {
      // A failure to store the defaults is only logged, so the usage snapshot below is still
      // recorded.
      qWarning("meal times: the defaults were not stored: %s", e.what());
    }
  }
  auto snapshot = m_parts.recordUsageSnapshot(u"sync_complete"_s);
  co_await std::move(snapshot);
}

// Returns at once; the snapshot is written by a detached task.
void AppUserSessionHost::recordUsageSnapshot(const QString& name) { runDetached(m_parts.recordUsageSnapshot(name)); }

void AppUserSessionHost::showSnackBar(const QString& text) {
  if (IShareUi::isRegistered()) IShareUi::instance()->showSnackBar(text, 2, 0, false, std::nullopt);
}

void AppUserSessionHost::closeDialog() {
  auto navigator = Navigator::instance();
  // Without this check pop would act on whatever is on top, so a page could be closed instead of a
  // dialog.
  if (navigator->isKitDialogShowing()) navigator->pop();
}

void AppUserSessionHost::showForceUpdatePage() {
  if (Navigator::instance()->isAttached()) FallbackPages::openForceUpdate();
}

QCoro::Task<void> AppUserSessionHost::imageRepairPrompt() {
  if (!ServiceRegistry::global().isRegistered<ImageRepairController>()) co_return;
  auto prompt = ImageRepairController::instance()->showImageRepairAfterManualSync();
  co_await std::move(prompt);
}

// Hands the later services a newly built controller, so they do not go on using an earlier one.
void AppUserSessionHost::userControllerBuilt(const std::shared_ptr<UserController>& controller) {
  m_parts.handUserController(controller);
}
