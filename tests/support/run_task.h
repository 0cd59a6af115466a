#pragma once

#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace run_task_detail {
// QCoro's waitFor never returns when the awaited task throws, so the error is caught inside
// the task and thrown again outside.
template <typename T> QCoro::Task<std::optional<T>> capture(QCoro::Task<T> task, std::exception_ptr& error) {
  try {
    co_return co_await std::move(task);
  } catch (...) {
    error = std::current_exception();
  }
  co_return std::nullopt;
}
inline QCoro::Task<bool> captureVoid(QCoro::Task<void> task, std::exception_ptr& error) {
  try {
    co_await std::move(task);
  } catch (...) {
    error = std::current_exception();
  }
  co_return true;
}
}  // namespace run_task_detail

// Runs a task to its end on a local event loop and hands back its result or its error.
template <typename T> T runTask(QCoro::Task<T>&& task) {
  std::exception_ptr error;
  if constexpr (std::is_void_v<T>) {
    QCoro::waitFor(run_task_detail::captureVoid(std::move(task), error));
    if (error) std::rethrow_exception(error);
  } else {
    auto result = QCoro::waitFor(run_task_detail::capture<T>(std::move(task), error));
    if (error) std::rethrow_exception(error);
    return std::move(*result);
  }
}
