#pragma once

#include "controller/plan_condition_to_plan_state.h"

#include <QStringList>

#include <stdexcept>

// A generation source with given rules, meal-time groups and matches; it records what it is
// asked and fails on the rule named by failOn.
class FakePlanConditionSource : public IPlanConditionSource {
public:
  QList<PlanConditionInfo> rules;
  QList<MealTimeAllConditionInfo> groups;
  QHash<QString, QList<RecipeInfo>> matches;
  QString failOn;
  QStringList asked;

  QList<PlanConditionInfo> openPlanConditionInfoList() override { return rules; }
  QList<MealTimeAllConditionInfo> getSortPlanConditionToPlanList() override { return groups; }
  QCoro::Task<QList<RecipeInfo>> queryMatchConditionListRecipe(PlanConditionInfo rule) override {
    asked << rule.uid;
    if (rule.uid == failOn) throw std::runtime_error("query failed");
    co_return matches.value(rule.uid);
  }
};
