/*
 * Shows a generated plan as flat list rows and writes its picks into the plan. The nested days,
 * meals, slots and picks live in the state object; rebuild() flattens them, and each row carries
 * the indices that lead back to its place. Removing or adding a pick goes to the state, whose
 * picksChanged signal renews the rows. done() takes each pick out of the state once it is written,
 * so a pick still there has not been written.
 */
#include "pager/plan_condition/plan_condition_to_plan_logic.h"

#include "app/navigation/app_page.h"
#include "base/task/unhandled_task_error.h"
#include "base/util/date_util.h"

#include <QTimeZone>
#include <QtDebug>

using namespace Qt::StringLiterals;

ProposalRowModel::ProposalRowModel(QObject* parent)
    : ValueListModel<ProposalRow>({{"kind", [](const ProposalRow& r) { return QVariant(r.kind); }},
                                   {"text", [](const ProposalRow& r) { return QVariant(r.text); }},
                                   {"detail", [](const ProposalRow& r) { return QVariant(r.detail); }},
                                   {"isToday", [](const ProposalRow& r) { return QVariant(r.isToday); }},
                                   {"day", [](const ProposalRow& r) { return QVariant(r.day); }},
                                   {"meal", [](const ProposalRow& r) { return QVariant(r.meal); }},
                                   {"slot", [](const ProposalRow& r) { return QVariant(r.slot); }},
                                   {"position", [](const ProposalRow& r) { return QVariant(r.position); }}},
                                  parent) {}

namespace {
// A missing name and an empty one both give the placeholder. The preview rows and the written plan
// entries share this text, so both show the same name.
QString pickName(const RecipeInfo& r) {
  const QString name = r.recipeName.value_or(QString());
  return name.isEmpty() ? qtTrId("未命名") : name;
}
}  // namespace

PlanConditionToPlanLogic::PlanConditionToPlanLogic(QObject* parent)
    : QObject(parent), m_todayKey(date_util::utcToday().toMSecsSinceEpoch()) {}

// An object of another type casts to null, which empties the rows. The old state is disconnected
// first, so its later changes no longer rebuild this list.
void PlanConditionToPlanLogic::setStateObject(QObject* state) {
  auto* typed = qobject_cast<PlanConditionToPlanState*>(state);
  if (m_state == typed) return;
  if (m_state) disconnect(m_state, nullptr, this, nullptr);
  m_state = typed;
  if (m_state) connect(m_state, &PlanConditionToPlanState::picksChanged, this, &PlanConditionToPlanLogic::rebuild);
  Q_EMIT inputsChanged();
  rebuild();
}

void PlanConditionToPlanLogic::setDialogKit(DialogKit* kit) {
  if (m_kit == kit) return;
  m_kit = kit;
  Q_EMIT inputsChanged();
}

// Parents come before their children: one day with one meal, one slot and two picks gives five
// rows, the last two with positions 0 and 1. A slot without picks keeps its own row.
void PlanConditionToPlanLogic::rebuild() {
  QList<ProposalRow> rows;
  if (m_state) {
    const auto& days = m_state->dayFillConditionList();
    for (int d = 0; d < days.size(); ++d) {
      const QDateTime day = QDateTime::fromMSecsSinceEpoch(days[d].dayDate, QTimeZone::utc());
      const bool today = days[d].dayDate == m_todayKey;
      rows << ProposalRow{ProposalRow::Day, date_util::getPlanDateFormatUtc(day),
                          date_util::getPlanDateFormatWeekday(day), today, d, 0, 0, 0};
      const auto& meals = days[d].mealTimeFillConditionList;
      for (int m = 0; m < meals.size(); ++m) {
        rows << ProposalRow{ProposalRow::Meal, meals[m].groupMealTimeName, {}, today, d, m, 0, 0};
        const auto& fills = meals[m].fillConditionList;
        for (int s = 0; s < fills.size(); ++s) {
          rows << ProposalRow{ProposalRow::Slot, fills[s].conditionInfo.name.value_or(QString()), {}, today, d, m, s, 0};
          for (int p = 0; p < fills[s].pickList.size(); ++p)
            rows << ProposalRow{ProposalRow::Pick, pickName(fills[s].pickList[p]), {}, today, d, m, s, p};
        }
      }
    }
  }
  m_rows.setRows(rows);
}

// Ignored during a write, because done() is taking picks out of the same lists.
void PlanConditionToPlanLogic::removeRecipe(int day, int meal, int slot, int position) {
  if (m_state && !m_writing) m_state->removeRecipe({day, meal, slot}, position);
}

void PlanConditionToPlanLogic::addOneRecipe(int day, int meal, int slot) {
  if (m_state && !m_writing) m_state->addOneRecipe({day, meal, slot});
}

void PlanConditionToPlanLogic::doneOnClick() { runDetached(done()); }

QCoro::Task<void> PlanConditionToPlanLogic::done() {
  if (m_writing || !m_state || !m_plans) co_return;
  m_writing = true;
  Q_EMIT writingChanged();
  QPointer<LoadingDialogHandle> handle = m_kit ? m_kit->newLoadingHandle() : nullptr;
  if (m_kit) runDetached(m_kit->showLoadDialogTask(handle, false));
  bool failed = false;
  // A reference, not a copy: the removals below must reach the state itself.
  auto& days = m_state->dayFillConditionList();
  for (auto& day : days) {
    for (auto& meal : day.mealTimeFillConditionList) {
      if (meal.groupMealTimeName.isEmpty()) continue;
      for (auto& slot : meal.fillConditionList) {
        // The front pick is taken each time: with A, B and C where B fails, A is gone, B and C
        // stay, and the next attempt starts at B.
        while (!slot.pickList.isEmpty() && !failed) {
          const RecipeInfo& pick = slot.pickList.first();
          try {
            // The picks are list rows, which carry no servings: the holder's record has them.
            const double weight = m_recipes ? m_recipes->planPeopleDouble(pick.uid) : pick.planPeopleDouble();
            m_plans->addPlanRecipe(day.dayDate, meal.groupMealTimeName, pickName(pick), pick.uid, weight,
                                   u"auto_plan"_s, false);
            // Written picks leave the proposal, so a retry after a failure writes the rest only.
            slot.pickList.removeFirst();
          } catch (const std::exception& e) {
            qWarning() << "plan write failed:" << e.what();
            failed = true;
          }
        }
        if (failed) break;
      }
      if (failed) break;
    }
    if (failed) break;
  }
  // Runs after a failure too, since picks before the failed one may already be in the plan.
  m_plans->updateAppPlanList();
  if (handle) handle->close();
  m_writing = false;
  Q_EMIT writingChanged();
  if (failed) {
    // The picks were removed directly from the lists, not through the state's methods, so the rows
    // are renewed here.
    rebuild();
    m_lastMessage = qtTrId("保存失败,请稍后再试");
    if (m_kit) m_kit->showSnackBar(m_lastMessage, {{u"snackBarColor"_s, 0}});
    co_return;
  }
  // This page (and this logic with it) and the conditions page under it go; the plan list
  // comes next.
  const QPointer<Navigator> navigator = m_navigator;
  // From here on only the local copy is used, as a pop may destroy this object and its members.
  if (!navigator) co_return;
  navigator->pop();
  navigator->pop();
  navigator->open(u"/plan_list"_s, {{u"edit"_s, false}});
}
