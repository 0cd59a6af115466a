#pragma once

#include "base/task/worker_pools.h"

#include <memory>
#include <type_traits>
#include <utility>

// Hands a large value to a pool thread to be freed there: freeing the records of a large
// sync took the main thread hundreds of milliseconds. Anything still sharing its parts keeps
// them; the last owner frees them wherever it ends.
template <typename T> void releaseOnWorker(T&& value) {
  auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
  WorkerPools::start(WorkerPools::compute(), [held = std::move(held)]() mutable { held.reset(); });
}
