/*
 * Delays saves until marking pauses: marks collect fields and rearm the clock, and fire passes
 * them to the save callback together. flush does this at once, while clear drops the marks
 * unsaved.
 */
#include "pager/edit_recipe/edit_save_scheduler.h"

EventLoopSaveClock::EventLoopSaveClock() {
  m_timer.setSingleShot(true);
  QObject::connect(&m_timer, &QTimer::timeout, [this] {
    // Moved out before the call, so the callback may arm the clock again without replacing the
    // function that is running.
    auto fire = std::move(m_fire);
    m_fire = {};
    if (fire) fire();
  });
}

void EventLoopSaveClock::arm(int ms, std::function<void()> fire) {
  m_fire = std::move(fire);
  m_timer.start(ms);
}

void EventLoopSaveClock::disarm() {
  m_timer.stop();
  m_fire = {};
}

EditSaveScheduler::EditSaveScheduler(std::unique_ptr<EditSaveClock> clock, Save save)
    : m_clock(std::move(clock)), m_save(std::move(save)) {}

void EditSaveScheduler::mark(RecipeFieldUpdateType field) {
  if (!m_pending.contains(field)) m_pending.append(field);
  // Every mark restarts the wait: marks at 0, 200 and 400 ms give one save at about 700 ms.
  m_clock->disarm();
  m_clock->arm(kDelayMs, [this] { fire(); });
}

void EditSaveScheduler::clear() {
  m_clock->disarm();
  m_pending.clear();
}

void EditSaveScheduler::flush() {
  m_clock->disarm();
  fire();
}

void EditSaveScheduler::fire() {
  // The marks are taken before the save runs: a mark made meanwhile starts a new wait.
  QList<RecipeFieldUpdateType> fields = std::move(m_pending);
  m_pending.clear();
  if (!fields.isEmpty() && m_save) m_save(std::move(fields));
}
