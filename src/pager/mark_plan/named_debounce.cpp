/*
 * Keeps one reusable single-shot timer per name and treats a stored action as the mark of a
 * pending name: call() stores it and restarts the timer, fire() takes it out and runs it.
 */
#include "pager/mark_plan/named_debounce.h"

void NamedDebounce::call(const QString& name, int ms, std::function<void()> action) {
  auto& slot = m_pending[name];
  if (!slot) {
    slot = std::make_shared<Pending>();
    slot->timer = std::make_unique<QTimer>();
    slot->timer->setSingleShot(true);
    connect(slot->timer.get(), &QTimer::timeout, this, [this, name] { fire(name); });
  }
  slot->action = std::move(action);
  slot->timer->start(ms);
}

bool NamedDebounce::fire(const QString& name) {
  const auto found = m_pending.constFind(name);
  if (found == m_pending.constEnd() || !found.value()->action) return false;
  const std::shared_ptr<Pending> pending = found.value();
  pending->timer->stop();
  // Taken out before it runs, so an action that calls call() with its own name queues a new run.
  const std::function<void()> action = std::move(pending->action);
  pending->action = {};
  action();
  return true;
}

bool NamedDebounce::isPending(const QString& name) const {
  const auto found = m_pending.constFind(name);
  return found != m_pending.constEnd() && bool(found.value()->action);
}
