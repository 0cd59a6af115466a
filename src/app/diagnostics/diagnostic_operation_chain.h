#pragma once

#include <QCoroTask>

#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

// Coroutines here never build temporaries with destructors inside a co_await expression
// (lambdas turned into std::function, braced awaiters, texts): GCC 12 destroys such
// temporaries twice. Name them first.
//
// One chain of pending operations: each starts when everything queued before it has
// finished, successfully or not, so a failed operation never blocks the next. Operations
// start on a later turn of the event loop, never inside the call that queues them.
class DiagnosticOperationChain {
public:
  using Job = std::function<QCoro::Task<void>()>;

  DiagnosticOperationChain();
  // Operations not started yet are dropped: they belong to the chain's owner, which goes with
  // it, and a later turn of the event loop must not run them.
  ~DiagnosticOperationChain();
  DiagnosticOperationChain(const DiagnosticOperationChain&) = delete;
  DiagnosticOperationChain& operator=(const DiagnosticOperationChain&) = delete;

  // Queues an operation whose result and failure nobody waits for (failures are dropped).
  void post(Job job);

  // Queues an operation and returns its own result, failure included.
  template <typename T> QCoro::Task<T> run(std::function<QCoro::Task<T>()> operation) {
    auto completion = std::make_shared<Completion<T>>();
    post([operation = std::move(operation), completion]() { return settle<T>(operation, completion); });
    Awaiter<T> awaiter{completion};
    co_return co_await awaiter;
  }

  // Completes when everything queued so far has finished.
  QCoro::Task<void> drained();

  [[nodiscard]] bool isIdle() const;

private:
  template <typename T> struct Completion {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr failure;
    std::coroutine_handle<> waiter;
    [[nodiscard]] bool done() const { return value.has_value() || failure != nullptr; }
    void finish() {
      if (auto w = std::exchange(waiter, {})) w.resume();
    }
  };

  template <typename T> struct Awaiter {
    std::shared_ptr<Completion<T>> completion;
    [[nodiscard]] bool await_ready() const noexcept { return completion->done(); }
    void await_suspend(std::coroutine_handle<> h) noexcept { completion->waiter = h; }
    T await_resume() {
      if (completion->failure) std::rethrow_exception(completion->failure);
      if constexpr (!std::is_void_v<T>) return std::move(*completion->value);
    }
  };

  // Parameters live in the coroutine frame, so nothing dangles while the operation waits.
  template <typename T> static QCoro::Task<void> settle(std::function<QCoro::Task<T>()> operation,
                                                        std::shared_ptr<Completion<T>> completion) {
    try {
      auto task = operation();
      if constexpr (std::is_void_v<T>) {
        co_await task;
        completion->value = true;
      } else {
        completion->value = co_await task;
      }
    } catch (...) {
      completion->failure = std::current_exception();
    }
    completion->finish();
  }

  struct State {
    std::deque<Job> queue;
    bool running = false;
    bool closed = false;
  };
  static void schedule(std::shared_ptr<State> state);
  static QCoro::Task<void> drain(std::shared_ptr<State> state);

  std::shared_ptr<State> m_state;
};
