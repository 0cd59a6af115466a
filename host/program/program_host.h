#pragma once

#include <QtGlobal>

// Wires the program and runs it: main() makes the application object, then one of these.
// Each piece is made where the ones it needs exist, and they go in the reverse order (the
// program's objects before the plug-ins).
class ProgramHost {
 public:
  struct Options {
    // --self-test: a throw-away home, no single-instance relay, and the walk after the stages.
    bool selfTest = false;
    // When main() was entered, for the start-up's time.
    qint64 launchMs = 0;
  };

  explicit ProgramHost(Options options);

  // The program's exit code: the event loop's, or 1 when the window does not load or another
  // instance holds the notebooks; a second start that hands its file over returns the relay's.
  int exec();

 private:
  Options options_;
};
