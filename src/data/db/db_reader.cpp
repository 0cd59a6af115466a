#include "data/db/db_reader.h"

#include "base/task/worker_pools.h"
#include "data/db/db_error.h"
#include "data/db/read_parts.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <SQLiteCpp/Exception.h>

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
}

ReadSnapshot::ReadSnapshot(MyDatabase& db) : m_on{&db} {}

ReadSnapshot::ReadSnapshot(MyDatabase& db, std::size_t width) { addReaders(db, std::max<std::size_t>(width, 1)); }

ReadSnapshot ReadSnapshot::withMain(MyDatabase& db, std::size_t width) {
  ReadSnapshot snapshot;
  snapshot.m_on.push_back(&db);
  if (width > 1) snapshot.addReaders(db, width - 1);
  return snapshot;
}

ReadSnapshot::ReadSnapshot(ReadSnapshot&& other) noexcept
    : m_pool(std::move(other.m_pool)), m_on(std::move(other.m_on)), m_readers(std::move(other.m_readers)) {
  other.m_on.clear();
}

void ReadSnapshot::addReaders(MyDatabase& db, std::size_t count) {
  m_pool = db.readers();
  for (std::size_t i = 0; i < count; ++i) {
    auto reader = m_pool->take();
    try {
      // A deferred transaction takes its snapshot at its first read: read here, now.
      reader->exec(QStringLiteral("BEGIN"));
      reader->connection().execAndGet("SELECT count(*) FROM sqlite_schema");
    } catch (const SQLite::Exception& e) {
      throw DatabaseError(e.what());
    }
    m_on.push_back(reader.get());
    m_readers.push_back(std::move(reader));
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

QCoro::Task<void> DbReader::run(MyDatabase& db, std::function<void(ReadSnapshot&)> fn) {
  if (!ReadParts::canSplit(db)) {
    ReadSnapshot here(db);
    fn(here);
    co_return;
  }
  // Made here, on the writing thread, so every reader sees the same state.
  auto snapshot = std::make_shared<ReadSnapshot>(db, ReadParts::maxParts());
  auto error = std::make_shared<std::exception_ptr>();
  QFuture<void> done = QtConcurrent::run(&WorkerPools::reader(), [snapshot, error, fn = std::move(fn)]() mutable {
    try {
      fn(*snapshot);
    } catch (...) {
      *error = std::current_exception();
    }
    // The readers go back to the pool here, and what fn kept is freed here too.
    snapshot.reset();
    fn = nullptr;
  });
  snapshot.reset();
  co_await done;
  if (*error) std::rethrow_exception(*error);
}
