/*
 * Runs queued jobs one after another from a single drain loop, started by the first post() on an
 * idle chain. The queue and flags live in a shared state, so a drain already scheduled or
 * suspended can outlive the chain object; the destructor's closed flag then ends it.
 */
#include "app/diagnostics/diagnostic_operation_chain.h"

#include <QCoreApplication>
#include <QMetaObject>

DiagnosticOperationChain::DiagnosticOperationChain() : m_state(std::make_shared<State>()) {}

DiagnosticOperationChain::~DiagnosticOperationChain() {
  m_state->closed = true;
  m_state->queue.clear();
}

void DiagnosticOperationChain::post(Job job) {
  m_state->queue.push_back(std::move(job));
  if (!m_state->running) {
    // Set before scheduling, so further posts only add to the queue and no second drain starts.
    m_state->running = true;
    schedule(m_state);
  }
}

bool DiagnosticOperationChain::isIdle() const { return !m_state->running && m_state->queue.empty(); }

QCoro::Task<void> DiagnosticOperationChain::drained() {
  std::function<QCoro::Task<void>()> nothing = []() -> QCoro::Task<void> { co_return; };
  auto task = run<void>(std::move(nothing));
  co_await task;
}

void DiagnosticOperationChain::schedule(std::shared_ptr<State> state) {
  auto* app = QCoreApplication::instance();
  if (!app) {
    // Without an application object there is no event loop to wait for, so the jobs start inside
    // post().
    drain(std::move(state));
    return;
  }
  QMetaObject::invokeMethod(
      app, [state = std::move(state)]() { drain(state); }, Qt::QueuedConnection);
}

QCoro::Task<void> DiagnosticOperationChain::drain(std::shared_ptr<State> state) {
  while (!state->closed && !state->queue.empty()) {
    // The local copy keeps the job's captures alive while its task is suspended.
    Job job = std::move(state->queue.front());
    state->queue.pop_front();
    try {
      auto task = job();
      co_await task;
    } catch (...) {
      // A failure belongs to the operation's own caller; the chain goes on.
    }
  }
  state->running = false;
}
