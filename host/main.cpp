// Entry point of the host: keeps the arguments, hands a second start's file to the running
// instance, starts the platform thread and the plug-ins, then the program's UI and the loop.

#include "host_channels.h"
#include "image_compression/compression_engines.h"
#include "plugin_host.h"
#include "plugin_loader.h"
#include "single_instance_relay.h"

#include "app/app.h"
#include "app/app_services.h"
#include "app/i18n/app_translation.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "app/startup/bootstrap.h"
#include "app/startup/bootstrap_app.h"
#include "app/startup/no_auth_init.h"
#include "app/startup/startup_events.h"
#include "app/ui/qml_messages.h"
#include "app/window/desktop_window_manager.h"
#include "base/file/app_file_manager.h"
#include "base/service/service_registry.h"
#include "base/task/unhandled_task_error.h"
#include "base/time/clock.h"
#include "view/image/savorlark_image_provider.h"

#include <QCoroSignal>
#include <QCoroTimer>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(SavorlarkPlugin)

using namespace Qt::StringLiterals;

namespace {

int g_qmlProblems = 0;
QtMessageHandler g_previousHandler = nullptr;

// In self-test mode every QML or JavaScript warning is a failure.
void selfTestMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (isQmlProblem(type, context)) ++g_qmlProblems;
  if (g_previousHandler) g_previousHandler(type, context, message);
}

void selfTestLine(const QString& what) {
  std::fprintf(stderr, "[savorlark.self-test] %s\n", qPrintable(what));
  std::fflush(stderr);
}

// Lets the window draw (a frame of the new route) before the next step. A frame (or 2 s)
// wakes a single-shot timer that is awaited: QCoro's timed wait for a signal uses its timer
// after it has gone when the signal comes twice before it resumes (a resize draws twice).
QCoro::Task<void> nextFrames(QQuickWindow* window) {
  for (int i = 0; i < 2; ++i) {
    QTimer wake;
    wake.setSingleShot(true);
    const auto frame = QObject::connect(
        window, &QQuickWindow::frameSwapped, &wake, [&wake] { wake.start(0); }, Qt::SingleShotConnection);
    wake.start(2000);
    window->requestUpdate();
    auto woken = qCoro(&wake, &QTimer::timeout);
    co_await std::move(woken);
    QObject::disconnect(frame);
  }
}

// After the stages: the first route, then each other named route pushed and popped. Exit 0
// only when every step worked without a QML warning.
QCoro::Task<void> selfTestRoutes(QQuickWindow* window) {
  int rc = 0;
  try {
    auto first = nextFrames(window);
    co_await std::move(first);
    auto navigator = Navigator::instance();
    if (navigator->currentRouteName() != u"/splash"_s) throw std::runtime_error("the first route is not /splash");
    selfTestLine(u"route=/splash page=shown"_s);
    for (const auto& page : AppPage::pages()) {
      if (page.name == u"/splash"_s) continue;
      const int before = g_qmlProblems;
      auto shown = navigator->pushNamed(page.name);
      auto drawn = nextFrames(window);
      co_await std::move(drawn);
      const bool ok = navigator->currentRouteName() == page.name && g_qmlProblems == before;
      if (navigator->currentRouteName() == page.name) {
        navigator->pop();
        co_await std::move(shown);
      }
      selfTestLine(u"route="_s + page.name + (ok ? u" ok"_s : u" failed"_s));
      if (!ok) rc = 5;
    }
    // The stand-in pages that other parts open directly.
    const QList<std::pair<QString, QVariantMap>> fallbacks{
        {u"pager/fallback/LoadingPager.qml"_s, {}},
        {u"pager/fallback/ErrorPage.qml"_s, {{u"errorText"_s, u"self-test"_s}}},
        {u"pager/fallback/FUpdatePager.qml"_s, {}},
    };
    for (const auto& [path, properties] : fallbacks) {
      const int before = g_qmlProblems;
      const int depth = navigator->depth();
      auto shown = navigator->push(AppPage::modulePage(path), properties);
      auto drawn = nextFrames(window);
      co_await std::move(drawn);
      const bool ok = navigator->depth() == depth + 1 && g_qmlProblems == before;
      navigator->pop();
      co_await std::move(shown);
      selfTestLine(u"page="_s + path + (ok ? u" ok"_s : u" failed"_s));
      if (!ok) rc = 5;
    }
    // The language page: to English and back, every text shown again at once.
    {
      const int before = g_qmlProblems;
      auto shown = navigator->push(AppPage::modulePage(u"pager/language/LanguagePage.qml"_s));
      auto drawn = nextFrames(window);
      co_await std::move(drawn);
      QObject* page = navigator->currentItem();
      auto* logic = page ? page->property("logic").value<QObject*>() : nullptr;
      auto* title = page ? page->findChild<QObject*>(u"titleText"_s) : nullptr;
      bool ok = logic && title;
      if (!ok) selfTestLine(u"language page not found"_s);
      if (ok) {
        const int previous = logic->property("selectedType").toInt();
        QMetaObject::invokeMethod(logic, "choose", Q_ARG(int, 0));
        auto english = nextFrames(window);
        co_await std::move(english);
        ok = title->property("text").toString() == u"Language"_s;
        if (!ok) selfTestLine(u"language page title: "_s + title->property("text").toString());
        QMetaObject::invokeMethod(logic, "choose", Q_ARG(int, previous));
        auto back = nextFrames(window);
        co_await std::move(back);
        ok = ok && logic->property("selectedType").toInt() == previous && g_qmlProblems == before;
      }
      navigator->pop();
      co_await std::move(shown);
      selfTestLine(u"page=pager/language/LanguagePage.qml english-and-back"_s + (ok ? u" ok"_s : u" failed"_s));
      if (!ok) rc = 5;
    }
  } catch (const std::exception& e) {
    selfTestLine(u"failed: "_s + QString::fromUtf8(e.what()));
    rc = 6;
  }
  if (rc == 0 && g_qmlProblems > 0) rc = 2;
  QTimer::singleShot(0, [rc] { QGuiApplication::exit(rc); });
}

}  // namespace

int main(int argc, char* argv[]) {
  const qint64 launchMs = Clock::current().nowMs();
  bool selfTest = false;
  for (int i = 1; i < argc; ++i) {
    if (qstrcmp(argv[i], "--self-test") == 0) selfTest = true;
  }
  if (selfTest) g_previousHandler = qInstallMessageHandler(selfTestMessageHandler);

  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(u"Savorlark"_s);
  QGuiApplication::setApplicationVersion(QStringLiteral(SAVORLARK_VERSION));

  // Every process-wide service exists before anything, QML included, looks one up.
  AppServices::create();
  auto program = App::instance();
  program->launchMs = launchMs;
  program->mainArguments = QCoreApplication::arguments().mid(1);
  program->mainArguments.removeAll(u"--self-test"_s);

  // The self-test must run beside a normal instance, so it takes no part in the relay.
  SingleInstanceRelay relay(selfTest ? QString() : SingleInstanceRelay::defaultServerName());
  if (!selfTest && relay.start() == SingleInstanceRelay::Role::Secondary) {
    return relay.handOver(QCoreApplication::arguments());
  }

  // Declared before the engine so the program's objects go first and the plug-ins last.
  PluginHost host;
  host.start();
  QObject::connect(&relay, &SingleInstanceRelay::pathReceived, &host, [&host](const QByteArray& path) {
    host.postCopyData(path + '\0');  // WM_COPYDATA carries the path NUL-terminated
  });
  HostChannels::install(host);
  PluginLoader::load(host, QCoreApplication::applicationDirPath(), PluginLoader::defaultPlugins());
  // The compression engine reaches the codec plug-in over its channel; without the plug-in
  // the calls answer "not implemented" and the built-in engine serves.
  PixelmillWindows::registerWith(host);

  auto steps = StartupStages::programSteps(QStringLiteral(SAVORLARK_VERSION), QString::number(SAVORLARK_BUILD_NUMBER));
  if (selfTest) steps.stageDone = [](const QString& stage) { selfTestLine(u"stage="_s + stage + u" ok"_s); };
  auto bootstrap = std::make_shared<BootstrapController>([steps] { return StartupStages::bootstrapApp(steps); });
  ServiceRegistry::global().put<BootstrapController>(bootstrap, {}, true);

  QQuickStyle::setStyle(QStringLiteral("Material"));
  QQmlApplicationEngine engine;
  // Qt 6.4 does not look in the module resource prefix by itself; "import Savorlark" needs it.
  engine.addImportPath(u"qrc:/qt/qml"_s);
  QObject::connect(&engine, &QQmlApplicationEngine::warnings, &app, [](const QList<QQmlError>& warnings) {
    for (const auto& w : warnings) {
      ++g_qmlProblems;
      std::fprintf(stderr, "QML: %s\n", qPrintable(w.toString()));
    }
  });
  // A language switch shows every text again at once.
  QObject::connect(AppTranslation::instance().get(), &AppTranslation::languageChanged, &engine,
                   [&engine] { engine.retranslate(); });
  engine.addImageProvider(QString::fromLatin1(SavorlarkImageProvider::kId), new SavorlarkImageProvider([]() -> QString {
                            // Asked from the picture loader's thread once a network picture is shown.
                            QString dir;
                            QMetaObject::invokeMethod(
                                QCoreApplication::instance(),
                                [&dir] {
                                  const AppFileManager& files = AppFileManager::instance();
                                  if (files.isInit()) dir = files.imageNetCache();
                                },
                                Qt::BlockingQueuedConnection);
                            return dir;
                          }));
  // The developer route opens the component gallery; the self-test draws it once too.
  QString startRoute;
#ifdef SAVORLARK_DEV_ROUTES
  startRoute = qEnvironmentVariable("SAVORLARK_ROUTE");
#endif
  engine.setInitialProperties({{u"startRoute"_s, startRoute}, {u"selfTest"_s, selfTest}});
  engine.load(QUrl(u"qrc:/qt/qml/Savorlark/app/ui/Main.qml"_s));
  if (engine.rootObjects().isEmpty()) {
    std::fprintf(stderr, "savorlark: the main window could not be loaded\n");
    return 1;
  }
  auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
  if (!window) {
    std::fprintf(stderr, "savorlark: the root object is not a window\n");
    return 1;
  }
  host.setWindowHandle(window);
  DesktopWindowManager::instance()->setWindow(window);
  DesktopWindowManager::instance()->setMessenger(&host);
  program->messenger = &host;

  // The stages start after the bootstrap screen's first frame, so it shows at once.
  // Frames queued before the first is handled must not count again.
  auto firstFrameSeen = std::make_shared<bool>(false);
  QObject::connect(
      window, &QQuickWindow::frameSwapped, &app,
      [firstFrameSeen, bootstrap] {
        if (std::exchange(*firstFrameSeen, true)) return;
        StartupEvents::emitEvent(QString::fromLatin1(StartupEvents::kFirstFrame));
        bootstrap->start();
      },
      Qt::QueuedConnection);

  if (selfTest) {
    QObject::connect(bootstrap.get(), &BootstrapController::finished, &app, [window](bool ok) {
      if (!ok) {
        QGuiApplication::exit(4);
        return;
      }
      runDetached(selfTestRoutes(window));
    });
    QTimer::singleShot(60000, &app, [] {
      std::fprintf(stderr, "savorlark: the self-test did not end within 60 s\n");
      QGuiApplication::exit(3);
    });
  }
  const int rc = app.exec();
  if (selfTest && rc == 0) selfTestLine(u"passed"_s);
  return rc;
}
