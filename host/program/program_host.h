#pragma once

#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

class BootstrapController;
class DialogKit;
class QQuickWindow;

// Wires the program and runs it: main() makes the application object, then one of these; the
// page walk's test makes one the same way and drives its window. Each piece is made where the
// ones it needs exist, and they go in the reverse order (the program's objects before the
// plug-ins).
class ProgramHost {
 public:
  struct Options {
    // The command line; a file named on it is opened, or handed to the running instance.
    QStringList arguments;
    // A throw-away home, no single-instance relay, every QML warning counted and the component
    // gallery drawn once behind the window: the program as --self-test and as the walk's test run.
    bool checked = false;
    // --self-test: the smoke check once the stages end, and the program exits with its result.
    bool selfTest = false;
    // When main() was entered, for the start-up's time.
    qint64 launchMs = 0;
    // Told as each start-up stage ends well.
    std::function<void(const QString& stage)> stageDone;
  };

  explicit ProgramHost(Options options);
  ~ProgramHost();
  ProgramHost(const ProgramHost&) = delete;
  ProgramHost& operator=(const ProgramHost&) = delete;

  // Wires the program and loads its window; the stages start at its first frame. 0 when the
  // window is up, else the exit code: 1 when the window does not load or another instance
  // holds the notebooks, or the relay's when a second start hands its file over.
  int start();
  // start(), then the event loop: the program's exit code.
  int exec();

  // Once started: the main window, its dialog kit, the start-up stages.
  [[nodiscard]] QQuickWindow* window() const;
  [[nodiscard]] DialogKit* dialogs() const;
  [[nodiscard]] BootstrapController* bootstrap() const;

 private:
  struct Parts;
  Options options_;
  std::unique_ptr<Parts> parts_;
};
