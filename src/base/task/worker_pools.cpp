#include "base/task/worker_pools.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

namespace {
QThreadPool* makePool(const char* name, int threads) {
  auto* pool = new QThreadPool();
  pool->setObjectName(QString::fromLatin1(name));
  pool->setMaxThreadCount(threads);
  return pool;
}

// One runAtOnce call: the jobs are taken in order by whoever comes first; the caller waits
// only for jobs another thread has already begun.
struct Batch {
  explicit Batch(std::size_t n, const std::function<void(std::size_t)>& j) : count(n), job(&j), errors(n) {}
  const std::size_t count;
  const std::function<void(std::size_t)>* job;
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::condition_variable allDone;
  std::size_t done = 0;
  std::vector<std::exception_ptr> errors;

  void takeJobs() {
    // What the caller wrote before starting the batch is seen here (see HandOff).
    { const std::lock_guard guard(lock); }
    for (std::size_t i = next++; i < count; i = next++) {
      std::exception_ptr error;
      try {
        (*job)(i);
      } catch (...) {
        error = std::current_exception();
      }
      const std::lock_guard guard(lock);
      errors[i] = error;
      if (++done == count) allDone.notify_all();
    }
  }
};
}  // namespace

QThreadPool& WorkerPools::reader() {
  // One thread per part of a split read (at most eight) and one for the read that splits.
  static QThreadPool* pool = makePool("db-reader", std::clamp(QThread::idealThreadCount(), 2, 8) + 1);
  return *pool;
}

QThreadPool& WorkerPools::compute() {
  static QThreadPool* pool = makePool("compute", std::max(2, QThread::idealThreadCount()));
  return *pool;
}

void WorkerPools::start(QThreadPool& pool, std::function<void()> fn) {
  auto handOff = std::make_shared<HandOff>();
  handOff->give();
  pool.start([handOff, fn = std::move(fn)] {
    handOff->take();
    fn();
  });
}

void WorkerPools::runAtOnce(QThreadPool& pool, std::size_t count, const std::function<void(std::size_t)>& job) {
  if (count == 0) return;
  auto batch = std::make_shared<Batch>(count, job);
  { const std::lock_guard guard(batch->lock); }
  // A pool thread that comes after every job was taken only drops its share of the batch.
  for (std::size_t i = 1; i < count; ++i) pool.start([batch] { batch->takeJobs(); });
  batch->takeJobs();
  std::unique_lock guard(batch->lock);
  batch->allDone.wait(guard, [&] { return batch->done == count; });
  for (const auto& error : batch->errors)
    if (error) std::rethrow_exception(error);
}
