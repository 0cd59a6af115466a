#pragma once

#include <thread>

// Work that the window's load would otherwise do on the QML loader thread while the main thread
// waits for it, started on threads of their own as soon as the application object exists, so it
// runs beside the services' set-up, the single-instance check and the engine's making:
// - the font database: the Material style fills it while its plug-in loads (fontconfig's set-up
//   and every installed font's description, about a third of the window's load); the database
//   is shared and locked, so the loader thread then finds it filled, or waits for the rest;
// - the libraries under the style's and Qt Quick's plug-ins that nothing loads before the
//   window's load (the controls' implementation library, the worker script library), opened by
//   their fixed names and bound at once, so the plug-ins find them loaded.
// Made right after the application object and gone before it: the destructor waits for the
// threads, so a start that ends early (a second instance handing over its file) ends cleanly.
class StartupWarmup {
public:
  StartupWarmup();
  ~StartupWarmup();
  StartupWarmup(const StartupWarmup&) = delete;
  StartupWarmup& operator=(const StartupWarmup&) = delete;

private:
  std::thread m_fonts;
  std::thread m_libraries;
};
