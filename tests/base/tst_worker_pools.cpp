#include "base/task/call_on_thread.h"
#include "base/task/worker_pools.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <QTest>

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {
// The jobs running at once, and the most seen, with the threads that ran them.
struct Running {
  std::mutex lock;
  std::set<std::thread::id> threads;
  std::atomic<int> now{0};
  std::atomic<int> most{0};
  void begin() {
    const int running = ++now;
    int seen = most;
    while (running > seen && !most.compare_exchange_weak(seen, running)) {
    }
    const std::lock_guard guard(lock);
    threads.insert(std::this_thread::get_id());
  }
  void end() { --now; }
};
}  // namespace

class TestWorkerPools : public QObject {
  Q_OBJECT
private slots:
  void nextJobTakesTheThreadIdleLast();
  void neverMoreThreadsThanItsSize();
  void waitForDoneWaitsForRunningJobs();
  void batchInLanesRunsEveryJobOnThatManyThreads();
  void callOnThreadOfRunsThereFromAnyThread();
  void everyWayIntoTheComputePoolRunsBehindTheMainThread();
};

// Back-to-back jobs run on one thread, where a pool waking the thread idle longest sends each
// to another one (and its allocator's memory along with it).
void TestWorkerPools::nextJobTakesTheThreadIdleLast() {
  WorkerPools::LastIdleFirstPool pool("test-pool", 4);
  std::mutex lock;
  std::set<std::thread::id> started;
  // Four threads at once: each job waits until all four have begun.
  std::latch begun(4);
  for (int i = 0; i < 4; ++i)
    pool.start([&] {
      {
        const std::lock_guard guard(lock);
        started.insert(std::this_thread::get_id());
      }
      begun.arrive_and_wait();
    });
  QVERIFY(pool.waitForDone(5000));
  QCOMPARE(started.size(), std::size_t(4));
  std::vector<std::thread::id> next;
  for (int i = 0; i < 6; ++i) {
    pool.start([&] {
      const std::lock_guard guard(lock);
      next.push_back(std::this_thread::get_id());
    });
    QVERIFY(pool.waitForDone(5000));
  }
  QCOMPARE(next.size(), std::size_t(6));
  QVERIFY(started.count(next.front()) == 1);
  QVERIFY(std::all_of(next.begin(), next.end(), [&](std::thread::id id) { return id == next.front(); }));
}

void TestWorkerPools::neverMoreThreadsThanItsSize() {
  WorkerPools::LastIdleFirstPool pool("test-pool", 2);
  Running running;
  std::atomic<int> ran{0};
  for (int i = 0; i < 20; ++i)
    pool.start([&] {
      running.begin();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      running.end();
      ++ran;
    });
  QVERIFY(pool.waitForDone(10000));
  QCOMPARE(ran.load(), 20);
  QVERIFY(running.most <= 2);
  QVERIFY(running.threads.size() <= 2);
  // A batch split at once on the pool runs every job, the caller taking some itself.
  std::vector<int> done(12, 0);
  WorkerPools::runAtOnce(WorkerPools::reader(), done.size(), [&](std::size_t i) { ++done[i]; });
  QVERIFY(std::all_of(done.begin(), done.end(), [](int n) { return n == 1; }));
}

void TestWorkerPools::waitForDoneWaitsForRunningJobs() {
  WorkerPools::LastIdleFirstPool pool("test-pool", 1);
  std::atomic<bool> release{false};
  std::atomic<bool> second{false};
  pool.start([&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  pool.start([&] { second = true; });
  QVERIFY(!pool.waitForDone(50));
  QVERIFY(!second);
  release = true;
  QVERIFY(pool.waitForDone(5000));
  QVERIFY(second);
}

// More jobs than lanes: the lanes take them in turn, and no more threads than lanes run them.
void TestWorkerPools::batchInLanesRunsEveryJobOnThatManyThreads() {
  Running running;
  std::vector<int> done(40, 0);
  WorkerPools::runAtOnce(
      WorkerPools::reader(), done.size(),
      [&](std::size_t i) {
        running.begin();
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        ++done[i];
        running.end();
      },
      3);
  QVERIFY(std::all_of(done.begin(), done.end(), [](int n) { return n == 1; }));
  QVERIFY(running.most <= 3);
  QVERIFY(running.threads.size() <= 3);
  QVERIFY(running.threads.count(std::this_thread::get_id()) == 1);
}

// The main thread's object asked from the main thread itself (a picture asked for by a view's
// item) and from a worker (one asked for by the picture loader): both run on the main thread and
// return; a blocking queued call from the main thread to itself would never return.
void TestWorkerPools::callOnThreadOfRunsThereFromAnyThread() {
  QObject* app = QCoreApplication::instance();
  std::thread::id ranOn;
  callOnThreadOf(app, [&ranOn] { ranOn = std::this_thread::get_id(); });
  const std::thread::id mainThread = std::this_thread::get_id();
  QCOMPARE(ranOn, mainThread);

  // From several workers at once, many times each: every call runs on the main thread, and
  // each worker then sees what its calls wrote.
  constexpr int kWorkers = 4;
  constexpr int kCalls = 25;
  std::vector<std::vector<std::thread::id>> ran(kWorkers, std::vector<std::thread::id>(kCalls));
  std::atomic<int> done{0};
  std::vector<std::thread> workers;
  std::atomic<bool> allSeen{true};
  for (int w = 0; w < kWorkers; ++w)
    workers.emplace_back([&, w] {
      for (int c = 0; c < kCalls; ++c) {
        callOnThreadOf(app, [&ran, w, c] { ran[w][c] = std::this_thread::get_id(); });
        if (ran[w][c] == std::thread::id()) allSeen = false;
      }
      ++done;
    });
  QTRY_VERIFY_WITH_TIMEOUT(done.load() == kWorkers, 10000);
  for (std::thread& worker : workers) worker.join();
  QVERIFY(allSeen.load());
  for (const auto& calls : ran)
    for (const std::thread::id& id : calls) QCOMPARE(id, mainThread);
}

// Each way a job reaches the compute pool puts its thread behind the main thread first. Every
// job hands its thread back in the ordinary policy, so the next one finds it there again and
// only its own way in can have moved it.
void TestWorkerPools::everyWayIntoTheComputePoolRunsBehindTheMainThread() {
  std::mutex lock;
  std::vector<QString> wrong;
  const auto check = [&](const QString& way) {
    if (sched_getscheduler(0) != SCHED_BATCH) {
      const std::lock_guard guard(lock);
      wrong.push_back(way);
    }
    sched_param none{};
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &none);
  };
  WorkerPools::ComputePool& pool = WorkerPools::compute();
  for (int round = 0; round < 20; ++round) {
    std::latch started(1);
    pool.start([&] {
      check(QStringLiteral("start"));
      started.count_down();
    });
    started.wait();
    QCOMPARE(pool.run([&] {
                   check(QStringLiteral("run"));
                   return 7;
                 }).result(),
             7);
    // A batch: the first job each pool thread takes (one pool job may take several in a row;
    // the caller's own share runs on this thread).
    const std::thread::id caller = std::this_thread::get_id();
    std::set<std::thread::id> seen;
    const auto firstOnItsThread = [&] {
      const std::lock_guard guard(lock);
      return std::this_thread::get_id() != caller && seen.insert(std::this_thread::get_id()).second;
    };
    WorkerPools::runAtOnce(pool, 8, [&](std::size_t) {
      if (firstOnItsThread()) check(QStringLiteral("runAtOnce"));
    });
    seen.clear();
    WorkerPools::AtOnce later(pool, 8, [&](std::size_t) {
      if (firstOnItsThread()) check(QStringLiteral("AtOnce"));
    });
    later.finish();
  }
  QVERIFY(pool.waitForDone(5000));
  QVERIFY2(wrong.empty(), qPrintable(wrong.empty() ? QString() : wrong.front()));
}

QTEST_GUILESS_MAIN(TestWorkerPools)
#include "tst_worker_pools.moc"
