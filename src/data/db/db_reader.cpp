#include "data/db/db_reader.h"

#include "base/task/worker_pools.h"
#include "data/db/db_error.h"
#include "data/db/read_parts.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QThread>

#include <SQLiteCpp/Exception.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <exception>

std::unique_ptr<MyDatabase> ReaderConnections::take() {
  {
    const std::lock_guard guard(m_lock);
    if (m_closed) throw DatabaseError("database_closed");
    if (!m_idle.empty()) {
      auto reader = std::move(m_idle.back());
      m_idle.pop_back();
      return reader;
    }
  }
  MyDatabase::Options options;
  options.readOnly = true;
  options.fileGrowths = m_fileGrowths;
  auto reader = std::make_unique<MyDatabase>(m_path, std::move(options));
  reader->connection();
  return reader;
}

void ReaderConnections::giveBack(std::unique_ptr<MyDatabase> reader) {
  if (!reader || reader->state() != MyDatabase::State::Open || reader->inTransaction()) return;
  const std::lock_guard guard(m_lock);
  if (!m_closed) m_idle.push_back(std::move(reader));
}

void ReaderConnections::close() {
  std::vector<std::unique_ptr<MyDatabase>> idle;
  {
    const std::lock_guard guard(m_lock);
    m_closed = true;
    idle.swap(m_idle);
  }
  const std::lock_guard guard(m_checkpointLock);
  sqlite3_close(m_checkpointer);
  m_checkpointer = nullptr;
  m_checkpointerReady = false;
}

void ReaderConnections::watchCommits(sqlite3* writer) {
  sqlite3_commit_hook(
      writer,
      [](void* self) -> int {
        auto* pool = static_cast<ReaderConnections*>(self);
        pool->m_committing = true;
        ++pool->m_commitsBegun;
        return 0;
      },
      this);
  // A commit that failed after its hook ends in a rollback.
  sqlite3_rollback_hook(
      writer, [](void* self) { static_cast<ReaderConnections*>(self)->commitEnded(); }, this);
  // Called once a commit is in the log; replaces SQLite's own hook, so it checkpoints as that
  // does.
  sqlite3_wal_hook(
      writer,
      [](void* self, sqlite3*, const char*, int pages) -> int {
        auto* pool = static_cast<ReaderConnections*>(self);
        pool->commitEnded();
        pool->m_logPages = pages;
        if (pages >= 1000 && pool->m_checkpointsHeld == 0) pool->startCheckpoint();
        return SQLITE_OK;
      },
      this);
}

void ReaderConnections::startCheckpoint() {
  if (!m_checkpointDue.exchange(true))
    WorkerPools::start(WorkerPools::reader(), [held = shared_from_this()] { held->checkpoint(); });
}

void ReaderConnections::holdCheckpoints() { ++m_checkpointsHeld; }

void ReaderConnections::releaseCheckpoints() {
  if (--m_checkpointsHeld == 0 && m_logPages >= 1000) startCheckpoint();
}

void ReaderConnections::checkpoint() {
  const std::lock_guard guard(m_checkpointLock);
  // Cleared first: a commit from now on asks for the next one.
  m_checkpointDue = false;
  {
    const std::lock_guard closing(m_lock);
    if (m_closed) return;
  }
  if (!m_checkpointer &&
      sqlite3_open_v2(m_path.toUtf8().constData(), &m_checkpointer, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(m_checkpointer);
    m_checkpointer = nullptr;
    return;
  }
  // A new connection knows the file uses a write-ahead log only once it has read it; until
  // then a checkpoint on it does nothing and says so with no error.
  if (!m_checkpointerReady) {
    if (sqlite3_exec(m_checkpointer, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK)
      return;
    // Its only write starts the log over (startLogOver); its checkpoints flush the file as at any
    // level but OFF.
    sqlite3_exec(m_checkpointer, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
    m_checkpointerReady = true;
  }
  // Passive: it copies what no reader still needs and never waits on the writer.
  const quint64 commitsBefore = m_commitsBegun;
  int logged = 0;
  int copied = 0;
  if (sqlite3_wal_checkpoint_v2(m_checkpointer, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logged, &copied) != SQLITE_OK ||
      copied <= 0)
    return;
  if (copied == logged) startLogOver(commitsBefore);
  // Mapping again costs every connection its warm map, so only a file grown by a sixteenth
  // (1 MB at least) since it was last asked for asks again: most checkpoints rewrite pages the
  // file already has, and unmapping the writer's map of 150 MB held the main thread 10 ms,
  // each time a checkpoint added a few pages. Pages past a map are read one by one, a small
  // tail of a scan.
  const qint64 size = QFileInfo(m_path).size();
  if (size > m_sizeAfterCheckpoint + std::max<qint64>(m_sizeAfterCheckpoint / 16, qint64(1) << 20)) {
    m_sizeAfterCheckpoint = size;
    ++*m_fileGrowths;
  }
}

namespace {
// Bytes 16 to 23 of the log's header: new ones each time it starts over.
QByteArray logSalts(const QString& path) {
  QFile log(path + QStringLiteral("-wal"));
  if (!log.open(QIODevice::ReadOnly)) return {};
  return log.read(24).mid(16);
}
}  // namespace

void ReaderConnections::startLogOver(quint64 commitsBefore) {
  // The next write after a checkpoint that copied the whole log writes the log's new header and
  // waits for the disk to hold it before any of its pages go in (else a power cut could bring
  // back pages the file already has newer copies of), at every synchronous level but OFF. Made
  // here, with a write that changes nothing, that wait stays off the writing thread.
  m_startingOver = true;
  if (sqlite3_exec(m_checkpointer, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {
    // The writer's commits hold its lock, so none lands from here on. One since the checkpoint
    // began has appended to the log or already started it over.
    bool done = false;
    if (m_commitsBegun == commitsBefore) {
      sqlite3_stmt* version = nullptr;
      if (sqlite3_prepare_v2(m_checkpointer, "PRAGMA user_version", -1, &version, nullptr) == SQLITE_OK &&
          sqlite3_step(version) == SQLITE_ROW) {
        // The same value again: page 1 is rewritten as it is, which is all a log needs to start over.
        const std::string same = "PRAGMA user_version=" + std::to_string(sqlite3_column_int(version, 0));
        sqlite3_finalize(version);
        version = nullptr;
        const QByteArray saltsBefore = logSalts(m_path);
        done = sqlite3_exec(m_checkpointer, same.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK &&
               sqlite3_exec(m_checkpointer, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        // A read of the writing connection's that began before the checkpoint ended keeps the
        // log from starting over; the write then went after the copied pages. Copied back too,
        // the writer starts the log over at its next write, as it would have.
        if (done && logSalts(m_path) == saltsBefore)
          sqlite3_wal_checkpoint_v2(m_checkpointer, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
      }
      sqlite3_finalize(version);
    }
    if (!done) sqlite3_exec(m_checkpointer, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  m_startingOver = false;
}

ReaderConnections::~ReaderConnections() { sqlite3_close(m_checkpointer); }

void ReaderConnections::commitEnded() {
  if (m_committing.exchange(false)) ++m_commitsEnded;
}

std::pair<quint64, quint64> ReaderConnections::commits() const {
  // Ended first: a commit that ends between the two reads shows as under way.
  const quint64 ended = m_commitsEnded;
  return {m_commitsBegun, ended};
}

ReadSnapshot::ReadSnapshot(MyDatabase& db) : m_on{&db} {}

ReadSnapshot::ReadSnapshot(MyDatabase& db, std::size_t width) : ReadSnapshot(db.readers(), width) {}

ReadSnapshot::ReadSnapshot(std::shared_ptr<ReaderConnections> pool, std::size_t width) {
  addReaders(std::move(pool), std::max<std::size_t>(width, 1));
}

ReadSnapshot ReadSnapshot::withMain(MyDatabase& db, std::size_t width) {
  ReadSnapshot snapshot;
  snapshot.m_on.push_back(&db);
  if (width > 1) snapshot.addReaders(db.readers(), width - 1);
  return snapshot;
}

ReadSnapshot::ReadSnapshot(ReadSnapshot&& other) noexcept
    : m_pool(std::move(other.m_pool)), m_on(std::move(other.m_on)), m_readers(std::move(other.m_readers)) {
  other.m_on.clear();
}

void ReadSnapshot::addReaders(std::shared_ptr<ReaderConnections> pool, std::size_t count) {
  m_pool = std::move(pool);
  const std::size_t kept = m_on.size();
  for (std::size_t i = 0; i < count; ++i) m_readers.push_back(m_pool->take());
  // A deferred transaction takes its state at its first read. A new reader's first read, and
  // the first after the file grew, map the file again, which takes a few milliseconds: then
  // all readers begin at once. Warm readers begin here, one after another, in less time than
  // waking the pool's threads for them took.
  const auto beginOne = [&](std::size_t i) {
    try {
      m_readers[i]->exec(QStringLiteral("BEGIN"));
      m_readers[i]->connection().execAndGet("SELECT count(*) FROM sqlite_schema");
    } catch (const SQLite::Exception& e) {
      throw DatabaseError(e.what(), e.getErrorCode());
    }
  };
  const auto begin = [&] {
    if (std::all_of(m_readers.begin(), m_readers.end(), [](const auto& reader) { return reader->mapIsCurrent(); })) {
      for (std::size_t i = 0; i < m_readers.size(); ++i) beginOne(i);
    } else {
      WorkerPools::runAtOnce(WorkerPools::reader(), m_readers.size(), beginOne);
    }
  };
  constexpr int kTries = 8;
  for (int attempt = 0;; ++attempt) {
    const auto before = m_pool->commits();
    begin();
    const auto after = m_pool->commits();
    // No commit under way before, none begun since: every reader saw the same one last.
    if (before.first == before.second && after.first == before.first) break;
    endReaders();
    if (attempt + 1 == kTries) {
      // One reader alone always sees one state.
      while (m_readers.size() > 1) {
        m_pool->giveBack(std::move(m_readers.back()));
        m_readers.pop_back();
      }
      begin();
      break;
    }
    QThread::usleep(500);
  }
  m_on.resize(kept);
  for (const auto& reader : m_readers) m_on.push_back(reader.get());
}

void ReadSnapshot::endReaders() {
  for (auto& reader : m_readers) {
    try {
      reader->exec(QStringLiteral("COMMIT"));
    } catch (const std::exception&) {
      // not in a transaction: its BEGIN failed
    }
  }
}

ReadSnapshot::~ReadSnapshot() {
  for (auto& reader : m_readers) {
    try {
      reader->exec(QStringLiteral("COMMIT"));
    } catch (const std::exception&) {
      continue;  // not given back: a reader whose transaction did not end is dropped
    }
    m_pool->giveBack(std::move(reader));
  }
}

void ReadSnapshot::parts(std::size_t count, const std::function<void(MyDatabase&, std::size_t)>& part) {
  if (count == 0) return;
  const std::size_t lanes = std::min(count, width());
  std::atomic<std::size_t> next{0};
  WorkerPools::runAtOnce(WorkerPools::reader(), lanes, [&](std::size_t lane) {
    for (std::size_t i = next++; i < count; i = next++) part(*m_on[lane], i);
  });
}

QCoro::Task<void> DbReader::run(MyDatabase& db, std::function<void(ReadSnapshot&)> fn, std::size_t width) {
  if (!ReadParts::canSplit(db)) {
    ReadSnapshot here(db);
    fn(here);
    co_return;
  }
  struct Shared {
    std::exception_ptr error;
    WorkerPools::HandOff handOff;
  };
  auto shared = std::make_shared<Shared>();
  QPromise<void> promise;
  QFuture<void> done = promise.future();
  promise.start();
  if (width == 0) width = ReadParts::maxParts();
  WorkerPools::start(WorkerPools::reader(), [pool = db.readers(), shared, fn = std::move(fn), width,
                                             promise = std::make_shared<QPromise<void>>(std::move(promise))]() mutable {
    try {
      ReadSnapshot snapshot(pool, width);
      fn(snapshot);
    } catch (...) {
      shared->error = std::current_exception();
    }
    // What fn kept is freed here too, not on the caller's thread.
    fn = nullptr;
    shared->handOff.give();
    promise->finish();
  });
  co_await done;
  shared->handOff.take();
  if (shared->error) std::rethrow_exception(shared->error);
}
