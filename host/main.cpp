// Entry point of the host: keeps the arguments, hands a second start's file to the running
// instance, starts the platform thread and the plug-ins, then the program's UI and the loop.

#include "image_compression/compression_engines.h"
#include "plugin_host.h"
#include "plugin_loader.h"
#include "single_instance_relay.h"

#include "app/app_services.h"
#include "app/startup/no_auth_init.h"
#include "app/ui/qml_messages.h"
#include "base/task/unhandled_task_error.h"
#include "base/time/clock.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

using namespace Qt::StringLiterals;

Q_IMPORT_QML_PLUGIN(SavorlarkPlugin)

namespace {

int g_qmlProblems = 0;
QtMessageHandler g_previousHandler = nullptr;

// The self-test passes once a frame is drawn and the start-up steps have ended well.
struct SelfTestState {
  bool frameDrawn = false;
  int startupResult = -1;  // -1 running, 0 done, else failed
  void finishIfReady() const {
    if (!frameDrawn || startupResult < 0) return;
    const int rc = startupResult != 0 ? 4 : (g_qmlProblems == 0 ? 0 : 2);
    QTimer::singleShot(0, [rc] { QGuiApplication::exit(rc); });
  }
};
SelfTestState g_selfTest;

QCoro::Task<void> startProgram(NoAuthInit::Options options) {
  try {
    auto steps = NoAuthInit::run(std::move(options));
    co_await std::move(steps);
    g_selfTest.startupResult = 0;
  } catch (const std::exception& e) {
    NoAuthInit::reportEvent(u"no_auth_init failed: "_s + QString::fromUtf8(e.what()));
    g_selfTest.startupResult = 1;
  }
  g_selfTest.finishIfReady();
}

// In self-test mode every QML or JavaScript warning is a failure.
void selfTestMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (isQmlProblem(type, context)) ++g_qmlProblems;
  if (g_previousHandler) g_previousHandler(type, context, message);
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
  PluginLoader::load(host, QCoreApplication::applicationDirPath(), PluginLoader::defaultPlugins());
  // The compression engine reaches the codec plug-in over its channel; without the plug-in
  // the calls answer "not implemented" and the built-in engine serves.
  PixelmillWindows::registerWith(host);

  QQuickStyle::setStyle(u"Material"_s);
  QQmlApplicationEngine engine;
  QObject::connect(&engine, &QQmlApplicationEngine::warnings, &app, [](const QList<QQmlError>& warnings) {
    for (const auto& w : warnings) {
      ++g_qmlProblems;
      std::fprintf(stderr, "QML: %s\n", qPrintable(w.toString()));
    }
  });
  engine.load(QUrl(u"qrc:/qt/qml/Savorlark/app/ui/Main.qml"_s));
  if (engine.rootObjects().isEmpty()) {
    std::fprintf(stderr, "savorlark: the main window could not be loaded\n");
    return 1;
  }

  host.setWindowHandle(engine.rootObjects().constFirst());

  if (selfTest) {
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().constFirst());
    if (!window) {
      std::fprintf(stderr, "savorlark: the root object is not a window\n");
      return 1;
    }
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [] {
      g_selfTest.frameDrawn = true;
      g_selfTest.finishIfReady();
    }, Qt::QueuedConnection);
    QTimer::singleShot(30000, &app, [] {
      std::fprintf(stderr, "savorlark: no frame was drawn within 30 s\n");
      QGuiApplication::exit(3);
    });
  }
  // Started from the event loop, so the window is up while the steps run.
  QTimer::singleShot(0, &app, [launchMs] {
    runDetached(startProgram({QStringLiteral(SAVORLARK_VERSION), SAVORLARK_BUILD_NUMBER, launchMs}));
  });
  const int rc = app.exec();
  if (selfTest && rc == 0) std::fprintf(stderr, "savorlark: self-test passed\n");
  return rc;
}
