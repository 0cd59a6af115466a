#include "controller/i_analytics_recorder.h"

using namespace Qt::StringLiterals;

#include <algorithm>

qint64 runCountedAdd(IAnalyticsRecorder& recorder, const std::optional<QString>& source, AddStartedDraft started,
                     AddFinishedDraft finished, bool zeroIsCancel, const std::function<qint64()>& step) {
  std::optional<QString> actionId;
  if (source && recorder.isStarted()) {
    actionId = recorder.newActionId();
    recorder.record(started(*actionId, *source));
  }
  qint64 count = 0;
  try {
    count = step();
  } catch (...) {
    if (actionId) recorder.record(finished(*actionId, 0, u"failure"_s, *source, u"storage"_s));
    throw;
  }
  if (!actionId) return count;
  if (count == 0 && zeroIsCancel)
    recorder.record(finished(*actionId, 0, u"cancel"_s, *source, std::nullopt));
  else
    recorder.record(finished(*actionId, std::clamp<qint64>(count, 1, 1000), u"success"_s, *source, std::nullopt));
  return count;
}

AnalyticsProperties::AnalyticsProperties(std::initializer_list<Entry> entries) {
  for (const auto& [key, value] : entries) insert(key, value);
}

void AnalyticsProperties::insert(const QString& key, const QVariant& value) {
  for (auto& entry : m_entries) {
    if (entry.first == key) {
      entry.second = value;
      return;
    }
  }
  m_entries.append({key, value});
}

QVariant AnalyticsProperties::value(const QString& key) const {
  for (const auto& entry : m_entries)
    if (entry.first == key) return entry.second;
  return {};
}

bool AnalyticsProperties::contains(const QString& key) const {
  for (const auto& entry : m_entries)
    if (entry.first == key) return true;
  return false;
}

namespace ProductAnalyticsEventDraft {
namespace {
AnalyticsEventDraft make(const QString& name, const std::optional<QString>& actionId, AnalyticsProperties props,
                         const std::optional<QString>& failureCategory = std::nullopt) {
  if (failureCategory) props.insert(u"failure_category"_s, *failureCategory);
  return {name, actionId, props};
}
}  // namespace

AnalyticsEventDraft analyticsStarted(const QString& reason) {
  return make(u"analytics_started"_s, std::nullopt, {{u"reason"_s, reason}});
}
AnalyticsEventDraft appSessionStarted(const QString& authState, const QString& entryReason) {
  return make(u"app_session_started"_s, std::nullopt, {{u"entry_reason"_s, entryReason}, {u"auth_state"_s, authState}});
}
AnalyticsEventDraft productSurfaceViewed(const QString& surface) {
  return make(u"product_surface_viewed"_s, std::nullopt, {{u"surface"_s, surface}, {u"entry"_s, u"navigation"_s}});
}
AnalyticsEventDraft accountGateViewed() { return {u"account_gate_viewed"_s, std::nullopt, {}}; }
AnalyticsEventDraft accountAccessFinished(const QString& flow, const QString& outcome,
                                          const std::optional<QString>& failureCategory) {
  return make(u"account_access_finished"_s, std::nullopt, {{u"flow"_s, flow}, {u"outcome"_s, outcome}},
              failureCategory);
}
AnalyticsEventDraft homeReady(const QString& entryPath, bool isFirstObservedHome) {
  return make(u"home_ready"_s, std::nullopt,
              {{u"entry_path"_s, entryPath}, {u"is_first_observed_home"_s, isFirstObservedHome}});
}
AnalyticsEventDraft welcomeGuideAction(const QString& action) {
  return make(u"welcome_guide_action"_s, std::nullopt, {{u"action"_s, action}});
}
AnalyticsEventDraft usageStateSnapshot(qint64 recipeCount, qint64 planCount, const QString& dataState,
                                       bool countCapped) {
  return make(u"usage_state_snapshot"_s, std::nullopt,
              {{u"recipe_current_count"_s, recipeCount},
               {u"plan_current_count"_s, planCount},
               {u"data_state"_s, dataState},
               {u"count_capped"_s, countCapped}});
}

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
