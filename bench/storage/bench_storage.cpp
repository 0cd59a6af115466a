// Stamped recipe inserts through the data access objects against the same rows inserted as
// raw prepared SQLite statements, and building the sync upload set over changed rows. The
// ratios to raw are printed at the end (aim: within 2x).
#include "data/db/daos.h"
#include "data/db/storage_session.h"
#include "data/db/sync_upload.h"
#include "fake_usn_source.h"
#include "sample_db_generator.h"

#include <QTemporaryDir>

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <iostream>
#include <map>

using namespace Qt::StringLiterals;

namespace {
constexpr int kRows = 10000;

const std::vector<RecipeInfo>& generated() {
  static const std::vector<RecipeInfo> recipes = [] {
    QRandomGenerator rng(42);
    std::vector<RecipeInfo> out;
    out.reserve(kRows);
    for (int i = 0; i < kRows; ++i) out.push_back(SampleDb::makeRecipe(rng, i));
    return out;
  }();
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
  auto recipes = generated();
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
  state.SetItemsProcessed(state.iterations() * kRows);
}

// The storage layer alone: rows already converted from records, stamped and inserted
// through the table access (the same work as the raw loop below).
void BM_InsertRowsStampedTableAccess(benchmark::State& state) {
  usnSource();
  std::vector<RecipeTableData> rows;
  for (auto r : generated()) rows.push_back(r.toRecipeTableData());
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
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_InsertRecipesRawSqlite(benchmark::State& state) {
  usnSource();
  std::vector<RecipeTableData> rows;
  for (auto r : generated()) rows.push_back(r.toRecipeTableData());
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
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_BuildUploadSet(benchmark::State& state) {
  auto source = usnSource();
  QTemporaryDir dir;
  MyDatabase db(dir.path() + u"/db.sqlite"_s);
  source->setUsn(1);
  auto recipes = generated();
  db.transaction([&] {
    for (auto& r : recipes) db.recipeDao().addBean(r, true);
  });
  for (auto _ : state) {
    state.PauseTiming();
    db.exec(u"UPDATE \"recipe\" SET \"usn\" = 1"_s);
    source->setUsn(2);
    state.ResumeTiming();
    const auto set = SyncUpload::build(db);
    benchmark::DoNotOptimize(set.recipes.size());
  }
  state.SetItemsProcessed(state.iterations() * kRows);
}

BENCHMARK(BM_InsertRecipesDao)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsertRowsStampedTableAccess)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsertRecipesRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_BuildUploadSet)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* ours, const char* label) {
    const auto a = reporter.times.find(ours);
    const auto raw = reporter.times.find("BM_InsertRecipesRawSqlite/iterations:5");
    if (a != reporter.times.end() && raw != reporter.times.end() && raw->second > 0)
      std::cout << label << " / raw SQLite insert: " << a->second / raw->second << "x (aim: within 2x)\n";
  };
  // The DAO figure includes the records' own conversion (ingredient and step JSON).
  ratio("BM_InsertRecipesDao/iterations:5", "DAO insert from records");
  ratio("BM_InsertRowsStampedTableAccess/iterations:5", "stamped table insert of rows");
  benchmark::Shutdown();
  return 0;
}
