#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// One product-analytics event as the state holders describe it: its name, the action id
// that joins a started event with its finished event, and its properties.
struct AnalyticsEventDraft {
  QString name;
  std::optional<QString> actionId;
  QVariantMap properties;
};

// Where the state holders record their analytics pairs. Recording never fails to the
// caller; while analytics has not been started nothing is recorded at all.
class IAnalyticsRecorder {
public:
  virtual ~IAnalyticsRecorder() = default;
  [[nodiscard]] virtual bool isStarted() const = 0;
  virtual QString newActionId() = 0;
  virtual void record(const AnalyticsEventDraft& event) = 0;
};

// The recorder until telemetry exists: never started, records nothing.
class NullAnalyticsRecorder : public IAnalyticsRecorder {
public:
  [[nodiscard]] bool isStarted() const override { return false; }
  QString newActionId() override { return {}; }
  void record(const AnalyticsEventDraft&) override {}
};

// Runs an add step that gives its count inside a started/finished pair joined by one action
// id, when a source is given and analytics runs. The count is clamped to 1..1000; with
// zeroIsCancel a count of 0 is recorded as "cancel". A failing step is recorded as a
// storage failure with count 0 and passed on.
using AddStartedDraft = AnalyticsEventDraft (*)(const QString& actionId, const QString& source);
using AddFinishedDraft = AnalyticsEventDraft (*)(const QString& actionId, qint64 count, const QString& outcome,
                                                 const QString& source, const std::optional<QString>& failureCategory);
qint64 runCountedAdd(IAnalyticsRecorder& recorder, const std::optional<QString>& source, AddStartedDraft started,
                     AddFinishedDraft finished, bool zeroIsCancel, const std::function<qint64()>& step);

// The drafts of the events the holders record; property values are the members' names.
namespace ProductAnalyticsEventDraft {
AnalyticsEventDraft recipeCaptureStarted(const QString& actionId, const QString& entryPoint, const QString& method);
AnalyticsEventDraft recipeCaptureFinished(const QString& actionId, const QString& method, const QString& outcome,
                                          const std::optional<QString>& failureCategory = std::nullopt);
AnalyticsEventDraft mealPlanItemAddStarted(const QString& actionId, const QString& source);
AnalyticsEventDraft mealPlanItemAddFinished(const QString& actionId, const QString& outcome, const QString& source,
                                            const std::optional<QString>& failureCategory = std::nullopt);
AnalyticsEventDraft shoppingItemAddStarted(const QString& actionId, const QString& source);
AnalyticsEventDraft shoppingItemAddFinished(const QString& actionId, qint64 count, const QString& outcome,
                                            const QString& source,
                                            const std::optional<QString>& failureCategory = std::nullopt);
AnalyticsEventDraft shoppingItemCompletionChanged(const QString& source, const QString& state);
AnalyticsEventDraft inventoryItemAddStarted(const QString& actionId, const QString& source);
AnalyticsEventDraft inventoryItemAddFinished(const QString& actionId, qint64 count, const QString& outcome,
                                             const QString& source,
                                             const std::optional<QString>& failureCategory = std::nullopt);
}  // namespace ProductAnalyticsEventDraft
