#pragma once

#include "base/task/unhandled_task_error.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QTimer>

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>

// One shared background pass at a time: later callers join the running pass, get its last
// progress at once and await the same completion; a pass marked dirty while it runs does its
// work once more; a cancelled pass stops reporting and runs no further round. The mapping
// of compressed pictures and the broken-picture scan both run this way.
template <typename Progress> class SharedPassCoordinator {
public:
  using Listener = std::function<void(const Progress&)>;
  using Report = std::function<void(const Progress&)>;
  using Work = std::function<QCoro::Task<void>(Report report)>;

  // startLater: the first round starts on the next turn of the event loop instead of at once.
  explicit SharedPassCoordinator(bool startLater = false) : m_startLater(startLater) {}
  ~SharedPassCoordinator() { reset(); }
  SharedPassCoordinator(const SharedPassCoordinator&) = delete;
  SharedPassCoordinator& operator=(const SharedPassCoordinator&) = delete;

  // Starts a pass with work unless one runs, joins it, and completes when it ends (with the
  // error of its last round, if any).
  QCoro::Task<void> run(Work work, Listener onProgress = {}) {
    std::shared_ptr<Pass> pass = m_current;
    const bool starting = !pass;
    if (starting) {
      pass = std::make_shared<Pass>();
      m_current = pass;
    }
    if (onProgress) {
      pass->listeners.emplace(pass->nextListener++, onProgress);
      if (pass->last) onProgress(*pass->last);
    }
    if (starting) {
      if (m_startLater) {
        QTimer::singleShot(0, [slot = m_slot, pass, work] { runDetached(loop(slot, pass, work)); });
      } else {
        runDetached(loop(m_slot, pass, work));
      }
    }
    if (!pass->finished) {
      QFuture<void> done = pass->done.future();
      co_await done;
    }
    if (pass->error) std::rethrow_exception(pass->error);
  }

  // Asks the running pass for one more round; false without a pass.
  bool invalidate() {
    if (!m_current) return false;
    m_current->dirty = true;
    return true;
  }

  // Cancels the running pass and forgets it: it stops reporting and ends after its round.
  void reset() {
    if (!m_current) return;
    m_current->cancelled = true;
    m_current->listeners.clear();
    m_current.reset();
  }

  [[nodiscard]] bool isRunning() const { return m_current != nullptr; }

private:
  struct Pass {
    std::map<int, Listener> listeners;
    int nextListener = 0;
    std::optional<Progress> last;
    bool dirty = false;
    bool cancelled = false;
    bool finished = false;
    std::exception_ptr error;
    QPromise<void> done;
    Pass() { done.start(); }

    void report(const Progress& progress) {
      if (cancelled) return;
      last = progress;
      // A listener may join or leave meanwhile.
      const auto copy = listeners;
      for (const auto& [id, listener] : copy) listener(progress);
    }
  };

  // Static, holding the slot: the pass may outlive its coordinator.
  static QCoro::Task<void> loop(std::shared_ptr<std::shared_ptr<Pass>> slot, std::shared_ptr<Pass> pass, Work work) {
    try {
      for (;;) {
        pass->dirty = false;
        if (pass->cancelled) break;
        std::weak_ptr<Pass> weak = pass;
        auto round = work([weak](const Progress& p) {
          if (auto alive = weak.lock()) alive->report(p);
        });
        co_await std::move(round);
        if (!pass->dirty || pass->cancelled) break;
      }
    } catch (...) {
      pass->error = std::current_exception();
    }
    pass->listeners.clear();
    if (*slot == pass) slot->reset();
    pass->finished = true;
    pass->done.finish();
  }

  bool m_startLater;
  std::shared_ptr<std::shared_ptr<Pass>> m_slot = std::make_shared<std::shared_ptr<Pass>>();
  std::shared_ptr<Pass>& m_current = *m_slot;
};
