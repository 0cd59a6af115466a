/*
 * Holds the meal plan in memory as a map from UTC day key to that day's entries, where a head
 * entry carries the recipes of one meal time, and keeps it in step with the database. Changes go
 * through dao() and are applied to m_planMap as well; updateAppPlanList then rebuilds the day rows
 * and tells the views. Days are read through getPlanList, which puts them in order first. Methods
 * with an isRef argument can skip the refresh, so a batch refreshes once at its end. Moves delete
 * and re-create entries inside a transaction, with the map restored on failure. The last part
 * merges recipe, plan and pantry names into one search result.
 */
#include "controller/plan_controller.h"

#include "base/service/refresh_hub.h"
#include "base/util/date_util.h"
#include "base/util/text_util.h"
#include "controller/holder_settings.h"
#include "controller/i_analytics_recorder.h"
#include "controller/inventory_controller.h"
#include "controller/meal_time_controller.h"
#include "controller/recipe_controller.h"
#include "data/db/dao_factory.h"
#include "data/db/match_degree.h"

#include <QSet>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Unset optionals become plain defaults, so a view cannot tell an unset note from an empty one,
// and an unset weight reads as 1.0. A head's recipes are turned into nested rows by the same
// function.
QVariantMap entryRow(const PlanInfo& p) {
  QVariantList recipes;
  if (p.recipeList)
    for (const auto& r : *p.recipeList) recipes << entryRow(r);
  return {{u"uid"_s, p.uid},
          {u"type"_s, p.type},
          {u"planTimeUtc"_s, p.planTimeUtc},
          {u"mealTimeName"_s, p.mealTimeName.value_or(QString())},
          {u"recipeName"_s, p.recipeName.value_or(QString())},
          {u"recipeId"_s, p.recipeId.value_or(QString())},
          {u"weight"_s, p.weight.value_or(1.0)},
          {u"note"_s, p.note.value_or(QString())},
          {u"voice"_s, p.voice.value_or(QString())},
          {u"image"_s, p.image.value_or(QStringList())},
          {u"index"_s, p.index.value_or(QString())},
          {u"isSelect"_s, p.isSelect},
          {u"recipeList"_s, recipes}};
}

// Compares buffers, not text: equal text in another buffer counts as changed, which costs no more
// than another check of the order. Two unset keys are the same.
bool sameKey(const std::optional<QString>& a, const std::optional<QString>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->constData() == b->constData() && a->size() == b->size());
}

// Whether the day still holds the keys its order was last checked with, in the same places.
// A key is told by its text's buffer: the check holds the texts it saw, so a buffer is never
// freed and reused for another key, and a text written in place is copied first. So whichever
// way a key or an entry was written since (through the day, a held entry or a held recipe list),
// the day is checked again.
bool keysAsChecked(const QList<PlanInfo>& day, const std::vector<PlanController::CheckedKey>& checked) {
  // k walks the flat list keysOfDay writes, in which each entry is followed directly by its
  // recipes.
  std::size_t k = 0;
  for (const PlanInfo& e : day) {
    if (k >= checked.size() || !sameKey(e.index, checked[k].key)) return false;
    // An unset recipe list is -1 and an empty one 0, so a change between the two is noticed.
    // Comparing the count before the recipes also keeps k lined up with the next entry.
    const qsizetype recipes = e.recipeList ? e.recipeList->size() : -1;
    if (checked[k++].recipes != recipes) return false;
    if (recipes <= 0) continue;
    for (const PlanInfo& r : *e.recipeList)
      if (k >= checked.size() || !sameKey(r.index, checked[k++].key)) return false;
  }
  // Keys left over mean that the day has lost entries since the check.
  return k == checked.size();
}

// A head with two recipes followed by an entry without a list gives four keys, with the counts 2,
// 0, 0 and -1. Holding the strings here is what keeps their buffers from being reused.
std::vector<PlanController::CheckedKey> keysOfDay(const QList<PlanInfo>& day) {
  std::vector<PlanController::CheckedKey> out;
  out.reserve(static_cast<std::size_t>(day.size()) * 2);
  for (const PlanInfo& e : day) {
    out.push_back({e.index, e.recipeList ? e.recipeList->size() : -1});
    if (e.recipeList)
      for (const PlanInfo& r : *e.recipeList) out.push_back({r.index, 0});
  }
  return out;
}

void sortDay(QList<PlanInfo>& list, std::vector<PlanController::CheckedKey>& checked) {
  // Order keys compare as decimals at both levels: a time key of 13 digits must not sort
  // before a renumbered key by text order.
  // Every read of a day makes sure it is in order; a day holding the keys it was last checked
  // with (the usual case) is not compared again. Read through const access, so that a list
  // shared with a view's copy is not copied.
  const QList<PlanInfo>& view = list;
  if (keysAsChecked(view, checked)) return;
  // The test comes first because begin() on a shared list would copy it even when nothing has to
  // move. The stable sort leaves entries with equal keys in their present order.
  if (!std::is_sorted(view.cbegin(), view.cend(), SortInfo::Less{}))
    std::stable_sort(list.begin(), list.end(), SortInfo::Less{});
  for (qsizetype i = 0; i < view.size(); ++i) {
    const auto& recipes = view.at(i).recipeList;
    if (recipes && !std::is_sorted(recipes->cbegin(), recipes->cend(), SortInfo::Less{})) {
      // Writing through list[i] may detach the day's list, so it is done just for a recipe list
      // that is out of order.
      QList<PlanInfo>& sorted = *list[i].recipeList;
      std::stable_sort(sorted.begin(), sorted.end(), SortInfo::Less{});
    }
  }
  // Taken after both sorts, since the places of the keys are compared as well as their buffers.
  checked = keysOfDay(view);
}
}  // namespace

// ---------------------------------------------------------------- DayPlanInfo

const PlanInfo* DayPlanInfo::getMealTimePlan(const std::optional<QString>& name) const {
  // The result points into planList and is valid only until that list changes. When two entries
  // share the name, the first one is returned.
  if (!name || name->isEmpty() || !planList) return nullptr;
  for (const auto& p : *planList)
    if (p.mealTimeName == name) return &p;
  return nullptr;
}

std::optional<QString> DayPlanInfo::getFirstMealName() const {
  if (isNull()) return std::nullopt;
  return planList->first().mealTimeName;
}

// Flattens the day: a head with two recipes gives three entries, the head first, while entries
// without recipes are left out. The copied head still has its own recipeList, so its recipes are
// present both nested and flat.
QList<PlanInfo> DayPlanInfo::toMapPlanInfo() const {
  QList<PlanInfo> out;
  if (!planList) return out;
  for (const auto& p : *planList) {
    if (!p.recipeList || p.recipeList->isEmpty()) continue;
    out << p;
    out << *p.recipeList;
  }
  return out;
}

// ---------------------------------------------------------------- SearchRecipeInfo

SearchRecipeInfo SearchRecipeInfo::named(const QString& name, qint64 degree, SearchAllMarkPlanType kind) {
  // Makes a hit for a bare name, with no recipe behind its row; both times are set to the same
  // instant.
  SearchRecipeInfo hit;
  hit.row.name = name;
  hit.row.createTime = MicroTime::now();
  hit.row.lastCheckTime = hit.row.createTime;
  hit.searchName = name;
  hit.type = kind;
  hit.searchMatchingDegree = degree;
  return hit;
}

SearchRecipeInfo SearchRecipeInfo::recipe(const ShowRecipeInfo& row, qint64 degree) {
  return {row, recipeNameShow(row), SearchAllMarkPlanType::recipe, degree};
}

// The search name stays the one used in the plan while the row is the linked recipe's, whose own
// name may differ.
SearchRecipeInfo SearchRecipeInfo::recipePlanRename(const QString& name, const ShowRecipeInfo& row, qint64 degree) {
  return {row, name, SearchAllMarkPlanType::plan, degree};
}

// ---------------------------------------------------------------- PlanController

PlanController::PlanController(HolderContext context, QObject* parent)
    : QObject(parent),
      m_ctx(context),
      m_dayModel({"day", "entries"}),
      m_load(this, [this]() -> MyDatabase& { return m_ctx.daos.db(); }, u"plan c load error"_s,
             {.started = [this] { setPagerState(PagerState::loading); },
              .read =
                  [] {
                    // The read captures nothing of this controller and works on the snapshot
                    // alone; the held days are replaced later, in swapIn.
                    return HolderLoad<PlanDao::AllPlan>::Read(
                        [](ReadSnapshot& on) { return on.first().planDao().readAllPlan(); });
                  },
              .swapIn = [this](PlanDao::AllPlan read) { swapIn(std::move(read)); },
              .failed =
                  [this] {
                    // The days held before stay in m_planMap, so the views are given the old plan
                    // together with the error state.
                    setPagerState(PagerState::error);
                    notifyLists();
                  }}) {}

void PlanController::setMealTimeController(MealTimeController* mealTimes) {
  m_mealTimes = mealTimes;
  if (mealTimes) m_load.readsFrom(mealTimes->loader(), true);
}

QStringList PlanController::updateIds() {
  return {tag_plan_card, tag_plan_pager, tag_sort_plan, tag_mark_plan_recipe_list};
}

// The day key comes from the first entry, so the entries must all belong to one day; an empty list
// gives day 0.
QVariantMap PlanController::toRow(const QList<PlanInfo>& day) {
  QVariantList entries;
  for (const auto& p : day) entries << entryRow(p);
  return {{u"day"_s, day.isEmpty() ? 0 : day.first().planTimeUtc}, {u"entries"_s, entries}};
}

// Reports an edit to the loader on every use, even for reads such as getPlan. swapIn fetches the
// DAO from the context directly, so the repairs of a load are not reported as edits.
PlanDao& PlanController::dao() {
  m_load.edited();
  return m_ctx.daos.planDao();
}

// Worked out on every call, so a session that runs past the change of day splits future from past
// by the new date.
qint64 PlanController::todayKey() { return date_util::utcToday().toMSecsSinceEpoch(); }

void PlanController::setPagerState(PagerState state) {
  if (m_pagerState == state) return;
  m_pagerState = state;
  Q_EMIT pagerStateChanged();
}

void PlanController::swapIn(PlanDao::AllPlan read) {
  // The repairs the read found, stamped; a failure fails the load with the days kept.
  m_ctx.daos.planDao().repairAllPlan(read);
  // The checked keys describe the old lists and have to go with them.
  m_planMap.clear();
  m_checkedKeys.clear();
  for (auto& [day, list] : read.days) {
    // Sorted before the move: moving the list keeps its key buffers, so the next getPlanList finds
    // the day already checked.
    sortDay(list, m_checkedKeys[day]);
    m_planMap.emplace(day, std::move(list));
  }
  setPagerState(PagerState::ok);
  notifyLists();
}

// Publishes the lists after a load. Unlike updateAppPlanList it neither reports an edit to the
// loader nor refreshes the hub.
void PlanController::notifyLists() {
  m_dayModel.setList(allShowPlanList(), &PlanController::toRow);
  m_ctx.refresh(updateIds());
  Q_EMIT listsChanged(QStringList{TagChoosePlanCalendarList} + updateIds());
}

// Asking for an unknown day creates an empty one, which is why the list builders skip empty days.
// The reference is to the held list itself, so writing to it changes the plan, and the next call
// sorts again if keys have changed.
QList<PlanInfo>& PlanController::getPlanList(qint64 day) {
  auto& list = m_planMap[day];
  sortDay(list, m_checkedKeys[day]);
  return list;
}

QList<QList<PlanInfo>> PlanController::allFuturePlanList() {
  QList<QList<PlanInfo>> out;
  const qint64 today = todayKey();
  for (auto& [day, list] : m_planMap)
    if (day >= today && !list.isEmpty()) out << getPlanList(day);
  return out;
}

// Today and later days come first in ascending order, then past days from the newest back: with
// today as day 10, the days 8, 9, 10 and 12 come out as 10, 12, 9, 8.
QList<QList<PlanInfo>> PlanController::allShowPlanList() {
  QList<QList<PlanInfo>> out = allFuturePlanList();
  const qint64 today = todayKey();
  for (auto it = m_planMap.rbegin(); it != m_planMap.rend(); ++it)
    if (it->first < today && !it->second.isEmpty()) out << getPlanList(it->first);
  return out;
}

QList<QList<PlanInfo>> PlanController::contentDaysFrom(qint64 from) {
  QList<QList<PlanInfo>> out;
  for (auto& [day, list] : m_planMap) {
    if (day < from || list.isEmpty()) continue;
    const QList<PlanInfo>& sorted = getPlanList(day);
    // Stricter than the emptiness test above: a day can have entries and still be dropped when
    // PlanInfo::isNull says so.
    if (!PlanInfo::isNull(sorted)) out << sorted;
  }
  return out;
}

QList<QList<PlanInfo>> PlanController::cardShowList() {
  QList<QList<PlanInfo>> out = contentDaysFrom(todayKey());
  const qint64 n = m_ctx.settings.homePlanMaxCount();
  // A limit of 0 or less means no limit.
  if (n > 0 && out.size() > n) out.resize(n);
  return out;
}

QList<QList<PlanInfo>> PlanController::afterPlan(qint64 day) { return contentDaysFrom(day); }

// Reads the stored entry, not the held one, so changing the result does not change the plan in
// memory.
std::optional<PlanInfo> PlanController::getPlan(const QString& uid) { return dao().queryBean(uid); }

void PlanController::addPlanRecipe(qint64 day, const QString& mealTimeName, const QString& recipeName,
                                   const std::optional<QString>& recipeId, std::optional<double> weight,
                                   const std::optional<QString>& analyticsSource, bool isRef) {
  std::optional<QString> actionId;
  // actionId is set only when a source was given, so the later records may dereference
  // analyticsSource whenever actionId is set. The same id ties the start to its success or
  // failure.
  if (analyticsSource && m_ctx.analytics.isStarted()) {
    actionId = m_ctx.analytics.newActionId();
    m_ctx.analytics.record(ProductAnalyticsEventDraft::mealPlanItemAddStarted(*actionId, *analyticsSource));
  }
  try {
    Q_EMIT planUseAdded(recipeId.value_or(QString()), recipeName);
    QList<PlanInfo>& list = getPlanList(day);
    const bool hasHead = std::any_of(list.begin(), list.end(), [&](const PlanInfo& p) {
      return p.type == PlanInfo::kTypeHead && p.mealTimeName == mealTimeName;
    });
    if (!hasHead) {
      const QList<MealTimeInfo> mealTimes = m_mealTimes ? m_mealTimes->getList() : QList<MealTimeInfo>();
      auto meal = std::find_if(mealTimes.begin(), mealTimes.end(),
                               [&](const MealTimeInfo& m) { return m.planMealTimeName == mealTimeName; });
      // A known meal time lends its own key to the head, so heads follow the order of the meal
      // times. An unknown name, or a missing meal-time controller, takes the key from
      // getLastSortIndex.
      const QString key = meal != mealTimes.end() && meal->index ? *meal->index : SortInfo::getLastSortIndex(mealTimes);
      PlanInfo head = PlanInfo::addRecipeHead(day, key, mealTimeName);
      // Written before it joins the list, so a failed write leaves no unsaved head in memory.
      dao().addBean(head);
      list << head;
      std::stable_sort(list.begin(), list.end(), SortInfo::Less{});
    }
    // Only the first head of that meal time takes the entry: a day can hold two heads of one
    // name after a sync, and an entry under each would plan the meal twice.
    auto head = std::find_if(list.begin(), list.end(), [&](const PlanInfo& p) {
      return p.type == PlanInfo::kTypeHead && p.mealTimeName == mealTimeName;
    });
    if (head != list.end()) {
      PlanInfo entry = PlanInfo::addRecipeData(head->planTimeUtc, recipeName, mealTimeName, recipeId);
      // Keys come from the clock; a batch written within one millisecond would share one and
      // lose its order, so a new entry always goes after the head's last one.
      qint64 key = entry.index ? entry.index->toLongLong() : 0;
      if (head->recipeList)
        for (const auto& held : *head->recipeList) {
          bool ok = false;
          const double last = held.index ? held.index->toDouble(&ok) : 0.0;
          // If the clock gives 1700000000003 and the last held key is 1700000000005, the new key
          // becomes 1700000000006; a held 12.5 asks for at least 13. Keys that are not numbers are
          // passed over, and below 9e15 a double still holds whole numbers exactly, so adding 1
          // cannot be lost to rounding.
          if (ok && last < 9e15) key = std::max(key, qint64(std::floor(last)) + 1);
        }
      entry.index = QString::number(key);
      entry.weight = weight.value_or(1.0);
      dao().addBean(entry);
      if (!head->recipeList) head->recipeList = QList<PlanInfo>();
      head->recipeList->push_back(entry);
    }
    if (isRef) updateAppPlanList();
  } catch (...) {
    // The failure is recorded before the error goes on to the caller, so a started action does not
    // stay open.
    if (actionId)
      m_ctx.analytics.record(
          ProductAnalyticsEventDraft::mealPlanItemAddFinished(*actionId, u"failure"_s, *analyticsSource, u"storage"_s));
    throw;
  }
  if (actionId)
    m_ctx.analytics.record(
        ProductAnalyticsEventDraft::mealPlanItemAddFinished(*actionId, u"success"_s, *analyticsSource));
}

void PlanController::addNote(qint64 day, const QString& note, const QStringList& images, bool isRef) {
  PlanInfo entry = PlanInfo::addNote(day, note, images);
  dao().addBean(entry);
  // Appended after getPlanList has sorted, so the new entry may be out of place until the next
  // getPlanList, which notices the added key.
  getPlanList(day) << entry;
  if (isRef) updateAppPlanList();
}

// Does not refresh the views and has no isRef to ask for it, so the caller has to do that.
void PlanController::addVoice(qint64 day, const QString& voicePath) {
  PlanInfo entry = PlanInfo::addVoice(day, voicePath);
  dao().addBean(entry);
  getPlanList(day) << entry;
}

void PlanController::updatePlan(PlanInfo& entry, bool isRef) {
  dao().updateBean(entry);
  // A copy of a held entry (the note editor works on one) brings the held entry up to date
  // too, so the views show what was stored; its recipes and mark stay the held ones.
  const auto apply = [&entry](PlanInfo& held) {
    // The caller may pass the held entry itself; moving its recipes out before copying it onto
    // itself would be pointless at best.
    if (&held == &entry || held.uid != entry.uid) return;
    auto recipes = std::move(held.recipeList);
    const bool marked = held.isSelect;
    entry.copyTo(held);
    held.recipeList = std::move(recipes);
    held.isSelect = marked;
  };
  // Only the day in entry.planTimeUtc is searched, so this cannot bring an entry to another day;
  // moveToPlan does that.
  for (PlanInfo& top : getPlanList(entry.planTimeUtc)) {
    apply(top);
    if (top.recipeList)
      for (PlanInfo& r : *top.recipeList) apply(r);
  }
  if (isRef) updateAppPlanList();
}

// A null list is ignored. The views are not refreshed, which leaves that to the caller once the
// batch is written.
void PlanController::updatePlans(QList<PlanInfo>* entries) {
  if (!entries) return;
  for (auto& e : *entries) updatePlan(e, false);
}

void PlanController::changeWeight(PlanInfo& entry, double weight) {
  // Written first: a refused write leaves the held entry as stored.
  PlanInfo changed = entry;
  changed.weight = weight;
  dao().updateBean(changed);
  entry = changed;
}

void PlanController::renamePlanRecipe(PlanInfo& entry, const QString& newName) {
  // Sent before the assignment, because listeners need the old name as well as the new one.
  Q_EMIT planUseRenamed(entry.recipeName.value_or(QString()), newName);
  entry.recipeName = newName;
  dao().updateBean(entry);
  updateAppPlanList();
}

// The uids to delete are gathered while the held day is changed, then deleted in one call. A head
// takes its recipes with it: with two recipes, three uids go. An entry that is not held adds no
// uid.
void PlanController::delPlan(const PlanInfo& given, bool isRef) {
  const PlanInfo entry = given;  // the caller's entry may live in the list changed below
  Q_EMIT planUseRemoved(entry.recipeId.value_or(QString()), entry.recipeName.value_or(QString()));
  QList<PlanInfo>& list = getPlanList(entry.planTimeUtc);
  QStringList toDelete;
  if (entry.type == PlanInfo::kTypeHead) {
    for (qsizetype i = 0; i < list.size(); ++i) {
      if (list[i].uid != entry.uid) continue;
      toDelete << entry.uid;
      // The recipes' uids must be read before removeAt, which destroys the entry holding them.
      if (list[i].recipeList)
        for (const auto& r : *list[i].recipeList) toDelete << r.uid;
      list.removeAt(i);
      break;
    }
  } else if (entry.type == PlanInfo::kTypeRecipe) {
    for (auto& top : list) {
      if (!top.recipeList) continue;
      const auto removed = top.recipeList->removeIf([&](const PlanInfo& r) { return r.uid == entry.uid; });
      for (qsizetype i = 0; i < removed; ++i) toDelete << entry.uid;
    }
  } else {
    const auto removed = list.removeIf([&](const PlanInfo& p) { return p.uid == entry.uid; });
    if (removed > 0) toDelete << entry.uid;
  }
  dao().delBeans(toDelete);
  if (isRef) updateAppPlanList();
}

void PlanController::delPlans(const QList<PlanInfo>& entries) {
  // The given list may be a held day, which delPlan shrinks during the loop.
  const QList<PlanInfo> copy = entries;
  for (const auto& e : copy) delPlan(e, false);
  updateAppPlanList();
}

template <typename Fn> void PlanController::moveAtomically(Fn&& moves) {
  // The lists are shared until written, so the copy is cheap and keeps the old state.
  const std::map<qint64, QList<PlanInfo>> before = m_planMap;
  try {
    // Each step inside changes both the database and m_planMap, so the two have to be undone
    // together.
    m_ctx.daos.db().transaction([&] { moves(); });
  } catch (...) {
    // m_checkedKeys needs no restoring: the next read compares it with the day and replaces it
    // where they differ. References into the lists taken before this line are no longer valid.
    m_planMap = before;
    throw;
  }
}

void PlanController::moveOne(const PlanInfo& given, qint64 day, const std::optional<QString>& mealTimeName) {
  const PlanInfo entry = given;
  // Heads are never moved: their recipes would be deleted without being re-created.
  if (entry.type == PlanInfo::kTypeHead) return;
  // A move is a deletion followed by a new entry, so anything not passed on below, such as
  // isSelect, is not carried over. Both steps skip the refresh, which the calling method does
  // once.
  delPlan(entry, false);
  switch (entry.type) {
  case PlanInfo::kTypeNote:
    addNote(day, entry.note.value_or(QString()), entry.image.value_or(QStringList()), false);
    break;
  case PlanInfo::kTypeVoice: addVoice(day, entry.voice.value_or(QString())); break;
  default:
    // A given meal time wins over the entry's own, and a missing head on the target day is
    // created. No analytics source is passed, so a move is not recorded as an addition.
    addPlanRecipe(day, mealTimeName ? *mealTimeName : entry.mealTimeName.value_or(QString()),
                  entry.recipeName.value_or(QString()), entry.recipeId, entry.weight, std::nullopt, false);
  }
}

void PlanController::moveToPlan(const PlanInfo& given, qint64 day, const std::optional<QString>& mealTimeName,
                                bool isRef) {
  const PlanInfo entry = given;
  moveAtomically([&] { moveOne(entry, day, mealTimeName); });
  if (isRef) updateAppPlanList();
}

void PlanController::moveToPlans(const QList<PlanInfo>& entries, qint64 day,
                                 const std::optional<QString>& mealTimeName) {
  const QList<PlanInfo> copy = entries;
  // One transaction covers the whole batch: if the third entry fails, the first two are put back
  // in memory too.
  moveAtomically([&] {
    for (const auto& e : copy) moveOne(e, day, mealTimeName);
  });
  updateAppPlanList();
}

void PlanController::delayToPlans(const QList<PlanInfo>& entries, qint64 days) {
  const QList<PlanInfo> copy = entries;
  if (days != 0)
    moveAtomically([&] {
      // Each entry moves from its own day, so gaps are kept: days 10 and 12 delayed by 3 become 13
      // and 15. A negative count moves entries earlier, and every entry keeps its meal time.
      for (const auto& e : copy) moveOne(e, e.planTimeUtc + days * kDayMs, std::nullopt);
    });
  updateAppPlanList();
}

// Hands the images to the database without changing the held entries; refreshImagesFromDatabase
// brings those up to date from a stored entry.
void PlanController::updatePlanImages(const PlanInfo& entry) {
  dao().updatePlanImages(entry);
  updateAppPlanList();
}

void PlanController::refreshImagesFromDatabase(const PlanInfo& stored) {
  const auto apply = [&](PlanInfo& held) {
    if (held.uid != stored.uid) return;
    // The sync number and update time come along with the image, so the held entry does not pair
    // new images with old stamps. Nothing is written to the database here.
    held.image = stored.image;
    held.usn = stored.usn;
    held.updateTime = stored.updateTime;
  };
  for (auto& [day, list] : m_planMap)
    for (auto& top : list) {
      apply(top);
      if (top.recipeList)
        for (auto& r : *top.recipeList) apply(r);
    }
  updateAppPlanList();
}

// To be called after any change made with isRef false. It reports the edit itself, as held entries
// can be changed without dao(), and building the rows puts each shown day in order.
void PlanController::updateAppPlanList() {
  m_load.edited();
  m_dayModel.setList(allShowPlanList(), &PlanController::toRow);
  m_ctx.hub.refresh(TagChoosePlanCalendarList);
  m_ctx.refresh(updateIds());
  Q_EMIT listsChanged(QStringList{TagChoosePlanCalendarList} + updateIds());
}

// Leaves m_dayModel as it is, so a change that the day rows show needs updateAppPlanList.
void PlanController::updatePlanPagerList() {
  m_ctx.refresh({tag_mark_plan_recipe_list});
  Q_EMIT listsChanged({tag_mark_plan_recipe_list});
}

// ---------------------------------------------------------------- add-to-plan search

QList<PlanInfo> PlanController::searchPlanName(const QStringList& words) { return dao().searchPlanName(words); }

// Collects three groups in turn, each leaving out names already found: recipes, then planned
// names, then pantry names. A missing recipe or inventory controller simply adds no hits of its
// own.
QList<SearchRecipeInfo> PlanController::searchPlanRecipeByText(const QString& text) {
  if (text.isEmpty()) return {};
  const QStringList words = TextUtil::getSearchTextList(text);
  QList<SearchRecipeInfo> recipeHits, planHits, pantryHits;
  // A text of spaces only has no words: no search runs, only the new entry is offered.
  if (!words.isEmpty()) {
    if (m_recipes)
      for (const auto& r : m_recipes->searchRecipe(text))
        recipeHits << SearchRecipeInfo::recipe(r.toShowRecipeInfo(), r.searchMatchingDegree);
    const auto isRecipeHit = [&](const QString& n) {
      return std::any_of(recipeHits.begin(), recipeHits.end(), [&](const auto& h) { return h.searchName == n; });
    };
    QSet<QString> seen;
    for (const auto& entry : searchPlanName(words)) {
      const QString n = entry.recipeName.value_or(QString());
      // The same dish is often planned many times; the first entry with a name stands for all of
      // them, including its matching degree.
      if (seen.contains(n)) continue;
      seen.insert(n);
      if (isRecipeHit(n)) continue;
      // A planned name whose recipe can still be found shows that recipe; otherwise the hit has
      // just the name.
      std::optional<RecipeInfo> recipe = m_recipes ? m_recipes->getRecipe(entry.recipeId) : std::nullopt;
      planHits << (recipe
                       ? SearchRecipeInfo::recipePlanRename(n, recipe->toShowRecipeInfo(), entry.searchMatchingDegree)
                       : SearchRecipeInfo::named(n, entry.searchMatchingDegree, SearchAllMarkPlanType::plan));
    }
    if (m_inventory) {
      QStringList names;
      for (const auto& item : m_inventory->findInventoryName(text, true)) {
        const QString n = item->name.value_or(QString());
        if (n.isEmpty() || names.contains(n) || isRecipeHit(n)) continue;
        if (std::any_of(planHits.begin(), planHits.end(), [&](const auto& h) { return h.searchName == n; })) continue;
        names << n;
      }
      for (const auto& n : names)
        pantryHits << SearchRecipeInfo::named(n, matchDegreeText(words, n, MatchDegreeType::title),
                                              SearchAllMarkPlanType::inventory);
    }
  }
  QList<SearchRecipeInfo> hits = recipeHits + planHits + pantryHits;
  // The best degree comes first and ties go by the numeric order of the type: pantry 80, recipe 50
  // and plan 50 start with the pantry hit, and the enum decides between the other two. Hits equal
  // in both keep their group order.
  std::stable_sort(hits.begin(), hits.end(), [](const SearchRecipeInfo& a, const SearchRecipeInfo& b) {
    if (a.searchMatchingDegree != b.searchMatchingDegree) return a.searchMatchingDegree > b.searchMatchingDegree;
    return static_cast<int>(a.type) < static_cast<int>(b.type);
  });
  // The comparison is exact, case and spaces included, so typing "soup" still offers a new entry
  // when only "Soup" was found.
  if (std::any_of(hits.begin(), hits.end(), [&](const auto& h) { return h.searchName == text; })) return hits;
  // Added after the sort, so it stands first wherever its degree would have placed it.
  hits.prepend(SearchRecipeInfo::named(text, 1000000000, SearchAllMarkPlanType::newMarkPlan));
  return hits;
}
