#pragma once

#include <thread>

// Work that the window's load would otherwise do on the QML loader thread while the main thread
// waits for it, started on a thread of its own as soon as the application object exists, so it
// runs beside the services' set-up, the single-instance check and the engine's making. Today that
// is the font database: the Material style fills it while its plug-in loads (fontconfig's set-up
// and every installed font's description, about a third of the window's load); the database
// is shared and locked, so the loader thread then finds it filled, or waits for the rest.
// Made right after the application object and gone before it: the destructor waits for the
// thread, so a start that ends early (a second instance handing over its file) ends cleanly.
class StartupWarmup {
public:
  StartupWarmup();
  ~StartupWarmup();
  StartupWarmup(const StartupWarmup&) = delete;
  StartupWarmup& operator=(const StartupWarmup&) = delete;

private:
  std::thread m_thread;
};
