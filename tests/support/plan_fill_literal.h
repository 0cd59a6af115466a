#pragma once

#include "controller/plan_condition_to_plan_state.h"

// The avoid-sets and the narrowing written out step by step, as the reference that the
// program's one-pass narrowing must agree with.
namespace plan_fill_literal {

// The slot's own picks, its meal's, its day's, then each other day nearest first (at equal
// distance the later one first).
inline QList<QSet<QString>> createPriorityRecipeList(const QList<DayFillConditionInfo>& days, FillSlotAt at) {
  QList<QSet<QString>> sets;
  const DayFillConditionInfo& day = days[at.day];
  sets << day.mealTimeFillConditionList[at.meal].fillConditionList[at.slot].recipesSet();
  sets << day.mealTimeFillConditionList[at.meal].mealtimeFillConditionRecipes();
  sets << day.mealtimeFillConditionListRecipes();
  for (int k = 1;; ++k) {
    const bool later = at.day + k < days.size();
    const bool earlier = at.day - k >= 0;
    if (!later && !earlier) break;
    if (later) sets << days[at.day + k].mealtimeFillConditionListRecipes();
    if (earlier) sets << days[at.day - k].mealtimeFillConditionListRecipes();
  }
  return sets;
}

inline QList<RecipeInfo> removeRecipeUid(const QList<RecipeInfo>& list, const QSet<QString>& uids) {
  QList<RecipeInfo> out;
  for (const auto& r : list)
    if (!uids.contains(r.uid)) out << r;
  return out;
}

inline QList<RecipeInfo> getCanChooseRecipe(const QList<RecipeInfo>& candidates, const QList<QSet<QString>>& avoid) {
  QList<RecipeInfo> current = candidates;
  for (const auto& set : avoid) {
    QList<RecipeInfo> next = removeRecipeUid(current, set);
    if (next.isEmpty()) return current;
    current = next;
  }
  return current;
}

}  // namespace plan_fill_literal
