// The program as main() starts it: the process-wide services, the single-instance relay, the
// platform thread and its plug-ins, the QML engine and the main window, in the order each
// needs the ones before it; then the event loop. The self-test runs over this same wiring.
#include "program_host.h"

#include "self_test.h"

#include "host_channels.h"
#include "image_compression/compression_engines.h"
#include "plugin_host.h"
#include "plugin_loader.h"
#include "host_log.h"
#include "handed_files.h"
#include "single_instance_relay.h"
#include "startup_warmup.h"

#include "app/app.h"
#include "base/task/call_on_thread.h"
#include "app/app_services.h"
#include "app/i18n/app_translation.h"
#include "app/i18n/language_info.h"
#include "app/later_services.h"
#include "app/startup/bootstrap.h"
#include "app/startup/bootstrap_app.h"
#include "app/startup/startup_events.h"
#include "app/ui/qml_root.h"
#include "app/window/desktop_window_manager.h"
#include "base/file/app_file_manager.h"
#include "base/service/service_registry.h"
#include "base/task/unhandled_task_error.h"
#include "data/info/info_tr.h"
#include "data/settings/kv_data.h"
#include "view/image/savorlark_image_provider.h"
#include "view/image_pick/image_picker_host.h"
#include "view/kit/dialog_kit.h"
#include "view/services/qml_services.h"
#include "view/share/desktop_file_dialog.h"
#include "view/share/desktop_share_ui.h"
#include "recipe_web_importer/webengine/recipe_web_engine_view.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickStyle>
#include <QQuickWindow>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// A start whose file the running instance could not take says so in a window of its own: it
// was most likely started from a file manager, where nothing shows what it writes out.
int tellFileNotHandedOver(const QString& file) {
  if (file.isEmpty()) return 1;
  const QString platform = QGuiApplication::platformName();
  if (platform == u"offscreen"_s || platform == u"minimal"_s) return 1;  // no one would see it
  AppTranslation::instance()->install(LanguageInfo::init(std::nullopt).locale);
  QQmlApplicationEngine engine;
  engine.setInitialProperties({{u"title"_s, infoTr(u"厨语手帖"_s)},
                               {u"message"_s, AppTranslation::fill(infoTr(u"正在运行的厨语手帖没有接收这个文件，请在其中打开它：%s"_s),
                                                                   {QDir::toNativeSeparators(file)})},
                               {u"okText"_s, infoTr(u"确定"_s)}});
  engine.loadData(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
ApplicationWindow {
  id: window
  property string message
  property string okText
  visible: true
  width: 440
  height: column.implicitHeight + 48
  ColumnLayout {
    id: column
    anchors.fill: parent
    anchors.margins: 24
    spacing: 16
    Label { text: window.message; wrapMode: Text.Wrap; Layout.fillWidth: true }
    Button {
      text: window.okText
      Layout.alignment: Qt.AlignRight
      focus: true
      onClicked: window.close()
      Keys.onReturnPressed: window.close()
      Keys.onEscapePressed: window.close()
    }
  }
}
)");
  if (engine.rootObjects().isEmpty()) return 1;
  QGuiApplication::exec();
  return 1;
}

// The share side of the screen: file dialogs and the clipboard, its snack bars and loading
// dialog shown by the dialog kit.
void installShareUi(QQmlEngine& engine, DialogKit* kit, LaterServices& later) {
  auto ui = std::make_shared<DesktopShareUi>();
  IShareUi::registerInstance(ui);
  // File dialogs open where their kind of file was last picked, across launches.
  DesktopFileDialog::setFolderMemory(DesktopFileDialog::folderMemoryIn(KVData::instance()));
  later.shareUi = ui;
  // The snack bar's button runs the action the share side keeps.
  const QJSValue actionOf = engine.evaluate(u"(function(ui) { return function() { ui.runSnackAction() } })"_s);
  const QJSValue onAction = actionOf.call({engine.newQObject(ui.get())});
  QJSEngine::setObjectOwnership(ui.get(), QJSEngine::CppOwnership);
  QObject::connect(
      ui.get(), &DesktopShareUi::snackBarRequested, kit,
      [kit, onAction](const QString& text, double duration, int delayMs, bool isError, const QString& actionLabel) {
        QVariantMap options{{u"duration"_s, duration},
                            {u"snackBarColor"_s, int(isError ? SnackBarColor::error : SnackBarColor::info)}};
        if (delayMs > 0) {
          options.insert(u"isDelay"_s, true);
          options.insert(u"delayMilliseconds"_s, delayMs);
        }
        if (!actionLabel.isEmpty()) {
          options.insert(u"actionText"_s, actionLabel);
          options.insert(u"onAction"_s, QVariant::fromValue(onAction));
        }
        kit->showSnackBar(text, options);
      });
  auto handle = std::make_shared<QPointer<LoadingDialogHandle>>();
  QObject::connect(ui.get(), &DesktopShareUi::loadDialogRequested, kit, [kit, handle](bool shown) {
    if (shown && !*handle) {
      *handle = new LoadingDialogHandle(kit);
      runDetached(kit->showLoadDialogTask(*handle, false));
    } else if (!shown && *handle) {
      (*handle)->close();
      (*handle)->deleteLater();
      *handle = nullptr;
    }
  });
}

}  // namespace

// What a started program holds, in the order it is made; it goes in the reverse order.
struct ProgramHost::Parts {
  StartupWarmup warmup;
  std::optional<AppServices> services;
  std::optional<UiServices> ui;
  std::optional<SingleInstanceRelay> relay;
  std::optional<PluginHost> host;
  std::optional<HandedFiles> handed;
  std::shared_ptr<BootstrapController> bootstrap;
  std::unique_ptr<IStoredImagePicker> pictures;
  std::optional<QQmlApplicationEngine> engine;
  QQuickWindow* window = nullptr;
};

ProgramHost::ProgramHost(Options options) : options_(std::move(options)) {}

ProgramHost::~ProgramHost() = default;

QQuickWindow* ProgramHost::window() const { return parts_ ? parts_->window : nullptr; }

DialogKit* ProgramHost::dialogs() const { return parts_ && parts_->ui ? parts_->ui->dialogs.get() : nullptr; }

BootstrapController* ProgramHost::bootstrap() const { return parts_ ? parts_->bootstrap.get() : nullptr; }

int ProgramHost::exec() {
  if (const int code = start(); code != 0 || !parts_ || !parts_->window) return code;
  if (options_.selfTest) self_test::startAfterStages(*parts_->bootstrap, parts_->window);
  const int rc = QGuiApplication::exec();
  if (options_.selfTest && rc == 0) self_test::line(u"passed"_s);
  return rc;
}

int ProgramHost::start() {
  parts_ = std::make_unique<Parts>();
  Parts& p = *parts_;
  StartupEvents::markStep("application");

  const bool checked = options_.checked;
  if (checked) {
    const QString home = self_test::homePath();
    AppFileManager::setPlatformFolders(AppFileManager::PlatformFolders{home + u"/support"_s, home + u"/tmp"_s,
                                                                       home + u"/Documents"_s, home + u"/config"_s});
  }
  // Every process-wide service exists before anything, QML included, looks one up.
  AppServices& services = p.services.emplace();
  // The window's dialog kit and the other services of the UI layer; they outlive the engine.
  UiServices& ui = p.ui.emplace(services);
  auto program = services.app;
  program->launchMs = options_.launchMs;
  program->takeLaunchArguments(options_.arguments);
  StartupEvents::markStep("services");

  // A checked run must run beside a normal instance, so it takes no part in the relay.
  // The lock beside the notebooks keeps two instances with different runtime folders off one
  // database.
  QString dataFolder;
  try {
    if (!checked) {
      AppFileManager::instance().initPath();
      dataFolder = AppFileManager::instance().documentsPath();
    }
  } catch (const std::exception& e) {
    hostWarning(u"The data folder for the single-instance lock is not known: "_s + QString::fromUtf8(e.what()));
  }
  SingleInstanceRelay& relay = p.relay.emplace(checked ? QString() : SingleInstanceRelay::defaultServerName(), dataFolder);
  const SingleInstanceRelay::Role role = checked ? SingleInstanceRelay::Role::Primary : relay.start();
  if (role == SingleInstanceRelay::Role::Secondary) {
    const int code = relay.handOver(options_.arguments);
    return code == 0 ? 0 : tellFileNotHandedOver(SingleInstanceRelay::fileArgument(options_.arguments));
  }
  if (role == SingleInstanceRelay::Role::Refused) {
    std::fprintf(stderr, "savorlark: another instance is using these notebooks and does not answer\n");
    return tellFileNotHandedOver(SingleInstanceRelay::fileArgument(options_.arguments));
  }
  StartupEvents::markStep("relay");
  p.warmup.openLibraries();

  // Made before the engine so the program's objects go first and the plug-ins last.
  PluginHost& host = p.host.emplace();
  host.start();
  // The plug-ins load after the first frame (nothing before it uses them); a path a later start
  // hands over before then waits for the file-open plug-in instead of finding no one.
  HandedFiles& handed = p.handed.emplace(relay, host);
  HostChannels::install(host);
  // They load on the platform thread, so the start-up stages run meanwhile; the program's calls
  // to them queue there behind the load.
  const auto loadPlugins = [&host, &handed] {
    PluginLoader::loadOnPlatformThread(host, QCoreApplication::applicationDirPath(), PluginLoader::defaultPlugins(),
                                       [&handed](const QList<PluginLoader::Outcome>&) {
                                         StartupEvents::markStep("plug-ins");
                                         handed.pluginsLoaded();
                                       });
  };
  // The compression engine reaches the codec plug-in over its channel; without the plug-in
  // the calls answer "not implemented" and the built-in engine serves.
  PixelmillWindows::registerWith(host);

  auto steps = StartupStages::programSteps(QStringLiteral(SAVORLARK_VERSION), QString::number(SAVORLARK_BUILD_NUMBER));
  if (checked) {
    steps.stageDone = [told = options_.stageDone](const QString& stage) {
      self_test::line(u"stage="_s + stage + u" ok"_s);
      if (told) told(stage);
    };
  }
  auto bootstrap = std::make_shared<BootstrapController>([steps] { return StartupStages::bootstrapApp(steps); });
  p.bootstrap = bootstrap;
  ServiceRegistry::global().put<BootstrapController>(bootstrap, {}, true);

  // The views' picture picking: the file dialog, then the import into the picture folder.
  p.pictures = DiskStoredImagePicker::withFileDialog();

  QQuickStyle::setStyle(QStringLiteral("Material"));
  QQmlApplicationEngine& engine = p.engine.emplace();
  StartupEvents::markStep("engine made");
  // Qt 6.4 does not look in the module resource prefix by itself; "import Savorlark" needs it.
  engine.addImportPath(u"qrc:/qt/qml"_s);
  QObject::connect(&engine, &QQmlApplicationEngine::warnings, qApp, [](const QList<QQmlError>& warnings) {
    for (const auto& w : warnings) {
      self_test::countQmlProblem();
      std::fprintf(stderr, "QML: %s\n", qPrintable(w.toString()));
    }
  });
  // A language switch shows every text again at once.
  QObject::connect(AppTranslation::instance().get(), &AppTranslation::languageChanged, &engine,
                   [&engine] { engine.retranslate(); });
  engine.addImageProvider(QString::fromLatin1(SavorlarkImageProvider::kId), new SavorlarkImageProvider([]() -> QString {
                            // Asked once a network picture is shown: from the picture loader's
                            // thread for an Image, from the main thread for the cards' pictures.
                            QString dir;
                            callOnThreadOf(QCoreApplication::instance(), [&dir] {
                              const AppFileManager& files = AppFileManager::instance();
                              if (files.isInit()) dir = files.imageNetCache();
                            });
                            return dir;
                          }));
  installShareUi(engine, ui.dialogs.get(), *services.later);
  StartupEvents::markStep("share ui");
  // Loads Qt WebEngine from the program's folders at the first page that needs its scripts run.
  services.later->headlessView =
      recipeWebEngineViewFactory(PluginLoader::searchDirs(QCoreApplication::applicationDirPath()));
  // QML's service singletons are these instances; the window's QML loads only after.
  handRootToQml(engine, services, ui);
  QmlServices::of(engine).hand<BootstrapController>(bootstrap.get());
  QmlServices::of(engine).hand<IStoredImagePicker>(p.pictures.get());
  // The developer route opens the component gallery; the self-test draws it once too.
  QString startRoute;
#ifdef SAVORLARK_DEV_ROUTES
  startRoute = qEnvironmentVariable("SAVORLARK_ROUTE");
#endif
  engine.setInitialProperties({{u"startRoute"_s, startRoute}, {u"selfTest"_s, checked}});
  StartupEvents::markStep("engine");
  engine.load(QUrl(u"qrc:/qt/qml/Savorlark/app/ui/Main.qml"_s));
  StartupEvents::markStep("window");
  if (engine.rootObjects().isEmpty()) {
    std::fprintf(stderr, "savorlark: the main window could not be loaded\n");
    return 1;
  }
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  if (!window) {
    std::fprintf(stderr, "savorlark: the root object is not a window\n");
    return 1;
  }
  p.window = window;
  host.setWindowHandle(window);
  DesktopWindowManager::instance()->setWindow(window);
  DesktopWindowManager::instance()->setMessenger(&host);
  program->messenger = &host;

  // The stages start after the bootstrap screen's first frame, so it shows at once.
  // Frames queued before the first is handled must not count again.
  auto firstFrameSeen = std::make_shared<bool>(false);
  QObject::connect(
      window, &QQuickWindow::frameSwapped, qApp,
      [firstFrameSeen, bootstrap, checked] {
        if (std::exchange(*firstFrameSeen, true)) return;
        StartupEvents::markStep("first frame");
        StartupEvents::emitEvent(QString::fromLatin1(StartupEvents::kFirstFrame));
        if (checked) self_test::recordFirstFrameMaps();
        bootstrap->start();
      },
      Qt::QueuedConnection);
  // The stages use no plug-in, and a library load on another thread holds up every one the stages
  // make (the keyring's): the plug-ins load once the stages are over, failed or not. Connected
  // before anything else that follows the stages, so what those start reaches them.
  auto pluginsAsked = std::make_shared<bool>(false);
  QObject::connect(bootstrap.get(), &BootstrapController::finished, qApp, [pluginsAsked, loadPlugins](bool) {
    if (!std::exchange(*pluginsAsked, true)) loadPlugins();
  });

  return 0;
}
