#pragma once

#include "data/db/recipe_dao.h"

#include <QList>
#include <QTimer>

#include <functional>
#include <memory>

// The one-shot timer the editor's delayed save runs on; tests drive a fake one by hand.
class EditSaveClock {
public:
  virtual ~EditSaveClock() = default;
  // Runs `fire` once after `ms`, replacing any armed call.
  virtual void arm(int ms, std::function<void()> fire) = 0;
  virtual void disarm() = 0;
  [[nodiscard]] virtual bool armed() const = 0;
};

// The program's clock: an event-loop timer.
class EventLoopSaveClock : public EditSaveClock {
public:
  EventLoopSaveClock();
  void arm(int ms, std::function<void()> fire) override;
  void disarm() override;
  [[nodiscard]] bool armed() const override { return m_timer.isActive(); }

private:
  QTimer m_timer;
  std::function<void()> m_fire;
};

// Collects the recipe fields the editor touched and writes them together once edits pause
// for 300 ms, so a burst of keystrokes becomes one write carrying every field it touched.
class EditSaveScheduler {
public:
  static constexpr int kDelayMs = 300;
  using Save = std::function<void(QList<RecipeFieldUpdateType>)>;

  EditSaveScheduler(std::unique_ptr<EditSaveClock> clock, Save save);

  // Adds the field (once) and restarts the 300 ms wait.
  void mark(RecipeFieldUpdateType field);
  // Cancels the wait and forgets the marks (a full save follows that writes every field).
  void clear();
  // Writes the marks now, if any (the page is going some other way than done).
  void flush();
  [[nodiscard]] const QList<RecipeFieldUpdateType>& pending() const { return m_pending; }
  [[nodiscard]] bool waiting() const { return m_clock->armed(); }

private:
  void fire();

  std::unique_ptr<EditSaveClock> m_clock;
  Save m_save;
  QList<RecipeFieldUpdateType> m_pending;
};
