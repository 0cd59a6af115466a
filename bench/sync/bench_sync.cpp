// The first sync of an account holding 10,000 recipes with ingredient lines and steps
// (plus tags, links, notes, plan entries, pantry items and list rows) from the development
// server, running as its own process on loopback, into an empty database; against its
// peer: inserting the same rows into an empty database of the same schema with raw prepared
// statements in one transaction.
// Counters: rows, sync_ms (median), insert_ms (median of the peer), ratio (sync / insert),
// peak_rss_mb (this process's peak resident memory, which holds only the client and this
// program's own reading of the rows), first_sync_growth_mb (how far the resident memory rose
// during the first run's sync itself: a user's first sync), first_sync_kept_mb (how much of
// that rise stays once the pass's values are freed).

#include "base/task/malloc_arenas.h"
#include "resident_memory.h"
#include "run_task.h"
#include "sync_client_session.h"

#include "app/app_services.h"
#include "bench_smoke.h"
#include "base/service/service_registry.h"
#include "base/task/worker_pools.h"
#include "data/db/my_database.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <variant>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
using Clock = std::chrono::steady_clock;
const int kRecipes = benchSize(10000, 200);
const QString kEmail = u"bench@example.org"_s;
const QString kPassword = u"bench-password"_s;

struct Fixture {
  QTemporaryDir dir;
  QProcess server;
  QString api;
  int clients = 0;
  std::vector<double> syncMs;
  std::vector<double> insertMs;
  // How far the resident memory rose above where it stood at the sync's start, per run. The
  // first run is a user's first sync; later runs reuse memory the earlier ones freed.
  std::vector<double> syncGrowthMb;
  // How far above that start the resident memory still stands once the pass's values are
  // freed (the pools idle), per run.
  std::vector<double> keptMb;
  qint64 rows = 0;
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

int runClient(const QString& data, const QStringList& args) {
  QProcess p;
  p.start(QStringLiteral(SYNC_CLIENT_PATH), QStringList{u"--data"_s, data, u"--api"_s, fixture().api} + args);
  p.waitForFinished(-1);
  if (p.exitCode() != 0)
    std::fprintf(stderr, "sync_client %s: %s\n", qPrintable(args.join(u' ')), p.readAllStandardError().constData());
  return p.exitCode();
}

// The server process with one account that holds the data set, uploaded by a first client.
bool prepareServer() {
  Fixture& f = fixture();
  f.server.start(QStringLiteral(DEVSERVER_PATH),
                 {u"--port"_s, u"0"_s, u"--data"_s, f.dir.path() + u"/server"_s, u"--fixed-code"_s, u"1"_s});
  if (!f.server.waitForReadyRead(10000)) return false;
  const QString line = QString::fromUtf8(f.server.readLine()).trimmed();
  f.api = line.section(u' ', 1, 1);
  const QString seeder = f.dir.path() + u"/seeder"_s;
  return runClient(seeder, {u"register"_s, u"--email"_s, kEmail, u"--password"_s, kPassword, u"--code"_s, u"1"_s}) ==
             0 &&
         runClient(seeder, {u"seed"_s, QString::number(kRecipes), u"--seed"_s, u"1"_s}) == 0 &&
         runClient(seeder, {u"sync"_s}) == 0;
}

using Value = std::variant<std::monostate, qint64, double, std::string, std::vector<char>>;
struct TableRows {
  std::string name;
  int columns = 0;
  std::vector<std::vector<Value>> rows;
};

// Every synced table's rows as stored by the measured sync.
std::vector<TableRows> readRows(const QString& path) {
  SQLite::Database db(path.toStdString(), SQLite::OPEN_READONLY);
  std::vector<TableRows> out;
  for (const char* table :
       {"recipe", "tag", "recipe_tag_link", "experience", "plan", "plan_condition", "inventory", "other"}) {
    TableRows t{table, 0, {}};
    SQLite::Statement st(db, std::string("SELECT * FROM \"") + table + "\"");
    t.columns = st.getColumnCount();
    while (st.executeStep()) {
      std::vector<Value> row;
      for (int i = 0; i < t.columns; ++i) {
        const SQLite::Column c = st.getColumn(i);
        if (c.isNull())
          row.emplace_back(std::monostate{});
        else if (c.isInteger())
          row.emplace_back(qint64(c.getInt64()));
        else if (c.isFloat())
          row.emplace_back(c.getDouble());
        else if (c.isText())
          row.emplace_back(c.getString());
        else
          row.emplace_back(std::vector<char>(static_cast<const char*>(c.getBlob()),
                                             static_cast<const char*>(c.getBlob()) + c.getBytes()));
      }
      t.rows.push_back(std::move(row));
    }
    out.push_back(std::move(t));
  }
  return out;
}

double insertPeer(const std::vector<TableRows>& tables, const QString& path) {
  {
    MyDatabase schema(path);
    schema.connection();
    schema.close();
  }  // the same schema, empty
  SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
  // The program's own settings for its writing connection; it copies the log back into the
  // file on a reader thread after the commit, so neither side waits for that copy here.
  db.exec("PRAGMA journal_mode=WAL");
  db.exec("PRAGMA synchronous=NORMAL");
  db.exec("PRAGMA mmap_size=1073741824");
  db.exec("PRAGMA wal_autocheckpoint=0");
  const auto t = Clock::now();
  SQLite::Transaction tx(db);
  for (const auto& table : tables) {
    std::string marks;
    for (int i = 0; i < table.columns; ++i) marks += i ? ",?" : "?";
    SQLite::Statement st(db, "INSERT INTO \"" + table.name + "\" VALUES (" + marks + ")");
    for (const auto& row : table.rows) {
      for (int i = 0; i < table.columns; ++i) {
        std::visit(
            [&](const auto& v) {
              using V = std::decay_t<decltype(v)>;
              if constexpr (std::is_same_v<V, std::monostate>)
                st.bind(i + 1);
              else if constexpr (std::is_same_v<V, qint64>)
                st.bind(i + 1, static_cast<int64_t>(v));
              else if constexpr (std::is_same_v<V, double>)
                st.bind(i + 1, v);
              else if constexpr (std::is_same_v<V, std::string>)
                st.bind(i + 1, v);
              else
                st.bind(i + 1, v.data(), int(v.size()));
            },
            row[size_t(i)]);
      }
      st.exec();
      st.reset();
    }
  }
  tx.commit();
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

void firstSync(benchmark::State& state) {
  Fixture& f = fixture();
  for (auto _ : state) {
    // Each run is a new client: a fresh registry with the program's services.
    ServiceRegistry::global().clear();
    AppServices services;
    const QString data = f.dir.path() + u"/client"_s + QString::number(++f.clients);
    double ms = 0;
    QString dbPath;
    {
      SyncClientSession session(data, f.api);
      runTask(session.start());
      if (!runTask(session.signIn(kEmail, kPassword))) {
        state.SkipWithError("sign-in failed");
        return;
      }
      dbPath = session.database()->path();
      resetPeak();
      const double before = residentMb().first;
      const auto t = Clock::now();
      const bool ok = runTask(session.sync());
      ms = std::chrono::duration<double, std::milli>(Clock::now() - t).count();
      f.syncGrowthMb.push_back(residentMb().second - before);
      WorkerPools::compute().waitForDone();
      f.keptMb.push_back(residentMb().first - before);
      if (!ok) {
        state.SkipWithError(qPrintable(u"sync failed: "_s + session.error));
        return;
      }
    }
    state.SetIterationTime(ms / 1000.0);
    f.syncMs.push_back(ms);
    const auto tables = readRows(dbPath);
    f.rows = 0;
    for (const auto& t : tables) f.rows += qint64(t.rows.size());
    f.insertMs.push_back(insertPeer(tables, data + u"/peer.sqlite"_s));
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  state.counters["rows"] = double(f.rows);
  state.counters["sync_ms"] = median(f.syncMs);
  state.counters["insert_ms"] = median(f.insertMs);
  state.counters["ratio"] = median(f.syncMs) / std::max(1e-9, median(f.insertMs));
  state.counters["peak_rss_mb"] = double(usage.ru_maxrss) / 1024.0;
  state.counters["first_sync_growth_mb"] = f.syncGrowthMb.empty() ? 0 : f.syncGrowthMb.front();
  state.counters["first_sync_kept_mb"] = f.keptMb.empty() ? 0 : f.keptMb.front();
}
}  // namespace

int main(int argc, char** argv) {
  // Measured with the program's allocator settings.
  tuneMalloc();
  QCoreApplication app(argc, argv);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  if (!prepareServer()) {
    std::fprintf(stderr, "could not prepare the development server\n");
    return 1;
  }
  benchmark::RegisterBenchmark("first_sync/10000_recipes", firstSync)
      ->Iterations(3)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  const Fixture& f = fixture();
  if (!f.syncMs.empty())
    std::printf(
        "first sync of %d recipes: %.0f ms, %.2fx the raw inserts' %.0f ms (target <= 2.5x; median of %zu runs); "
        "memory rose %.0f MB during the first sync (target <= 3x the answer's size: 50 MB for the 16.6 MB answer "
        "of 10,000 recipes) and %.0f MB stayed once its values were freed\n",
        kRecipes, median(f.syncMs), median(f.syncMs) / std::max(1e-9, median(f.insertMs)), median(f.insertMs),
        f.syncMs.size(), f.syncGrowthMb.front(), f.keptMb.front());
  fixture().server.kill();
  fixture().server.waitForFinished();
  return 0;
}
