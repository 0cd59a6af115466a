// Start-up: process start to the first frame and to "bootstrap.ready" (the stages done), over
// fifteen offscreen runs, against the least Qt Quick Controls window started the same way.
// The two start by turns, so a change in the machine's load reaches both alike. Prints the
// medians, the ratios to the peer (of the medians, and the median of each pair's ratio), the
// shared objects each has mapped by then and the machine's load before and after.

#include "bench_smoke.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <iostream>
#include <optional>
#include <vector>

namespace {

QTemporaryDir* g_home = nullptr;
QString g_program = QStringLiteral(SAVORLARK_PATH);
std::vector<double> g_peerFrame, g_frame, g_ready;

struct Marks {
  std::optional<double> firstFrameMs;
  std::optional<double> readyMs;
  int sharedObjects = 0;  // mapped when the awaited line came
};

// The shared objects a running process has mapped.
int mappedSharedObjects(qint64 pid) {
  QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
  if (!maps.open(QIODevice::ReadOnly)) return 0;
  QSet<QByteArray> files;
  for (const QByteArray& line : maps.readAll().split('\n')) {
    const qsizetype slash = line.indexOf('/');
    if (slash >= 0 && line.indexOf(".so", slash) >= 0) files.insert(line.mid(slash));
  }
  return int(files.size());
}

// The machine's load average over the last minute, as uptime shows it.
std::string loadAverage() {
  QFile file(QStringLiteral("/proc/loadavg"));
  if (!file.open(QIODevice::ReadOnly)) return "unknown";
  return file.readAll().split(' ').value(0).toStdString();
}
int g_peerObjects = 0, g_objects = 0;

// Starts the program in a throwaway home and times the lines it writes until `until`.
Marks timeRun(const QString& program, const QByteArray& until) {
  QProcess process;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  const QString home = g_home->path();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  env.insert(QStringLiteral("HOME"), home);
  env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
  env.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
  process.setProcessEnvironment(env);
  // The marks come on standard error: wait on that channel, or each wait runs its whole time-out
  // and every mark lands on the next 50 ms.
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setReadChannel(QProcess::StandardError);
  Marks marks;
  QElapsedTimer clock;
  clock.start();
  process.start(program, {});
  QByteArray pending;
  while (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0) {
    process.waitForReadyRead(50);
    pending += process.readAllStandardError();
    qsizetype end;
    while ((end = pending.indexOf('\n')) >= 0) {
      const QByteArray line = pending.left(end);
      pending.remove(0, end + 1);
      const double now = double(clock.nsecsElapsed()) / 1e6;
      if (line.contains("event=bootstrap.first_frame") || line.endsWith("event=first_frame")) marks.firstFrameMs = now;
      if (line.contains("event=bootstrap.ready")) marks.readyMs = now;
    }
    if (pending.isEmpty() && ((until == "ready" && marks.readyMs) || (until == "frame" && marks.firstFrameMs))) {
      marks.sharedObjects = mappedSharedObjects(process.processId());
      break;
    }
    if (clock.elapsed() > 30000) break;
  }
  process.kill();
  process.waitForFinished(5000);
  return marks;
}

// Each iteration starts the peer, then the program; the time is the program's to ready.
void BM_StartupByTurns(benchmark::State& state) {
  for (auto _ : state) {
    const Marks peer = timeRun(QStringLiteral(MINIMAL_WINDOW_PATH), "frame");
    if (!peer.firstFrameMs) {
      state.SkipWithError("the peer drew no frame");
      return;
    }
    const Marks marks = timeRun(g_program, "ready");
    if (!marks.firstFrameMs || !marks.readyMs) {
      state.SkipWithError("the program did not get ready");
      return;
    }
    g_peerFrame.push_back(*peer.firstFrameMs);
    g_peerObjects = peer.sharedObjects;
    g_frame.push_back(*marks.firstFrameMs);
    g_ready.push_back(*marks.readyMs);
    g_objects = marks.sharedObjects;
    state.SetIterationTime(*marks.readyMs / 1000.0);
  }
}

// One run of each first, so the folders exist and the files are in the page cache.
void warmUp() {
  timeRun(QStringLiteral(MINIMAL_WINDOW_PATH), "frame");
  timeRun(g_program, "ready");
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The median of the ratios of runs made side by side.
double pairedRatio(const std::vector<double>& mine, const std::vector<double>& peer) {
  std::vector<double> ratios;
  for (size_t i = 0; i < mine.size() && i < peer.size(); ++i)
    if (peer[i] > 0) ratios.push_back(mine[i] / peer[i]);
  return median(ratios);
}

BENCHMARK(BM_StartupByTurns)->Iterations(benchSize(15, 2))->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // Another build of the program (with its plug-ins beside it) to compare with this one.
  const QString other = qEnvironmentVariable("SAVORLARK_BENCH_PROGRAM");
  if (!other.isEmpty()) g_program = other;
  QTemporaryDir home;
  g_home = &home;
  const std::string loadBefore = loadAverage();
  warmUp();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const double peer = median(g_peerFrame), frame = median(g_frame), ready = median(g_ready);
  std::cout << "median of " << g_frame.size() << " offscreen runs\n";
  std::cout << "minimal Qt Quick Controls window, first frame: " << peer << " ms\n";
  std::cout << "savorlark, first frame: " << frame << " ms (" << (peer > 0 ? frame / peer : 0)
            << "x the peer; " << pairedRatio(g_frame, g_peerFrame) << "x run by run; target <= 1.3)\n";
  std::cout << "savorlark, bootstrap.ready: " << ready << " ms (" << (peer > 0 ? ready / peer : 0)
            << "x the peer's first frame; " << pairedRatio(g_ready, g_peerFrame)
            << "x run by run; target <= 1.6)\n";
  std::cout << "shared objects mapped: savorlark at ready " << g_objects << ", the peer at its first frame "
            << g_peerObjects << "\n";
  std::cout << "load average (1 min): " << loadBefore << " before, " << loadAverage() << " after\n";
  benchmark::Shutdown();
  return 0;
}
