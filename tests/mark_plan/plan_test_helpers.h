#pragma once

#include "card_world.h"

#include "base/util/date_util.h"
#include "run_task.h"
#include "sync/sync_help.h"
#include "sync/sync_receive_info.h"

// Small helpers of the plan screens' tests over a test notebook.
namespace plan_test {

inline qint64 today() { return date_util::utcToday().toMSecsSinceEpoch(); }

// Stores an entry without the plan holder (it reads it at its next load).
inline void store(CardWorld& world, PlanInfo entry) { world.db->planDao().addBean(entry); }

// Every recipe entry of a day as "meal time:name", heads in order; withWeight appends "×weight".
inline QStringList entriesOf(CardWorld& world, qint64 day, bool withWeight = false) {
  QStringList out;
  for (const PlanInfo& e : world.h->plans.getPlanList(day)) {
    if (e.type != PlanInfo::kTypeHead) continue;
    for (const PlanInfo& r : e.recipeList.value_or(QList<PlanInfo>())) {
      QString line = e.mealTimeName.value_or(QString()) + QStringLiteral(":") + r.recipeName.value_or(QString());
      if (withWeight) line += QStringLiteral("×") + QString::number(r.weight.value_or(-1));
      out << line;
    }
  }
  return out;
}

// A recipe deleted on another device, as a sync pass brings it: the answer's deletion is
// written to the notebook and the holders the answer names are loaded again.
inline void deleteAsSyncWould(CardWorld& world, const QString& recipeId) {
  SyncReceiveDbInfo answer;
  answer.recipeDel = QStringList{recipeId};
  SyncHelp::writeReceiveInfo(*world.db, answer);
  if (AppControllerUpdateInfo(answer).refRecipe) runTask(world.h->recipes.reload());
}

// The uid of the recipe entry of that name on a day; empty when there is none.
inline QString entryUid(CardWorld& world, qint64 day, const QString& name) {
  for (const PlanInfo& e : world.h->plans.getPlanList(day))
    for (const PlanInfo& r : e.recipeList.value_or(QList<PlanInfo>()))
      if (r.recipeName == name) return r.uid;
  return {};
}

// The names of every stored recipe entry, as the notebook holds them.
inline QStringList storedEntries(CardWorld& world) {
  QStringList out;
  for (const auto& [day, list] : world.db->planDao().getAllPlan())
    for (const PlanInfo& e : list)
      for (const PlanInfo& r : e.recipeList.value_or(QList<PlanInfo>())) out << r.recipeName.value_or(QString());
  return out;
}

}  // namespace plan_test
