// Memory: the resident size of the program's main window over a notebook of 10,000 recipes,
// then after each page the program's walk test opens and closes in turn, and at the end of the
// walk; against the least Qt Quick Controls window in the Material style, started in the same
// run. Read from /proc/<pid>/status (VmRSS, VmHWM) at each row the walk reports, with the time
// each row took; the main window and the end as the walk reads them itself, once idle. Then, in this process, what twenty rounds of opening and
// closing the detail page and the editor through the navigator's page stack leave behind.

#include "bench_smoke.h"
#include "card_world.h"
#include "navigator_window.h"
#include "qml_page_harness.h"
#include "ratio_reporter.h"
#include "resident_memory.h"

#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "base/file/app_file_manager.h"
#include "base/task/malloc_arenas.h"
#include "pager/details/details_logic.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const int kRecipes = benchSize(10000, 100);
const int kRounds = benchSize(20, 3);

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

// A notebook file of kRecipes recipes, as the walk's sample notebook.
QString makeNotebook(const QString& folder) {
  const QString path = folder + u"/notebook.sqlite"_s;
  QmlPageHarness environment;
  CardWorld world(path);
  world.db->transaction([&] { world.addRecipes(kRecipes, u"菜谱"_s); });
  return path;
}

struct Step {
  std::string what;
  double rssMb = 0;
  qint64 ms = 0;  // since the line before
};

struct Run {
  double peerMb = 0;
  std::optional<double> mainWindowMb;
  double endMb = 0;
  double peakMb = 0;
  bool passed = false;
  // From the main window's line to the last line.
  qint64 walkMs = 0;
  // The resident size after each page line, in the walk's order.
  std::vector<std::pair<std::string, double>> pages;
  // Every line of the walk.
  std::vector<Step> steps;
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
  env.insert(u"SAVORLARK_WALK_NOTEBOOK"_s, notebook);
  QElapsedTimer clock;
  clock.start();
  qint64 lastMs = 0;
  qint64 mainWindowAt = 0;
  // The size the start and the last row read themselves once idle (a line before their row's),
  // in MB.
  std::optional<double> reported;
  // QtTest's rows on standard error: "PASS   : TestProgramWalk::routes(/main)", then the totals.
  follow(QStringLiteral(WALK_PATH), {u"-o"_s, u"/dev/stderr,txt"_s}, env, [&](qint64 pid, const QByteArray& line) {
    if (line.startsWith("Totals: ")) {
      run.passed = line.contains(" 0 failed");
      return false;
    }
    if (line.startsWith("QINFO  : ") && line.contains(" resident_kb=")) {
      reported = line.mid(line.indexOf("resident_kb=") + 12).trimmed().toDouble() / 1024.0;
      return true;
    }
    if (!line.startsWith("PASS   : ") && !line.startsWith("SKIP   : ") && !line.startsWith("FAIL!  : ")) return true;
    const QByteArray what = line.mid(line.indexOf("::") + 2);
    const double rss = std::exchange(reported, std::nullopt).value_or(statusMb(pid, "VmRSS"));
    run.peakMb = std::max(run.peakMb, statusMb(pid, "VmHWM"));
    const qint64 now = clock.elapsed();
    run.steps.push_back({what.toStdString(), rss, now - lastMs});
    lastMs = now;
    // The start row ends on the main window, shown over the notebook, and the last row on the
    // walk's end: both once the program is idle (what closed pages held handed back, as a
    // moment after a user closed a page), read by the walk itself; the rows between are read as
    // they come.
    if (!run.mainWindowMb && what.startsWith("start()")) {
      run.mainWindowMb = rss;
      mainWindowAt = now;
    }
    if (run.mainWindowMb) run.walkMs = now - mainWindowAt;
    if (what.contains('(') && !what.endsWith("()")) run.pages.emplace_back(what.toStdString(), rss);
    // The walk's last row, not the last line: cleanupTestCase() has torn the program down.
    if (what.startsWith("idleAtTheEnd()")) run.endMb = rss;
    return true;
  });
  return run;
}

Run g_run;

// Twenty rounds of the detail page and the editor over a notebook of kRecipes recipes, opened
// and closed through the navigator as the program's pages are, in this process set up as the
// program's main() sets itself up. The first round is not counted:
// it fills the component cache and the pictures' first decode.
struct Rounds {
  double beforeMb = 0;
  double afterMb = 0;
  int rounds = 0;
  bool ok = false;
};
Rounds g_rounds;

// The page's drawing ends and the program has handed back what the closed pages held: the
// navigator does so a moment after a page goes, and is idle once it has, as the walk reads its
// rows. A fixed wait read some rounds before the release had run on a loaded machine.
void settleAndRelease(NavigatorWindow& w) {
  w.harness->settle();
  // The pop's leaving move starts on a later frame.
  QTest::qWait(100);
  QElapsedTimer waited;
  waited.start();
  while (Navigator::instance()->isReleasing() && waited.elapsed() < 5000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QThread::msleep(5);
  }
  w.harness->settle();
}

// A recipe as the detail page shows one at its fullest: ingredient lines, steps with pictures
// and records.
QString addShownRecipe(CardWorld& world) {
  RecipeInfo r = RecipeInfo::newRecipe();
  r.recipeName = u"大菜"_s;
  r.recipeDescription = u"用菜谱1和菜谱22做底。"_s;
  QList<FoodInfo> lines{FoodInfo(true, u"食材"_s, std::nullopt)};
  for (int i = 0; i < 20; ++i) lines << FoodInfo(false, u"菜谱"_s + QString::number(i * 7), QString::number(i + 1) + u" g"_s);
  r.foodList = lines;
  QList<StepInfo> steps;
  for (int i = 0; i < 12; ++i) {
    const QString name = u"local_round_step"_s + QString::number(i) + u".jpg"_s;
    QImage picture(640, 480, QImage::Format_RGB32);
    picture.fill(QColor::fromHsv((i * 29) % 360, 120, 220));
    if (const auto path = PathExtension::localPath(name)) {
      QDir().mkpath(QFileInfo(*path).path());
      picture.save(*path, "JPG", 80);
    }
    steps << StepInfo(name, u"第"_s + QString::number(i + 1) + u"步：小火慢炖。"_s);
  }
  r.stepList = steps;
  world.db->recipeDao().addBean(r);
  for (int i = 0; i < 10; ++i)
    world.h->recipes.addExpFromData(ExperienceInfo::newData(r.uid, u"做了一次"_s + QString::number(i), std::nullopt));
  return r.uid;
}

// One round: the detail page until its recipe and steps show, closed; the editor over the same
// recipe until it is ready, closed. False when a page did not show.
bool round(NavigatorWindow& w, CardWorld& world, const QString& uid) {
  auto navigator = Navigator::instance();
  const int depth = navigator->depth();
  auto details = navigator->push(DetailsLogic::pageUrl(), DetailsLogic::recipeArguments(uid));
  auto* logic = navigator->currentItem() ? navigator->currentItem()->property("logic").value<DetailsLogic*>() : nullptr;
  if (!logic || !QTest::qWaitFor([logic] { return logic->pagerState() == 1 && logic->stepPagerState() == 1; }, 10000))
    return false;
  w.harness->settle();
  navigator->pop();
  settleAndRelease(w);
  QVariantMap arguments = AppPage::editRecipeParameters(1);
  if (const auto recipe = world.h->recipes.getRecipe(uid, true)) arguments.insert(u"recipeInfo"_s, QVariant::fromValue(*recipe));
  auto editor = navigator->pushNamed(u"/edit_recipe"_s, arguments);
  QObject* editLogic = navigator->currentItem() ? navigator->currentItem()->property("logic").value<QObject*>() : nullptr;
  if (!editLogic || !QTest::qWaitFor([editLogic] { return editLogic->property("ready").toBool(); }, 10000)) return false;
  w.harness->settle();
  navigator->pop();
  settleAndRelease(w);
  return navigator->depth() == depth;
}

void roundsBench(benchmark::State& state) {
  for (auto _ : state) {
    auto w = std::make_unique<NavigatorWindow>();
    CardWorld world;
    world.db->transaction([&] { world.addRecipes(kRecipes, u"菜谱"_s); });
    const QString uid = addShownRecipe(world);
    world.h->loadAll();
    w->harness->provide<SessionParts>(std::make_shared<WorldSession>(world));
    if (!w->show(1280, 900)) {
      state.SkipWithError("the page stack did not load");
      return;
    }
    w->open(u"pager/fallback/LoadingPager.qml"_s);
    if (!round(*w, world, uid)) {
      state.SkipWithError("a page did not show");
      return;
    }
    g_rounds.beforeMb = residentMb().first;
    g_rounds.ok = true;
    for (g_rounds.rounds = 0; g_rounds.rounds < kRounds && g_rounds.ok; ++g_rounds.rounds) g_rounds.ok = round(*w, world, uid);
    g_rounds.afterMb = residentMb().first;
    if (!g_rounds.ok) state.SkipWithError("a page did not show in a round");
    state.counters["before_MB"] = g_rounds.beforeMb;
    state.counters["after_MB"] = g_rounds.afterMb;
    w->close();
    w.reset();
  }
}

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
    if (g_run.endMb <= 0) {
      state.SkipWithError("the walk did not reach its end");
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
  QmlPageHarness::setModelTester(false);
  // The rounds run in this process: with the program's allocator settings.
  tuneMalloc();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::string loadBefore = loadAverage();
  benchmark::RegisterBenchmark("memory/program_walk", memoryBench)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("memory/detail_and_editor_rounds", roundsBench)->Iterations(1)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (g_run.mainWindowMb) {
    const double main = *g_run.mainWindowMb;
    std::printf("recipes: %d, load %s before, %s after\n", kRecipes, loadBefore.c_str(), loadAverage().c_str());
    std::printf("minimal window: %.1f MB\n", g_run.peerMb);
    std::printf("main window and the end of the walk read once the program is idle: after the navigator handed back "
                "what the closed pages held, as it does a moment after a page closes\n");
    std::printf("main window: %.1f MB (%.2fx the minimal window; target <= 3x)\n", main, main / g_run.peerMb);
    for (const auto& [page, rss] : g_run.pages) std::printf("  after %s (read as it came): %.1f MB\n", page.c_str(), rss);
    std::printf("end of the walk (every page shown and closed): %.1f MB (%.2fx the main window; target <= 1.3x)%s\n",
                g_run.endMb, g_run.endMb / main, g_run.passed ? "" : ", the walk did not pass");
    std::printf("peak: %.1f MB\n", g_run.peakMb);
    std::printf("walk: %.1f s from the main window to its end (limit 60 s)%s\n", g_run.walkMs / 1000.0,
                g_run.passed ? "" : ", not ended");
    std::vector<Step> slowest = g_run.steps;
    std::sort(slowest.begin(), slowest.end(), [](const Step& a, const Step& b) { return a.ms > b.ms; });
    slowest.resize(std::min<size_t>(slowest.size(), 5));
    for (const Step& step : slowest) std::printf("  slowest: %lld ms to %s\n", static_cast<long long>(step.ms), step.what.c_str());
  }
  if (g_rounds.ok) {
    const double grown = g_rounds.afterMb - g_rounds.beforeMb;
    std::printf("%d rounds of the detail page and the editor: %.1f MB -> %.1f MB, grown %.1f MB (target < 5 MB)\n",
                g_rounds.rounds, g_rounds.beforeMb, g_rounds.afterMb, grown);
  }
  std::fflush(stdout);
  benchmark::Shutdown();
  return 0;
}
