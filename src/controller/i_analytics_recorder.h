#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>

// An event's properties in insertion order (the order reaches the uploaded log): keys to
// integers, booleans or texts.
class AnalyticsProperties {
public:
  using Entry = std::pair<QString, QVariant>;
  AnalyticsProperties() = default;
  AnalyticsProperties(std::initializer_list<Entry> entries);

  // Replaces the value of a present key in place, else appends.
  void insert(const QString& key, const QVariant& value);
  [[nodiscard]] QVariant value(const QString& key) const;
  [[nodiscard]] bool contains(const QString& key) const;
  [[nodiscard]] const QList<Entry>& entries() const { return m_entries; }
  [[nodiscard]] qsizetype size() const { return m_entries.size(); }
  [[nodiscard]] bool isEmpty() const { return m_entries.isEmpty(); }
  bool operator==(const AnalyticsProperties& other) const = default;

private:
  QList<Entry> m_entries;
};

// One product-analytics event as a caller describes it: its name, the action id that joins
// a started event with its finished event, and its properties.
struct AnalyticsEventDraft {
  QString name;
  std::optional<QString> actionId;
  AnalyticsProperties properties;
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

// The drafts of every analytics event; property values are the members' names. The
// factories do not validate: the event built from a draft does.
namespace ProductAnalyticsEventDraft {
AnalyticsEventDraft analyticsStarted(const QString& reason);
AnalyticsEventDraft appSessionStarted(const QString& authState, const QString& entryReason);
AnalyticsEventDraft productSurfaceViewed(const QString& surface);
AnalyticsEventDraft accountGateViewed();
AnalyticsEventDraft accountAccessFinished(const QString& flow, const QString& outcome,
                                          const std::optional<QString>& failureCategory = std::nullopt);
AnalyticsEventDraft homeReady(const QString& entryPath, bool isFirstObservedHome);
AnalyticsEventDraft welcomeGuideAction(const QString& action);
AnalyticsEventDraft usageStateSnapshot(qint64 recipeCount, qint64 planCount, const QString& dataState,
                                       bool countCapped);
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
