#include "startup_warmup.h"

#include "base/util/fixed_library.h"

#include <QFontDatabase>
#include <QStringList>

#include <sched.h>

namespace {

void* fillFontDatabase(void*) {
  // Any call that needs the database fills it once for the whole process.
  (void)QFontDatabase::families();
  return nullptr;
}

void* openLibraries(void*) {
  // Kept loaded: the plug-ins that need them load next. One that is missing is the plug-in's
  // own error, reported when it loads.
  for (const char* soname : {"libQt6QuickControls2Impl.so.6", "libQt6QmlWorkerScript.so.6"})
    (void)fixed_library::openHandle(soname);
  return nullptr;
}

}  // namespace

StartupWarmup::StartupWarmup() { start(m_fonts, fillFontDatabase); }

void StartupWarmup::openLibraries() {
  if (!m_libraries.started) start(m_libraries, ::openLibraries);
}

StartupWarmup::~StartupWarmup() {
  for (Job* job : {&m_fonts, &m_libraries})
    if (job->started) pthread_join(job->thread, nullptr);
}

void StartupWarmup::start(Job& job, void* (*work)(void*)) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  cpu_set_t processors;
  CPU_ZERO(&processors);
  const int current = sched_getcpu();
  if (sched_getaffinity(0, sizeof processors, &processors) == 0 && current >= 0 && CPU_ISSET(current, &processors) &&
      CPU_COUNT(&processors) > 1) {
    CPU_CLR(current, &processors);
    pthread_attr_setaffinity_np(&attributes, sizeof processors, &processors);
  }
  job.started = pthread_create(&job.thread, &attributes, work, nullptr) == 0;
  pthread_attr_destroy(&attributes);
  // Without a thread the loader thread does the work itself, as it would anyway.
}
