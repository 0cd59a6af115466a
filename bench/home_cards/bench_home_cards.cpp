// The home card page over 10,000 untagged recipes of which 2,000 are starred: its first
// frame and its frame times while it scrolls, against a plain ListView of as many text rows
// in the same window.

#include "bench_smoke.h"
#include "card_world.h"
#include "pager/home_card/card_pager_logic.h"
#include "qml_page_harness.h"
#include "ratio_reporter.h"
#include "scroll_frames.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Loads the card page and a plain list in one process and prints how their times compare. main
// first loads the card page to check it and count its rows; that count sizes the plain list, so
// the card page has to come first. The benchmarks then take their views from firstFrame, over one
// shared World, and the scroll runs leave their frame times in g_frames. At the end main turns the
// reporter's times and g_frames into ratios.
const int kRecipes = benchSize(10000, 300);
// Must not exceed kRecipes: World uses it to index the ids of the recipes it added.
const int kStarred = benchSize(2000, 60);
const int kFrames = benchSize(400, 30);
constexpr double kStep = 240;  // one scroll step, about a wheel notch and a half

const QByteArray kPlainList = scroll_frames::plainList(96);

struct World {
  QmlPageHarness harness;
  CardWorld w;
  // Stays 0 until main has counted the card page's rows; a plain list loaded earlier would be
  // given 0 rows.
  int rows = 0;
  World() {
    KVData::instance().setHomeCardList({{HomeCardType::star_recipe, 1},
                                        {HomeCardType::no_tag_recipe, 1},
                                        {HomeCardType::recipe, 0},
                                        {HomeCardType::plan, 0},
                                        {HomeCardType::buy_list, 0}});
    KVData::instance().setIsFirstTipClose(false);
    // No recipe is linked to this tag here, so a tag exists while the recipes stay untagged.
    w.addTag(u"汤"_s);
    const QStringList ids = w.addRecipes(kRecipes, u"菜谱"_s);
    w.h->loadAll();
    // Recipe 0 gets 1709000000 and recipe 1 gets 1709000001, so no two starred recipes share a
    // time.
    for (int i = 0; i < kStarred; ++i) w.h->recipes.updateRecipeTodo(ids.at(i), MicroTime::fromSeconds(1709000000 + i));
  }
  // Hands out plain pointers into w, which the World keeps, so a view using them must be gone
  // before the World is.
  QVariantMap holders() {
    return {{u"recipes"_s, QVariant::fromValue<QObject*>(&w.h->recipes)},
            {u"tags"_s, QVariant::fromValue<QObject*>(&w.h->tags)},
            {u"plans"_s, QVariant::fromValue<QObject*>(&w.h->plans)},
            {u"buyTodo"_s, QVariant::fromValue<QObject*>(&w.h->buyTodo)}};
  }
};

// Made at the first use, dropped before the application goes.
std::unique_ptr<World> g_world;
World& world() {
  if (!g_world) g_world = std::make_unique<World>();
  return *g_world;
}

// Null for a null root, a root that is no QQuickItem, or an item outside a window.
QQuickWindow* windowOf(QObject* root) {
  auto* item = qobject_cast<QQuickItem*>(root);
  return item ? item->window() : nullptr;
}

// The items below an item, itself included: what a frame has made.
int itemCount(const QQuickItem* item) {
  // The item itself counts as 1, so an item with two childless children gives 3.
  int count = 1;
  for (const QQuickItem* child : item->childItems()) count += itemCount(child);
  return count;
}

// Loads a view and draws its first frame.
std::unique_ptr<QObject> firstFrame(bool cards) {
  auto& wd = world();
  std::unique_ptr<QObject> view = cards ? wd.harness.load(u"pager/home_card/HomeCardPager.qml"_s, wd.holders())
                                        : wd.harness.loadText(kPlainList, {{u"rows"_s, wd.rows}});
  // grabWindow renders the scene and returns its image, so the drawing falls inside the caller's
  // timing.
  if (QQuickWindow* window = windowOf(view.get())) benchmark::DoNotOptimize(window->grabWindow());
  return view;
}

// Milliseconds per scrolled frame: cards at 0, the plain list at 1. Repeated runs append.
std::vector<double> g_frames[2];

void firstFrameBench(benchmark::State& state, bool cards) {
  for (auto _ : state) {
    auto view = firstFrame(cards);
    state.PauseTiming();
    // Tearing the view down stays out of the measured time.
    view.reset();
    state.ResumeTiming();
  }
}

void scrollBench(benchmark::State& state, bool cards) {
  auto view = firstFrame(cards);
  auto* list = cards ? view->findChild<QQuickItem*>(u"cardList"_s) : qobject_cast<QQuickItem*>(view.get());
  auto& frames = g_frames[cards ? 0 : 1];
  QElapsedTimer timer;
  for (auto _ : state) {
    timer.start();
    scroll_frames::scrollFrame(list, kStep);
    // Kept frame by frame because percentiles need single samples; 1,500,000 ns is stored as 1.5.
    frames.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
}

// The card list's rows built again from the holders (every refresh id of the cards does this).
void rebuildBench(benchmark::State& state) {
  auto view = firstFrame(true);
  auto* logic = view->property("logic").value<CardPagerLogic*>();
  for (auto _ : state) logic->rebuild();
}

}  // namespace

int main(int argc, char** argv) {
  QmlPageHarness::setModelTester(false);
  // Qt reads this while the application object is built, so it has to be set before.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  {
    auto cards = firstFrame(true);
    // A page that does not load or that warns would measure its errors.
    if (!cards || !world().harness.problems().isEmpty()) {
      std::fprintf(stderr, "the card page did not load cleanly:\n%s\n",
                   qPrintable(world().harness.problems().join(u'\n')));
      return 1;
    }
    auto* logic = cards->property("logic").value<CardPagerLogic*>();
    world().rows = logic->model()->rowCount();
    std::fprintf(stderr, "card page: %d rows (%d untagged, %d starred)\n", world().rows, kRecipes, kStarred);
  }
  {
    auto cards = firstFrame(true);
    auto plain = firstFrame(false);
    std::fprintf(stderr, "items made by the first frame: cards %d, plain list %d\n",
                 itemCount(qobject_cast<QQuickItem*>(cards.get())), itemCount(qobject_cast<QQuickItem*>(plain.get())));
  }
  // The first-frame names are looked up in reporter.times below, so both places must change
  // together.
  benchmark::RegisterBenchmark("cards/first_frame", firstFrameBench, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("peer/plain_list_first_frame", firstFrameBench, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("cards/rebuild_rows", rebuildBench)->Unit(benchmark::kMillisecond);
  // A fixed count sets the number of samples: at full size 400 steps of 240, or 96,000 in all.
  benchmark::RegisterBenchmark("cards/scroll_frame", scrollBench, true)->Iterations(kFrames)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("peer/plain_list_scroll_frame", scrollBench, false)
      ->Iterations(kFrames)
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double first = reporter.times["cards/first_frame"];
  const double firstPeer = reporter.times["peer/plain_list_first_frame"];
  // Skipped when the plain list has no time, as when a filter left it out; 30 ms against 10 ms
  // prints 3.00.
  if (firstPeer > 0) std::printf("first frame: cards / plain list: %.2f (target <= 3)\n", first / firstPeer);
  for (int i = 0; i < 2; ++i) {
    std::printf("%s scroll frames: median %.2f ms, p99 %.2f ms\n", i == 0 ? "cards" : "plain list",
                scroll_frames::percentile(g_frames[i], 0.5), scroll_frames::percentile(g_frames[i], 0.99));
  }
  if (scroll_frames::percentile(g_frames[1], 0.5) > 0)
    std::printf("scroll median: cards / plain list: %.2f (target <= 1.5)\n",
                scroll_frames::percentile(g_frames[0], 0.5) / scroll_frames::percentile(g_frames[1], 0.5));
  if (scroll_frames::percentile(g_frames[1], 0.99) > 0)
    std::printf("scroll p99: cards / plain list: %.2f (target <= 2)\n",
                scroll_frames::percentile(g_frames[0], 0.99) / scroll_frames::percentile(g_frames[1], 0.99));
  std::fflush(stdout);
  benchmark::Shutdown();
  g_world.reset();
  return 0;
}
