// Memory: the resident size of the program's main window over a notebook of 10,000 recipes,
// then after each page the self-test opens and closes in turn, and at the end of its walk;
// against the least Qt Quick Controls window in the Material style, started in the same run.
// Read from /proc/<pid>/status (VmRSS, VmHWM) at each line the self-test writes.

#include "bench_smoke.h"
#include "card_world.h"
#include "qml_page_harness.h"
#include "ratio_reporter.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const int kRecipes = benchSize(10000, 100);

// A field of /proc/<pid>/status in MB.
double statusMb(qint64 pid, const QByteArray& field) {
  QFile status(u"/proc/%1/status"_s.arg(pid));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith(QByteArray(field + ':'))) return line.mid(field.size() + 1).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

std::string loadAverage() {
  QFile file(u"/proc/loadavg"_s);
  if (!file.open(QIODevice::ReadOnly)) return "unknown";
  return file.readAll().split(' ').value(0).toStdString();
}

// A notebook file of kRecipes recipes, as the self-test's sample database.
QString makeNotebook(const QString& folder) {
  const QString path = folder + u"/notebook.sqlite"_s;
  QmlPageHarness environment;
  CardWorld world(path);
  world.db->transaction([&] { world.addRecipes(kRecipes, u"菜谱"_s); });
  return path;
}

struct Run {
  double peerMb = 0;
  std::optional<double> mainWindowMb;
  double endMb = 0;
  double peakMb = 0;
  bool passed = false;
  // The resident size after each page line, in the walk's order.
  std::vector<std::pair<std::string, double>> pages;
};

QProcessEnvironment environment(const QString& home) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
  env.insert(u"HOME"_s, home);
  env.insert(u"XDG_DATA_HOME"_s, home + u"/.local/share"_s);
  env.insert(u"XDG_CONFIG_HOME"_s, home + u"/.config"_s);
  env.insert(u"XDG_CACHE_HOME"_s, home + u"/.cache"_s);
  env.insert(u"XDG_RUNTIME_DIR"_s, home + u"/run"_s);
  env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"disabled:"_s);
  return env;
}

// Starts a program and hands each line of its standard error to `line` with the program's
// pid, until `line` says to stop or the program ends.
template <typename Line>
void follow(const QString& program, const QStringList& args, const QProcessEnvironment& env, Line line) {
  QProcess process;
  process.setProcessEnvironment(env);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setReadChannel(QProcess::StandardError);
  process.start(program, args);
  QByteArray pending;
  QElapsedTimer clock;
  clock.start();
  bool more = true;
  while (more && (process.state() != QProcess::NotRunning || process.bytesAvailable() > 0)) {
    process.waitForReadyRead(20);
    pending += process.readAllStandardError();
    qsizetype end;
    while (more && (end = pending.indexOf('\n')) >= 0) {
      more = line(process.processId(), pending.left(end));
      pending.remove(0, end + 1);
    }
    if (clock.elapsed() > 180000) break;
  }
  process.kill();
  process.waitForFinished(5000);
}

Run measure(const QString& notebook, const QString& home) {
  Run run;
  const QProcessEnvironment plain = environment(home);
  follow(QStringLiteral(MINIMAL_WINDOW_PATH), {}, plain, [&](qint64 pid, const QByteArray& line) {
    if (!line.endsWith("event=first_frame")) return true;
    // What the window holds once it has drawn, not its first allocations' peak.
    QThread::msleep(300);
    run.peerMb = statusMb(pid, "VmRSS");
    return false;
  });
  QProcessEnvironment env = plain;
  env.insert(u"SAVORLARK_SELF_TEST_DB"_s, notebook);
  follow(QStringLiteral(SAVORLARK_PATH), {u"--self-test"_s}, env, [&](qint64 pid, const QByteArray& line) {
    static const QByteArray mark = "[savorlark.self-test] ";
    const qsizetype at = line.indexOf(mark);
    if (at < 0) return true;
    const QByteArray what = line.mid(at + mark.size());
    const double rss = statusMb(pid, "VmRSS");
    run.peakMb = std::max(run.peakMb, statusMb(pid, "VmHWM"));
    // The first route the walk reports is the main window's, shown over the notebook.
    if (!run.mainWindowMb && what.startsWith("route=") && !what.startsWith("route=/splash")) run.mainWindowMb = rss;
    if (what.startsWith("page=")) run.pages.emplace_back(what.toStdString(), rss);
    run.endMb = rss;
    if (what == "passed") run.passed = true;
    return true;
  });
  return run;
}

Run g_run;

void memoryBench(benchmark::State& state) {
  QTemporaryDir folder;
  const QString notebook = makeNotebook(folder.path());
  for (auto _ : state) {
    QTemporaryDir home;
    g_run = measure(notebook, home.path());
    if (g_run.peerMb <= 0 || !g_run.mainWindowMb) {
      state.SkipWithError("a window did not show");
      return;
    }
    state.counters["peer_MB"] = g_run.peerMb;
    state.counters["main_window_MB"] = *g_run.mainWindowMb;
    state.counters["walk_end_MB"] = g_run.endMb;
    state.counters["peak_MB"] = g_run.peakMb;
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::string loadBefore = loadAverage();
  benchmark::RegisterBenchmark("memory/self_test_walk", memoryBench)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (g_run.mainWindowMb) {
    const double main = *g_run.mainWindowMb;
    std::printf("recipes: %d, load %s before, %s after\n", kRecipes, loadBefore.c_str(), loadAverage().c_str());
    std::printf("minimal window: %.1f MB\n", g_run.peerMb);
    std::printf("main window: %.1f MB (%.2fx the minimal window; target <= 3x)\n", main, main / g_run.peerMb);
    for (const auto& [page, rss] : g_run.pages) std::printf("  after %s: %.1f MB\n", page.c_str(), rss);
    std::printf("end of the walk (every page shown and closed): %.1f MB (%.2fx the main window; target <= 1.3x)%s\n",
                g_run.endMb, g_run.endMb / main, g_run.passed ? "" : ", the walk did not pass");
    std::printf("peak: %.1f MB\n", g_run.peakMb);
  }
  std::fflush(stdout);
  benchmark::Shutdown();
  return 0;
}
