#include "app/startup/startup_events.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <cstdio>
#include <ctime>

using namespace Qt::StringLiterals;

// Debug lines only when asked for (QT_LOGGING_RULES): standard error carries the event lines alone.
Q_LOGGING_CATEGORY(lcStartup, "savorlark.startup", QtInfoMsg)

namespace {
std::function<void(const QString&)>& lineSink() {
  static std::function<void(const QString&)> sink;
  return sink;
}
}  // namespace

QString StartupEvents::message(const QString& event, const QString& stage) {
  QString text = u"event="_s + event;
  if (!stage.isEmpty()) text += u" stage="_s + stage;
  return text;
}

void StartupEvents::emitEvent(const QString& event, const QString& stage, const QString& error,
                              const QString& stackTrace) {
  const QString text = message(event, stage);
  if (error.isEmpty()) {
    qCDebug(lcStartup).noquote() << text;
  } else {
    qCDebug(lcStartup).noquote() << text << u"error:"_s << error << u"stack:"_s << stackTrace;
  }
  const QString line = u"[savorlark.startup] "_s + text;
  if (lineSink()) {
    lineSink()(line);
    return;
  }
  std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
  std::fflush(stderr);
}

void StartupEvents::markStep(const char* step) {
  if (!lcStartup().isDebugEnabled()) return;
  static QElapsedTimer sinceFirst;
  if (!sinceFirst.isValid()) sinceFirst.start();
  // The main thread's processor time as well: on a busy machine the wall clock says little.
  // At the first mark it holds what the loader and the static constructors took.
  timespec cpu{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
  qCDebug(lcStartup, "step=%s ms=%.1f cpu_ms=%.1f", step, double(sinceFirst.nsecsElapsed()) / 1e6,
          double(cpu.tv_sec) * 1e3 + double(cpu.tv_nsec) / 1e6);
}

void StartupEvents::setLineSink(std::function<void(const QString&)> sink) { lineSink() = std::move(sink); }
