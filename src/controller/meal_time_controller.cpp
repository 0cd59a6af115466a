/*
 * Holds the meal times as one sorted list, shows them through a row model and stores them as a
 * single text. A load reads that text on the reader pool, and swapIn parses it, sorts the entries
 * and rebuilds the rows. An edit first calls m_load.beforeEdit(), so that it works on loaded data,
 * then changes m_mealTimeList and ends in updateTimeSort, which refreshes the rows and writes the
 * whole list.
 */
#include "controller/meal_time_controller.h"

#include "controller/plan_controller.h"
#include "data/db/dao_factory.h"

#include <algorithm>

using namespace Qt::StringLiterals;

MealTimeController::MealTimeController(HolderContext context, QObject* parent)
    : QObject(parent),
      m_ctx(context),
      m_model({"planMealTimeName", "isShow", "index", "usn"}),
      m_load(this, [this]() -> MyDatabase& { return m_ctx.daos.db(); }, u"meal time load error"_s,
             {.started = [this] { setPagerState(PagerState::loading); },
              .read =
                  [] {
                    // The text only: it is read as a list here, where a damaged one is logged.
                    return HolderLoad<std::optional<QString>>::Read(
                        [](ReadSnapshot& on) { return on.first().otherDao().contentOf(OtherInfo::kMealTimes); });
                  },
              .swapIn = [this](const std::optional<QString>& stored) { swapIn(stored); },
              .failed =
                  [this] {
                    setPagerState(PagerState::error);
                    refreshList();
                  }}) {}

QVariantMap MealTimeController::toRow(const MealTimeInfo& m) {
  return {{u"planMealTimeName"_s, m.planMealTimeName},
          {u"isShow"_s, m.isShow},
          {u"index"_s, m.index.value_or(QString())},
          {u"usn"_s, m.usn}};
}

void MealTimeController::setPagerState(PagerState state) {
  if (m_pagerState == state) return;
  m_pagerState = state;
  Q_EMIT pagerStateChanged();
}

void MealTimeController::refreshList() {
  m_load.edited();
  m_model.setList(m_mealTimeList, &MealTimeController::toRow);
}

void MealTimeController::swapIn(const std::optional<QString>& stored) {
  m_stored.read(stored, &MealTimeInfo::fromJson, u"meal times"_s);
  QList<MealTimeInfo> list = m_stored.values();
  std::stable_sort(list.begin(), list.end(), SortInfo::Less{});
  m_mealTimeList = list;
  // A damaged text ends in error, but whatever entries m_stored got from it are still shown.
  setPagerState(m_stored.isDamaged() ? PagerState::error : PagerState::ok);
  refreshList();
}

const QList<MealTimeInfo>& MealTimeController::getList() {
  m_load.beforeEdit();
  return m_mealTimeList;
}

void MealTimeController::addMealTime(const QString& name) {
  m_load.beforeEdit();
  m_mealTimeList << MealTimeInfo::newData(name, m_mealTimeList);
  updateTimeSort();
}

void MealTimeController::addDefMealTime() {
  // getList loads first if need be, so a list not yet read is not taken for an empty one.
  if (!getList().isEmpty()) return;
  // Stored in the user's language: the name is the user's own text from then on.
  for (const QString& name : {qtTrId("早"), qtTrId("中"), qtTrId("晚")})
    m_mealTimeList << MealTimeInfo::newData(name, m_mealTimeList);
  updateTimeSort();
}

void MealTimeController::addDefaultsForNewAccount() {
  // The stored row decides, not the held list: the reload after the pass may not have run yet.
  if (m_ctx.daos.otherDao().queryBeanByStatus(OtherInfo::kMealTimes)) return;
  // Brings the held list in line with storage, so entries left from earlier do not stop the
  // defaults.
  m_load.loadNow();
  addDefMealTime();
}

void MealTimeController::delMealTime(int position) {
  m_load.beforeEdit();
  // Checked after beforeEdit, since a load there can change the size.
  if (position < 0 || position >= m_mealTimeList.size()) return;
  m_mealTimeList.removeAt(position);
  updateTimeSort();
}

void MealTimeController::renameMealTime(const QString& oldName, const QString& newName, bool renamePlans) {
  m_load.beforeEdit();
  auto found = std::find_if(m_mealTimeList.begin(), m_mealTimeList.end(),
                            [&](const MealTimeInfo& m) { return m.planMealTimeName == oldName; });
  // Only the first entry of that name is renamed; with none, the plans are still renamed if asked.
  if (found != m_mealTimeList.end()) found->planMealTimeName = newName;
  if (renamePlans) {
    m_ctx.daos.planDao().updatePlanMealName(oldName, newName);
    // The names were changed in storage, so the plan holder has to read them again.
    if (m_plans) m_plans->load();
  }
  refreshList();
  updateTimeSort();
}

void MealTimeController::updateTimeSort() {
  m_load.beforeEdit();
  refreshList();
  const std::optional<QString> text = m_stored.textFor(m_mealTimeList);
  // Without a text nothing is stored, though the rows already show the edit.
  if (!text) return;
  m_ctx.daos.otherDao().updateOrNewMealTime(*text);
}
