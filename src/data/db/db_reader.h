#pragma once

#include "data/db/my_database.h"

#include <QCoroTask>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

struct sqlite3;

// The read-only connections of one database file, kept once used so their page maps stay
// warm; any thread may take and give back. It also counts the commits of the file's writing
// connection, so readers that begin on several threads can tell whether they all see the same
// state.
class ReaderConnections : public std::enable_shared_from_this<ReaderConnections> {
public:
  explicit ReaderConnections(QString path) : m_path(std::move(path)) {}
  ~ReaderConnections();
  std::unique_ptr<MyDatabase> take();
  // A reader given back after close, or one that failed, is dropped.
  void giveBack(std::unique_ptr<MyDatabase> reader);
  void close();

  // Counts the commits of the writing connection (in WAL mode). Its log is copied back into the
  // file (checkpointed) once it holds 1000 pages, as SQLite would, but on the reader pool over
  // a connection of its own: the copy and its flush to disk took the writing thread tens of
  // milliseconds.
  void watchCommits(sqlite3* writer);
  // Checkpoints that grew the file by a sixteenth or more so far, shared with every reader of it: a
  // connection maps the file at the size it had when it first read it, and another
  // connection's checkpoint grows the file without that map following (SQLite maps again
  // only when the log starts over), so pages past the old end were read one by one.
  [[nodiscard]] const std::shared_ptr<std::atomic<quint64>>& fileGrowths() const { return m_fileGrowths; }
  // Commits begun and ended so far; equal while none is under way.
  [[nodiscard]] std::pair<quint64, quint64> commits() const;
  // The writing connection finished a statement: a commit begun is over, even one that wrote
  // no page (SQLite reports those to the commit hook only).
  void commitEnded();

  // Whether the log is being started over on the checkpoint's connection just now; a write of
  // the writing connection meanwhile waits for it.
  [[nodiscard]] bool startingLogOver() const { return m_startingOver; }

  // While held (on the writing connection's thread), the log grows without checkpoints: a burst
  // of writes is copied back once, after it, instead of the log starting over between its
  // slices, each time holding the write lock until the disk has the new header.
  void holdCheckpoints();
  void releaseCheckpoints();

private:
  void startCheckpoint();
  void checkpoint();
  void startLogOver(quint64 commitsBefore);

  const QString m_path;
  std::mutex m_lock;
  bool m_closed = false;
  std::vector<std::unique_ptr<MyDatabase>> m_idle;
  std::atomic<quint64> m_commitsBegun{0};
  std::atomic<quint64> m_commitsEnded{0};
  std::atomic<bool> m_committing{false};
  std::atomic<bool> m_checkpointDue{false};
  std::atomic<bool> m_startingOver{false};
  // Only the writing connection's thread uses these two.
  int m_checkpointsHeld = 0;
  int m_logPages = 0;
  std::mutex m_checkpointLock;
  sqlite3* m_checkpointer = nullptr;
  bool m_checkpointerReady = false;
  qint64 m_sizeAfterCheckpoint = 0;
  std::shared_ptr<std::atomic<quint64>> m_fileGrowths = std::make_shared<std::atomic<quint64>>(0);
};

// The connections one read of the user's database runs over, all seeing the same state of the
// file. The readers begin their read transactions at once, on any thread; where a commit of
// the writing connection was under way or began meanwhile, they end them and begin again (after
// a few tries the snapshot keeps one reader).
class ReadSnapshot {
public:
  // Over db alone, as it stands (a database without a file, or one inside a transaction whose
  // writes no other connection sees).
  explicit ReadSnapshot(MyDatabase& db);
  // Over width pooled readers of db's file.
  ReadSnapshot(MyDatabase& db, std::size_t width);
  ReadSnapshot(std::shared_ptr<ReaderConnections> pool, std::size_t width);
  // Over db and width - 1 readers (db must have written nothing in its open transaction).
  static ReadSnapshot withMain(MyDatabase& db, std::size_t width);
  ReadSnapshot(ReadSnapshot&&) noexcept;
  ReadSnapshot(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(const ReadSnapshot&) = delete;
  ReadSnapshot& operator=(ReadSnapshot&&) = delete;
  // Ends the readers' transactions and gives them back.
  ~ReadSnapshot();

  [[nodiscard]] std::size_t width() const { return m_on.size(); }
  MyDatabase& first() { return *m_on.front(); }
  // Runs part(on, i) for each i below count at once on the reader pool, at most width at a
  // time, each over a connection of this snapshot; the first failure goes on once all ended.
  void parts(std::size_t count, const std::function<void(MyDatabase&, std::size_t)>& part);

private:
  ReadSnapshot() = default;
  void addReaders(std::shared_ptr<ReaderConnections> pool, std::size_t count);
  void endReaders();

  std::shared_ptr<ReaderConnections> m_pool;
  std::vector<MyDatabase*> m_on;
  std::vector<std::unique_ptr<MyDatabase>> m_readers;
};

// The one way a read of the user's database leaves the main thread: fn runs on the reader pool
// over a snapshot of pooled read-only connections (deferred read transactions, so it never
// holds the write lock) and may split into parts there; its value comes back to the caller's
// thread. Where other connections cannot see what db sees, fn runs here over db. width: how many
// connections the snapshot holds (0: as many as a read splits into); a read that never splits
// takes one, and no more begin transactions for it.
namespace DbReader {
QCoro::Task<void> run(MyDatabase& db, std::function<void(ReadSnapshot&)> fn, std::size_t width = 0);

template <typename Fn>
auto read(MyDatabase& db, Fn fn, std::size_t width = 0) -> QCoro::Task<std::invoke_result_t<Fn&, ReadSnapshot&>> {
  using T = std::invoke_result_t<Fn&, ReadSnapshot&>;
  // Shared with the pool thread, which may still hold its copy when this frame is gone.
  auto box = std::make_shared<std::optional<T>>();
  auto task =
      run(db, [box, fn = std::move(fn)](ReadSnapshot& snapshot) mutable { box->emplace(fn(snapshot)); }, width);
  co_await std::move(task);
  T value = std::move(**box);
  box->reset();
  co_return value;
}
}  // namespace DbReader
