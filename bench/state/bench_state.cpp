// Loading every state holder of a session from a generated database (10,000 recipes, 500
// tags, 5,000 plan entries, 1,000 pantry items) against a plain read of every row of the
// same tables. Prints the time ratio and the number of SQL statements a load runs (the floor
// is one statement per table read). Then the first load of the recipe holder alone (pinyin
// order keys included) at 10,000 and 100,000 recipes against the same rows read without
// ordering (aim: within 2x), and the same load under a stream of edits, which ends with a read
// on the main thread (its longest main-thread stall beside).
#include "base/task/malloc_arenas.h"
#include "bench_notebook.h"
#include "bench_settle.h"
#include "bench_smoke.h"
#include "base/service/refresh_hub.h"
#include "base/util/common_util.h"
#include "controller/holder_settings.h"
#include "controller/i_analytics_recorder.h"
#include "controller/session_holders.h"
#include "data/db/dao_factory.h"
#include "data/db/daos.h"
#include "data/db/storage_session.h"
#include "data/info/recipe_tag_link_info.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <iostream>
#include <map>

using namespace Qt::StringLiterals;

namespace {
constexpr int kTopTags = 100;
constexpr int kChildrenPerTop = 4;  // 500 tags
constexpr int kPlanDays = 500;      // 2 heads and 8 recipe entries a day: 5,000 entries
constexpr int kPantryItems = 1000;

class BenchUsn : public IUsnSource {
public:
  qint64 nextUsn() override { return 3; }
};

// The statements a connection runs, counted through SQLite's own trace hook.
struct StatementCounter {
  qint64 count = 0;
  static int onTrace(unsigned, void* ctx, void*, void* sql) {
    // Statements run by triggers are reported with a leading comment; only top-level ones count.
    const char* text = static_cast<const char*>(sql);
    if (text && text[0] == '-' && text[1] == '-') return 0;
    ++static_cast<StatementCounter*>(ctx)->count;
    if (qEnvironmentVariableIsSet("BENCH_STATE_TRACE")) std::cerr << text << '\n';
    return 0;
  }
  void attach(MyDatabase& db) { sqlite3_trace_v2(db.connection().getHandle(), SQLITE_TRACE_STMT, &onTrace, this); }
};

struct Bench : BenchNotebook {
  StatementCounter counter;

  int recipes;

  explicit Bench(int recipeCount) : recipes(recipeCount) {
    ServiceRegistry::global().replace<IUsnSource>(std::make_shared<BenchUsn>());
    fill();
    settleLog(*db);
    counter.attach(*db);
    // One load first: the missing pinyin keys are computed and stored once.
    SessionHolders warm(context());
    warm.loadAll();
    // The holders' loads read in the background: they are in once these end.
    warm.forEachHolder([](auto& holder) { QCoro::waitFor(holder.loader().whenLoaded()); });
    missingPinyin = db->recipeDao().table().scalar(
        u"SELECT COUNT(*) FROM \"recipe\" WHERE \"recipe_name_pinyin\" IS NULL OR \"recipe_name_pinyin\" = ''"_s, {});
  }
  qint64 missingPinyin = 0;

  void fill() {
    db->transaction([&] {
      QList<TagInfo> tops;
      QList<TagInfo> all;
      for (int t = 0; t < kTopTags; ++t) {
        TagInfo top = TagInfo::newData(u"Tag %1"_s.arg(t), QString::number((t + 1) * 1000000), 0);
        db->tagDao().addBean(top);
        all << top;
        for (int c = 0; c < kChildrenPerTop; ++c) {
          TagInfo child = TagInfo::newData(u"Tag %1-%2"_s.arg(t).arg(c), QString::number((c + 1) * 100), 1, top.uid);
          db->tagDao().addBean(child);
          all << child;
        }
      }
      QStringList recipeIds;
      for (int i = 0; i < recipes; ++i) {
        RecipeInfo r = RecipeInfo::newRecipe();
        r.recipeName = u"菜谱 %1 Recipe"_s.arg(i);
        r.createTime = MicroTime::fromSeconds(1700000000 + i * 37 % 100000);
        r.lastCheckTime = MicroTime::fromSeconds(1700000000 + i * 53 % 100000);
        if (i % 7 == 0) r.todoTime = r.createTime;
        db->recipeDao().addBean(r);
        recipeIds << r.uid;
        for (int k = 0; k < 2; ++k) {
          RecipeTagLinkInfo link = RecipeTagLinkInfo::newData(r.uid, all[(i * 3 + k * 101) % all.size()].uid);
          db->recipeTagLinkTableDao().addBean(link);
        }
      }
      db->otherDao().updateOrNewMealTime(
          uR"([{"planMealTimeName":"午餐","isShow":true,"index":"1000000","usn":1},)"
          uR"({"planMealTimeName":"晚餐","isShow":true,"index":"2000000","usn":1}])"_s);
      const qint64 firstDay = 1704067200000;
      for (int d = 0; d < kPlanDays; ++d) {
        const qint64 day = firstDay + qint64(d) * 86400000;
        for (const auto& meal : {u"午餐"_s, u"晚餐"_s}) {
          PlanInfo head = PlanInfo::addRecipeHead(day, meal == u"午餐"_s ? u"1000000"_s : u"2000000"_s, meal);
          db->planDao().addBean(head);
          for (int k = 0; k < 4; ++k) {
            PlanInfo entry = PlanInfo::addRecipeData(day, u"菜谱 %1 Recipe"_s.arg(d * 8 + k), meal,
                                                     recipeIds[(d * 8 + k) % recipes]);
            entry.index = QString::number(1700000000000 + d * 10 + k);
            entry.weight = 1.0;
            db->planDao().addBean(entry);
          }
        }
      }
      QStringList groups{u"🥬蔬菜"_s, u"🥩肉"_s, u"🥚蛋奶"_s, u"🍝米面"_s, u"🥟速食"_s, u"🧂调料"_s};
      db->otherDao().updateInventoryGroup(
          uR"([{"name":"🥬蔬菜","isOpen":true},{"name":"🥩肉"},{"name":"🥚蛋奶"},{"name":"🍝米面"},)"
          uR"({"name":"🥟速食"},{"name":"🧂调料"}])"_s);
      for (int i = 0; i < kPantryItems; ++i) {
        InventoryInfo item = InventoryInfo::create(QString::number(i * 1000000),
                                                   i % 7 == 6 ? std::nullopt : std::optional<QString>(groups[i % 7]));
        item.name = u"食材 %1"_s.arg(i);
        item.weight = i % 11;
        item.unit = u"g"_s;
        item.startDate = MicroTime::fromSeconds(1700000000 + i * 3600);
        item.expDay = 7 + i % 30;
        db->inventoryDao().addBean(item);
      }
      QStringList shopping;
      for (int i = 0; i < 50; ++i)
        shopping << uR"({"type":2,"singFoodInfo":{"isDone":false,"name":"item %1","proportion":"%2g"}})"_s.arg(i).arg(
            i);
      db->otherDao().updateBuyTodo(u"["_s + shopping.join(u',') + u"]"_s);
      for (int i = 0; i < 20; ++i) {
        PlanConditionInfo rule = PlanConditionInfo::newData(QString::number(i * 1000000));
        rule.isOpen = 1;
        rule.mealTimeName = u"午餐"_s;
        rule.expression = {{0, all[i].uid, {}}};
        db->planConditionDao().addBean(rule);
      }
    });
  }

  // The peer: every row of the tables the holders read, each column touched once.
  void plainScan() {
    SQLite::Database& c = db->connection();
    for (const char* table : {"tag", "recipe", "recipe_tag_link", "plan_condition", "plan", "other", "inventory"}) {
      SQLite::Statement st(c, std::string("SELECT * FROM \"") + table + "\"");
      while (st.executeStep())
        for (int i = 0; i < st.getColumnCount(); ++i) benchmark::DoNotOptimize(st.getColumn(i).getText());
    }
  }
};

Bench& bench(int recipes = 10000) {
  static std::map<int, std::unique_ptr<Bench>> cache;
  auto& slot = cache[recipes];
  if (!slot) slot = std::make_unique<Bench>(recipes);
  return *slot;
}

void BM_LoadAllHolders(benchmark::State& state) {
  Bench& b = bench();
  qint64 statements = 0;
  for (auto _ : state) {
    SessionHolders holders(b.context());
    const qint64 before = b.counter.count;
    // As a session's activation does: every holder's load reads on the reader pool and is
    // swapped in here; the line ends when all are in.
    holders.loadAll();
    holders.forEachHolder([](auto& holder) { QCoro::waitFor(holder.loader().whenLoaded()); });
    statements = b.counter.count - before;
    benchmark::DoNotOptimize(holders.recipes.showRecipeList().size());
  }
  // Statements of this connection: the holders read over the reader connections, so what
  // runs here is the writes a load makes (the plan heads it repairs).
  state.counters["statements"] = double(statements);
  state.counters["floor"] = 7;
  state.counters["no_pinyin_after_first_load"] = double(b.missingPinyin);
}

void BM_PlainScan(benchmark::State& state) {
  Bench& b = bench();
  for (auto _ : state) b.plainScan();
}

// One holder at a time (the tag tree loaded first where the holder needs it).
void BM_LoadOneHolder(benchmark::State& state) {
  Bench& b = bench();
  SessionHolders holders(b.context());
  QCoro::waitFor(holders.tags.reload());
  QCoro::waitFor(holders.mealTimes.reload());
  const auto which = state.range(0);
  for (auto _ : state) {
    switch (which) {
    case 0: QCoro::waitFor(holders.tags.reload()); break;
    case 1: QCoro::waitFor(holders.recipes.reload()); break;
    case 2: QCoro::waitFor(holders.planConditions.reload()); break;
    case 3: QCoro::waitFor(holders.plans.reload()); break;
    case 4: QCoro::waitFor(holders.buyTodo.reload()); break;
    case 5: QCoro::waitFor(holders.mealTimes.reload()); break;
    default: QCoro::waitFor(holders.inventory.reload()); break;
    }
  }
  static const char* const names[] = {"tags",          "recipes",    "plan conditions", "plans",
                                      "shopping list", "meal times", "pantry"};
  state.SetLabel(names[which]);
}

// The recipe holder's first load in a fresh session (the tag tree it maps to loaded first).
// It reads a large notebook in parts at once; the one_thread line keeps it to this thread,
// the name_order line sorts by the stored pinyin keys instead of the creation time.
void recipeHolderFirstLoad(benchmark::State& state, bool oneThread, RecipeListSortType order) {
  Bench& b = bench(static_cast<int>(state.range(0)));
  b.settings.sortType = order;
  for (auto _ : state) {
    state.PauseTiming();
    auto holders = std::make_unique<SessionHolders>(b.context());
    if (oneThread) holders->recipes.setReadRowsPerPart(0);
    QCoro::waitFor(holders->tags.reload());
    state.ResumeTiming();
    QCoro::waitFor(holders->recipes.reload());
    benchmark::DoNotOptimize(holders->recipes.showRecipeList().size());
    state.PauseTiming();
    holders.reset();
    state.ResumeTiming();
  }
  b.settings.sortType = MemoryHolderSettings().sortType;
}

void BM_RecipeHolderFirstLoad(benchmark::State& state) {
  recipeHolderFirstLoad(state, false, MemoryHolderSettings().sortType);
}
void BM_RecipeHolderFirstLoad_one_thread(benchmark::State& state) {
  recipeHolderFirstLoad(state, true, MemoryHolderSettings().sortType);
}
void BM_RecipeHolderFirstLoad_name_order(benchmark::State& state) {
  recipeHolderFirstLoad(state, false, RecipeListSortType::name);
}

// The recipe holder's load while an edit of its lists comes on every turn of the event loop:
// each snapshot read on the reader pool is stale when it comes back, and after three the load
// reads on the main thread. The line is the whole load; longest_main_stall_ms is the longest
// time the main thread did not turn (the read here and the swap), which the background load
// keeps to the swap alone.
void BM_RecipeHolderLoad_stale_fallback(benchmark::State& state) {
  Bench& b = bench(static_cast<int>(state.range(0)));
  double longestMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto holders = std::make_unique<SessionHolders>(b.context());
    QCoro::waitFor(holders->tags.reload());
    QElapsedTimer sinceTurn;
    qint64 worstNs = 0;
    QTimer edits;
    QObject::connect(&edits, &QTimer::timeout, [&] {
      worstNs = std::max(worstNs, sinceTurn.nsecsElapsed());
      sinceTurn.restart();
      // The tag holder's change in place: an edit of the lists that writes nothing.
      (void)holders->recipes.editTagRecipeMap();
    });
    state.ResumeTiming();
    sinceTurn.start();
    edits.start(0);
    QCoro::waitFor(holders->recipes.reload());
    edits.stop();
    state.PauseTiming();
    longestMs = std::max(longestMs, double(worstNs) / 1e6);
    benchmark::DoNotOptimize(holders->recipes.showRecipeList().size());
    holders.reset();
    state.ResumeTiming();
  }
  state.counters["longest_main_stall_ms"] = longestMs;
}

// Its floor: the display columns of every recipe and the tag links, read without ordering.
void BM_RecipeRowsPlain(benchmark::State& state) {
  Bench& b = bench(static_cast<int>(state.range(0)));
  SQLite::Database& c = b.db->connection();
  for (auto _ : state) {
    for (const char* sql : {"SELECT \"uid\", \"recipe_name\", \"recipe_name_pinyin\", \"cover_uri\", \"create_time\", "
                            "\"last_check_time\", \"todo_time\" FROM \"recipe\"",
                            "SELECT \"recipe_id\", \"tag_id\" FROM \"recipe_tag_link\""}) {
      SQLite::Statement st(c, sql);
      while (st.executeStep())
        for (int i = 0; i < st.getColumnCount(); ++i) benchmark::DoNotOptimize(st.getColumn(i).getText());
    }
  }
}

// The holder's first load at 10,000 and 100,000 recipes (a few hundred in a smoke run).
void recipeCounts(benchmark::internal::Benchmark* b) {
  if (benchSmoke())
    b->Arg(300);
  else
    b->Arg(10000)->Arg(100000);
}
BENCHMARK(BM_LoadAllHolders)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LoadOneHolder)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RecipeHolderFirstLoad)->Apply(recipeCounts)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RecipeHolderFirstLoad_one_thread)->Apply(recipeCounts)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RecipeHolderFirstLoad_name_order)->Apply(recipeCounts)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RecipeHolderLoad_stale_fallback)->Apply(recipeCounts)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_RecipeRowsPlain)->Apply(recipeCounts)->Unit(benchmark::kMillisecond)->Iterations(5);

class RatioReporter : public benchmark::ConsoleReporter {
public:
  std::map<std::string, double> times;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) times[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
};
}  // namespace

int main(int argc, char** argv) {
  // Measured with the program's allocator settings.
  tuneMalloc();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto load = reporter.times.find("BM_LoadAllHolders/iterations:5");
  const auto scan = reporter.times.find("BM_PlainScan/iterations:5");
  if (load != reporter.times.end() && scan != reporter.times.end() && scan->second > 0)
    std::cout << "holders load / plain scan of the same tables: " << load->second / scan->second << "x\n";
  for (const char* size : {"10000", "100000"})
    for (const std::string line : {"", "_one_thread", "_name_order", "_stale_fallback"}) {
      const std::string name = line == "_stale_fallback" ? "BM_RecipeHolderLoad" : "BM_RecipeHolderFirstLoad";
      const auto first = reporter.times.find(name + line + "/" + size + "/iterations:5");
      const auto rows = reporter.times.find(std::string("BM_RecipeRowsPlain/") + size + "/iterations:5");
      if (first != reporter.times.end() && rows != reporter.times.end() && rows->second > 0)
        std::cout << "recipe holder " << (line == "_stale_fallback" ? "load" : "first load") << line << ", " << size
                  << " recipes: " << first->second << " ms, floor " << rows->second << " ms, "
                  << first->second / rows->second << "x"
                  << (line == "_stale_fallback" ? " (three stale reads, then one on the main thread)\n" : " (aim: within 2x)\n");
    }
  benchmark::Shutdown();
  return 0;
}
