// Stamped recipe inserts through the data access objects against the same rows inserted as
// raw prepared SQLite statements (aim: within 1.5x), and building the sync upload set of a
// notebook whose rows all changed (recipes with lines and steps, notes, tags, links) against
// one plain SELECT of the same rows (aim: within 2x), at 10,000 and 100,000 recipes. The ratios to their floors are printed at the end.
#include "base/task/malloc_arenas.h"
#include "bench_smoke.h"
#include "base/task/release_on_worker.h"
#include "base/task/worker_pools.h"
#include "data/db/daos.h"
#include "data/db/storage_session.h"
#include "fake_usn_source.h"
#include "sample_db_generator.h"
#include "sync/sync_upload.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>
#include <iostream>
#include <map>

using namespace Qt::StringLiterals;

namespace {
const std::vector<RecipeInfo>& generated(int rows) {
  static std::map<int, std::vector<RecipeInfo>> cache;
  auto& recipes = cache[rows];
  if (recipes.empty()) {
    QRandomGenerator rng(42);
    recipes.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) recipes.push_back(SampleDb::makeRecipe(rng, i));
  }
  return recipes;
}

std::shared_ptr<FakeUsnSource> usnSource() {
  static auto source = [] {
    auto s = std::make_shared<FakeUsnSource>(2);
    IUsnSource::registerInstance(s);
    return s;
  }();
  return source;
}

void BM_InsertRecipesDao(benchmark::State& state) {
  usnSource();
  const int count = static_cast<int>(state.range(0));
  auto recipes = generated(count);
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    auto db = std::make_unique<MyDatabase>(dir.path() + u"/db.sqlite"_s);
    db->connection();
    state.ResumeTiming();
    db->transaction([&] {
      for (auto& r : recipes) db->recipeDao().addBean(r, true);
    });
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// The storage layer alone: rows already converted from records, stamped and inserted
// through the table access (the same work as the raw loop below).
void BM_InsertRowsStampedTableAccess(benchmark::State& state) {
  usnSource();
  const int count = static_cast<int>(state.range(0));
  std::vector<RecipeTableData> rows;
  for (auto r : generated(count)) rows.push_back(r.toRecipeTableData());
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    auto db = std::make_unique<MyDatabase>(dir.path() + u"/db.sqlite"_s);
    db->connection();
    TableAccess<RecipeTableData> table(*db);
    state.ResumeTiming();
    db->transaction([&] {
      for (auto& r : rows) {
        r.usn = SyncUsn::next();
        r.updateTime = MicroTime::now();
        table.insert(r);
      }
    });
    state.PauseTiming();
    db.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

void BM_InsertRecipesRawSqlite(benchmark::State& state) {
  usnSource();
  const int count = static_cast<int>(state.range(0));
  std::vector<RecipeTableData> rows;
  for (auto r : generated(count)) rows.push_back(r.toRecipeTableData());
  for (auto _ : state) {
    state.PauseTiming();
    QTemporaryDir dir;
    // The same file set-up as the program's: schema, WAL.
    { MyDatabase(dir.path() + u"/db.sqlite"_s).connection(); }
    SQLite::Database raw(QString(dir.path() + u"/db.sqlite"_s).toStdString(), SQLite::OPEN_READWRITE);
    raw.exec("PRAGMA synchronous=NORMAL");
    state.ResumeTiming();
    SQLite::Transaction tx(raw);
    SQLite::Statement st(raw,
                         "INSERT INTO recipe (uid, usn, update_time, recipe_name, recipe_name_pinyin, cover_uri, "
                         "recipe_description, people, step_text, fuzzy_search, step_type, food_list_json, origin_uri, "
                         "origin, todo_time, create_time, last_check_time) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    const auto text = [&](int i, const std::optional<QString>& v) {
      if (v)
        st.bind(i, v->toStdString());
      else
        st.bind(i);
    };
    for (const auto& r : rows) {
      const qint64 now = MicroTime::now().toRowSeconds();
      st.bind(1, r.uid.toStdString());
      st.bind(2, static_cast<int64_t>(usnSource()->nextUsn()));
      st.bind(3, static_cast<int64_t>(now));
      text(4, r.recipeName);
      text(5, r.recipeNamePinyin);
      text(6, r.coverUri);
      text(7, r.recipeDescription);
      text(8, r.people);
      text(9, r.stepText);
      text(10, r.fuzzySearch);
      st.bind(11, static_cast<int64_t>(r.stepType));
      text(12, r.foodListJson);
      text(13, r.originUri);
      text(14, r.origin);
      if (r.todoTime)
        st.bind(15, static_cast<int64_t>(r.todoTime->toRowSeconds()));
      else
        st.bind(15);
      st.bind(16, static_cast<int64_t>(r.createTime.toRowSeconds()));
      st.bind(17, static_cast<int64_t>(r.lastCheckTime.toRowSeconds()));
      st.exec();
      st.reset();
    }
    tx.commit();
  }
  state.SetItemsProcessed(state.iterations() * count);
}

// One generated notebook per size, kept for the run: recipes with ingredient lines and steps,
// their notes and tag links, the tags, and a few plans, plan rules and pantry items.
MyDatabase& uploadDb(int rows) {
  static std::map<int, std::pair<std::unique_ptr<QTemporaryDir>, std::unique_ptr<MyDatabase>>> cache;
  auto& slot = cache[rows];
  if (!slot.second) {
    auto source = usnSource();
    slot.first = std::make_unique<QTemporaryDir>();
    slot.second = std::make_unique<MyDatabase>(slot.first->path() + u"/db.sqlite"_s);
    source->setUsn(1);
    SampleDb::Options options;
    options.recipeCount = rows;
    options.seed = 42;
    options.withDeletions = false;
    SampleDb::fill(*slot.second, options);
  }
  return *slot.second;
}

// The synced tables, each as its row type.
template <typename... Rows> struct SyncedTables {
  static QStringList names() { return {TableAccess<Rows>::name()...}; }
};
const QStringList& syncedTableNames() {
  static const QStringList names =
      SyncedTables<RecipeTableData, ExperienceTableData, RecipeTagLinkTableData, TagTableData, InventoryTableData,
                   PlanConditionTableData, PlanTableData, OtherTableData>::names();
  return names;
}

// Every row of the notebook changed since the last sync (at usn 0), at the given usn.
void markAllChanged(MyDatabase& db, qint64 usn = 1) {
  for (const auto& name : syncedTableNames())
    db.exec(u"UPDATE "_s + name + u" SET \"usn\" = "_s + QString::number(usn));
  // The checkpoint those writes started runs on the reader pool: done before the timed part.
  WorkerPools::reader().waitForDone();
}

// The build as the sync's worker runs it: the last synced usn and the request's usn given,
// the large tables read in parts at once (one part with oneThread).
void buildUploadSet(benchmark::State& state, qint64 rowsUsn, bool oneThread) {
  const int count = static_cast<int>(state.range(0));
  MyDatabase& db = uploadDb(count);
  SyncUpload::Stamp stamp{0, [] { return qint64(2); }, !oneThread};
  for (auto _ : state) {
    state.PauseTiming();
    markAllChanged(db, rowsUsn);
    state.ResumeTiming();
    const auto set = SyncUpload::build(db, stamp);
    benchmark::DoNotOptimize(set.recipes.size());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
// The rows are below the request's usn, so each is re-stamped (written back) first: what a
// sync builds when another device synced since this one's changes were made.
void BM_BuildUploadSet(benchmark::State& state) { buildUploadSet(state, 1, false); }
void BM_BuildUploadSet_one_thread(benchmark::State& state) { buildUploadSet(state, 1, true); }
// The usual sync: every change since the last sync took the same usn, which the sync then
// requests, so the rows go up as stored and nothing is written.
void BM_BuildUploadSetAtRequestUsn(benchmark::State& state) { buildUploadSet(state, 2, false); }
void BM_BuildUploadSetAtRequestUsn_one_thread(benchmark::State& state) { buildUploadSet(state, 2, true); }

// While it lives, the longest gap in ms between two ticks of a 1 ms timer on this thread's
// event loop: how long the loop did not come round.
class PauseWatch {
public:
  explicit PauseWatch(double& longest) : m_longest(longest) {
    m_since.start();
    m_ticker.setInterval(1);
    QObject::connect(&m_ticker, &QTimer::timeout, [this] {
      m_longest = std::max(m_longest, static_cast<double>(m_since.nsecsElapsed()) / 1e6);
      m_since.restart();
    });
    m_ticker.start();
  }

private:
  double& m_longest;
  QElapsedTimer m_since;
  QTimer m_ticker;
};

// The upload set as the sync builds it: read on the reader pool and re-stamped on the main
// connection in short slices, while the main thread's event loop runs a 1 ms timer. Counter max_pause_ms: the longest gap between two
// ticks (aim: under 50 ms); release_ms: the longest time the main thread then took to let the
// set go, handing it to a pool thread as the sync does once the request is sent.
void BM_BuildUploadSetInBackground(benchmark::State& state) {
  auto source = usnSource();
  const int count = static_cast<int>(state.range(0));
  MyDatabase& db = uploadDb(count);
  double maxPause = 0;
  double maxRelease = 0;
  for (auto _ : state) {
    state.PauseTiming();
    markAllChanged(db);
    source->setUsn(2);
    state.ResumeTiming();
    const PauseWatch watch(maxPause);
    std::size_t built = 0;
    auto run = [&]() -> QCoro::Task<void> {
      auto task = SyncUpload::buildInBackground(db);
      SyncUploadSet set = co_await std::move(task);
      built = static_cast<std::size_t>(set.recipes.size());
      QElapsedTimer release;
      release.start();
      releaseOnWorker(std::move(set));
      maxRelease = std::max(maxRelease, static_cast<double>(release.nsecsElapsed()) / 1e6);
    };
    // Its own loop, which also ends at once for a task that ended before it began (a read
    // that came back before the first wait): quitting a loop not yet running left it running.
    QCoro::waitFor(run());
    benchmark::DoNotOptimize(built);
  }
  state.counters["max_pause_ms"] = maxPause;
  state.counters["release_ms"] = maxRelease;
  state.SetItemsProcessed(state.iterations() * count);
}

// The upload set as the sync builds it while the user edits a recipe every 20 ms (each edit a
// stamped write on the main connection). Counters: max_stall_ms, the longest time the main
// thread's event loop did not come round (gaps between 1 ms ticks; aim: under 16 ms);
// max_edit_ms, the longest edit (an edit that waited on another connection's lock shows here);
// edits, how many landed during the builds.
void uploadSetWhileEditing(benchmark::State& state, qint64 rowsUsn) {
  auto source = usnSource();
  const int count = static_cast<int>(state.range(0));
  MyDatabase& db = uploadDb(count);
  const QStringList uids = [&] {
    QStringList out;
    auto st = db.prepare(u"SELECT uid FROM recipe ORDER BY rowid LIMIT 500"_s);
    while (st->executeStep()) out << QString::fromStdString(st->getColumn(0).getString());
    return out;
  }();
  double maxStall = 0;
  double maxEdit = 0;
  int edits = 0;
  for (auto _ : state) {
    state.PauseTiming();
    markAllChanged(db, rowsUsn);
    // Edits stamp above the request's usn, as they do once the sync has moved the counter on.
    source->setUsn(3);
    state.ResumeTiming();
    const PauseWatch watch(maxStall);
    QTimer editor;
    editor.setInterval(20);
    QObject::connect(&editor, &QTimer::timeout, [&] {
      QElapsedTimer took;
      took.start();
      RecipeInfo r = *db.recipeDao().queryBean(uids[edits % uids.size()]);
      r.recipeName = u"edited "_s + QString::number(edits);
      db.recipeDao().updateBean(r);
      ++edits;
      maxEdit = std::max(maxEdit, static_cast<double>(took.nsecsElapsed()) / 1e6);
    });
    editor.start();
    std::size_t built = 0;
    auto run = [&]() -> QCoro::Task<void> {
      auto task = SyncUpload::buildInBackground(db, SyncUpload::Stamp{0, [] { return qint64(2); }});
      SyncUploadSet set = co_await std::move(task);
      built = static_cast<std::size_t>(set.recipes.size());
      releaseOnWorker(std::move(set));
    };
    // Its own loop, which also ends at once for a task that ended before it began (a read
    // that came back before the first wait): quitting a loop not yet running left it running.
    QCoro::waitFor(run());
    benchmark::DoNotOptimize(built);
  }
  state.counters["max_stall_ms"] = maxStall;
  state.counters["max_edit_ms"] = maxEdit;
  state.counters["edits"] = edits;
  state.SetItemsProcessed(state.iterations() * count);
}
// Every row re-stamped (another device synced since): the write-back is all of the table.
void BM_UploadSetWhileEditing(benchmark::State& state) { uploadSetWhileEditing(state, 1); }
// The usual sync: the rows already carry the request's usn, nothing is written back.
void BM_UploadSetWhileEditingAtRequestUsn(benchmark::State& state) { uploadSetWhileEditing(state, 2); }

// The floors: one plain SELECT per synced table of the same changed rows, every column read;
// with restamp, each followed by one plain UPDATE that writes the new usn and time into the
// same rows, all in one transaction.
void selectChangedRows(benchmark::State& state, bool restamp) {
  const int count = static_cast<int>(state.range(0));
  MyDatabase& db = uploadDb(count);
  for (auto _ : state) {
    state.PauseTiming();
    markAllChanged(db);
    state.ResumeTiming();
    std::size_t bytes = 0;
    db.transaction([&] {
      for (const auto& name : syncedTableNames()) {
        auto st = db.prepare(u"SELECT * FROM "_s + name + u" WHERE \"usn\" > 0"_s);
        while (st->executeStep())
          for (int i = 0; i < st->getColumnCount(); ++i) bytes += static_cast<std::size_t>(st->getColumn(i).getBytes());
        if (restamp)
          db.exec(u"UPDATE "_s + name +
                  u" SET \"usn\" = 2, \"update_time\" = 1700000000000000 WHERE \"usn\" > 0 AND \"usn\" < 2"_s);
      }
    });
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * count);
}
void BM_SelectChangedRowsPlain(benchmark::State& state) { selectChangedRows(state, false); }
void BM_SelectAndRestampChangedRowsPlain(benchmark::State& state) { selectChangedRows(state, true); }

// Three runs at each size (a run of the larger size takes seconds).
void sizes(benchmark::internal::Benchmark* b) {
  if (benchSmoke())
    b->Arg(500);
  else
    b->Arg(10000)->Arg(100000);
}
BENCHMARK(BM_InsertRecipesDao)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertRowsStampedTableAccess)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertRecipesRawSqlite)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildUploadSet)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildUploadSet_one_thread)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildUploadSetAtRequestUsn)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildUploadSetAtRequestUsn_one_thread)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BuildUploadSetInBackground)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UploadSetWhileEditing)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_UploadSetWhileEditingAtRequestUsn)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelectChangedRowsPlain)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelectAndRestampChangedRowsPlain)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  // Measured with the program's allocator settings.
  tuneMalloc();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const std::string& ours, const std::string& floor, const char* label, const char* aim) {
    for (const char* size : {"10000", "100000"}) {
      const auto a = reporter.times.find(ours + "/" + size + "/iterations:3");
      const auto f = reporter.times.find(floor + "/" + size + "/iterations:3");
      if (a != reporter.times.end() && f != reporter.times.end() && f->second > 0)
        std::cout << label << ", " << size << " recipes: " << a->second << " ms, floor " << f->second << " ms, "
                  << a->second / f->second << "x (aim: " << aim << ")\n";
    }
  };
  // The DAO figure includes the records' own conversion (ingredient and step JSON).
  ratio("BM_InsertRecipesDao", "BM_InsertRecipesRawSqlite", "DAO insert from records / raw prepared insert",
        "within 1.5x");
  ratio("BM_InsertRowsStampedTableAccess", "BM_InsertRecipesRawSqlite", "stamped table insert of rows / raw",
        "within 1.5x");
  ratio("BM_BuildUploadSetAtRequestUsn", "BM_SelectChangedRowsPlain",
        "upload set, rows at the request's usn / plain SELECT of the rows", "within 2x");
  ratio("BM_BuildUploadSetAtRequestUsn_one_thread", "BM_SelectChangedRowsPlain",
        "the same on one thread / plain SELECT of the rows", "-");
  ratio("BM_BuildUploadSet", "BM_SelectChangedRowsPlain", "upload set, every row re-stamped / plain SELECT of the rows",
        "within 2x");
  ratio("BM_BuildUploadSet_one_thread", "BM_SelectChangedRowsPlain",
        "the same on one thread / plain SELECT of the rows", "-");
  ratio("BM_BuildUploadSet", "BM_SelectAndRestampChangedRowsPlain",
        "upload set, every row re-stamped / plain SELECT and UPDATE of the rows", "-");
  ratio("BM_BuildUploadSetInBackground", "BM_SelectChangedRowsPlain",
        "upload set on its worker (see max_pause_ms) / plain SELECT of the rows", "within 2x");
  for (const char* name : {"BM_UploadSetWhileEditing", "BM_UploadSetWhileEditingAtRequestUsn"})
    for (const char* size : {"10000", "100000"}) {
      const auto stall = reporter.counters.find(std::string(name) + "/" + size + "/iterations:3");
      if (stall != reporter.counters.end() && stall->second.count("max_stall_ms"))
        std::cout << "longest main-thread stall while the upload set is built and a recipe is edited every 20 ms ("
                  << (std::string(name).ends_with("AtRequestUsn") ? "rows at the request's usn" : "every row re-stamped")
                  << "), " << size << " recipes: " << stall->second.at("max_stall_ms") << " ms, longest edit "
                  << stall->second.at("max_edit_ms") << " ms (aim: under 16 ms)\n";
    }
  benchmark::Shutdown();
  return 0;
}
