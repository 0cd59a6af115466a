// Entry point of the host: keeps the arguments, hands a second start's file to the running
// instance, starts the platform thread and the plug-ins, then the program's UI and the loop.
#include "program_host.h"
#include "self_test.h"

#include "app/startup/startup_events.h"
#include "base/task/malloc_arenas.h"
#include "base/time/clock.h"
#include "base/util/web_engine_process.h"

#include <QGuiApplication>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(SavorlarkPlugin)

using namespace Qt::StringLiterals;

int main(int argc, char* argv[]) {
  tuneMalloc();
  const qint64 launchMs = Clock::current().nowMs();
  StartupEvents::markStep("main");
  bool selfTest = false;
  for (int i = 1; i < argc; ++i) {
    if (qstrcmp(argv[i], "--self-test") == 0) selfTest = true;
  }
  if (selfTest) self_test::installMessageHandler();

  // Before the application object, without loading any of it: the shared OpenGL context and,
  // as root, the sandbox switch that Qt WebEngine's pages need when the first one comes.
  web_engine_process::prepare(argc, argv);
  // No QApplication: the file dialogs are Qt Quick's, so QtWidgets never loads.
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(u"Savorlark"_s);
  QGuiApplication::setApplicationVersion(QStringLiteral(SAVORLARK_VERSION));

  ProgramHost program({.arguments = QCoreApplication::arguments(), .checked = selfTest, .selfTest = selfTest,
                       .launchMs = launchMs});
  return program.exec();
}
