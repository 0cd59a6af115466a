// The plan list over 5,000 recipe entries spread across two years (a year back, a year ahead,
// three meal times a day): its first frame and its frame times scrolling the day cards,
// against a plain ListView of as many text rows in the same window. Then the rows of the
// planned-recipes-to-shopping page for 200 future recipe entries (each recipe with its
// ingredient lines) and the lines of the rows a first screen shows, against one SQL query
// reading those recipes.

#include "app/session/session_parts.h"
#include "bench_smoke.h"
#include "card_world.h"
#include "qml_page_harness.h"
#include "ratio_reporter.h"
#include "scroll_frames.h"

#include "base/util/date_util.h"
#include "pager/recipe_add_to_todo/recipe_add_to_todo_logic.h"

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

// The two notebooks register the same services, so one lives at a time.
std::unique_ptr<World> g_world;
struct ShoppingWorld;
void dropShoppingWorld();
World& world() {
  if (!g_world) {
    dropShoppingWorld();
    g_world = std::make_unique<World>();
  }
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

// A notebook of its own: 200 recipes of 12 ingredient lines (two headings; names of their
// own, amounts shared as real ones are) and a servings text, each planned once over the
// coming days.
const int kShoppingEntries = benchSize(200, 20);
// Rows a first screen of the page shows (a day, a meal time, then recipe cards).
const int kFirstScreenRows = 12;

struct ShoppingWorld {
  QmlPageHarness harness;
  CardWorld w;
  QStringList ids;
  ShoppingWorld() {
    w.h->mealTimes.addDefMealTime();
    for (int i = 0; i < kShoppingEntries; ++i) {
      RecipeInfo r = RecipeInfo::newRecipe();
      r.recipeName = u"菜谱"_s + QString::number(i);
      r.people = u"2人份"_s;
      QList<FoodInfo> foods;
      for (int j = 0; j < 12; ++j) {
        if (j % 6 == 0) foods << FoodInfo(true, u"配料"_s + QString::number(j), std::nullopt);
        else foods << FoodInfo(false, u"食材%1-%2"_s.arg(i).arg(j), u"%1克"_s.arg(10 * j));
      }
      r.foodList = foods;
      w.db->recipeDao().addBean(r);
      ids << r.uid;
    }
    w.h->loadAll();
    const qint64 today = date_util::utcToday().toMSecsSinceEpoch();
    const QStringList meals{u"早"_s, u"中"_s, u"晚"_s};
    for (int i = 0; i < kShoppingEntries; ++i)
      w.h->plans.addPlanRecipe(today + qint64(i / 3) * PlanController::kDayMs, meals.at(i % 3),
                               u"菜谱"_s + QString::number(i), ids.at(i), std::nullopt, std::nullopt, false);
    w.h->plans.updateAppPlanList();
  }
};

std::unique_ptr<ShoppingWorld> g_shopping;
void dropShoppingWorld() { g_shopping.reset(); }
ShoppingWorld& shoppingWorld() {
  if (!g_shopping) {
    g_world.reset();
    g_shopping = std::make_unique<ShoppingWorld>();
  }
  return *g_shopping;
}

// As the page opens: a new logic each time, so nothing measured before is known.
void toShoppingRows(benchmark::State& state) {
  auto& sw = shoppingWorld();
  qsizetype rows = 0;
  for (auto _ : state) {
    RecipeAddToTodoLogic logic;
    logic.setPlans(&sw.w.h->plans);
    logic.setRecipes(&sw.w.h->recipes);
    logic.setShopping(&sw.w.h->buyTodo);
    logic.loadDate();
    rows = logic.rows().size();
    // The first screen of cards reads its rows' lines.
    const RecipeAddToTodoModel* model = logic.model();
    const int lines = model->roleNames().key("lines");
    for (int i = 0; i < std::min<int>(kFirstScreenRows, model->rowCount()); ++i)
      benchmark::DoNotOptimize(model->data(model->index(i), lines));
    benchmark::DoNotOptimize(rows);
  }
  if (rows < kShoppingEntries) state.SkipWithError("not every planned recipe has its row");
}

// The floor: one statement reading every column of the planned recipes.
void oneRecipeQuery(benchmark::State& state) {
  auto& sw = shoppingWorld();
  QString marks;
  for (int i = 0; i < sw.ids.size(); ++i) marks += i ? u",?"_s : u"?"_s;
  const QString sql = u"SELECT * FROM \"recipe\" WHERE \"uid\" IN ("_s + marks + u")"_s;
  for (auto _ : state) {
    auto st = sw.w.db->prepare(sql);
    for (int i = 0; i < sw.ids.size(); ++i) st->bind(i + 1, sw.ids.at(i).toStdString());
    std::size_t bytes = 0;
    int rows = 0;
    while (st->executeStep()) {
      ++rows;
      for (int c = 0; c < st->getColumnCount(); ++c) bytes += static_cast<std::size_t>(st->getColumn(c).getBytes());
    }
    benchmark::DoNotOptimize(bytes);
    if (rows != sw.ids.size()) {
      state.SkipWithError("the query missed recipes");
      return;
    }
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
  QmlPageHarness::setModelTester(false);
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
  benchmark::RegisterBenchmark("to_shopping/rows", toShoppingRows)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("peer/one_recipe_query", oneRecipeQuery)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  if (reporter.times["peer/plain_list_first_frame"] > 0)
    std::printf("first frame: plan list / plain list: %.2f (target <= 3)\n",
                reporter.times["plan_list/first_frame"] / reporter.times["peer/plain_list_first_frame"]);
  const char* names[] = {"plan list", "plain list"};
  for (int i = 0; i < 2; ++i)
    std::printf("%s scroll frames: median %.2f ms, p99 %.2f ms\n", names[i], scroll_frames::percentile(g_frames[i], 0.5),
                scroll_frames::percentile(g_frames[i], 0.99));
  if (scroll_frames::percentile(g_frames[1], 0.5) > 0)
    std::printf("plan list scroll / plain list: median %.2f (target <= 2), p99 %.2f (target <= 3)\n",
                scroll_frames::percentile(g_frames[0], 0.5) / scroll_frames::percentile(g_frames[1], 0.5),
                scroll_frames::percentile(g_frames[0], 0.99) / scroll_frames::percentile(g_frames[1], 0.99));
  if (reporter.times["peer/one_recipe_query"] > 0)
    std::printf("to-shopping rows for %d planned recipes / one query of those recipes: %.2f (target <= 3)\n", kShoppingEntries,
                reporter.times["to_shopping/rows"] / reporter.times["peer/one_recipe_query"]);
  std::fflush(stdout);
  benchmark::Shutdown();
  g_shopping.reset();
  g_world.reset();
  return 0;
}
