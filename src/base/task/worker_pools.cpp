#include "base/task/worker_pools.h"

#include <QThread>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>


// One runAtOnce call: the jobs are taken in order by whoever comes first; the caller waits
// only for jobs another thread has already begun.
struct WorkerPools::AtOnceJobs {
  AtOnceJobs(std::size_t n, const std::function<void(std::size_t)>& j) : count(n), job(&j), errors(n) {}
  const std::size_t count;
  const std::function<void(std::size_t)>* job;
  std::atomic<std::size_t> next{0};
  std::mutex lock;
  std::condition_variable allDone;
  std::size_t done = 0;
  std::vector<std::exception_ptr> errors;

  void takeJobs() {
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
  // Takes what is left, then waits for the jobs other threads run.
  void finish() {
    takeJobs();
    std::unique_lock guard(lock);
    allDone.wait(guard, [&] { return done == count; });
  }
};

namespace {
using Batch = WorkerPools::AtOnceJobs;
}  // namespace

WorkerPools::LastIdleFirstPool::LastIdleFirstPool(const char* name, int threads)
    : m_name(name), m_max(std::max(threads, 1)) {}

void WorkerPools::LastIdleFirstPool::start(std::function<void()> fn) {
  const std::lock_guard guard(m_lock);
  m_jobs.push_back(std::move(fn));
  if (!m_idle.empty()) {
    Worker* last = m_idle.back();
    m_idle.pop_back();
    last->woken = true;
    last->wake.notify_one();
  } else if (m_threads < m_max) {
    ++m_threads;
    // Never joined: the pool lives as long as the program.
    std::thread([this] {
      pthread_setname_np(pthread_self(), m_name);
      Worker self;
      run(self);
    }).detach();
  }
  // Otherwise a busy thread takes it when its job ends.
}

void WorkerPools::LastIdleFirstPool::run(Worker& self) {
  std::unique_lock guard(m_lock);
  for (;;) {
    if (m_jobs.empty()) {
      m_idle.push_back(&self);
      self.wake.wait(guard, [&] { return self.woken; });
      self.woken = false;
      continue;
    }
    std::function<void()> fn = std::move(m_jobs.front());
    m_jobs.pop_front();
    ++m_running;
    guard.unlock();
    fn();
    // What the job held goes before the pool counts it done.
    fn = nullptr;
    guard.lock();
    if (--m_running == 0 && m_jobs.empty()) m_done.notify_all();
  }
}

bool WorkerPools::LastIdleFirstPool::waitForDone(int msecs) {
  std::unique_lock guard(m_lock);
  const auto done = [&] { return m_running == 0 && m_jobs.empty(); };
  if (msecs < 0) {
    m_done.wait(guard, done);
    return true;
  }
  return m_done.wait_for(guard, std::chrono::milliseconds(msecs), done);
}

WorkerPools::LastIdleFirstPool& WorkerPools::reader() {
  // One thread per part of a split read (at most eight) and one for the read that splits.
  static auto* pool = new LastIdleFirstPool("db-reader", std::clamp(QThread::idealThreadCount(), 2, 8) + 1);
  return *pool;
}

WorkerPools::LastIdleFirstPool& WorkerPools::text() {
  // Never destroyed, as the others: a drawing may still run while the program's statics end.
  static auto* pool = new LastIdleFirstPool("text", 1);
  return *pool;
}

namespace {
// The functions waiting for a thread of the compute pool.
struct Queue {
  std::mutex lock;
  std::deque<std::function<void()>> jobs;

  void push(std::function<void()> fn) {
    const std::lock_guard guard(lock);
    jobs.push_back(std::move(fn));
  }
  void runOne() {
    std::function<void()> fn;
    {
      const std::lock_guard guard(lock);
      fn = std::move(jobs.front());
      jobs.pop_front();
    }
    fn();
  }
};
// Never destroyed, as the pool is not: a pool thread may still take from its queue while the
// program's statics end.
Queue& computeQueue() {
  static auto* queue = new Queue;
  return *queue;
}
}  // namespace

WorkerPools::ComputePool::ComputePool(const char* name, int threads) {
  m_pool.setObjectName(QString::fromLatin1(name));
  m_pool.setMaxThreadCount(threads);
}

WorkerPools::ComputePool& WorkerPools::compute() {
  // Never destroyed: a job may still run while the program's statics end.
  static auto* pool = new ComputePool("compute", std::max(2, QThread::idealThreadCount()));
  return *pool;
}

void WorkerPools::keepBehindMainThread() {
  sched_param none{};
  pthread_setschedparam(pthread_self(), SCHED_BATCH, &none);
}

void WorkerPools::enterComputeThread() {
  if (sched_getscheduler(0) != SCHED_BATCH) keepBehindMainThread();
}

void WorkerPools::start(LastIdleFirstPool& pool, std::function<void()> fn) { pool.start(std::move(fn)); }

void WorkerPools::start(ComputePool& pool, std::function<void()> fn) { pool.start(std::move(fn)); }

void WorkerPools::ComputePool::start(std::function<void()> fn) {
  // Each start adds one function and one run of the pool's queue, so every run finds one.
  // Qt's pool is handed a function without data, so ThreadSanitizer sees the hand-over.
  computeQueue().push(std::move(fn));
  m_pool.start([] {
    enterComputeThread();
    computeQueue().runOne();
  });
}

namespace {
template <typename Pool>
void runBatch(Pool& pool, std::size_t count, const std::function<void(std::size_t)>& job, std::size_t lanes) {
  if (count == 0) return;
  auto batch = std::make_shared<Batch>(count, job);
  // A pool thread that comes after every job was taken only drops its share of the batch.
  const std::size_t helpers = (lanes == 0 ? count : std::min(lanes, count)) - 1;
  for (std::size_t i = 0; i < helpers; ++i) WorkerPools::start(pool, [batch] { batch->takeJobs(); });
  batch->finish();
  for (const auto& error : batch->errors)
    if (error) std::rethrow_exception(error);
}

template <typename Pool>
std::shared_ptr<Batch> startBatch(Pool& pool, std::size_t count, const std::function<void(std::size_t)>& job) {
  if (count == 0) return nullptr;
  auto jobs = std::make_shared<Batch>(count, job);
  for (std::size_t i = 0; i < count; ++i) WorkerPools::start(pool, [jobs] { jobs->takeJobs(); });
  return jobs;
}
}  // namespace

void WorkerPools::runAtOnce(ComputePool& pool, std::size_t count, const std::function<void(std::size_t)>& job,
                            std::size_t lanes) {
  runBatch(pool, count, job, lanes);
}

void WorkerPools::runAtOnce(LastIdleFirstPool& pool, std::size_t count, const std::function<void(std::size_t)>& job,
                            std::size_t lanes) {
  runBatch(pool, count, job, lanes);
}

WorkerPools::AtOnce::AtOnce(ComputePool& pool, std::size_t count, std::function<void(std::size_t)> job)
    : m_job(std::move(job)) {
  m_jobs = startBatch(pool, count, m_job);
}

WorkerPools::AtOnce::AtOnce(LastIdleFirstPool& pool, std::size_t count, std::function<void(std::size_t)> job)
    : m_job(std::move(job)) {
  m_jobs = startBatch(pool, count, m_job);
}

WorkerPools::AtOnce::~AtOnce() {
  if (m_jobs && !m_finished) m_jobs->finish();
}

void WorkerPools::AtOnce::finish() {
  m_finished = true;
  if (!m_jobs) return;
  m_jobs->finish();
  for (const auto& error : m_jobs->errors)
    if (error) std::rethrow_exception(error);
}
