/*
 * Builds a meal proposal from the open rules: it matches each rule to its recipes, lays out a grid
 * of day, meal time and condition, and fills the slots with random picks that keep clear of nearby
 * repeats. load() runs these steps in a fixed order, since the layout takes its conditions from
 * the source and the filling needs both m_days and m_candidates. Afterwards single slots are
 * changed through addOneRecipe and removeRecipe, which work on the same m_days and announce each
 * change with picksChanged. HolderPlanConditionSource feeds a run from the live controller and
 * gives empty answers once that is gone.
 */
#include "controller/plan_condition_to_plan_state.h"

#include <limits>

// Repeated picks collapse into one uid, so the set can be smaller than pickList.
QSet<QString> FillConditionInfo::recipesSet() const {
  QSet<QString> out;
  for (const auto& r : pickList) out.insert(r.uid);
  return out;
}

MealTimeFillConditionInfo MealTimeFillConditionInfo::createByMealTimeAllConditionInfo(
    int dayIndex, int mealTimeIndex, const MealTimeAllConditionInfo& group) {
  MealTimeFillConditionInfo meal;
  meal.groupMealTimeName = group.mealTimeName;
  for (const auto& condition : group.conditions) {
    FillConditionInfo slot;
    slot.dayIndex = dayIndex;
    slot.mealTimeIndex = mealTimeIndex;
    slot.conditionInfo = condition;
    meal.fillConditionList << slot;
  }
  return meal;
}

QSet<QString> MealTimeFillConditionInfo::mealtimeFillConditionRecipes() const {
  QSet<QString> out;
  for (const auto& slot : fillConditionList) out.unite(slot.recipesSet());
  return out;
}

QSet<QString> DayFillConditionInfo::mealtimeFillConditionListRecipes() const {
  QSet<QString> out;
  for (const auto& meal : mealTimeFillConditionList) out.unite(meal.mealtimeFillConditionRecipes());
  return out;
}

namespace plan_fill {

int rankOfDay(int slotDay, int pickDay) {
  if (pickDay == slotDay) return 2;
  // Each day of distance takes two ranks: for slot day 3, day 5 gives 3 + 2 * 1 + 0 = 5 and day 1
  // gives 6. Ranks 0 and 1 never come from here; getCanChooseRecipe sets them for the slot's own
  // meal.
  const int distance = pickDay > slotDay ? pickDay - slotDay : slotDay - pickDay;
  // At equal distance the later day is avoided before the earlier one.
  return 3 + 2 * (distance - 1) + (pickDay > slotDay ? 0 : 1);
}

QList<RecipeInfo> getCanChooseRecipe(const QList<DayFillConditionInfo>& days, FillSlotAt at,
                                     const QList<RecipeInfo>& candidates) {
  if (candidates.isEmpty()) return {};
  QHash<QString, int> wanted;
  // The maximum stands for a recipe no pick holds, so it beats every real rank. Candidates sharing
  // a uid share one rank.
  for (const auto& c : candidates) wanted.insert(c.uid, std::numeric_limits<int>::max());
  for (int d = 0; d < days.size(); ++d) {
    const auto& meals = days[d].mealTimeFillConditionList;
    for (int m = 0; m < meals.size(); ++m) {
      const auto& fills = meals[m].fillConditionList;
      for (int s = 0; s < fills.size(); ++s) {
        int rank = rankOfDay(at.day, d);
        // Inside the slot's own meal the day rank of 2 is too coarse: the slot itself becomes 0
        // and its neighbours 1.
        if (d == at.day && m == at.meal) rank = s == at.slot ? 0 : 1;
        for (const auto& pick : fills[s].pickList) {
          auto it = wanted.find(pick.uid);
          // A recipe picked in several places counts by its nearest pick, hence the smallest rank.
          if (it != wanted.end() && rank < *it) *it = rank;
        }
      }
    }
  }
  // With A picked in this slot (0), B the day before (4) and C two days later (5), latest is 5 and
  // only C stays. At least one candidate always reaches latest, so the result is not empty for a
  // non-empty input.
  int latest = -1;
  for (const auto& c : candidates) latest = std::max(latest, wanted.value(c.uid));
  QList<RecipeInfo> out;
  for (const auto& c : candidates)
    if (wanted.value(c.uid) == latest) out << c;
  return out;
}

void addOneRecipe(QList<DayFillConditionInfo>& days, FillSlotAt at, const ConditionRecipeMap& candidates,
                  QRandomGenerator& random) {
  // The indexes are used unchecked, so the caller must pass an existing slot. The reference points
  // into days itself, which lets the next call see this pick.
  FillConditionInfo& slot = days[at.day].mealTimeFillConditionList[at.meal].fillConditionList[at.slot];
  const auto found = candidates.constFind(slot.conditionInfo.uid);
  if (found == candidates.constEnd() || found->isEmpty()) return;
  const QList<RecipeInfo> remaining = getCanChooseRecipe(days, at, *found);
  // The remaining list cannot be empty here, as the candidates were checked above, so the bound is
  // at least 1.
  slot.pickList << remaining.at(int(random.bounded(quint32(remaining.size()))));
}

}  // namespace plan_fill

QList<PlanConditionInfo> HolderPlanConditionSource::openPlanConditionInfoList() {
  return m_holder ? m_holder->openPlanConditionInfoList() : QList<PlanConditionInfo>();
}

QList<MealTimeAllConditionInfo> HolderPlanConditionSource::getSortPlanConditionToPlanList() {
  return m_holder ? m_holder->getSortPlanConditionToPlanList() : QList<MealTimeAllConditionInfo>();
}

QCoro::Task<QList<RecipeInfo>> HolderPlanConditionSource::queryMatchConditionListRecipe(PlanConditionInfo rule) {
  if (!m_holder) co_return QList<RecipeInfo>();
  // The run may end (its page closed) while the match reads: after the wait only what this
  // frame holds is touched.
  const std::shared_ptr<PlanConditionController::MatchMemo> memo = m_memo;
  // The memo is moved out for the length of the match and put back afterwards, so matches share
  // their results only when run one after another. If the match throws, what it carried is not put
  // back.
  auto matching = m_holder->matchInBackground(std::move(rule), std::move(*memo));
  PlanConditionController::Matched matched = co_await std::move(matching);
  *memo = std::move(matched.memo);
  co_return matched.recipes;
}

PlanConditionToPlanState::PlanConditionToPlanState(std::unique_ptr<IPlanConditionSource> source,
                                                   QList<qint64> dateList, std::optional<quint32> seed,
                                                   QObject* parent)
    : QObject(parent),
      m_source(std::move(source)),
      m_dateList(std::move(dateList)),
      m_random(seed ? QRandomGenerator(*seed) : QRandomGenerator::securelySeeded()) {}

QCoro::Task<void> PlanConditionToPlanState::load() {
  QPointer<PlanConditionToPlanState> self(this);
  auto candidates = loadConditionRecipeMap();
  co_await std::move(candidates);
  // A deleted run makes loadConditionRecipeMap return normally, not throw, so the check is needed
  // here again before members are touched. A thrown error skips the layout, the filling and the
  // signal.
  if (!self) co_return;
  loadDayFillListStructure();
  loadDayFillListRecipe();
  Q_EMIT picksChanged();
}

QCoro::Task<void> PlanConditionToPlanState::loadConditionRecipeMap() {
  m_candidates.clear();
  // The matches read off the main thread; a run deleted meanwhile (superseded, or its page
  // closed) starts no further match.
  QPointer<PlanConditionToPlanState> self(this);
  // Held by value in the coroutine's frame, so rules changed during a wait do not disturb the
  // loop.
  const QList<PlanConditionInfo> open = m_source->openPlanConditionInfoList();
  for (const auto& rule : open) {
    auto query = m_source->queryMatchConditionListRecipe(rule);
    QList<RecipeInfo> found = co_await std::move(query);
    if (!self) co_return;
    m_candidates.insert(rule.uid, found);
  }
}

void PlanConditionToPlanState::loadDayFillListStructure() {
  m_days.clear();
  // Read after the matches have finished: a condition switched on in between gets a slot here but
  // has no candidates, and so stays empty.
  const QList<MealTimeAllConditionInfo> groups = m_source->getSortPlanConditionToPlanList();
  for (int d = 0; d < m_dateList.size(); ++d) {
    DayFillConditionInfo day;
    day.dayDate = m_dateList[d];
    for (int m = 0; m < groups.size(); ++m)
      day.mealTimeFillConditionList << MealTimeFillConditionInfo::createByMealTimeAllConditionInfo(d, m, groups[m]);
    m_days << day;
  }
}

// Slots are filled one at a time in day, meal and slot order, each pick seeing all earlier ones,
// so with a fixed seed the order also decides the result. A count of 0 or less leaves a slot
// empty. With two distinct candidates and a count of 3, the first two picks differ and the third
// repeats one, because both then rank 0.
void PlanConditionToPlanState::loadDayFillListRecipe() {
  for (int d = 0; d < m_days.size(); ++d) {
    for (int m = 0; m < m_days[d].mealTimeFillConditionList.size(); ++m) {
      for (int s = 0; s < m_days[d].mealTimeFillConditionList[m].fillConditionList.size(); ++s) {
        const qint64 count = m_days[d].mealTimeFillConditionList[m].fillConditionList[s].conditionInfo.count;
        for (qint64 i = 0; i < count; ++i) plan_fill::addOneRecipe(m_days, {d, m, s}, m_candidates, m_random);
      }
    }
  }
}

// Each index is checked before the next condition uses it to reach a deeper list, so the order of
// the tests matters.
bool PlanConditionToPlanState::hasSlot(FillSlotAt at) const {
  return at.day >= 0 && at.day < m_days.size() && at.meal >= 0 &&
         at.meal < m_days[at.day].mealTimeFillConditionList.size() && at.slot >= 0 &&
         at.slot < m_days[at.day].mealTimeFillConditionList[at.meal].fillConditionList.size();
}

bool PlanConditionToPlanState::addOneRecipe(FillSlotAt at) {
  if (!hasSlot(at)) return false;
  // This is the very list plan_fill::addOneRecipe appends to, so an unchanged size afterwards
  // means there was no candidate.
  auto& picks = m_days[at.day].mealTimeFillConditionList[at.meal].fillConditionList[at.slot].pickList;
  const qsizetype before = picks.size();
  plan_fill::addOneRecipe(m_days, at, m_candidates, m_random);
  if (picks.size() == before) return false;
  Q_EMIT picksChanged();
  return true;
}

bool PlanConditionToPlanState::removeRecipe(FillSlotAt at, int position) {
  if (!hasSlot(at)) return false;
  auto& picks = m_days[at.day].mealTimeFillConditionList[at.meal].fillConditionList[at.slot].pickList;
  if (position < 0 || position >= picks.size()) return false;
  picks.removeAt(position);
  Q_EMIT picksChanged();
  return true;
}
