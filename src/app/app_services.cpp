/*
 * Builds the services that live as long as the program, makes them available for look-up, and
 * undoes this at the end. The constructor's initializer list does the work: most entries call
 * own(), which takes a service already registered or makes one, registers it and notes how to take
 * it out again. C++ initialises members in declaration order, so the lambdas that capture this may
 * use only members declared above their own. The destructor runs the noted removals backwards; the
 * members then release their references, also last to first.
 */
#include "app/app_services.h"

#include "app/app.h"
#include "app/later_services.h"
#include "app/channels/cb_channel.h"
#include "app/i18n/app_translation.h"
#include "app/navigation/navigator.h"
#include "app/navigation/app_cook_file_pages.h"
#include "app/session/app_session_parts.h"
#include "app/shell/app_shell_ports.h"
#include "app/theme/theme_model.h"
#include "app/window/desktop_window_manager.h"
#include "app/window/screen_awake_controller.h"

#include "base/file/app_file_manager.h"
#include "base/file/storage_alerts.h"
#include "base/service/refresh_hub.h"
#include "controller/show_recipe_source.h"
#include "data/db/dao_factory.h"
#include "data/net/http_net_client.h"
#include "data/net/net_api_config.h"
#include "data/net/oauth_login_help.h"
#include "data/settings/base_kv_data_data.h"
#include "data/settings/box_store.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_data.h"
#include "data/settings/no_sql_table_manager.h"
#include "data/settings/preference_file.h"
#include "functionality/image/image_mapping.h"
#include "functionality/image/image_repair.h"
#include "functionality/share/share_image_fetcher.h"
#include "functionality/share/share_manager.h"
#include "image_compression/image_compression_task_manager.h"
#include "image_compression/image_file_validator.h"
#include "recipe_web_importer/import_network.h"

namespace {

// Registered last and taken out first: its presence means a whole root is alive.
struct AppServicesCreated {};

template <typename T> std::shared_ptr<T> makeNew() { return std::make_shared<T>(); }

}  // namespace

// When a T is already registered, make is not called and no removal is noted, so the root leaves
// that registration in place when it goes. A second root over the same registry would thus adopt
// the first one's services and take none of them out.
template <typename T, typename Make> std::shared_ptr<T> AppServices::own(Make make) {
  // A test put its own in place before the root ran: that one serves.
  if (m_registry.isRegistered<T>()) return m_registry.find<T>();
  std::shared_ptr<T> made = make();
  m_registry.put<T>(made, {}, true);
  // The removal names the object made here by its address, not just the type T; the bare pointer
  // does not keep the service alive.
  m_unregister.push_back([this, raw = static_cast<const void*>(made.get())] { m_registry.removeIfHolds<T>(raw); });
  return made;
}

// False when a PreferenceFile is already registered; no removal is noted then and that one stays.
// True says only that the factory is in place, not that the file could be read.
bool AppServices::registerPreferenceFile() {
  if (m_registry.isRegistered<PreferenceFile>()) return false;
  m_registry.lazyPut<PreferenceFile>(
      [] {
        auto file = std::make_shared<PreferenceFile>(PreferenceFile::defaultPath());
        file->load();
        return file;
      },
      {}, true);
  // Whatever the registry built is the root's.
  m_unregister.push_back([this] { m_registry.remove<PreferenceFile>({}, true); });
  return true;
}

// m_registry and m_unregister are declared before the services, so both are ready for the first
// own() call. Moving imageRepair above imageMapping, for example, would make its lambda
// dereference a member not yet initialised.
AppServices::AppServices(ServiceRegistry& registry)
    : m_registry(registry),
      later(std::make_unique<LaterServices>()),
      files(own<AppFileManager>(makeNew<AppFileManager>)),
      storageAlerts(own<StorageAlerts>(makeNew<StorageAlerts>)),
      preferenceFile(registerPreferenceFile()),
      boxStore(own<BoxStore>(makeNew<BoxStore>)),
      kvData(own<KVData>(makeNew<KVData>)),
      baseKvData(own<BaseKvDataData>(makeNew<BaseKvDataData>)),
      noSqlData(own<NoSqlData>(makeNew<NoSqlData>)),
      uploadOkImages(own<UploadOkImageDao>(makeNew<UploadOkImageDao>)),
      deletedRecipes(own<DeletedRecipeDao>(makeNew<DeletedRecipeDao>)),
      daos(own<DaoFactory>(makeNew<DaoFactory>)),
      showRecipes(own<ShowRecipeSource>([] { return std::make_shared<DaoShowRecipeSource>(); })),
      refreshHub(own<RefreshHub>(makeNew<RefreshHub>)),
      analytics(own<IAnalyticsRecorder>([] { return std::make_shared<RuntimeAnalyticsRecorder>(); })),
      theme(own<ThemeModel>([this] {
        auto model = std::make_shared<ThemeModel>();
        QObject::connect(refreshHub.get(), &RefreshHub::refreshed, model.get(), &ThemeModel::refreshedWith);
        return model;
      })),
      navigator(own<Navigator>(makeNew<Navigator>)),
      cookFilePages(own<ICookFilePages>([this] { return std::make_shared<AppCookFilePages>(*navigator); })),
      cbChannel(own<CBChannel>(makeNew<CBChannel>)),
      translation(own<AppTranslation>(makeNew<AppTranslation>)),
      window(own<DesktopWindowManager>([this] {
        auto manager = std::make_shared<DesktopWindowManager>();
        manager->followTheme(theme.get());
        return manager;
      })),
      screenAwake(own<ScreenAwakeController>(makeNew<ScreenAwakeController>)),
      imageValidator(own<ImageFileValidator>(makeNew<ImageFileValidator>)),
      imageCompression(own<ImageCompressionTaskManager>([this] {
        return std::make_shared<ImageCompressionTaskManager>(CompressionManagerPorts::defaults(*files, *kvData));
      })),
      imageMapping(own<ImageMappingService>([this] {
        return std::make_shared<ImageMappingService>(*imageCompression,
                                                     ImageMappingService::Ports::defaults(*files, *kvData));
      })),
      imageRepair(own<ImageRepairController>([this] {
        return std::make_shared<ImageRepairController>(
            ImageRepairController::Ports::defaults(*files, *imageValidator, *imageCompression, *imageMapping));
      })),
      httpClients(own<HttpClientCache>(makeNew<HttpClientCache>)),
      apis(own<ApiCache>(makeNew<ApiCache>)),
      oauth(own<OauthLoginHelp>(makeNew<OauthLoginHelp>)),
      share(own<ShareManager>([this] {
        // The callback holds its own reference to the file manager and asks for the folder each
        // time it runs: an empty string before the manager is initialised, afterwards
        // imageNetCache() with "share" appended.
        auto made = std::make_shared<ShareManager>();
        // Web pictures of share pictures and gallery shares, kept beside the network picture
        // cache; its folder is set during start-up, after this.
        made->setImageLoader(ShareImageFetcher::sharedLoader(
            [files = files] { return files->isInit() ? files->imageNetCache() + QStringLiteral("share") : QString(); }));
        return made;
      })),
      importNetwork(own<ImportNetwork>(makeNew<ImportNetwork>)),
      app(own<App>([this] {
        auto made = std::make_shared<App>();
        made->later = later.get();
        // Held weakly, so the DAOs do not keep the App alive. daos is declared before app and is
        // released after it; a database look-up once the App has gone gets nullptr, not a dangling
        // pointer.
        daos->setHolder([held = std::weak_ptr<App>(made)]() -> MyDatabase* {
          const auto owner = held.lock();
          return owner ? owner->database() : nullptr;
        });
        return made;
      })),
      sessionParts(own<SessionParts>([this] { return std::make_shared<AppSessionParts>(later.get()); })),
      shellPorts(own<MainShellPorts>([this] {
        // Nine services and later are dereferenced here, so this entry has to stay below them all.
        return std::make_shared<AppShellPorts>(AppShellPorts::Ports{
            *kvData, *noSqlData, *navigator, *files, *app, *sessionParts, *importNetwork, *oauth, *baseKvData,
            *later});
      })) {
  own<AppServicesCreated>(makeNew<AppServicesCreated>);
}

AppServices::~AppServices() {
  // Runs while the service members still hold their objects, since members are destroyed only
  // after the destructor's body. The marker this root noted last goes first, so isCreated() is
  // already false while the other entries are taken out.
  for (auto it = m_unregister.rbegin(); it != m_unregister.rend(); ++it) (*it)();
}

bool AppServices::isCreated(ServiceRegistry& registry) { return registry.isRegistered<AppServicesCreated>(); }
