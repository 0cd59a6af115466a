/*
 * Stands in for what the recipe editor needs from outside, so that its tests run without real time
 * or dialogs. The save clock keeps its state in a shared object that the test moves with
 * advanceClock(), while the editor owns the clock itself. The ports return answers set beforehand
 * from tasks that finish without waiting, and keep counts and switches the test can read.
 */
#pragma once

#include "pager/edit_recipe/edit_recipe_logic.h"
#include "pager/edit_recipe/edit_save_scheduler.h"

#include <QHash>

// A clock the test moves by hand: an armed call runs when advance() passes its time.
class FakeSaveClock : public EditSaveClock {
public:
  // Held by both the clock and the test, so the test can still move time after handing the clock
  // over.
  struct Shared {
    qint64 now = 0;
    // -1 means that nothing is armed.
    qint64 due = -1;
    std::function<void()> fire;
  };
  explicit FakeSaveClock(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}
  // There is room for one call: arming again replaces the earlier call and counts from now, which
  // is how a new edit puts a save off.
  void arm(int ms, std::function<void()> fire) override {
    m_shared->due = m_shared->now + ms;
    m_shared->fire = std::move(fire);
  }
  void disarm() override {
    m_shared->due = -1;
    m_shared->fire = {};
  }
  [[nodiscard]] bool armed() const override { return m_shared->due >= 0; }

private:
  std::shared_ptr<Shared> m_shared;
};

// Moves the shared clock; an armed call that falls due runs.
inline void advanceClock(FakeSaveClock::Shared& clock, qint64 ms) {
  clock.now += ms;
  if (clock.due >= 0 && clock.due <= clock.now) {
    // Taken out and cleared before it runs, so that a call which arms the clock again is not wiped
    // out afterwards.
    auto fire = std::move(clock.fire);
    clock.due = -1;
    clock.fire = {};
    if (fire) fire();
  }
}

// The editor's outside world for tests: every call recorded, dialogs answer what the test set.
class FakeEditRecipePorts : public EditRecipePorts {
public:
  QList<TagInfo> tagAnswer;
  int tagPicks = 0;
  std::optional<ExperienceInfo> newRecordAnswer;
  std::optional<ExperienceInfo> updateRecordAnswer;
  QStringList picturesAnswer;
  std::optional<QString> pictureAnswer;
  bool foodMode = false;
  bool stepMode = false;
  bool foodTip = true;
  int guides = 0;
  QHash<QString, int> holds;

  QCoro::Task<QList<TagInfo>> selectTags(TagController*, RecipeController*, RecipeInfo) override {
    ++tagPicks;
    co_return tagAnswer;
  }
  QCoro::Task<std::optional<ExperienceInfo>> newRecord(QString) override { co_return newRecordAnswer; }
  QCoro::Task<std::optional<ExperienceInfo>> updateRecord(RecipeController&, ExperienceInfo) override {
    co_return updateRecordAnswer;
  }
  QCoro::Task<QStringList> pickPictures(int) override { co_return picturesAnswer; }
  QCoro::Task<std::optional<QString>> pickPicture() override { co_return pictureAnswer; }
  [[nodiscard]] bool foodTextMode() const override { return foodMode; }
  void setFoodTextMode(bool on) override { foodMode = on; }
  [[nodiscard]] bool stepTextMode() const override { return stepMode; }
  void setStepTextMode(bool on) override { stepMode = on; }
  [[nodiscard]] bool showFoodTextTip() const override { return foodTip; }
  void clearFoodTextTip() override { foodTip = false; }
  void openTextGuide() override { ++guides; }
  void holdPicture(const QString& reference) override { ++holds[reference]; }
  // The entry goes with its last hold, so an empty table means that holds and releases balance.
  void releasePicture(const QString& reference) override {
    if (--holds[reference] <= 0) holds.remove(reference);
  }
};
