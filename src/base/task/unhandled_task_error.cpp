/*
 * Catches what escapes a detached task and passes it to one process-wide handler, held in an
 * atomic so it can be swapped from different threads.
 */
#include "base/task/unhandled_task_error.h"

#include <atomic>

namespace {

std::atomic<UnhandledTaskError::Handler>& current() {
  static std::atomic<UnhandledTaskError::Handler> handler{nullptr};
  return handler;
}

// Taking the task by value keeps it alive in this coroutine's frame while it is awaited.
QCoro::Task<void> watch(QCoro::Task<void> task) {
  try {
    co_await task;
  } catch (...) {
    UnhandledTaskError::report(std::current_exception());
  }
}

}  // namespace

namespace UnhandledTaskError {

Handler handler() { return current().load(); }

Handler setHandler(Handler handler) { return current().exchange(handler); }

bool report(std::exception_ptr error, const QString& stackTrace) {
  // Loaded once, so the pointer tested is the pointer called even if setHandler runs meanwhile.
  const Handler h = handler();
  return h ? h(std::move(error), stackTrace) : false;
}

}  // namespace UnhandledTaskError

void runDetached(QCoro::Task<void> task) { watch(std::move(task)); }
