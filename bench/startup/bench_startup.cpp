// Start-up: process start to the first frame and to "bootstrap.ready" (the stages done), over
// ten offscreen runs each, against the least Qt Quick Controls window started the same way.
// Prints the medians and the ratios to the peer.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <iostream>
#include <optional>
#include <vector>

namespace {

QTemporaryDir* g_home = nullptr;
std::vector<double> g_peerFrame, g_frame, g_ready;

struct Marks {
  std::optional<double> firstFrameMs;
  std::optional<double> readyMs;
};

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
    if (pending.isEmpty() && ((until == "ready" && marks.readyMs) || (until == "frame" && marks.firstFrameMs))) break;
    if (clock.elapsed() > 30000) break;
  }
  process.kill();
  process.waitForFinished(5000);
  return marks;
}

void BM_PeerFirstFrame(benchmark::State& state) {
  for (auto _ : state) {
    const Marks marks = timeRun(QStringLiteral(MINIMAL_WINDOW_PATH), "frame");
    if (!marks.firstFrameMs) {
      state.SkipWithError("the peer drew no frame");
      return;
    }
    g_peerFrame.push_back(*marks.firstFrameMs);
    state.SetIterationTime(*marks.firstFrameMs / 1000.0);
  }
}

void BM_SavorlarkReady(benchmark::State& state) {
  for (auto _ : state) {
    const Marks marks = timeRun(QStringLiteral(SAVORLARK_PATH), "ready");
    if (!marks.firstFrameMs || !marks.readyMs) {
      state.SkipWithError("the program did not get ready");
      return;
    }
    g_frame.push_back(*marks.firstFrameMs);
    g_ready.push_back(*marks.readyMs);
    state.SetIterationTime(*marks.readyMs / 1000.0);
  }
}

// One run of each first, so the folders exist and the files are in the page cache.
void warmUp() {
  timeRun(QStringLiteral(MINIMAL_WINDOW_PATH), "frame");
  timeRun(QStringLiteral(SAVORLARK_PATH), "ready");
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

BENCHMARK(BM_PeerFirstFrame)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavorlarkReady)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QTemporaryDir home;
  g_home = &home;
  warmUp();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const double peer = median(g_peerFrame), frame = median(g_frame), ready = median(g_ready);
  std::cout << "median of " << g_frame.size() << " offscreen runs\n";
  std::cout << "minimal Qt Quick Controls window, first frame: " << peer << " ms\n";
  std::cout << "savorlark, first frame: " << frame << " ms (" << (peer > 0 ? frame / peer : 0)
            << "x the peer; target <= 1.3)\n";
  std::cout << "savorlark, bootstrap.ready: " << ready << " ms (" << (peer > 0 ? ready / peer : 0)
            << "x the peer's first frame; target <= 1.6)\n";
  benchmark::Shutdown();
  return 0;
}
