/*
 * Runs a counted add step between a started and a finished analytics event, and builds the drafts
 * of those and other events. runCountedAdd gets its two builders as function pointers; the
 * shopping and inventory builders fit both signatures, as their finished drafts take a count. The
 * builders keep no state and record nothing: they go through make(), and handing the draft to a
 * recorder is the caller's part.
 */
#include "controller/i_analytics_recorder.h"

using namespace Qt::StringLiterals;

#include <algorithm>

qint64 runCountedAdd(IAnalyticsRecorder& recorder, const std::optional<QString>& source, AddStartedDraft started,
                     AddFinishedDraft finished, bool zeroIsCancel, const std::function<qint64()>& step) {
  // The id doubles as the flag for the rest of the function: it is set only when a started event
  // went out, so no finished event is recorded alone, even if the recorder starts while step()
  // runs.
  std::optional<QString> actionId;
  if (source && recorder.isStarted()) {
    actionId = recorder.newActionId();
    recorder.record(started(*actionId, *source));
  }
  qint64 count = 0;
  try {
    count = step();
  } catch (...) {
    // Whatever type step() throws is caught here, and the bare throw passes the same exception on
    // once the event is recorded.
    if (actionId) recorder.record(finished(*actionId, 0, u"failure"_s, *source, u"storage"_s));
    throw;
  }
  if (!actionId) return count;
  // With zeroIsCancel false, a count of 0 is recorded as a success of 1, and 2500 is recorded as
  // 1000. The caller still gets the true count back.
  if (count == 0 && zeroIsCancel)
    recorder.record(finished(*actionId, 0, u"cancel"_s, *source, std::nullopt));
  else
    recorder.record(finished(*actionId, std::clamp<qint64>(count, 1, 1000), u"success"_s, *source, std::nullopt));
  return count;
}

namespace ProductAnalyticsEventDraft {
namespace {
AnalyticsEventDraft make(const QString& name, const std::optional<QString>& actionId, QVariantMap props,
                         const std::optional<QString>& failureCategory = std::nullopt) {
  // The key is left out when there is no category, so a successful event carries no empty
  // failure_category.
  if (failureCategory) props.insert(u"failure_category"_s, *failureCategory);
  return {name, actionId, props};
}
}  // namespace

AnalyticsEventDraft recipeCaptureStarted(const QString& actionId, const QString& entryPoint, const QString& method) {
  return make(u"recipe_capture_started"_s, actionId, {{u"method"_s, method}, {u"entry_point"_s, entryPoint}});
}
AnalyticsEventDraft recipeCaptureFinished(const QString& actionId, const QString& method, const QString& outcome,
                                          const std::optional<QString>& failureCategory) {
  return make(u"recipe_capture_finished"_s, actionId, {{u"method"_s, method}, {u"outcome"_s, outcome}},
              failureCategory);
}
AnalyticsEventDraft mealPlanItemAddStarted(const QString& actionId, const QString& source) {
  return make(u"meal_plan_item_add_started"_s, actionId, {{u"source"_s, source}});
}
AnalyticsEventDraft mealPlanItemAddFinished(const QString& actionId, const QString& outcome, const QString& source,
                                            const std::optional<QString>& failureCategory) {
  return make(u"meal_plan_item_add_finished"_s, actionId, {{u"source"_s, source}, {u"outcome"_s, outcome}},
              failureCategory);
}
AnalyticsEventDraft shoppingItemAddStarted(const QString& actionId, const QString& source) {
  return make(u"shopping_item_add_started"_s, actionId, {{u"source"_s, source}});
}
AnalyticsEventDraft shoppingItemAddFinished(const QString& actionId, qint64 count, const QString& outcome,
                                            const QString& source, const std::optional<QString>& failureCategory) {
  return make(u"shopping_item_add_finished"_s, actionId,
              {{u"source"_s, source}, {u"outcome"_s, outcome}, {u"added_count"_s, count}}, failureCategory);
}
// A completion change is a single event, so it has no action id to join it to another.
AnalyticsEventDraft shoppingItemCompletionChanged(const QString& source, const QString& state) {
  return make(u"shopping_item_completion_changed"_s, std::nullopt, {{u"state"_s, state}, {u"source"_s, source}});
}
AnalyticsEventDraft inventoryItemAddStarted(const QString& actionId, const QString& source) {
  return make(u"inventory_item_add_started"_s, actionId, {{u"source"_s, source}});
}
AnalyticsEventDraft inventoryItemAddFinished(const QString& actionId, qint64 count, const QString& outcome,
                                             const QString& source, const std::optional<QString>& failureCategory) {
  return make(u"inventory_item_add_finished"_s, actionId,
              {{u"source"_s, source}, {u"outcome"_s, outcome}, {u"added_count"_s, count}}, failureCategory);
}
}  // namespace ProductAnalyticsEventDraft
