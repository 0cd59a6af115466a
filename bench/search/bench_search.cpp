// The full recipe search over 10,000 and 100,000 generated recipes, against the floor: one
// plain scan of the recipe table reading the same seven columns, measured in the same run.
// A large table is searched in parts at once; the one_thread lines keep it to this thread,
// the background lines go through the reader pool as the search page does.
// Counters: median_ms (the search), min_ms (its fastest run), floor_ms (the scan), ratio
// (median_ms / floor_ms), hits.

#include "base/task/malloc_arenas.h"
#include "bench_settle.h"
#include "bench_smoke.h"
#include "data/db/recipe_search.h"
#include "search_corpus.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

double millisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One generated database file, built once per size and kept for the whole run.
struct Dataset {
  QTemporaryDir dir;
  std::unique_ptr<MyDatabase> db;
  double floorMs = 0;
};

// Reads every row's seven hit columns, touching each text, as a search that matched all
// rows would read them at the least.
std::size_t floorScan(MyDatabase& db) {
  auto st = db.prepare(
      u"SELECT \"uid\", \"cover_uri\", \"recipe_name\", \"recipe_name_pinyin\", "
      "\"recipe_description\", \"food_list_json\", \"step_text\" FROM \"recipe\""_s);
  std::size_t bytes = 0;
  while (st->executeStep())
    for (int i = 0; i < 7; ++i) {
      const SQLite::Column c = st->getColumn(i);
      if (!c.isNull()) bytes += static_cast<std::size_t>(c.getBytes()) + (c.getText()[0] != 0);
    }
  return bytes;
}

Dataset& dataset(int recipes) {
  static std::map<int, std::unique_ptr<Dataset>> cache;
  auto& slot = cache[recipes];
  if (slot) return *slot;
  slot = std::make_unique<Dataset>();
  slot->db = std::make_unique<MyDatabase>(slot->dir.path() + u"/db.sqlite"_s);
  const auto start = Clock::now();
  const SearchCorpus::Counts counts = SearchCorpus::fill(*slot->db, recipes);
  std::fprintf(stderr, "generated %d recipes, %d notes, %d tags, %d links in %.0f ms\n", counts.recipes, counts.notes,
               counts.tags, counts.links, millisSince(start));
  std::vector<double> times;
  settleLog(*slot->db);
  floorScan(*slot->db);  // warm the page cache like the searches will be
  for (int i = 0; i < 9; ++i) {
    const auto t = Clock::now();
    benchmark::DoNotOptimize(floorScan(*slot->db));
    times.push_back(millisSince(t));
  }
  slot->floorMs = median(times);
  return *slot;
}

void report(benchmark::State& state, const Dataset& data, const std::vector<double>& times, std::size_t hits) {
  const double med = median(times);
  state.counters["median_ms"] = med;
  // The fastest run, steadier than the median on a shared machine.
  state.counters["min_ms"] = *std::min_element(times.begin(), times.end());
  state.counters["floor_ms"] = data.floorMs;
  state.counters["ratio"] = med / data.floorMs;
  state.counters["hits"] = static_cast<double>(hits);
}

// The full search (grouped), or with loadAll its single "all" list with every hit read whole.
// With oneThread the table is read in one part on this thread (what a single core gives).
void fullSearch(benchmark::State& state, int recipes, QStringList words, bool loadAll, bool oneThread,
                bool background) {
  Dataset& data = dataset(recipes);
  RecipeSearch search(*data.db, oneThread ? 0 : RecipeSearch::kRowsPerPart);
  std::vector<double> times;
  std::size_t hits = 0;
  for (auto _ : state) {
    const auto t = Clock::now();
    if (background) {
      const RecipeSearchGroups groups = QCoro::waitFor(RecipeSearch::searchInBackground(*data.db, words));
      const auto* all = groups.value(SearchGroupKind::all);
      hits = all ? static_cast<std::size_t>(all->size()) : 0;
    } else if (loadAll) {
      hits = static_cast<std::size_t>(search.searchRecipeTypeList(words, RecipeSearchType::all, true).size());
    } else {
      const RecipeSearchGroups groups = search.searchRecipe(words);
      const auto* all = groups.value(SearchGroupKind::all);
      hits = all ? static_cast<std::size_t>(all->size()) : 0;
    }
    times.push_back(millisSince(t));
  }
  report(state, data, times, hits);
}

void floorBench(benchmark::State& state, int recipes) {
  Dataset& data = dataset(recipes);
  std::vector<double> times;
  for (auto _ : state) {
    const auto t = Clock::now();
    benchmark::DoNotOptimize(floorScan(*data.db));
    times.push_back(millisSince(t));
  }
  report(state, data, times, 0);
}

struct Query {
  const char* label;
  QStringList words;
};

}  // namespace

int main(int argc, char** argv) {
  // Measured with the program's allocator settings.
  tuneMalloc();
  // The background lines wait for the reader pool through the event loop.
  QCoreApplication app(argc, argv);
  const std::vector<Query> queries{
      {"rare_truffle", {u"松露"_s}},         {"rare_saffron", {u"saffron"_s}},
      {"common_fish", {u"鲈鱼"_s}},          {"common_salt", {u"盐"_s}},
      {"two_words", {u"番茄"_s, u"鸡蛋"_s}}, {"three_words", {u"红烧"_s, u"排骨"_s, u"快手"_s}},
      {"latin_one", {u"chicken"_s}},         {"latin_two", {u"garlic"_s, u"Soup"_s}},
  };
  const std::vector<int> sizes = benchSmoke() ? std::vector<int>{500} : std::vector<int>{10000, 100000};
  for (const int recipes : sizes) {
    const int iterations = recipes >= 100000 ? 5 : 21;
    const std::string size = std::to_string(recipes);
    benchmark::RegisterBenchmark(("floor_scan/" + size).c_str(), floorBench, recipes)
        ->Iterations(iterations)
        ->Unit(benchmark::kMillisecond);
    for (const auto& q : queries)
      for (const bool oneThread : {false, true})
        benchmark::RegisterBenchmark(
            ((oneThread ? "full_search_one_thread/" : "full_search/") + size + "/" + q.label).c_str(), fullSearch,
            recipes, q.words, false, oneThread, false)
            ->Iterations(iterations)
            ->Unit(benchmark::kMillisecond);
    for (const auto& q : queries)
      benchmark::RegisterBenchmark(("full_search_background/" + size + "/" + q.label).c_str(), fullSearch, recipes,
                                   q.words, false, false, true)
          ->Iterations(iterations)
          ->Unit(benchmark::kMillisecond);
    for (const bool oneThread : {false, true})
      benchmark::RegisterBenchmark(
          ((oneThread ? "all_list_loaded_one_thread/" : "all_list_loaded/") + size + "/two_words").c_str(), fullSearch,
          recipes, queries[4].words, true, oneThread, false)
          ->Iterations(iterations)
          ->Unit(benchmark::kMillisecond);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
