/*
 * Loads and maintains the plan table, where meal-time heads and the recipes under them are
 * separate rows joined by day and meal-time name. getAllPlan works in two steps: readAllPlan
 * builds the day map without writing and notes the heads that are duplicate or missing, then
 * repairAllPlan stores the repairs and completes the same map. Between the steps, an empty uid
 * marks a head not stored yet. The other methods search, rename and delete entries or rewrite
 * their pictures.
 */
#include "data/db/plan_dao.h"

#include "data/db/dao_util.h"
#include "data/db/match_degree.h"
#include "data/db/other_dao.h"
#include "data/info/meal_time_info.h"

#include <algorithm>

using namespace Qt::StringLiterals;

std::map<qint64, QList<PlanInfo>> PlanDao::getAllPlan() {
  AllPlan read = readAllPlan();
  repairAllPlan(read);
  return std::move(read.days);
}

PlanDao::AllPlan PlanDao::readAllPlan() {
  AllPlan out;
  std::map<qint64, QList<PlanInfo>>& days = out.days;
  // Days in the order the rows first name them, while the map sorts by key; missing heads are
  // listed, and later created, in this order.
  std::vector<qint64> dayOrder;
  for (const auto& row : m_table.select()) {
    auto [it, isNew] = days.try_emplace(row.planTimeUtc);
    if (isNew) dayOrder.push_back(row.planTimeUtc);
    PlanInfo entry = PlanInfo::tableData(row);
    if (entry.type == PlanInfo::kTypeHead) {
      // The first head read stays. Recipes hang on the meal-time name, not on a head's uid, so
      // those of a dropped head go to the kept one.
      const bool duplicate = std::any_of(it->second.begin(), it->second.end(), [&](const PlanInfo& p) {
        return p.type == PlanInfo::kTypeHead && p.mealTimeName == entry.mealTimeName;
      });
      if (duplicate) {
        out.duplicateHeads << entry.uid;
        continue;
      }
    }
    it->second << entry;
  }
  std::optional<QList<MealTimeInfo>> mealTimes;
  for (const qint64 day : dayOrder) {
    QList<PlanInfo>& list = days[day];
    QList<PlanInfo> recipes;
    // Recipes are taken out first because a head may be read after its recipes. takeAt moves the
    // next entry into place i, so i advances only when nothing was taken.
    for (qsizetype i = 0; i < list.size();) {
      if (list[i].type == PlanInfo::kTypeRecipe)
        recipes << list.takeAt(i);
      else
        ++i;
    }
    bool missing = false;
    for (auto& recipe : recipes) {
      auto head = std::find_if(list.begin(), list.end(), [&](const PlanInfo& p) {
        return p.type == PlanInfo::kTypeHead && p.mealTimeName == recipe.mealTimeName;
      });
      if (head != list.end()) {
        if (!head->recipeList) head->recipeList = QList<PlanInfo>();
        *head->recipeList << recipe;
        continue;
      }
      // The meal-time list as stored; the meal-time holder loads the same list.
      if (!mealTimes)
        mealTimes = MealTimeInfo::mealTimeJsonToList(m_db.otherDao().contentOf(OtherInfo::kMealTimes)).values();
      const QString name = recipe.mealTimeName.value_or(QString());
      auto meal = std::find_if(mealTimes->begin(), mealTimes->end(),
                               [&](const MealTimeInfo& m) { return m.planMealTimeName == name; });
      // Made for real (uid, stamp) by repairAllPlan, on the writing connection.
      PlanInfo newHead;
      newHead.type = PlanInfo::kTypeHead;
      newHead.planTimeUtc = day;
      newHead.index = meal != mealTimes->end() && meal->index ? *meal->index : SortInfo::getLastSortIndex(*mealTimes);
      newHead.mealTimeName = recipe.mealTimeName;
      newHead.recipeList = QList<PlanInfo>{recipe};
      // Joins the list at once, so the next recipe of this meal time finds it above and no second
      // head is made.
      list << newHead;
      missing = true;
    }
    if (missing) out.daysMissingHeads << day;
    // Order keys are decimal numbers: "1000000" sorts before "999" would not as text.
    std::stable_sort(list.begin(), list.end(), SortInfo::Less{});
    for (auto& entry : list)
      if (entry.recipeList) std::stable_sort(entry.recipeList->begin(), entry.recipeList->end(), SortInfo::Less{});
  }
  return out;
}

void PlanDao::repairAllPlan(AllPlan& read) {
  if (read.duplicateHeads.isEmpty() && read.daysMissingHeads.isEmpty()) return;
  m_db.transaction([&] {
    for (const QString& uid : read.duplicateHeads) delBean(uid, true);
    for (const qint64 day : read.daysMissingHeads)
      for (PlanInfo& entry : read.days[day]) {
        // The empty uid picks out the heads made up by readAllPlan; a day can hold several, though
        // it is listed once.
        if (entry.type != PlanInfo::kTypeHead || !entry.uid.isEmpty()) continue;
        PlanInfo head = PlanInfo::addRecipeHead(day, entry.index.value_or(QString()), entry.mealTimeName.value_or(QString()));
        // addRecipeHead got a plain string, so the optional name is set again: a missing name
        // stays missing instead of becoming empty, and still equals that of its recipes.
        head.mealTimeName = entry.mealTimeName;
        head.recipeList = entry.recipeList;
        addBean(head, true);
        entry = std::move(head);
      }
  });
  read.duplicateHeads.clear();
  read.daysMissingHeads.clear();
}

// With stamp false the row goes without a deletion record. With stamp true both writes succeed or
// fail together.
void PlanDao::delBean(const QString& uid, bool stamp) {
  m_db.transaction([&] {
    m_table.remove(TableAccess<PlanTableData>::keyIs(), {uid});
    if (stamp) m_db.delDao().insertDirect(DelInfo::create(DelType::plan, uid));
  });
}

void PlanDao::updatePlanImages(const PlanInfo& info) {
  PlanTableCompanion c;
  c.set(&PlanTableData::usn, SyncUsn::next())
      .set(&PlanTableData::updateTime, MicroTime::now())
      .set(&PlanTableData::image, info.toTabData().image);
  m_table.update(c.toColumns(), TableAccess<PlanTableData>::keyIs(), {info.uid});
}

QList<PlanInfo> PlanDao::getNoUploadPlanList() {
  // instr keeps "_" literal and the match case-sensitive, unlike LIKE.
  QList<PlanInfo> out;
  // instr counts from 1, so "a_local_1" gives 3, and no match gives 0. A NULL image gives NULL,
  // which does not pass the condition.
  for (const auto& row :
       m_table.select(u"instr("_s + RowMap::quotedColumn(&PlanTableData::image) + u", ?) > 0"_s, {u"local_"_s}))
    out << PlanInfo::tableData(row);
  return out;
}

QList<PlanInfo> PlanDao::searchPlanName(const QStringList& words) {
  const auto filter = DaoUtil::createLikeListExpression(words, {RowMap::columnName(&PlanTableData::recipeName)});
  // Words that make no filter find nothing, rather than the whole table.
  if (!filter) return {};
  QList<PlanInfo> out;
  for (const auto& row : m_table.select(filter->where, filter->binds)) {
    PlanInfo p = PlanInfo::tableData(row);
    p.searchMatchingDegree = matchDegreeText(words, p.recipeName, MatchDegreeType::title);
    out << p;
  }
  std::stable_sort(out.begin(), out.end(),
                   [](const PlanInfo& a, const PlanInfo& b) { return DaoUtil::sortMatchingDegree(a, b) < 0; });
  return out;
}

// Heads and recipes are renamed alike, so they still pair up by name in the next readAllPlan.
void PlanDao::updatePlanMealName(const QString& oldName, const QString& newName) {
  QList<PlanInfo> entries;
  for (const auto& row : m_table.select(RowMap::quotedColumn(&PlanTableData::mealTimeName) + u" = ?"_s, {oldName})) {
    PlanInfo p = PlanInfo::tableData(row);
    p.mealTimeName = newName;
    entries << p;
  }
  updateBeans(entries, true);
}
