#pragma once

#include "base/service/service_registry.h"

#include <functional>
#include <memory>
#include <vector>

class ApiCache;
class App;
class AppFileManager;
struct LaterServices;
class AppTranslation;
class BaseKvDataData;
class BoxStore;
class CBChannel;
class DaoFactory;
class DeletedRecipeDao;
class DesktopWindowManager;
class HttpClientCache;
class IAnalyticsRecorder;
class ICookFilePages;
class ImageCompressionTaskManager;
class ImageFileValidator;
class ImageMappingService;
class ImageRepairController;
class ImportNetwork;
class KVData;
class MainShellPorts;
class Navigator;
class NoSqlData;
class OauthLoginHelp;
class RefreshHub;
class ScreenAwakeController;
class SessionParts;
class ShareManager;
class ShowRecipeSource;
class StorageAlerts;
class ThemeModel;
class UploadOkImageDao;

// The composition root: owns the process-wide services and makes them in the order they are
// declared here, each from the ones above it. Each is also registered (permanent) in the
// service registry so that the `X::instance()` accessors of code not yet handed its services
// find it; a look-up before the root exists fails with the service's name. main() owns the
// root for the life of the program; tests own one through AppTestEnv.
//
// A service a test registered before the root ran is used in place of the root's own (the
// root then neither makes nor wires that one). To swap a fake in afterwards, a test calls
// ServiceRegistry::replace.
//
// The preference file is registered by the root but read at its first look-up: its folder is
// known only once the start-up step has set the paths. Services that a start-up or session
// step builds later (the configuration, the API clients' set-up, the logger, the diagnostic
// log, analytics, the user controller and the session's holders) stay with that step; it
// registers them when built and hands them to `later`. Stage "no_auth_init" builds IKvData,
// DataProtection, the diagnostic log and its logger and IConfig; App::init the app channel,
// crash monitoring, INetApiConfig, analytics, the user controller (with IUsnSource and
// IStorageSession) and the web importer's rule cache; a session its holders, the sync's
// reload targets, the share store, the upload driver and the disk picture manager; the host
// the bootstrap controller, the share UI and the picture picker.
class AppServices {
public:
  explicit AppServices(ServiceRegistry& registry = ServiceRegistry::global());
  // Takes the root's registrations out of the registry, then the services go in the reverse
  // of their creation order.
  ~AppServices();
  AppServices(const AppServices&) = delete;
  AppServices& operator=(const AppServices&) = delete;

  // True while a root's services are registered in this registry.
  static bool isCreated(ServiceRegistry& registry = ServiceRegistry::global());

private:
  ServiceRegistry& m_registry;
  // How to take each registration out again, in creation order.
  std::vector<std::function<void()>> m_unregister;

  template <typename T, typename Make> std::shared_ptr<T> own(Make make);
  bool registerPreferenceFile();

public:
  // What start-up and session steps build after the root; made first, so that every service
  // below may be given it.
  const std::unique_ptr<LaterServices> later;
  // In creation order.
  const std::shared_ptr<AppFileManager> files;
  // Writers report a full disk here; the window tells the user.
  const std::shared_ptr<StorageAlerts> storageAlerts;
  // Whether the root registered the preference file (made and read at its first look-up).
  const bool preferenceFile;
  const std::shared_ptr<BoxStore> boxStore;
  const std::shared_ptr<KVData> kvData;
  const std::shared_ptr<BaseKvDataData> baseKvData;
  const std::shared_ptr<NoSqlData> noSqlData;
  const std::shared_ptr<UploadOkImageDao> uploadOkImages;
  const std::shared_ptr<DeletedRecipeDao> deletedRecipes;
  const std::shared_ptr<DaoFactory> daos;
  const std::shared_ptr<ShowRecipeSource> showRecipes;
  const std::shared_ptr<RefreshHub> refreshHub;
  // Screens record analytics through it; it records nothing until analytics has started.
  const std::shared_ptr<IAnalyticsRecorder> analytics;
  // Rebuilds both themes when "ThemeControllerTag" is refreshed; reads KVData at each
  // rebuild, so it may come before the preferences are loaded.
  const std::shared_ptr<ThemeModel> theme;
  const std::shared_ptr<Navigator> navigator;
  // What an opened recipe file holds is shown on pages of the navigator.
  const std::shared_ptr<ICookFilePages> cookFilePages;
  const std::shared_ptr<CBChannel> cbChannel;
  const std::shared_ptr<AppTranslation> translation;
  // The title bar follows the theme in force.
  const std::shared_ptr<DesktopWindowManager> window;
  const std::shared_ptr<ScreenAwakeController> screenAwake;
  const std::shared_ptr<ImageFileValidator> imageValidator;
  const std::shared_ptr<ImageCompressionTaskManager> imageCompression;
  // Maps the session's pictures to their compressed files as compression finishes.
  const std::shared_ptr<ImageMappingService> imageMapping;
  const std::shared_ptr<ImageRepairController> imageRepair;
  const std::shared_ptr<HttpClientCache> httpClients;
  // Filled by the API set-up step of start-up.
  const std::shared_ptr<ApiCache> apis;
  const std::shared_ptr<OauthLoginHelp> oauth;
  const std::shared_ptr<ShareManager> share;
  const std::shared_ptr<ImportNetwork> importNetwork;
  // The data access objects reach the session's database through the App.
  const std::shared_ptr<App> app;
  // The App's neighbours.
  const std::shared_ptr<SessionParts> sessionParts;
  // What the main window and the home page use of their neighbours (the QML singleton
  // ShellPorts).
  const std::shared_ptr<MainShellPorts> shellPorts;
};
