#pragma once

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

// The program's worker threads: fixed, named pools. Work off the main thread goes to one of
// them; nothing else starts threads.
namespace WorkerPools {
// A fixed pool whose next job goes to the thread that went idle last. Qt's pool wakes the one
// idle longest, so back-to-back reads went round every thread, and each found the memory its
// thread's allocator had kept from the last read on another one: a large load took twice as
// many page faults as on one thread and a third longer.
class LastIdleFirstPool {
public:
  LastIdleFirstPool(const char* name, int threads);
  LastIdleFirstPool(const LastIdleFirstPool&) = delete;
  LastIdleFirstPool& operator=(const LastIdleFirstPool&) = delete;
  void start(std::function<void()> fn);
  [[nodiscard]] int maxThreadCount() const { return m_max; }
  // Whether every job started so far has ended within msecs (-1: waits as long as it takes).
  bool waitForDone(int msecs = -1);

private:
  struct Worker {
    std::condition_variable wake;
    bool woken = false;
  };
  void run(Worker& self);

  const char* const m_name;
  const int m_max;
  std::mutex m_lock;
  std::condition_variable m_done;
  std::deque<std::function<void()>> m_jobs;
  std::vector<Worker*> m_idle;
  int m_threads = 0;
  int m_running = 0;
};
// Reads of the user's database (DbReader), the parts such a read splits into, and the copy
// of its write-ahead log back into the file (checkpoints).
LastIdleFirstPool& reader();
// One thread ("text") that lays out and draws the recipe cards' names. Qt keeps the fonts a
// thread lays text out in (FreeType faces, their maps of the font files, glyph caches) for that
// thread alone: drawn on the compute pool, every pool thread held its own copy of the CJK faces.
// Its jobs run behind the main thread as the compute pool's do.
LastIdleFirstPool& text();
// Puts the calling thread behind the main thread for good: woken (often onto the main thread's
// processor), it waits for its turn or another processor instead of taking over at once and
// holding back the frame in the making. It runs as fast once it runs. Moving between the two
// ordinary policies needs no privileges; where it fails the thread stays as it was.
void keepBehindMainThread();
// Every job of the compute pool begins with this: keepBehindMainThread unless the thread is
// there already (a waking thread is placed by the policy it had when it slept).
void enterComputeThread();
// Work that returns a value (pictures, page parsing, share drawing, the analytics queue's
// files) and freeing large values. Its threads run behind the main thread: every way in
// (start, run, runAtOnce, AtOnce) puts the thread there before the job, and Qt's pool itself
// is not handed out, so no job can skip it. There is one, compute().
class ComputePool {
public:
  ComputePool(const ComputePool&) = delete;
  ComputePool& operator=(const ComputePool&) = delete;
  // Runs fn; the function goes through a queue of ours and Qt's pool is handed only a function
  // without data, so ThreadSanitizer sees the hand-over.
  void start(std::function<void()> fn);
  // Runs fn and gives its result as a future.
  template <typename Fn> auto run(Fn fn) {
    return QtConcurrent::run(&m_pool, [fn = std::move(fn)]() mutable {
      enterComputeThread();
      return fn();
    });
  }
  [[nodiscard]] int maxThreadCount() const { return m_pool.maxThreadCount(); }
  // Whether every job started so far has ended within msecs (-1: waits as long as it takes).
  bool waitForDone(int msecs = -1) { return m_pool.waitForDone(msecs); }

private:
  ComputePool(const char* name, int threads);
  friend ComputePool& compute();
  QThreadPool m_pool;
};
ComputePool& compute();
// Orders a hand-over through Qt's own queues (a pool's run queue, a future's result) for
// ThreadSanitizer: Qt's locks are not instrumented, so it would see no order between what the
// giving thread wrote and what the taking thread reads. One uncontended lock on each side.
class HandOff {
public:
  void give() { const std::lock_guard guard(m_lock); }
  void take() { const std::lock_guard guard(m_lock); }

private:
  std::mutex m_lock;
};
// Runs fn on one of the pools.
void start(ComputePool& pool, std::function<void()> fn);
void start(LastIdleFirstPool& pool, std::function<void()> fn);
// Runs job(i) for each i below count at once on pool, the calling thread taking jobs too. A
// job no pool thread has taken yet is run by the caller, so a job may split again without
// waiting on a pool whose threads all wait. The first failure goes on once all have ended.
// lanes: how many threads take the jobs in turn, the caller's among them (0: one per job).
void runAtOnce(ComputePool& pool, std::size_t count, const std::function<void(std::size_t)>& job,
               std::size_t lanes = 0);
void runAtOnce(LastIdleFirstPool& pool, std::size_t count, const std::function<void(std::size_t)>& job,
               std::size_t lanes = 0);

struct AtOnceJobs;
// runAtOnce in two halves, so that the caller does other work while the jobs run: they start
// on the pool here, and finish() runs those no pool thread has taken yet, waits for the rest
// and rethrows the first failure. Ending without finish() still waits (failures dropped).
class AtOnce {
public:
  AtOnce(ComputePool& pool, std::size_t count, std::function<void(std::size_t)> job);
  AtOnce(LastIdleFirstPool& pool, std::size_t count, std::function<void(std::size_t)> job);
  AtOnce(const AtOnce&) = delete;
  AtOnce& operator=(const AtOnce&) = delete;
  ~AtOnce();
  void finish();

private:
  std::function<void(std::size_t)> m_job;
  std::shared_ptr<AtOnceJobs> m_jobs;
  bool m_finished = false;
};
}  // namespace WorkerPools
