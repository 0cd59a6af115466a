#pragma once

#include "controller/plan_condition_controller.h"
#include "data/info/plan_condition_info.h"
#include "data/info/recipe_info.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>

#include <memory>
#include <optional>

// One slot of a proposal: one condition on one day, with its picks in the order made (a
// recipe may repeat).
struct FillConditionInfo {
  int dayIndex = 0;
  int mealTimeIndex = 0;
  PlanConditionInfo conditionInfo;
  QList<RecipeInfo> pickList;

  [[nodiscard]] QSet<QString> recipesSet() const;
};

// One meal time of one day: a slot per condition of its group.
struct MealTimeFillConditionInfo {
  QString groupMealTimeName;
  QList<FillConditionInfo> fillConditionList;

  static MealTimeFillConditionInfo createByMealTimeAllConditionInfo(int dayIndex, int mealTimeIndex,
                                                                    const MealTimeAllConditionInfo& group);
  [[nodiscard]] QSet<QString> mealtimeFillConditionRecipes() const;
};

// One day of a proposal; every day has the same meal-time groups in the same order.
struct DayFillConditionInfo {
  qint64 dayDate = 0;
  QList<MealTimeFillConditionInfo> mealTimeFillConditionList;

  [[nodiscard]] QSet<QString> mealtimeFillConditionListRecipes() const;
};

// The candidates of each switched-on condition, by the condition's uid.
using ConditionRecipeMap = QHash<QString, QList<RecipeInfo>>;

// Where a slot stands in a day fill list.
struct FillSlotAt {
  int day = 0;
  int meal = 0;
  int slot = 0;
};

namespace plan_fill {
// How close a pick is to the slot being filled: 0 the slot itself, 1 its meal, 2 its day,
// then 3, 4 for the next and previous day, 5, 6 two days away and so on. A recipe's rank is
// the position of the first avoid-set that holds it.
[[nodiscard]] int rankOfDay(int slotDay, int pickDay);
// The candidates left after avoiding the picks around the slot: nearer scopes are avoided
// first, and a scope that would leave nothing ends the avoiding. That keeps exactly the
// candidates whose first avoiding set comes latest, or those no set avoids, in candidate
// order; one pass over the picks gives each uid its rank.
[[nodiscard]] QList<RecipeInfo> getCanChooseRecipe(const QList<DayFillConditionInfo>& days, FillSlotAt at,
                                                   const QList<RecipeInfo>& candidates);
// Adds one pick chosen by a uniform index among what getCanChooseRecipe leaves; nothing
// when the slot's condition has no candidates.
void addOneRecipe(QList<DayFillConditionInfo>& days, FillSlotAt at, const ConditionRecipeMap& candidates,
                  QRandomGenerator& random);
}  // namespace plan_fill

// What a generation run reads of the plan-condition holder.
class IPlanConditionSource {
public:
  virtual ~IPlanConditionSource() = default;
  [[nodiscard]] virtual QList<PlanConditionInfo> openPlanConditionInfoList() = 0;
  [[nodiscard]] virtual QList<MealTimeAllConditionInfo> getSortPlanConditionToPlanList() = 0;
  // The recipes a condition matches; throws when the query fails.
  virtual QCoro::Task<QList<RecipeInfo>> queryMatchConditionListRecipe(PlanConditionInfo rule) = 0;
};

// The session's holder as a run's source. A condition nested in several others (or also
// switched on itself) is evaluated once per run. The matches run on the reader pool.
class HolderPlanConditionSource : public IPlanConditionSource {
public:
  explicit HolderPlanConditionSource(PlanConditionController* holder) : m_holder(holder) {}
  QList<PlanConditionInfo> openPlanConditionInfoList() override;
  QList<MealTimeAllConditionInfo> getSortPlanConditionToPlanList() override;
  QCoro::Task<QList<RecipeInfo>> queryMatchConditionListRecipe(PlanConditionInfo rule) override;

private:
  QPointer<PlanConditionController> m_holder;
  // Shared with a match under way, which may outlive the run.
  std::shared_ptr<PlanConditionController::MatchMemo> m_memo = std::make_shared<PlanConditionController::MatchMemo>();
};

// One generation run: the chosen days (ascending UTC day keys), the candidates of every
// switched-on condition and the proposal of picks per day, meal time and condition. It
// stores nothing; the preview changes and writes its picks. Picks take a uniform index from
// the run's QRandomGenerator, seeded by the system (fixed in tests). The candidates are ranked
// in one pass instead of building the avoid-sets; tests/support/plan_fill_literal.h is the
// literal form, compared on seeded fixtures.
class PlanConditionToPlanState : public QObject {
  Q_OBJECT
public:
  // seed: a fixed random sequence (tests); without one the system seeds it.
  PlanConditionToPlanState(std::unique_ptr<IPlanConditionSource> source, QList<qint64> dateList,
                           std::optional<quint32> seed = std::nullopt, QObject* parent = nullptr);

  // Queries the candidates one condition after another, lays out the days and fills every
  // slot with its count of picks. A failing query ends it with that error.
  QCoro::Task<void> load();
  QCoro::Task<void> loadConditionRecipeMap();
  void loadDayFillListStructure();
  void loadDayFillListRecipe();

  [[nodiscard]] const QList<qint64>& dateList() const { return m_dateList; }
  [[nodiscard]] QList<DayFillConditionInfo>& dayFillConditionList() { return m_days; }
  [[nodiscard]] const QList<DayFillConditionInfo>& dayFillConditionList() const { return m_days; }
  [[nodiscard]] const ConditionRecipeMap& conditionRecipeMap() const { return m_candidates; }

  // One more pick for a slot, seeing the picks of every day; false when the slot does not
  // exist or its condition has no candidates.
  bool addOneRecipe(FillSlotAt at);
  // Drops the pick at that position of the slot; false when there is none.
  bool removeRecipe(FillSlotAt at, int position);
  [[nodiscard]] bool hasSlot(FillSlotAt at) const;

Q_SIGNALS:
  void picksChanged();

private:
  std::unique_ptr<IPlanConditionSource> m_source;
  QList<qint64> m_dateList;
  QList<DayFillConditionInfo> m_days;
  ConditionRecipeMap m_candidates;
  QRandomGenerator m_random;
};
