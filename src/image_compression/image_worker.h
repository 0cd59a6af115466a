#pragma once

#include "base/task/unhandled_task_error.h"
#include "image_compression/active_budget.h"
#include "base/task/worker_pools.h"
#include "image_compression/compression_exceptions.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFutureWatcher>
#include <QPromise>
#include <QtConcurrent>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

// Budgets of picture work in active time. Fixed in the program; tests shorten them.
struct ImageWorkLimits {
  std::chrono::milliseconds workerBudget{std::chrono::seconds(120)};
  std::chrono::milliseconds activeTimeout{std::chrono::seconds(120)};
  std::chrono::milliseconds uploadWait{std::chrono::seconds(300)};
  std::chrono::milliseconds uploadPoll{200};
  // First pause before a drain that ended in an error is tried again; doubles up to 60 s.
  std::chrono::milliseconds drainErrorBackoff{2000};
  static ImageWorkLimits& current();
};

// Lets the toolkit's readers take the largest accepted picture (41,943,040 pixels, 4 bytes
// each); called before picture work starts on the compute pool.
void allowLargestPicture();

namespace image_worker_detail {
// The outcome of a race between work and a budget, settled once on the main thread.
template <typename T> struct Race {
  using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;
  std::optional<Value> value;
  std::exception_ptr error;
  bool settled = false;
  QPromise<void> gate;
  Race() { gate.start(); }
  void settle() {
    if (settled) return;
    settled = true;
    gate.finish();
  }
};

template <typename T> T finish(const std::shared_ptr<Race<T>>& race) {
  if (race->error) std::rethrow_exception(race->error);
  if constexpr (!std::is_void_v<T>) return std::move(*race->value);
}

template <typename T> QCoro::Task<void> drive(QCoro::Task<T> work, std::shared_ptr<Race<T>> race) {
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(work);
      if (!race->settled) race->value.emplace();
    } else {
      T v = co_await std::move(work);
      if (!race->settled) race->value.emplace(std::move(v));
    }
  } catch (...) {
    if (!race->settled) race->error = std::current_exception();
  }
  race->settle();
}
}  // namespace image_worker_detail

// Races the work against a budget of active time; when the budget runs out first, fails
// with ImageTimeoutError("Image work stalled"). The work is not cancelled; a late result
// is dropped.
template <typename T>
QCoro::Task<T> withActiveTimeout(QCoro::Task<T> work,
                                 std::optional<std::chrono::milliseconds> budgetTime = std::nullopt) {
  using namespace image_worker_detail;
  const auto duration = budgetTime.value_or(ImageWorkLimits::current().activeTimeout);
  auto race = std::make_shared<Race<T>>();
  ActiveBudget budget(duration);
  QObject::connect(&budget, &ActiveBudget::expired, [race, duration] {
    if (race->settled) return;
    race->error = std::make_exception_ptr(ImageTimeoutError(
        u"Image work stalled"_s, static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(duration).count())));
    race->settle();
  });
  runDetached(drive<T>(std::move(work), race));
  QFuture<void> done = race->gate.future();
  co_await done;
  budget.dispose();
  co_return finish<T>(race);
}

// Runs a computation on a worker thread with its own copy of its inputs, under a budget of
// active time. Its failure comes back with its own kind; a time-out fails with
// ImageTimeoutError("Image worker stalled") and the worker's late result is discarded.
template <typename Fn, typename T = std::invoke_result_t<Fn>> QCoro::Task<T> runImageWorker(Fn computation) {
  using namespace image_worker_detail;
  using Outcome = std::variant<typename Race<T>::Value, std::exception_ptr>;
  const auto duration = ImageWorkLimits::current().workerBudget;
  auto race = std::make_shared<Race<T>>();
  ActiveBudget budget(duration);
  QObject::connect(&budget, &ActiveBudget::expired, [race, duration] {
    if (race->settled) return;
    race->error = std::make_exception_ptr(
        ImageTimeoutError(u"Image worker stalled"_s,
                          static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(duration).count())));
    race->settle();
  });
  allowLargestPicture();
  QFuture<Outcome> future = WorkerPools::compute().run([fn = std::move(computation)]() mutable -> Outcome {
    try {
      if constexpr (std::is_void_v<T>) {
        fn();
        return std::monostate{};
      } else {
        return fn();
      }
    } catch (...) {
      return std::current_exception();
    }
  });
  auto watcher = std::make_unique<QFutureWatcher<Outcome>>();
  QObject::connect(watcher.get(), &QFutureWatcherBase::finished, [race, future]() {
    if (race->settled) return;
    if (future.resultCount() < 1) {
      race->error = std::make_exception_ptr(CompressionStateError(u"Image worker exited without a result"_s));
    } else {
      Outcome outcome = future.result();
      if (auto* e = std::get_if<std::exception_ptr>(&outcome))
        race->error = *e;
      else
        race->value.emplace(std::move(std::get<0>(outcome)));
    }
    race->settle();
  });
  watcher->setFuture(future);
  QFuture<void> done = race->gate.future();
  co_await done;
  budget.dispose();
  watcher->disconnect();
  co_return finish<T>(race);
}
