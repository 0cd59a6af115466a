#pragma once

#include "recipe_web_importer/recipe_import_result.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

// A wait that ran out of its time budget.
class RecipeTimeoutError : public std::runtime_error {
public:
  explicit RecipeTimeoutError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// The one-shot cancellation of one import; cancel fires it, later calls do nothing.
class RecipeImportCancellation : public QObject {
  Q_OBJECT
public:
  void cancel() {
    if (m_cancelled) return;
    m_cancelled = true;
    Q_EMIT cancelled();
  }
  [[nodiscard]] bool isCancelled() const { return m_cancelled; }
  void throwIfCancelled() const {
    if (m_cancelled) throw RecipeImportCancelledException();
  }

Q_SIGNALS:
  void cancelled();

private:
  bool m_cancelled = false;
};

namespace recipe_race_detail {
class Fired : public QObject {
  Q_OBJECT
Q_SIGNALS:
  void fired();
};
template <typename T> struct State {
  std::optional<T> value;
  std::exception_ptr error;
  bool done = false;
  Fired signal;
};
template <typename T> QCoro::Task<void> drive(QCoro::Task<T> op, std::shared_ptr<State<T>> state) {
  try {
    state->value.emplace(co_await std::move(op));
  } catch (...) {
    state->error = std::current_exception();
  }
  state->done = true;
  Q_EMIT state->signal.fired();
}
}  // namespace recipe_race_detail

// Waits for the first of: the operation's outcome, the cancellation (RecipeImportCancelledException)
// and the time limit (RecipeTimeoutError with timeoutMessage; a negative limit waits without one).
// The operation itself is not stopped.
template <typename T> QCoro::Task<T> raceRecipeTask(QCoro::Task<T> op, RecipeImportCancellation* cancellation,
                                                    std::chrono::milliseconds limit, QString timeoutMessage) {
  if (cancellation) cancellation->throwIfCancelled();
  auto state = std::make_shared<recipe_race_detail::State<T>>();
  recipe_race_detail::drive<T>(std::move(op), state);
  bool timedOut = false;
  if (!state->done) {
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &state->signal, [&timedOut, s = &state->signal] {
      timedOut = true;
      Q_EMIT s->fired();
    });
    QMetaObject::Connection cancelConnection;
    if (cancellation)
      cancelConnection = QObject::connect(cancellation, &RecipeImportCancellation::cancelled, &state->signal,
                                          &recipe_race_detail::Fired::fired);
    if (limit.count() >= 0) timer.start(limit);
    if (!(cancellation && cancellation->isCancelled()) && limit.count() != 0) {
      auto wait = qCoro(&state->signal, &recipe_race_detail::Fired::fired);
      co_await std::move(wait);
    } else if (limit.count() == 0) {
      timedOut = true;
    }
    QObject::disconnect(cancelConnection);
    timer.stop();
  }
  if (state->done) {
    if (state->error) std::rethrow_exception(state->error);
    co_return std::move(*state->value);
  }
  if (cancellation && cancellation->isCancelled()) throw RecipeImportCancelledException();
  Q_UNUSED(timedOut);
  throw RecipeTimeoutError(timeoutMessage);
}

// Waits the given time unless the import is cancelled first.
QCoro::Task<bool> recipeSleep(std::chrono::milliseconds duration, RecipeImportCancellation* cancellation);
