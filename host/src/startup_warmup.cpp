#include "startup_warmup.h"

#include "base/util/fixed_library.h"

#include <QFontDatabase>
#include <QStringList>

StartupWarmup::StartupWarmup()
    : m_fonts([] {
        // Any call that needs the database fills it once for the whole process.
        (void)QFontDatabase::families();
      }),
      m_libraries([] {
        // Kept loaded: the plug-ins that need them load next. One that is missing is the
        // plug-in's own error, reported when it loads.
        for (const char* soname : {"libQt6QuickControls2Impl.so.6", "libQt6QmlWorkerScript.so.6"})
          (void)fixed_library::openHandle(soname);
      }) {}

StartupWarmup::~StartupWarmup() {
  for (std::thread* thread : {&m_fonts, &m_libraries})
    if (thread->joinable()) thread->join();
}
