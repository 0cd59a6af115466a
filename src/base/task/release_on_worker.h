#pragma once

#include "base/task/worker_pools.h"

#include <memory>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <type_traits>
#include <utility>

// Hands a large value to a pool thread to be freed there: freeing the records of a large
// sync took the main thread hundreds of milliseconds. Anything still sharing its parts keeps
// them; the last owner frees them wherever it ends.
template <typename T> void releaseOnWorker(T&& value) {
  auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
  WorkerPools::start(WorkerPools::compute(), [held = std::move(held)]() mutable { held.reset(); });
}

// The same for a value made on many threads at once (a first sync's received records): glibc
// keeps what such a value held in each thread's arena, tens of MB, until it is told to give
// back what is free.
template <typename T> void releaseOnWorkerAndTrim(T&& value) {
  auto held = std::make_shared<std::decay_t<T>>(std::forward<T>(value));
  WorkerPools::start(WorkerPools::compute(), [held = std::move(held)]() mutable {
    held.reset();
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
  });
}
