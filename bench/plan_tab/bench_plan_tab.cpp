// The plan tab over 10,000 recipes in 500 tags, 5,000 plan entries and 1,000 pantry items: its
// first frame and its frame times scrolling the calendar column and the tag view, against a
// plain ListView of as many rows in the same window; and the drawer's search per keystroke
// against the recipe search alone.

#include "app/session/session_parts.h"
#include "bench_smoke.h"
#include "card_world.h"
#include "pager/mark_plan/mark_plan_page_logic.h"
#include "pager/mark_plan/search_draw_controller.h"
#include "qml_page_harness.h"
#include "scroll_frames.h"
#include "ratio_reporter.h"

#include "base/util/date_util.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const int kRecipes = benchSize(10000, 200);
const int kTags = benchSize(500, 10);
const int kPlans = benchSize(5000, 100);
const int kPantry = benchSize(1000, 20);
constexpr double kStep = 240;

const QByteArray kPlainList = R"(
import QtQuick
import QtQuick.Controls
ListView {
    property int rows: 0
    model: rows
    clip: true
    delegate: Label {
        required property int index
        width: ListView.view.width
        height: 96
        text: "row " + index
        textFormat: Text.PlainText
    }
})";

struct World {
  QmlPageHarness harness;
  CardWorld w;
  World() {
    const QStringList ids = w.addRecipes(kRecipes, u"菜谱"_s);
    for (int t = 0; t < kTags; ++t) {
      const TagInfo tag = w.addTag(u"分类"_s + QString::number(t));
      for (int i = t; i < kRecipes; i += kTags) {
        RecipeTagLinkInfo link;
        link.uid = ids.at(i) + tag.uid;
        link.usn = 1;
        link.updateTime = MicroTime::fromSeconds(1000);
        link.recipeId = ids.at(i);
        link.tagId = tag.uid;
        w.db->recipeTagLinkTableDao().addBean(link, false);
      }
    }
    for (int i = 0; i < kPantry; ++i) {
      InventoryInfo item = InventoryInfo::create(QString::number(i));
      item.name = u"食材"_s + QString::number(i);
      item.weight = 1;
      w.db->inventoryDao().addBean(item);
    }
    w.h->mealTimes.addDefMealTime();
    w.h->loadAll();
    const qint64 today = date_util::utcToday().toMSecsSinceEpoch();
    const QStringList meals{u"早"_s, u"中"_s, u"晚"_s};
    for (int i = 0; i < kPlans; ++i)
      w.h->plans.addPlanRecipe(today + qint64(i % 40 - 7) * PlanController::kDayMs, meals.at(i % 3),
                               u"菜谱"_s + QString::number(i % kRecipes), ids.at(i % kRecipes), 1.0, std::nullopt,
                               false);
    w.h->plans.updateAppPlanList();
    harness.provide<SessionParts>(std::make_shared<WorldSession>(w));
    harness.setPageSize(QSizeF(1280, 800));
  }
};

std::unique_ptr<World> g_world;
World& world() {
  if (!g_world) g_world = std::make_unique<World>();
  return *g_world;
}

std::unique_ptr<QObject> firstFrame(bool tab) {
  auto& wd = world();
  // Made as the page stack makes a page: in the window, at the window's size, before it completes.
  std::unique_ptr<QObject> view = tab ? wd.harness.loadInWindow(u"pager/mark_plan/MarkPlanPage.qml"_s)
                                      : wd.harness.loadTextInWindow(kPlainList, {{u"rows"_s, kRecipes}});
  auto* item = qobject_cast<QQuickItem*>(view.get());
  if (!item) return view;
  benchmark::DoNotOptimize(item->window()->grabWindow());
  return view;
}


// 0 calendar, 1 tag view, 2 plain list.
std::vector<double> g_frames[3];

// Settled: the page made, the events it posts on its way handled (the tags the drawer makes
// after its first frame among them) and the window grabbed.
void settledBench(benchmark::State& state, bool tab) {
  for (auto _ : state) {
    auto view = firstFrame(tab);
    state.PauseTiming();
    view.reset();
    // The page's items go by deferred deletion: done here, so the next first frame does not
    // pay for taking this page down.
    world().harness.settle();
    state.ResumeTiming();
  }
}

// First frame: from making the page to the window's first frame swapped after it, what a user
// waits for before the tab shows.
void firstFrameBench(benchmark::State& state, bool tab) {
  // The harness's window, made by a page shown once before the clock runs.
  QQuickWindow* window = nullptr;
  {
    auto warm = firstFrame(tab);
    if (auto* item = qobject_cast<QQuickItem*>(warm.get())) window = item->window();
    warm.reset();
    world().harness.settle();
  }
  if (!window) {
    state.SkipWithError(("page not made: " + world().harness.problems().join(u'\n').toStdString()).c_str());
    return;
  }
  for (auto _ : state) {
    QElapsedTimer timer;
    qint64 shownAt = -1;
    const QMetaObject::Connection swapped = QObject::connect(window, &QQuickWindow::frameSwapped, [&] {
      if (shownAt < 0) shownAt = timer.nsecsElapsed();
    });
    timer.start();
    std::unique_ptr<QObject> view = tab ? world().harness.loadInWindow(u"pager/mark_plan/MarkPlanPage.qml"_s)
                                        : world().harness.loadTextInWindow(kPlainList, {{u"rows"_s, kRecipes}});
    const QDeadlineTimer deadline(5000);
    while (shownAt < 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    QObject::disconnect(swapped);
    if (!view || shownAt < 0) {
      state.SkipWithError("no frame shown");
      return;
    }
    state.SetIterationTime(double(shownAt) / 1e9);
    view.reset();
    world().harness.settle();
  }
}

void scrollBench(benchmark::State& state, int which) {
  auto view = firstFrame(which != 2);
  QQuickItem* list = nullptr;
  if (which == 2) {
    list = qobject_cast<QQuickItem*>(view.get());
  } else {
    auto* item = qobject_cast<QQuickItem*>(view.get());
    if (which == 1) {
      auto* logic = view->property("logic").value<MarkPlanPageLogic*>();
      logic->tagClick(world().w.h->recipes.tagRecipeMap().first().tag.uid);
      world().harness.settle();
    }
    list = QmlPageHarness::findItem(item, which == 0 ? u"calendarList"_s : u"pickerTagList"_s);
  }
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

// One keystroke of the drawer: the settled text searched and shown.
void drawerKeystrokeBench(benchmark::State& state) {
  auto& w = world().w;
  MarkPlanPageLogic logic;
  logic.setRecipes(&w.h->recipes);
  logic.setPlans(&w.h->plans);
  SearchDrawController draw;
  draw.setMarkPlan(&logic);
  draw.setPlans(&w.h->plans);
  int i = 0;
  for (auto _ : state) {
    draw.searchOnChange(u"菜谱"_s + QString::number(i++ % 97));
    draw.debounce().fire(u"search_input"_s);
  }
}

// The tab's state alone, without any QML: the picker's first list over all recipes, the tag
// rows and the drawer's chips, as the first frame asks for them.
void logicFirstListBench(benchmark::State& state) {
  auto& w = world().w;
  for (auto _ : state) {
    MarkPlanPageLogic logic;
    logic.setRecipes(&w.h->recipes);
    logic.setPlans(&w.h->plans);
    logic.setPantry(&w.h->inventory);
    logic.initSearchInfo();
    benchmark::DoNotOptimize(logic.picker()->rowCount());
  }
}

void recipeSearchBench(benchmark::State& state) {
  auto& w = world().w;
  int i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(w.h->recipes.searchRecipe(u"菜谱"_s + QString::number(i++ % 97)));
}


}  // namespace

int main(int argc, char** argv) {
  QmlPageHarness::setModelTester(false);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  world();
  benchmark::RegisterBenchmark("plan_tab/first_frame", firstFrameBench, true)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("peer/plain_list_first_frame", firstFrameBench, false)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("plan_tab/settled", settledBench, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("peer/plain_list_settled", settledBench, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("plan_tab/logic_first_list", logicFirstListBench)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("plan_tab/calendar_scroll_frame", scrollBench, 0)
      ->Iterations(benchSize(300, 5))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("plan_tab/tag_scroll_frame", scrollBench, 1)
      ->Iterations(benchSize(300, 5))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("peer/plain_list_scroll_frame", scrollBench, 2)
      ->Iterations(benchSize(300, 5))
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("drawer/search_keystroke", drawerKeystrokeBench)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("peer/recipe_search", recipeSearchBench)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* what, const char* a, const char* b) {
    if (reporter.times[b] > 0) std::printf("%s: %.2f\n", what, reporter.times[a] / reporter.times[b]);
  };
  ratio("first frame (page made to the first frame swapped): plan tab / plain list (target <= 3)",
        "plan_tab/first_frame/manual_time", "peer/plain_list_first_frame/manual_time");
  ratio("settled (page made, its posted work done, window grabbed): plan tab / plain list",
        "plan_tab/settled", "peer/plain_list_settled");
  ratio("keystroke: drawer / recipe search", "drawer/search_keystroke", "peer/recipe_search");
  const char* names[] = {"calendar", "tag view", "plain list"};
  for (int i = 0; i < 3; ++i)
    std::printf("%s scroll frames: median %.2f ms, p99 %.2f ms\n", names[i], scroll_frames::percentile(g_frames[i], 0.5),
                scroll_frames::percentile(g_frames[i], 0.99));
  const double plainMedian = scroll_frames::percentile(g_frames[2], 0.5);
  const double plainP99 = scroll_frames::percentile(g_frames[2], 0.99);
  if (plainMedian > 0 && plainP99 > 0) {
    std::printf("tag view scroll / plain list: median %.2f (target <= 2), p99 %.2f (target <= 3)\n",
                scroll_frames::percentile(g_frames[1], 0.5) / plainMedian,
                scroll_frames::percentile(g_frames[1], 0.99) / plainP99);
    std::printf("calendar scroll / plain list: p99 %.2f (target <= 3)\n",
                scroll_frames::percentile(g_frames[0], 0.99) / plainP99);
  }
  std::fflush(stdout);
  benchmark::Shutdown();
  g_world.reset();
  return 0;
}
