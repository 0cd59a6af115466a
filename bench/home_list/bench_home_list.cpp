// The home recipe list over 10,000 recipes in 500 tags: its first frame and its frame times
// while it scrolls "全部" as rows and as cards and the tag sections, against a plain ListView of
// as many text rows in the same window.

#include "app/session/session_parts.h"
#include "bench_smoke.h"
#include "card_world.h"
#include "pager/recipe_list/recipe_list_page_logic.h"
#include "qml_page_harness.h"
#include "ratio_reporter.h"
#include "scroll_frames.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Measures four bodies of one recipe page and a plain list with the same two benchmark functions.
// A Body pointer picks the case, and null stands for the plain list. firstFrame puts the shared
// settings in the body's state, loads the page and finds the scrolling item; the scroll runs then
// step that item and store their times in g_frames under the body's name. main builds the World
// before the runs and afterwards prints each body against the plain list.
const int kRecipes = benchSize(10000, 200);
const int kTags = benchSize(500, 10);
constexpr double kStep = 240;  // one scroll step, about a wheel notch and a half

const QByteArray kPlainList = scroll_frames::plainList(103);

// The bodies measured: which layout, which view, the scrolling item's name.
struct Body {
  // Goes into the benchmark names and is the key in g_frames, so it must be unique and differ from
  // "plain".
  const char* name;
  RecipeListShowType layout;
  bool byTag;
  QString view;
};
// The registered benchmarks keep pointers to these elements, so the vector must stay unchanged
// until they have run.
const std::vector<Body> kBodies{{"all_rows", RecipeListShowType::list, false, u"recipeList"_s},
                                {"all_cards", RecipeListShowType::grid, false, u"allGrid"_s},
                                {"tag_rows", RecipeListShowType::list, true, u"tagSectionList"_s},
                                {"tag_cards", RecipeListShowType::grid, true, u"tagSectionGrid"_s}};

struct World {
  QmlPageHarness harness;
  CardWorld w;
  QString firstTag;
  World() {
    const QStringList ids = w.addRecipes(kRecipes, u"菜谱"_s);
    QStringList tags;
    for (int i = 0; i < kTags; ++i) {
      TagInfo t = TagInfo::newData(u"分类 "_s + QString::number(i), QString::number(100 + i * 100), 0);
      // Tags are written straight to the database, so the tag holder has to load them before
      // recipes are linked through it.
      w.db->tagDao().addBean(t);
      tags << t.uid;
    }
    w.h->tags.load();
    // Deals the recipes out in turn: with 500 tags, recipes 0, 500 and 1000 share the first tag,
    // and 10,000 recipes give 20 per tag.
    for (int i = 0; i < ids.size(); ++i) w.h->tags.linkRecipeTag(ids.at(i), tags.at(i % tags.size()));
    w.h->loadAll();
    firstTag = tags.first();
    harness.provide<SessionParts>(std::make_shared<WorldSession>(w));
  }
};

std::unique_ptr<World> g_world;
World& world() {
  if (!g_world) g_world = std::make_unique<World>();
  return *g_world;
}

// page owns the item that view points to, so view must not be used once page is reset. A null view
// means the item was not found.
struct Shown {
  std::unique_ptr<QObject> page;
  QQuickItem* view = nullptr;
};

// Loads the page in that body (or the plain list) and draws its first frame.
Shown firstFrame(const Body* body) {
  auto& wd = world();
  Shown shown;
  if (!body) {
    shown.page = wd.harness.loadText(kPlainList, {{u"rows"_s, kRecipes}});
    shown.view = qobject_cast<QQuickItem*>(shown.page.get());
  } else {
    wd.w.settings.showType = body->layout;
    // The settings outlive a page, so a tag chosen for an earlier body is cleared before the next
    // load.
    wd.w.settings.selectTag.reset();
    shown.page = wd.harness.load(u"pager/recipe_list/RecipeListPage.qml"_s);
    auto* logic = shown.page->property("logic").value<RecipeListPageLogic*>();
    if (body->byTag) logic->onTagClick(wd.firstTag, true);
    // Runs the events that the load and the tag click left pending before the view is looked up.
    QCoreApplication::processEvents();
    shown.view = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(shown.page.get()), body->view);
  }
  if (shown.view) benchmark::DoNotOptimize(shown.view->window()->grabWindow());
  return shown;
}

// Inserting into a std::map leaves references to its other values valid, so scrollBench can hold
// one while it runs.
std::map<std::string, std::vector<double>> g_frames;

void firstFrameBench(benchmark::State& state, const Body* body) {
  for (auto _ : state) {
    Shown shown = firstFrame(body);
    // SkipWithError does not leave the function by itself, so the return is needed before view is
    // used.
    if (!shown.view) {
      state.SkipWithError("view not found");
      return;
    }
    state.PauseTiming();
    shown.page.reset();
    state.ResumeTiming();
  }
}

void scrollBench(benchmark::State& state, const Body* body) {
  Shown shown = firstFrame(body);
  if (!shown.view) {
    state.SkipWithError("view not found");
    return;
  }
  // A chosen tag glides its section to the top (150 ms): scrolling starts once it has landed,
  // else the glide puts the list back at the top at each of its steps.
  if (body && body->byTag) {
    QEventLoop landed;
    // An event loop is used because the glide needs events to advance; 400 ms leaves room beyond
    // its 150 ms.
    QTimer::singleShot(400, &landed, &QEventLoop::quit);
    landed.exec();
  }
  auto& frames = g_frames[body ? body->name : "plain"];
  QElapsedTimer timer;
  for (auto _ : state) {
    timer.start();
    scroll_frames::scrollFrame(shown.view, kStep);
    frames.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  // Prints slow frames as index and time, such as "17:3.4", to show where in the scroll they fall.
  if (qEnvironmentVariableIsSet("DUMP_FRAMES"))
    for (size_t i = 0; i < frames.size(); ++i) if (frames[i] > 2.5) std::fprintf(stderr, "%zu:%.1f ", i, frames[i]);
}

}  // namespace

int main(int argc, char** argv) {
  QmlPageHarness::setModelTester(false);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  // Built here so that no benchmark's time includes filling the database.
  world();
  std::fprintf(stderr, "home list: %d recipes in %d tags\n", kRecipes, kTags);
  const int frames = benchSize(300, 5);
  // Must be a reference: the address of a loop copy would be dead by the time the benchmarks run.
  for (const Body& body : kBodies) {
    benchmark::RegisterBenchmark((std::string("home/") + body.name + "/first_frame").c_str(), firstFrameBench, &body)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((std::string("home/") + body.name + "/scroll_frame").c_str(), scrollBench, &body)
        ->Iterations(frames)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("peer/plain_list/first_frame", firstFrameBench, nullptr)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("peer/plain_list/scroll_frame", scrollBench, nullptr)
      ->Iterations(frames)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double firstPeer = reporter.times["peer/plain_list/first_frame"];
  const double scrollPeer = scroll_frames::percentile(g_frames["plain"], 0.5);
  const double p99Peer = scroll_frames::percentile(g_frames["plain"], 0.99);
  for (const Body& body : kBodies) {
    // Builds the name exactly as at registration, since it is the lookup key.
    const double first = reporter.times[std::string("home/") + body.name + "/first_frame"];
    const auto& f = g_frames[body.name];
    // A ratio prints as 0.00 when the plain list has no time; a 3 ms median against 2 ms prints
    // 1.50.
    std::printf("%s: first frame %.2f ms (%.2f × plain list); scroll median %.2f ms (%.2f × plain, target <= 2), "
                "p99 %.2f ms (%.2f × plain, target <= 3)\n",
                body.name, first, firstPeer > 0 ? first / firstPeer : 0.0, scroll_frames::percentile(f, 0.5),
                scrollPeer > 0 ? scroll_frames::percentile(f, 0.5) / scrollPeer : 0.0, scroll_frames::percentile(f, 0.99),
                p99Peer > 0 ? scroll_frames::percentile(f, 0.99) / p99Peer : 0.0);
  }
  std::fflush(stdout);
  benchmark::Shutdown();
  g_world.reset();
  return 0;
}
