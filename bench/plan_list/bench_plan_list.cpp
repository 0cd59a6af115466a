// The plan list over 5,000 recipe entries spread across two years (a year back, a year ahead,
// three meal times a day): its first frame and its frame times scrolling the day cards,
// against a plain ListView of as many text rows in the same window.

#include "app/session/session_parts.h"
#include "bench_smoke.h"
#include "card_world.h"
#include "qml_page_harness.h"
#include "ratio_reporter.h"
#include "scroll_frames.h"

#include "base/util/date_util.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const int kEntries = benchSize(5000, 100);
const int kRecipes = benchSize(500, 20);
constexpr double kStep = 240;

struct World {
  QmlPageHarness harness;
  CardWorld w;
  World() {
    const QStringList ids = w.addRecipes(kRecipes, u"菜谱"_s);
    w.h->mealTimes.addDefMealTime();
    w.h->loadAll();
    const qint64 today = date_util::utcToday().toMSecsSinceEpoch();
    const QStringList meals{u"早"_s, u"中"_s, u"晚"_s};
    // Two years of days, about seven entries a day.
    for (int i = 0; i < kEntries; ++i) {
      const qint64 day = today + qint64((i * 730LL) / kEntries - 365) * PlanController::kDayMs;
      w.h->plans.addPlanRecipe(day, meals.at(i % 3), u"菜谱"_s + QString::number(i % kRecipes), ids.at(i % kRecipes),
                               1.0, std::nullopt, false);
    }
    w.h->plans.updateAppPlanList();
    harness.provide<SessionParts>(std::make_shared<WorldSession>(w));
  }
};

std::unique_ptr<World> g_world;
World& world() {
  if (!g_world) g_world = std::make_unique<World>();
  return *g_world;
}

std::unique_ptr<QObject> firstFrame(bool planList) {
  auto& wd = world();
  std::unique_ptr<QObject> view =
      planList ? wd.harness.load(u"pager/plan/PlanPage.qml"_s, {{u"routeArguments"_s, QVariantMap{}}})
               : wd.harness.loadText(scroll_frames::plainList(96), {{u"rows"_s, kEntries}});
  auto* item = qobject_cast<QQuickItem*>(view.get());
  if (!item) return view;
  item->window()->resize(1280, 800);
  item->setSize(QSizeF(1280, 800));
  wd.harness.settle();
  benchmark::DoNotOptimize(item->window()->grabWindow());
  return view;
}

void firstFrameBench(benchmark::State& state, bool planList) {
  for (auto _ : state) {
    auto view = firstFrame(planList);
    if (!view) {
      state.SkipWithError("the view did not load");
      return;
    }
    state.PauseTiming();
    view.reset();
    world().harness.settle();
    state.ResumeTiming();
  }
}

// 0 the plan list, 1 the plain list.
std::vector<double> g_frames[2];

void scrollBench(benchmark::State& state, int which) {
  auto view = firstFrame(which == 0);
  auto* item = qobject_cast<QQuickItem*>(view.get());
  QQuickItem* list = which == 0 ? QmlPageHarness::findItem(item, u"planDayList"_s) : item;
  if (!list) {
    state.SkipWithError("list not found");
    return;
  }
  QElapsedTimer timer;
  for (auto _ : state) {
    timer.start();
    scroll_frames::scrollFrame(list, kStep);
    g_frames[which].push_back(double(timer.nsecsElapsed()) / 1e6);
  }
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  world();
  benchmark::RegisterBenchmark("plan_list/first_frame", firstFrameBench, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("peer/plain_list_first_frame", firstFrameBench, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("plan_list/scroll_frame", scrollBench, 0)
      ->Iterations(benchSize(300, 5))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("peer/plain_list_scroll_frame", scrollBench, 1)
      ->Iterations(benchSize(300, 5))
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.times["peer/plain_list_first_frame"] > 0)
    std::printf("first frame: plan list / plain list: %.2f\n",
                reporter.times["plan_list/first_frame"] / reporter.times["peer/plain_list_first_frame"]);
  const char* names[] = {"plan list", "plain list"};
  for (int i = 0; i < 2; ++i)
    std::printf("%s scroll frames: median %.2f ms, p99 %.2f ms\n", names[i], scroll_frames::percentile(g_frames[i], 0.5),
                scroll_frames::percentile(g_frames[i], 0.99));
  std::fflush(stdout);
  benchmark::Shutdown();
  g_world.reset();
  return 0;
}
