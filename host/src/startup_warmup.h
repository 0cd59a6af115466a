#pragma once

#include <pthread.h>

// Work that the window's load would otherwise do on the QML loader thread while the main thread
// waits for it, started on threads of their own as soon as the application object exists, so it
// runs beside the services' set-up, the single-instance check and the engine's making:
// - the font database: the Material style fills it while its plug-in loads (fontconfig's set-up
//   and every installed font's description, about a third of the window's load); the database
//   is shared and locked, so the loader thread then finds it filled, or waits for the rest;
// - the libraries under the style's and Qt Quick's plug-ins that nothing loads before the
//   window's load (the controls' implementation library, the worker script library), opened by
//   their fixed names and bound at once, so the plug-ins find them loaded.
// The threads keep off the processor the main thread is on: the scheduler tends to start a new
// thread there, and the main thread then waits for it (a few milliseconds at each start).
// Made right after the application object and gone before it: the destructor waits for the
// threads, so a start that ends early (a second instance handing over its file) ends cleanly.
class StartupWarmup {
public:
  // Starts on the font database.
  StartupWarmup();
  // Starts on the libraries. Called once the single-instance check is over: binding a library
  // at once holds up the lazy binding of the check's first network calls on the main thread.
  void openLibraries();
  ~StartupWarmup();
  StartupWarmup(const StartupWarmup&) = delete;
  StartupWarmup& operator=(const StartupWarmup&) = delete;

private:
  struct Job {
    pthread_t thread{};
    bool started = false;
  };
  Job m_fonts;
  Job m_libraries;

  static void start(Job& job, void* (*work)(void*));
};
