/*
 * Builds the rows of a day column from the plan holder's lists and runs the menus opened on its
 * days and entries. Changes of plans or days end in rebuild(), which works the rows out again from
 * m_baseDay, m_selectedDay and the controllers and lets the model find what differs. entryMenu()
 * has to run before triggerEntry() and openEntryRecipe(), because it fills the m_entry fields they
 * read. The controllers are held here and also copied into the menu host, so their setters update
 * both places.
 */
#include "pager/mark_plan/choose_plan_calendar_logic.h"

#include "app/navigation/app_page.h"
#include "base/task/unhandled_task_error.h"
#include "base/util/date_util.h"
#include "functionality/image/image_util.h"
#include "pager/mark_plan/mark_plan_layout.h"
#include "pager/mark_plan/plan_tab_routes.h"
#include "view/kit/dialog_kit.h"
#include "view/popup/experience_dialog.h"

using namespace Qt::StringLiterals;

ChoosePlanCalendarLogic::ChoosePlanCalendarLogic(QObject* parent) : QObject(parent) {
  m_baseDay = date_util::utcToday().toMSecsSinceEpoch();
  m_selectedDay = m_baseDay;
  rebuild();
}

void ChoosePlanCalendarLogic::setPlans(PlanController* plans) {
  if (plans == m_plans) return;
  // An old holder that lives on would otherwise keep rebuilding the column with its announcements.
  // If it was destroyed already, m_plans reads null and Qt has dropped the connections itself.
  if (m_plans) disconnect(m_plans, nullptr, this, nullptr);
  m_plans = plans;
  if (plans) {
    connect(plans, &PlanController::listsChanged, this, [this](const QStringList& ids) {
      if (ids.contains(PlanController::TagChoosePlanCalendarList)) rebuild();
    });
    connect(plans, &PlanController::pagerStateChanged, this, [this] {
      Q_EMIT loadStateChanged();
      rebuild();
    });
    // Qt clears QPointers before it sends destroyed(), so m_plans already reads null here:
    // loadState() reports loading and rebuild() makes rows with captions but no entries.
    connect(plans, &QObject::destroyed, this, [this] {
      Q_EMIT loadStateChanged();
      rebuild();
    });
  }
  if (m_host) m_host->plans = plans;
  Q_EMIT inputsChanged();
  Q_EMIT loadStateChanged();
  rebuild();
}

void ChoosePlanCalendarLogic::setRecipes(RecipeController* recipes) {
  if (recipes == m_recipes) return;
  if (m_recipes) disconnect(m_recipes, nullptr, this, nullptr);
  m_recipes = recipes;
  // A recipe deleted here or by a sync marks its planned entries as deleted.
  if (recipes) recipes->followRows(this, [this] { rebuild(); });
  if (m_host) m_host->recipes = recipes;
  Q_EMIT inputsChanged();
}

void ChoosePlanCalendarLogic::setNavigator(Navigator* navigator) {
  if (navigator == m_navigator) return;
  m_navigator = navigator;
  if (m_host) m_host->navigator = navigator;
  Q_EMIT inputsChanged();
}

// The host must not be null, since it is written to at once. This object's controllers replace the
// ones it came with, even by null; its dialogs are replaced only when a kit is set, so otherwise a
// host keeps its own.
void ChoosePlanCalendarLogic::setHost(my_ffloat::Host host) {
  m_host = std::move(host);
  m_host->plans = m_plans;
  m_host->recipes = m_recipes;
  m_host->navigator = m_navigator;
  if (m_kit) m_host->dialogs = m_kit;
}

// Made on first need, which is why the setters test m_host before passing a new controller on;
// setHost() then fills in those set earlier.
my_ffloat::Host ChoosePlanCalendarLogic::host() {
  if (!m_host) setHost(my_ffloat::defaultHost(this));
  return m_host;
}

int ChoosePlanCalendarLogic::loadState() const {
  if (!m_plans) return int(PagerState::loading);
  return int(m_plans->pagerState());
}

void ChoosePlanCalendarLogic::selectDay(qint64 day) {
  if (day == m_selectedDay) return;
  m_selectedDay = day;
  Q_EMIT selectedDayChanged();
  // The base day has not moved, so the rows keep their days and only the selected marks differ.
  rebuild();
}

void ChoosePlanCalendarLogic::confirmDate(qint64 day) {
  const bool baseMoves = day != m_baseDay;
  m_baseDay = day;
  if (baseMoves) Q_EMIT baseDayChanged();
  if (day != m_selectedDay) {
    m_selectedDay = day;
    Q_EMIT selectedDayChanged();
  }
  // The rows are replaced before the scroll is asked for, so the view scrolls over the new days.
  // Confirming a day that is already both base and selected sends neither day signal but still
  // scrolls back.
  rebuild();
  Q_EMIT scrollToBaseRow();
}

void ChoosePlanCalendarLogic::openCalendar() {
  MonthPicker picker = m_monthPicker ? m_monthPicker : [kit = m_kit](qint64 initialDay) -> QCoro::Task<QVariant> {
    if (!kit) co_return QVariant();
    auto shown = kit->showCupBottomSheetTask(AppPage::modulePage(u"pager/plan_popup/PlanMonthDatePicker.qml"_s),
                                             {{u"initialDay"_s, initialDay}});
    co_return co_await std::move(shown);
  };
  // The lambda captures nothing and takes its state as parameters: parameters are kept in the
  // coroutine's frame, while captures would die with the temporary lambda at the first suspension.
  // The default picker does capture its kit, and stays valid because pick holds it in that same
  // frame.
  runDetached([](QPointer<ChoosePlanCalendarLogic> self, MonthPicker pick, qint64 initial) -> QCoro::Task<void> {
    auto shown = pick(initial);
    const QVariant chosen = co_await std::move(shown);
    // Left without "确定", or the session went meanwhile: nothing moves.
    if (!self || !chosen.isValid() || chosen.isNull()) co_return;
    // A result that does not convert to a number leaves both days as they were.
    bool ok = false;
    const qint64 day = chosen.toLongLong(&ok);
    if (ok) self->confirmDate(day);
  }(this, std::move(picker), m_selectedDay));
}

void ChoosePlanCalendarLogic::rebuild() {
  QList<PlanCalendarRow> rows;
  rows.reserve(plan_calendar::kRowCount);
  // Until the holder has loaded, rows get their day, caption and selected mark but no entries, so
  // the dates can show before the plans do.
  const bool ready = m_plans && m_plans->pagerState() == PagerState::ok;
  const auto isGone = [recipes = m_recipes](const std::optional<QString>& id) {
    return recipes && recipes->isRecipeGone(id);
  };
  for (int row = 0; row < plan_calendar::kRowCount; ++row) {
    PlanCalendarRow r;
    r.dayKey = plan_calendar::dayOfRow(m_baseDay, row);
    r.dateText = plan_calendar::dateText(r.dayKey);
    // Keys are compared exactly: a selected day that is not itself the key of one of these rows
    // marks none of them.
    r.selected = r.dayKey == m_selectedDay;
    if (ready) {
      const QList<PlanInfo>& day = m_plans->getPlanList(r.dayKey);
      r.empty = PlanInfo::isNull(day);
      if (!r.empty) r.blocks = plan_calendar::dayBlocks(day, &ImageUtil::toDisplayImageUrl, isGone);
    }
    rows << std::move(r);
  }
  // Only the rows whose values changed are announced: a day tapped or one plan added binds
  // one or two rows again, not the whole column of many-entry days.
  m_model.updateRows(
      std::move(rows), [](const PlanCalendarRow& a, const PlanCalendarRow& b) { return a.dayKey == b.dayKey; },
      [](const PlanCalendarRow& a, const PlanCalendarRow& b) {
        return a.selected == b.selected && a.empty == b.empty && a.dateText == b.dateText && a.blocks == b.blocks;
      });
}

void ChoosePlanCalendarLogic::retranslate() {
  if (m_model.rowCount() == 0) {
    rebuild();
    return;
  }
  QList<PlanCalendarRow> rows = m_model.rows();
  bool changed = false;
  for (PlanCalendarRow& r : rows) {
    QString caption = plan_calendar::dateText(r.dayKey);
    if (caption == r.dateText) continue;
    r.dateText = std::move(caption);
    changed = true;
  }
  if (!changed) return;
  // Comparing captions is enough here, because the copied rows differ from the model's in nothing
  // else.
  m_model.updateRows(
      std::move(rows), [](const PlanCalendarRow& a, const PlanCalendarRow& b) { return a.dayKey == b.dayKey; },
      [](const PlanCalendarRow& a, const PlanCalendarRow& b) { return a.dateText == b.dateText; });
}

QStringList ChoosePlanCalendarLogic::dayMenu() { return {qtTrId("添加备注"), qtTrId("排序")}; }

// The label is matched against the texts of the language in force, so it has to come from a
// dayMenu() made in that language; a label that matches neither does nothing.
void ChoosePlanCalendarLogic::dayMenuChosen(const QString& label, qint64 day) {
  if (!m_plans) return;
  if (label == qtTrId("添加备注")) {
    const my_ffloat::Host h = host();
    runDetached([](my_ffloat::Host h, QPointer<PlanController> plans, qint64 day) -> QCoro::Task<void> {
      auto shown = experience_dialog::showAddPlanRemarkDialog(h->editor, plans, day);
      co_await std::move(shown);
    }(h, m_plans, day));
  } else if (label == qtTrId("排序")) {
    if (PlanInfo::isNull(m_plans->getPlanList(day))) {
      if (const my_ffloat::Host h = host(); h->snack) h->snack(qtTrId("没有可排序的计划"), 1, {}, {});
      return;
    }
    if (m_navigator) m_navigator->open(u"/plan_sort"_s, {{u"planTimeUtc"_s, day}});
  }
}

// Looks at each entry and then at the recipes nested in it. The pointer leads into the holder's
// own lists, so it is good only until they change.
PlanInfo* ChoosePlanCalendarLogic::liveEntry(const QString& planUid) {
  if (!m_plans || planUid.isEmpty()) return nullptr;
  for (auto& [day, list] : m_plans->planMap()) {
    for (PlanInfo& entry : list) {
      if (entry.uid == planUid) return &entry;
      if (!entry.recipeList) continue;
      for (PlanInfo& recipe : *entry.recipeList)
        if (recipe.uid == planUid) return &recipe;
    }
  }
  return nullptr;
}

QStringList ChoosePlanCalendarLogic::entryMenu(const QString& planUid) {
  // Cleared before the search, so an entry that is gone leaves no action or head of the previous
  // menu for triggerEntry() and openEntryRecipe() to act on.
  m_entryItems = {};
  m_entryHead.clear();
  m_entryHeadOpens = false;
  m_entryRecipeId.clear();
  m_entryGone = false;
  if (const PlanInfo* entry = liveEntry(planUid)) {
    // Copied because the menu's actions run later, when the holder's lists may have changed and
    // the pointer may no longer be valid.
    const PlanInfo plan = *entry;
    const my_ffloat::Host h = host();
    // A recipe deleted since it was planned has no page and nothing to rename for: the menu
    // offers to take the entry off the plan, or to move it.
    m_entryGone = m_recipes && m_recipes->isRecipeGone(plan.recipeId);
    if (!m_entryGone) my_ffloat::addRenamePlanFloatMap(m_entryItems, h, plan);
    // Moving and copying choose day and meal time in the add-to-plan pop-up.
    for (const PlanModifyActivity mode : {PlanModifyActivity::move, PlanModifyActivity::copy}) {
      m_entryItems.add(qtTrId(mode == PlanModifyActivity::move ? "移动" : "复制"), [this, plan, mode] {
        // Tested when the action runs, not when the menu is built: without an opener the row is
        // still listed but does nothing.
        if (!m_openAddPlan) return;
        PlanAddRequest request;
        request.mode = mode;
        request.plan = plan;
        m_openAddPlan(std::move(request));
      });
    }
    if (m_entryGone)
      my_ffloat::addRemoveGonePlanFloatMap(m_entryItems, h, plan);
    else
      my_ffloat::addDelPlanFloatMap(m_entryItems, h, plan);
    m_entryHead = plan.recipeName.value_or(QString());
    // An entry without a recipe, or whose recipe is gone, has no page to open: its head stays
    // a plain label.
    m_entryHeadOpens = !m_entryGone && mark_plan_layout::headOpensRecipe(plan.recipeId);
    m_entryRecipeId = plan.recipeId.value_or(QString());
  }
  Q_EMIT entryMenuChanged();
  return m_entryItems.labels();
}

bool ChoosePlanCalendarLogic::triggerEntry(const QString& label) { return m_entryItems.trigger(label); }

void ChoosePlanCalendarLogic::openEntryRecipe() {
  if (!m_entryHeadOpens) return;
  plan_tab_routes::openRecipe(m_navigator, m_entryRecipeId);
}

void ChoosePlanCalendarLogic::openNote(const QString& planUid) {
  if (!m_plans) return;
  my_ffloat::openPlanNote(host(), planUid);
}
