#include "startup_warmup.h"

#include <QFontDatabase>
#include <QStringList>

StartupWarmup::StartupWarmup()
    : m_thread([] {
        // Any call that needs the database fills it once for the whole process.
        (void)QFontDatabase::families();
      }) {}

StartupWarmup::~StartupWarmup() {
  if (m_thread.joinable()) m_thread.join();
}
