/*
 * Drives the pages of one planned meal time from three values: the day key, the meal time's name
 * and the uid of the entry shown. loadData() derives the pages, the index and the pager state from
 * them, and runs again when the plan lists or the recipes' state change. intoInit() sets the
 * opening day, which the day picker keeps starting from, while init() moves only the shown day.
 * close() ends the reaction to these signals and releases the screen-awake hold.
 */
#include "pager/plan_details/plan_details_logic.h"

#include "app/window/screen_awake_controller.h"
#include "base/task/unhandled_task_error.h"
#include "base/util/date_util.h"

using namespace Qt::StringLiterals;

namespace {
int g_nextTag = 0;
}  // namespace

// The count is raised before use, so the first object gets plan-details-1 and the next
// plan-details-2.
PlanDetailsLogic::PlanDetailsLogic(QObject* parent)
    : QObject(parent), m_tagPrefix(u"plan-details-"_s + QString::number(++g_nextTag)) {}

PlanDetailsLogic::~PlanDetailsLogic() { close(); }

void PlanDetailsLogic::setPlans(PlanController* plans) {
  if (m_plans == plans) return;
  if (m_plans) disconnect(m_plans, nullptr, this, nullptr);
  m_plans = plans;
  if (plans)
    connect(plans, &PlanController::listsChanged, this, [this](const QStringList& ids) {
      if (!m_closed && m_day != 0 && ids.contains(PlanController::tag_plan_pager)) loadData();
    });
  Q_EMIT inputsChanged();
}

void PlanDetailsLogic::setRecipes(RecipeController* recipes) {
  if (m_recipes == recipes) return;
  if (m_recipes) disconnect(m_recipes, nullptr, this, nullptr);
  m_recipes = recipes;
  // Whether a planned recipe is gone is known once the recipes have loaded.
  if (recipes)
    connect(recipes, &RecipeController::pagerStateChanged, this, [this] {
      if (!m_closed && m_day != 0) loadData();
    });
  Q_EMIT inputsChanged();
}

void PlanDetailsLogic::setScreenAwake(ScreenAwakeController* screenAwake) {
  if (m_screenAwake == screenAwake) return;
  // The old hold goes before a new one is taken, and a closed page takes none.
  if (m_releaseAwake) m_releaseAwake();
  m_releaseAwake = {};
  m_screenAwake = screenAwake;
  if (screenAwake && !m_closed) m_releaseAwake = screenAwake->acquire();
  Q_EMIT inputsChanged();
}

void PlanDetailsLogic::close() {
  m_closed = true;
  if (m_releaseAwake) {
    // Moved out and reset before the call, so a second close(), such as the destructor's, finds
    // nothing left to release.
    const auto release = std::move(m_releaseAwake);
    m_releaseAwake = {};
    release();
  }
}

// The result points into m_dayList, so it holds only until loadData() replaces that list.
const PlanInfo* PlanDetailsLogic::currentHead() const {
  if (m_mealTimeName.isEmpty()) return nullptr;
  for (const PlanInfo& e : m_dayList)
    if (e.type == PlanInfo::kTypeHead && e.mealTimeName == m_mealTimeName) return &e;
  return nullptr;
}

QString PlanDetailsLogic::currentRecipeId() const {
  if (m_currentIndex < 0 || m_currentIndex >= m_pages.size()) return {};
  return m_pages.at(m_currentIndex).toMap().value(u"recipeId"_s).toString();
}

QString PlanDetailsLogic::dayCaption() const {
  return m_day ? date_util::getPlanDateFormatUtc(QDateTime::fromMSecsSinceEpoch(m_day, Qt::UTC), false) : QString();
}

bool PlanDetailsLogic::isToday() const { return m_day != 0 && m_day == date_util::utcToday().toMSecsSinceEpoch(); }

void PlanDetailsLogic::intoInit(qint64 day, const QString& mealTimeName, const QString& uid) {
  if (m_closed) return;
  // Opened without a day (the home card knows only the entry): the entry's own day.
  if (day == 0 && m_plans)
    for (const auto& [key, list] : m_plans->planMap())
      for (const PlanInfo& e : list) {
        // Either the entry itself or a recipe inside it may carry the uid; the map key is its day.
        // Without a match the day stays 0.
        if (e.uid == uid) day = key;
        for (const PlanInfo& r : e.recipeList.value_or(QList<PlanInfo>()))
          if (r.uid == uid) day = key;
      }
  m_intoDay = day;
  m_day = day;
  m_mealTimeName = mealTimeName;
  m_currentUid = uid.isEmpty() ? kNoUid : uid;
  loadData();
}

void PlanDetailsLogic::init(qint64 day, const QString& mealTimeName) {
  if (m_closed) return;
  m_day = day;
  m_mealTimeName = mealTimeName;
  // Forgets the old entry, so loadData() marks the first page of the new meal time.
  m_currentUid = kNoUid;
  loadData();
}

void PlanDetailsLogic::loadData() {
  m_dayList = m_plans ? m_plans->getPlanList(m_day) : QList<PlanInfo>();
  // The fallback is stored, so later reloads stay on that meal time.
  if (m_mealTimeName.isEmpty() && !m_dayList.isEmpty())
    m_mealTimeName = m_dayList.first().mealTimeName.value_or(QString());
  m_pages.clear();
  m_currentIndex = 0;
  bool found = false;
  if (const PlanInfo* head = currentHead(); head && head->recipeList) {
    for (int i = 0; i < head->recipeList->size(); ++i) {
      const PlanInfo& r = head->recipeList->at(i);
      const QString recipeId = r.recipeId.value_or(QString());
      QString cover;
      // A recipe deleted since it was planned (on another device, say): its entry shows as
      // deleted, with the offer to take it off the plan, instead of a recipe that is not found.
      const bool gone = m_recipes && m_recipes->isRecipeGone(recipeId);
      if (m_recipes && !gone)
        if (const ShowRecipeRow held = m_recipes->getShowRecipeInfoFormMemory(recipeId))
          cover = held->cover.value_or(QString());
      m_pages << QVariantMap{{u"uid"_s, r.uid},
                             {u"recipeId"_s, gone ? QString() : recipeId},
                             {u"name"_s, r.recipeName.value_or(QString())},
                             {u"cover"_s, cover},
                             {u"gone"_s, gone}};
      // The place follows the uid, not the index: with C shown out of A, B and C, removing A moves
      // the index from 2 to 1 and C stays shown.
      if (r.uid == m_currentUid) {
        m_currentIndex = i;
        found = true;
      }
    }
  }
  // A day with entries but without this meal time still counts as shown, with no pages.
  m_pagerState = m_dayList.isEmpty() ? 2 : 1;
  // An unknown uid shows the first page with nothing marked; a fresh choice marks it.
  if (!found && m_currentUid == kNoUid && !m_pages.isEmpty())
    m_currentUid = m_pages.first().toMap().value(u"uid"_s).toString();
  // The new pages are announced before the index that points into them.
  Q_EMIT pagesChanged();
  Q_EMIT changed();
}

void PlanDetailsLogic::removeEntry(const QString& uid) {
  if (m_closed || !m_plans) return;
  const PlanInfo* head = currentHead();
  if (!head || !head->recipeList) return;
  for (const PlanInfo& r : *head->recipeList)
    if (r.uid == uid) {
      // A copy, because delPlan() can lead to listsChanged and so to loadData(), which replaces
      // the list r refers to. The return below keeps the loop from going on over that list.
      const PlanInfo entry = r;
      m_plans->delPlan(entry);
      if (m_syncs) m_syncs->request();
      if (m_dialogs) m_dialogs->showToast(qtTrId("移除成功"));
      return;
    }
}

void PlanDetailsLogic::pageChanged(int index) {
  if (m_closed || index < 0 || index >= m_pages.size()) return;
  // The uid is compared as well: after an unknown uid the index is already 0, and choosing page 0
  // must still mark its entry.
  if (index == m_currentIndex && m_pages.at(index).toMap().value(u"uid"_s).toString() == m_currentUid) return;
  m_currentIndex = index;
  m_currentUid = m_pages.at(index).toMap().value(u"uid"_s).toString();
  Q_EMIT changed();
}

QVariantList PlanDetailsLogic::dayPickerRows(const QList<QList<PlanInfo>>& days, qint64 todayKey) {
  QVariantList out;
  for (const QList<PlanInfo>& day : days) {
    if (day.isEmpty()) continue;
    const qint64 key = day.first().planTimeUtc;
    QVariantList heads;
    for (const PlanInfo& e : day) {
      if (e.type != PlanInfo::kTypeHead || !e.recipeList || e.recipeList->isEmpty()) continue;
      QStringList names;
      for (const PlanInfo& r : *e.recipeList) names << r.recipeName.value_or(QString());
      heads << QVariantMap{{u"mealTimeName"_s, e.mealTimeName.value_or(QString())},
                           {u"recipes"_s, names},
                           {u"today"_s, key == todayKey}};
    }
    out << QVariantMap{{u"day"_s, key},
                       {u"caption"_s, date_util::getPlanDateFormatUtc(QDateTime::fromMSecsSinceEpoch(key, Qt::UTC), true)},
                       {u"heads"_s, heads}};
  }
  return out;
}

void PlanDetailsLogic::openSwitch(QQmlComponent* dayRow) {
  if (m_closed || !m_plans || !m_dialogs || !dayRow) return;
  // Counted from the opening day, not the shown one, so switching to a later day does not shorten
  // the choice. Filled before the sheet opens, since its rows read switchDays by index.
  m_switchDays = dayPickerRows(m_plans->afterPlan(m_intoDay), date_util::utcToday().toMSecsSinceEpoch());
  Q_EMIT switchDaysChanged();
  const int route = m_dialogs->showCupBottomSheetListView(dayRow, int(m_switchDays.size()));
  // The lambda captures nothing: a coroutine's parameters are copied into its frame, while
  // captures would go with the temporary lambda at the first suspension.
  runDetached([](QPointer<PlanDetailsLogic> self, QPointer<DialogKit> kit, int route) -> QCoro::Task<void> {
    auto shown = kit->waitForRoute(route);
    const QVariant result = co_await std::move(shown);
    const QVariantMap choice = result.toMap();
    // The page may be gone by the time the sheet closes, and a result without a day means nothing
    // was chosen.
    if (!self || !choice.contains(u"day"_s)) co_return;
    self->init(choice.value(u"day"_s).toLongLong(), choice.value(u"mealTimeName"_s).toString());
  }(this, m_dialogs, route));
}

// Labels are translated and one changes with the star; the values stay fixed, so an action is told
// by its value.
QVariantList PlanDetailsLogic::moreMenu(bool starred) {
  const auto entry = [](const QString& label, const QString& value, bool separatorBefore = false) -> QVariant {
    return QVariantMap{{u"label"_s, label},
                       {u"value"_s, value},
                       {u"separatorBefore"_s, separatorBefore},
                       {u"isDelete"_s, value == u"del"_s}};
  };
  return {entry(qtTrId("编辑"), u"edit"_s),
          entry(qtTrId("添加记录"), u"record"_s),
          entry(qtTrId("加入计划"), u"addToPlan"_s, true),
          entry(starred ? qtTrId("移除星标") : qtTrId("加入星标"), u"todo"_s),
          entry(qtTrId("分享菜谱"), u"share"_s, true),
          entry(qtTrId("复制菜谱"), u"copyRecipe"_s),
          entry(qtTrId("删除菜谱"), u"del"_s)};
}
