// The pantry tab over 5,000 items in 30 groups: its first frame against a plain ListView of
// 5,000 text rows in the same window, and its filtering per keystroke (the list's rows built
// again for the new text) against a plain substring scan of the item names.

#include "app/session/session_parts.h"
#include "bench_smoke.h"
#include "card_world.h"
#include "pager/inventory/inventory_logic.h"
#include "qml_page_harness.h"
#include "ratio_reporter.h"
#include "scroll_frames.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

const int kItems = benchSize(5000, 100);
const int kGroups = benchSize(30, 3);

struct World {
  QmlPageHarness harness;
  CardWorld w;
  QStringList names;
  World() {
    QStringList groups;
    for (int g = 0; g < kGroups; ++g) groups << u"组"_s + QString::number(g);
    w.h->loadAll();
    w.h->inventory.addInventoryGroupList(groups);
    for (int i = 0; i < kItems; ++i) {
      InventoryInfo item = InventoryInfo::create(QString::number(i), groups.at(i % kGroups));
      item.name = u"食材"_s + QString::number(i);
      item.weight = 1 + i % 7;
      w.db->inventoryDao().addBean(item);
      names << *item.name;
    }
    w.h->loadAll();
    harness.provide<SessionParts>(std::make_shared<WorldSession>(w));
    harness.setPageSize(QSizeF(1280, 800));
  }
};

std::unique_ptr<World> g_world;
World& world() {
  if (!g_world) g_world = std::make_unique<World>();
  return *g_world;
}

void firstFrameBench(benchmark::State& state, bool pantry) {
  auto& wd = world();
  for (auto _ : state) {
    // Made as the page stack makes a page: in the window, at the window's size, before it completes.
    std::unique_ptr<QObject> view =
        pantry ? wd.harness.loadInWindow(u"pager/inventory/InventoryPage.qml"_s, {{u"pageType"_s, 0}})
               : wd.harness.loadTextInWindow(scroll_frames::plainList(56), {{u"rows"_s, kItems}});
    auto* item = qobject_cast<QQuickItem*>(view.get());
    if (!item) {
      state.SkipWithError("the view did not load");
      return;
    }
    benchmark::DoNotOptimize(item->window()->grabWindow());
    state.PauseTiming();
    view.reset();
    wd.harness.settle();
    state.ResumeTiming();
  }
}

// One keystroke: a new search text, the list's rows for it.
void filterKeystrokeBench(benchmark::State& state) {
  auto& w = world().w;
  InventoryLogic logic;
  logic.setPantry(&w.h->inventory);
  int i = 0;
  for (auto _ : state) {
    logic.setSearchText(u"食材"_s + QString::number(i++ % 97));
    benchmark::DoNotOptimize(logic.model()->rowCount());
  }
}

void substringScanBench(benchmark::State& state) {
  const QStringList& names = world().names;
  int i = 0;
  for (auto _ : state) {
    const QString text = u"食材"_s + QString::number(i++ % 97);
    int found = 0;
    for (const QString& name : names) found += name.contains(text) ? 1 : 0;
    benchmark::DoNotOptimize(found);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QmlPageHarness::setModelTester(false);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  world();
  benchmark::RegisterBenchmark("pantry/first_frame", firstFrameBench, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("peer/plain_list_first_frame", firstFrameBench, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("pantry/filter_keystroke", filterKeystrokeBench)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("peer/substring_scan", substringScanBench)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* what, const char* a, const char* b) {
    if (reporter.times[b] > 0) std::printf("%s: %.2f\n", what, reporter.times[a] / reporter.times[b]);
  };
  ratio("first frame: pantry / plain list (target <= 3)", "pantry/first_frame", "peer/plain_list_first_frame");
  ratio("keystroke: pantry filter / substring scan (target <= 1.5)", "pantry/filter_keystroke", "peer/substring_scan");
  std::fflush(stdout);
  benchmark::Shutdown();
  g_world.reset();
  return 0;
}
