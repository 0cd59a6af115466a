#pragma once

#include "card_world.h"

#include "base/util/date_util.h"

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

}  // namespace plan_test
