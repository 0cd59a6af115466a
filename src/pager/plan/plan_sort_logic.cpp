/*
 * Orders the entries of one day, and the recipes within one of them, as two columns of rows. The
 * holder, the day and the initial meal time each start setUp, which picks the selected entry;
 * rebuild then makes both columns from the holder's lists. Moves edit those lists in place and
 * give the moved entry a new sort key, which the holder stores.
 */
#include "pager/plan/plan_sort_logic.h"

#include <QLoggingCategory>

using namespace Qt::StringLiterals;

PlanSortLogic::PlanSortLogic(QObject* parent) : QObject(parent) {}

void PlanSortLogic::setPlans(PlanController* plans) {
  if (m_plans == plans) return;
  if (m_plans) disconnect(m_plans, nullptr, this, nullptr);
  m_plans = plans;
  if (plans) {
    connect(plans, &PlanController::listsChanged, this, [this](const QStringList& ids) {
      if (ids.contains(PlanController::tag_sort_plan)) rebuild();
    });
  }
  m_setUp = false;
  Q_EMIT inputsChanged();
  // The inputs may be set in any order: until there is a holder setUp returns at once, and a day
  // or name given earlier is used here.
  setUp();
}

void PlanSortLogic::setDay(qint64 day) {
  if (m_day == day) return;
  m_day = day;
  m_setUp = false;
  Q_EMIT inputsChanged();
  setUp();
}

void PlanSortLogic::setInitialMealTime(const QString& name) {
  if (m_initialMealTime == name) return;
  m_initialMealTime = name;
  m_setUp = false;
  Q_EMIT inputsChanged();
  setUp();
}

// Points at the holder's own list, not a copy, so a move changes the plan itself. It is fetched
// for each use and not kept.
QList<PlanInfo>* PlanSortLogic::dayList() { return m_plans ? &m_plans->getPlanList(m_day) : nullptr; }

QList<PlanInfo>* PlanSortLogic::selectedRecipes() {
  QList<PlanInfo>* list = dayList();
  if (!list || m_selectedUid.isEmpty()) return nullptr;
  // Looked up by uid, as a move changes the positions. Null when the selected entry is no longer
  // in this day.
  for (PlanInfo& entry : *list)
    if (entry.uid == m_selectedUid) {
      // A missing list becomes an empty one, so the pointer returned always has a list behind it.
      if (!entry.recipeList) entry.recipeList = QList<PlanInfo>();
      return &*entry.recipeList;
    }
  return nullptr;
}

void PlanSortLogic::setUp() {
  if (!m_plans) return;
  m_setUp = true;
  m_selectedName.reset();
  m_selectedUid.clear();
  const QList<PlanInfo>* list = dayList();
  if (list && !list->isEmpty()) {
    // The first entry stands in when no name is given or none matches.
    const PlanInfo* chosen = &list->first();
    if (!m_initialMealTime.isEmpty()) {
      m_selectedName = m_initialMealTime;
      for (const PlanInfo& entry : *list)
        if (entry.mealTimeName == m_initialMealTime) {
          chosen = &entry;
          break;
        }
    } else {
      m_selectedName = chosen->mealTimeName;
    }
    m_selectedUid = chosen->uid;
  }
  rebuild();
}

void PlanSortLogic::rebuild() {
  m_leftRows.clear();
  m_rightRows.clear();
  if (QList<PlanInfo>* list = dayList()) {
    for (const PlanInfo& entry : *list)
      m_leftRows.append(QVariantMap{{u"title"_s, entry.sortShowTitle()},
                                    {u"highlighted"_s, entry.mealTimeName == m_selectedName}});
  }
  if (QList<PlanInfo>* recipes = selectedRecipes()) {
    for (const PlanInfo& entry : *recipes) m_rightRows.append(QVariantMap{{u"title"_s, entry.sortShowTitle()}});
  }
  Q_EMIT rowsChanged();
}

void PlanSortLogic::selectHead(int index) {
  QList<PlanInfo>* list = dayList();
  // The left rows follow the day list one for one, so a row's index is also the entry's.
  if (!list || index < 0 || index >= list->size()) return;
  const PlanInfo& entry = list->at(index);
  m_selectedName = entry.mealTimeName;
  m_selectedUid = entry.uid;
  rebuild();
}

void PlanSortLogic::moveHead(int from, int to) {
  if (QList<PlanInfo>* list = dayList()) moveWithin(*list, from, to);
}

void PlanSortLogic::moveRecipe(int from, int to) {
  if (QList<PlanInfo>* list = selectedRecipes()) moveWithin(*list, from, to);
}

void PlanSortLogic::moveWithin(QList<PlanInfo>& list, int from, int to) {
  if (!m_plans || from < 0 || from >= list.size() || to < 0 || to >= list.size() || from == to) return;
  // The target is the place after removal: moving A from 0 to 2 in A, B, C, D leaves B, C, D, and
  // the insert gives B, C, A, D.
  PlanInfo moved = list.takeAt(from);
  try {
    // The others are renumbered and stored first, so the moved entry's key is worked out from the
    // keys they end up with.
    if (SortInfo::isNeedResortList(list)) {
      SortInfo::resortList(list);
      m_plans->updatePlans(&list);
    }
    // Taken before the insert, while to still names the gap between the neighbours.
    moved.index = SortInfo::getInsertSortIndexList(list, to);
    list.insert(to, moved);
    // Stores the entry and redraws every plan view, this page included (a re-sort of the day
    // may follow, which the new key already agrees with).
    m_plans->updatePlan(list[to]);
  } catch (const std::exception& e) {
    // The stored order is the truth: read it back rather than show an order not saved.
    qWarning("plan sort: a move was not stored: %s", e.what());
    m_plans->load();
  }
}
