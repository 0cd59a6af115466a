#pragma once

#include "controller/holder_context.h"
#include "controller/holder_load.h"
#include "controller/pager_state.h"
#include "controller/row_list_model.h"
#include "data/info/plan_condition_info.h"
#include "data/info/recipe_info.h"

#include <QCoroTask>
#include <QObject>
#include <QHash>
#include <QSet>

class TagController;
class MealTimeController;
class PlanConditionDao;

// A meal-time name with its switched-on rules.
struct MealTimeAllConditionInfo {
  QString mealTimeName;
  QList<PlanConditionInfo> conditions;
};

// The plan-condition state holder: the user's rules in order, their stored changes, and
// the evaluation of a rule or one of its terms into recipes.
class PlanConditionController : public QObject {
  Q_OBJECT
  Q_PROPERTY(HolderState::PagerState pagerState READ pagerState NOTIFY pagerStateChanged)
  Q_PROPERTY(RowListModel* conditionModel READ conditionModel CONSTANT)
public:
  explicit PlanConditionController(HolderContext context, QObject* parent = nullptr);
  void setTagController(TagController* tags) { m_tags = tags; }
  void setMealTimeController(MealTimeController* mealTimes) { m_mealTimes = mealTimes; }

  static QVariantMap toRow(const PlanConditionInfo& rule);

  [[nodiscard]] PagerState pagerState() const { return m_pagerState; }
  // The session's settings, for the pages over this holder.
  [[nodiscard]] IHolderSettings& settings() const { return m_ctx.settings; }
  [[nodiscard]] QList<PlanConditionInfo>& planConditionInfoList() {
    m_load.edited();
    return m_list;
  }
  RowListModel* conditionModel() { return &m_model; }
  Q_INVOKABLE void refreshList();

  // The rules in their order, read on the reader pool and swapped in here (HolderLoad).
  Q_INVOKABLE void load() { m_load.load(); }
  QCoro::Task<void> reload() { return m_load.reload(); }
  [[nodiscard]] HolderLoadBase& loader() { return m_load; }
  void addBean(PlanConditionInfo& rule);
  // Writes a held rule (found by uid) and takes it back at its place; a rule not held is
  // not written.
  void updateBean(PlanConditionInfo& rule);
  void removeBean(const PlanConditionInfo& rule);
  void checkSortAndSave();
  [[nodiscard]] QList<PlanConditionInfo> openPlanConditionInfoList() const;
  QList<MealTimeAllConditionInfo> getSortPlanConditionToPlanList();
  // The recipes of one term. path holds the uids of the rules being evaluated around it: a
  // rule already on the path contributes no recipes, so a cycle ends.
  // memo keeps what each nested rule matched (by uid), so a rule nested in several others is
  // evaluated once while the memo lives (without one, for the length of the call). A result
  // cut short by a cycle is kept for the rest of the call only, so a call ends in time bounded
  // by the rules' size even when they all refer to each other.
  using MatchMemo = QHash<QString, QList<RecipeInfo>>;
  QList<RecipeInfo> queryMatchConditionRecipe(const ConditionTag& term, QSet<QString> path = {},
                                              MatchMemo* memo = nullptr);
  QList<RecipeInfo> queryMatchConditionListRecipe(const std::optional<PlanConditionInfo>& rule,
                                                  QSet<QString> path = {}, MatchMemo* memo = nullptr);
  // The same match on the reader pool, over a snapshot of the database and the rules held
  // here when it starts; the recipes and the memo (carried in and out) come back on the
  // calling thread. Nothing of this holder is touched once it is under way, so it may go
  // meanwhile. Throws what the read throws.
  struct Matched {
    QList<RecipeInfo> recipes;
    MatchMemo memo;
  };
  QCoro::Task<Matched> matchInBackground(PlanConditionInfo rule, MatchMemo memo);

Q_SIGNALS:
  void pagerStateChanged();

private:
  void setPagerState(PagerState state);
  PlanConditionDao& dao();

  HolderContext m_ctx;
  TagController* m_tags = nullptr;
  MealTimeController* m_mealTimes = nullptr;
  PagerState m_pagerState = PagerState::loading;
  QList<PlanConditionInfo> m_list;
  RowListModel m_model;
  HolderLoad<QList<PlanConditionInfo>> m_load;
};
