/*
 * Runs the plan list page: it turns the plan holder's day lists into card rows and carries ticks,
 * deletes, moves and shifts back to the holder. Ticks live in the holder's own entries as
 * isSelect; m_selectedCount is only a count taken from them, so code that changes ticks or entries
 * must call updateSelectCount. Changes in the plan or recipe holder lead to rebuild, which swaps
 * only the rows that draw differently. Deletes, moves and shifts go through guardedWrite, which
 * asks for a sync on success and reports and redraws on failure.
 */
#include "pager/plan/plan_page_logic.h"

#include "app/navigation/app_page.h"
#include "base/util/date_util.h"
#include "view/kit/dialog_kit.h"
#include "view/widget/float/float_menu_items.h"
#include "base/task/unhandled_task_error.h"

#include <QLoggingCategory>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// These entries carry their own tick. A meal time does not: its recipes are ticked one by one.
bool isTopSelectable(const PlanInfo& e) { return e.type == PlanInfo::kTypeNote || e.type == PlanInfo::kTypeVoice; }
}  // namespace

PlanPageLogic::PlanPageLogic(QObject* parent) : QObject(parent) {}

void PlanPageLogic::setPlans(PlanController* plans) {
  if (m_plans == plans) return;
  // Without this the former holder's signals would go on rebuilding a page that no longer shows
  // it.
  if (m_plans) disconnect(m_plans, nullptr, this, nullptr);
  m_plans = plans;
  if (plans) {
    connect(plans, &PlanController::listsChanged, this, [this](const QStringList& ids) {
      // Other lists of the holder change too; only these two tags lead to a rebuild here.
      if (ids.contains(PlanController::tag_plan_pager) || ids.contains(PlanController::tag_mark_plan_recipe_list))
        rebuild();
    });
    connect(plans, &PlanController::pagerStateChanged, this, &PlanPageLogic::loadStateChanged);
  }
  Q_EMIT inputsChanged();
  // The load state is the holder's: a page that read it before the holder was given reads it
  // again.
  Q_EMIT loadStateChanged();
  rebuild();
}

void PlanPageLogic::setRecipes(RecipeController* recipes) {
  if (m_recipes == recipes) return;
  if (m_recipes) disconnect(m_recipes, nullptr, this, nullptr);
  m_recipes = recipes;
  // A recipe deleted here or by a sync marks its planned entries as deleted.
  if (recipes) recipes->followRows(this, [this] { rebuild(); });
  Q_EMIT inputsChanged();
  rebuild();
}

void PlanPageLogic::setOpenedInEdit(bool edit) {
  // Both are compared because toggleEdit changes m_edit alone: after a toggle to edit mode,
  // setting false again must still switch it off.
  if (m_openedInEdit == edit && m_edit == edit) return;
  m_openedInEdit = edit;
  m_edit = edit;
  Q_EMIT modeChanged();
}

int PlanPageLogic::loadState() const {
  if (!m_plans) return 0;
  switch (m_plans->pagerState()) {
  case PagerState::ok: return 1;
  case PagerState::error: return 2;
  // A holder in another state, like no holder at all, reads as loading.
  default: return 0;
  }
}

bool PlanPageLogic::noPlan() const {
  // Not before the cards are built: the page would make its empty state for the moment
  // between its creation and the logic's completion, and throw it away.
  if (m_building || loadState() != 1) return false;
  const auto& rows = m_model.rows();
  return std::none_of(rows.begin(), rows.end(), [](const PlanDayRow& r) { return r.drawn; });
}

void PlanPageLogic::toggleEdit() {
  if (m_openedInEdit) return;
  m_edit = !m_edit;
  Q_EMIT modeChanged();
}

void PlanPageLogic::reload() {
  if (m_plans) m_plans->load();
}

// QML calls classBegin before it sets the properties and this after them, so the setters' rebuilds
// are held back until now. An object made in plain C++ gets neither call, and its setters build at
// once.
void PlanPageLogic::componentComplete() {
  m_building = false;
  rebuild();
}

void PlanPageLogic::rebuild() {
  if (m_building) return;
  QList<PlanDayRow> rows;
  if (m_plans) {
    // Read anew at each rebuild, so the first one after midnight UTC moves yesterday's card into
    // the past.
    const qint64 today = date_util::utcToday().toMSecsSinceEpoch();
    std::function<bool(const std::optional<QString>&)> isGone;
    // With no recipe holder the test stays empty, which ofDays takes as no recipe deleted.
    if (m_recipes) isGone = [recipes = m_recipes](const std::optional<QString>& id) { return recipes->isRecipeGone(id); };
    rows = PlanDayRow::ofDays(m_plans->allShowPlanList(), today, isGone);
  }
  // A tick, a note or a recipe's name touches its own day: the other cards keep their rows.
  m_model.updateRows(
      std::move(rows), [](const PlanDayRow& a, const PlanDayRow& b) { return a.day == b.day; },
      [](const PlanDayRow& a, const PlanDayRow& b) { return a.drawsSame(b); });
  // Sent even when the load state is the same: noPlan reads the rows just replaced and has this as
  // its notify signal.
  Q_EMIT loadStateChanged();
}

int PlanPageLogic::countSelected(const QList<QList<PlanInfo>>& days) {
  int n = 0;
  for (const auto& day : days)
    for (const PlanInfo& e : day) {
      if (e.type == PlanInfo::kTypeHead && e.recipeList) {
        // A tick adds 1: a meal time with two of three recipes ticked and a ticked note count as
        // 3.
        for (const PlanInfo& r : *e.recipeList) n += r.isSelect;
      } else if (isTopSelectable(e)) {
        n += e.isSelect;
      }
    }
  return n;
}

QList<PlanInfo> PlanPageLogic::deleteList(const QList<QList<PlanInfo>>& days) {
  QList<PlanInfo> out;
  for (const auto& day : days)
    for (const PlanInfo& e : day) {
      if (e.type == PlanInfo::kTypeHead) {
        if (e.recipeList)
          for (const PlanInfo& r : *e.recipeList)
            if (r.isSelect) out << r;
        // Judged by the list as it stands, and whether the head is ticked or not. A meal time
        // whose two recipes are both ticked hands over the two recipes but not itself; one with no
        // recipes hands over itself. The result can therefore be longer than the count shown.
        if (!e.recipeList || e.recipeList->isEmpty()) out << e;
      } else if (isTopSelectable(e) && e.isSelect) {
        out << e;
      }
    }
  return out;
}

// The entries are copies, so the holder may rearrange its lists during the write without
// disturbing them. Unlike deleteList, empty meal times are passed over.
QList<PlanInfo> PlanPageLogic::selectedEntries(const QList<QList<PlanInfo>>& days) {
  QList<PlanInfo> out;
  for (const auto& day : days)
    for (const PlanInfo& e : day) {
      if (e.type == PlanInfo::kTypeHead && e.recipeList) {
        for (const PlanInfo& r : *e.recipeList)
          if (r.isSelect) out << r;
      } else if (isTopSelectable(e) && e.isSelect) {
        out << e;
      }
    }
  return out;
}

void PlanPageLogic::updateSelectCount() {
  // Counted afresh rather than stepped up or down, so it stays right when entries leave the lists
  // by a delete or a sync.
  const int n = m_plans ? countSelected(m_plans->allShowPlanList()) : 0;
  if (n == m_selectedCount) return;
  m_selectedCount = n;
  Q_EMIT selectedCountChanged();
}

// The pointer reaches into the holder's own list and must be used before that list changes again.
// Null means no holder, an empty uid or no such entry.
PlanInfo* PlanPageLogic::liveEntry(const QString& uid) {
  if (!m_plans || uid.isEmpty()) return nullptr;
  // Found read-only, then that day alone taken for writing: the cards share the holder's day
  // lists, and writing through every list would copy them all.
  const auto& days = std::as_const(m_plans->planMap());
  for (const auto& [day, list] : days)
    for (qsizetype i = 0; i < list.size(); ++i) {
      const PlanInfo& e = list.at(i);
      // Indexing the non-const list detaches it from the cards' copies, so a card's row keeps the
      // old tick and drawsSame can see the difference.
      if (e.uid == uid) return &m_plans->planMap().at(day)[i];
      if (!e.recipeList) continue;
      for (qsizetype j = 0; j < e.recipeList->size(); ++j)
        if (e.recipeList->at(j).uid == uid) return &(*m_plans->planMap().at(day)[i].recipeList)[j];
    }
  return nullptr;
}

void PlanPageLogic::select(const QString& uid) {
  PlanInfo* entry = liveEntry(uid);
  if (!entry) return;
  // Flipped in the holder's entry itself; count and cards are then read from the holder again.
  entry->isSelect = !entry->isSelect;
  updateSelectCount();
  rebuild();
}

void PlanPageLogic::cardLongPress(qint64 day) {
  if (!m_edit || !m_plans) return;
  auto it = m_plans->planMap().find(day);
  if (it == m_plans->planMap().end()) return;
  // Gathered before anything is changed, as the new value depends on them together. The pointers
  // hold because no list grows or shrinks until the marks are set.
  QList<PlanInfo*> marks;
  for (PlanInfo& e : it->second) {
    if (e.type == PlanInfo::kTypeHead && e.recipeList) {
      for (PlanInfo& r : *e.recipeList) marks << &r;
    } else if (e.type == PlanInfo::kTypeNote) {
      marks << &e;
    }
  }
  // With two of three ticked, the press ticks the third as well; with three of three it clears
  // them. A card with nothing to tick passes as all marked, and the loop below has nothing to do.
  const bool allMarked = std::all_of(marks.begin(), marks.end(), [](const PlanInfo* e) { return e->isSelect; });
  for (PlanInfo* e : marks) e->isSelect = !allMarked;
  m_plans->updatePlanPagerList();
  updateSelectCount();
  rebuild();
}

// The write runs before this returns, so callers may capture their locals by reference. The result
// tells whether it went through; what is not a std::exception is passed on to the caller.
template <typename Fn> bool PlanPageLogic::guardedWrite(Fn&& write) {
  try {
    write();
    // Asked for after the write has returned, so a failed one requests no sync.
    if (m_syncs) m_syncs->request();
    return true;
  } catch (const std::exception& e) {
    qWarning("plan list: a plan write failed: %s", e.what());
    if (m_dialogs)
      m_dialogs->showSnackBar(qtTrId("保存失败,请稍后再试"),
                              {{u"snackBarColor"_s, static_cast<int>(SnackBarColor::error)}});
    if (m_plans) m_plans->updateAppPlanList();
    rebuild();
    return false;
  }
}

void PlanPageLogic::deleteSelected() {
  if (!m_plans || m_selectedCount <= 0) return;
  // Empty meal times are swept out along with the ticked entries, but never alone, as the check
  // above needs at least one tick.
  const QList<PlanInfo> entries = deleteList(m_plans->allShowPlanList());
  guardedWrite([&] { m_plans->delPlans(entries); });
  updateSelectCount();
}

void PlanPageLogic::removeEntry(const QString& uid) {
  if (!m_plans || m_edit) return;
  const std::optional<PlanInfo> entry = m_plans->getPlan(uid);
  if (!entry) return;
  // The toast is for success alone; a failure has already shown its own message.
  if (guardedWrite([&] { m_plans->delPlan(*entry); }) && m_dialogs) m_dialogs->showToast(qtTrId("移除成功"));
  updateSelectCount();
}

void PlanPageLogic::openMove() {
  if (!m_plans || !m_planPop || m_selectedCount <= 0) return;
  const int count = countSelected(m_plans->allShowPlanList());
  // The choice may arrive after the page is gone, so the callback holds a guarded pointer instead
  // of this.
  QPointer<PlanPageLogic> self(this);
  m_planPop->openMoveMultiple(QString(qtTrId("%s条计划")).replace(u"%s"_s, QString::number(count)),
                              [self](qint64 day, const QString& meal, bool note) {
                                if (self && !note) self->moveSelected(day, meal);
                              });
}

void PlanPageLogic::moveSelected(qint64 day, const QString& mealTimeName) {
  if (!m_plans) return;
  // Gathered when the choice is made, not when the pop-up opened, so entries changed in between
  // are taken as they are now.
  const QList<PlanInfo> entries = selectedEntries(m_plans->allShowPlanList());
  if (entries.isEmpty()) return;
  guardedWrite([&] {
    m_plans->moveToPlans(entries, day,
                         mealTimeName.isEmpty() ? std::nullopt : std::optional<QString>(mealTimeName));
  });
  updateSelectCount();
}

void PlanPageLogic::openShift() {
  if (!m_dialogs || m_selectedCount <= 0) return;
  // The coroutine takes its pointers as parameters, which are copied into its frame. Captures
  // would live in the lambda object, which is gone before the sheet answers.
  runDetached([](QPointer<PlanPageLogic> self, QPointer<DialogKit> kit) -> QCoro::Task<void> {
    auto shown = kit->showCupBottomSheetTask(AppPage::modulePage(u"pager/plan/PlanShiftSheet.qml"_s),
                                             {{u"choices"_s, shiftChoices()}});
    // The page may be destroyed during this wait, hence the test of self after it.
    const QVariant days = co_await std::move(shown);
    // Dismissed: nothing.
    if (self && days.isValid() && !days.isNull()) self->shiftSelected(days.toInt());
  }(this, m_dialogs));
}

void PlanPageLogic::shiftSelected(int days) {
  if (!m_plans) return;
  const QList<PlanInfo> entries = selectedEntries(m_plans->allShowPlanList());
  if (entries.isEmpty()) return;
  QPointer<LoadingDialogHandle> loading;
  if (m_dialogs) {
    loading = m_dialogs->newLoadingHandle();
    // Owned by the page, so the handle goes with it if the page is destroyed first; the guarded
    // pointer is tested again before the close.
    loading->setParent(this);
    m_dialogs->showLoadDialog(loading, false);
  }
  guardedWrite([&] { m_plans->delayToPlans(entries, days); });
  // Closed whether the write went through or not.
  if (loading) {
    loading->close();
    loading->deleteLater();
  }
  updateSelectCount();
}

void PlanPageLogic::openEntry(const QString& uid, qint64 day, const QString& mealTimeName) {
  if (!m_navigator || m_edit) return;
  m_navigator->open(u"/plan_details"_s, {{u"uid"_s, uid}, {u"planTimeUtc"_s, day}, {u"mealTimeName"_s, mealTimeName}});
}

void PlanPageLogic::openGallery(const QStringList& images, int index) {
  if (!m_navigator || images.isEmpty()) return;
  m_navigator->openPage(AppPage::modulePage(u"pager/gallery/GalleryPager.qml"_s),
                        {{u"images"_s, images}, {u"index"_s, index}});
}

void PlanPageLogic::openNote(const QString& uid) {
  if (m_edit || !m_plans) return;
  my_ffloat::Host host = my_ffloat::defaultHost(this);
  // The editor is handed the page's own holders, so it works on the same plan data as the list.
  host->plans = m_plans;
  host->navigator = m_navigator;
  host->dialogs = m_dialogs;
  host->stamps = m_stamps;
  my_ffloat::openPlanNote(std::move(host), uid);
}

QVariantList PlanPageLogic::shiftChoices() {
  const auto row = [](const char* key, int days) -> QVariant {
    return QVariantMap{{u"label"_s, qtTrId(key)}, {u"days"_s, days}};
  };
  // Negative days bring a plan forward: "提前2天" hands -2 to shiftSelected. qtTrId returns the id
  // itself when no translation is found, so these texts also serve as labels.
  return {row("提前2天", -2), row("提前1天", -1), row("推迟1天", 1),
          row("推迟2天", 2),  row("推迟3天", 3),  row("推迟4天", 4)};
}
