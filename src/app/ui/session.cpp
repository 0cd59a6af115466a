/*
 * Follows the App's current session and hands its holders to QML, together with page states built
 * over them at first read. On each session change the page states are dropped, the signals of the
 * new holders are connected, and generation and changed() make bindings read again. The page
 * states are wired to each other through their getters, and to settings, sync and pop-ups through
 * lambdas that call back into this object. Work that waits, such as a sync or an open pop-up, runs
 * detached and holds its objects through guarded pointers where the session may end meanwhile.
 */
#include "session.h"

#include "app/app.h"
#include "app/config/app_config.h"
#include "app/session/session_parts.h"
#include "base/service/telemetry.h"
#include "controller/sync_requests.h"
#include "base/task/unhandled_task_error.h"
#include "base/time/clock.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_data.h"
#include "pager/mark_plan/mark_plan_layout.h"
#include "view/kit/dialog_kit.h"
#include "view/services/qml_services.h"
#include "data/info/record_stamps.h"
#include "view/widget/float/float_menu_items.h"

#include <QJSEngine>
#include <QQmlEngine>

namespace {
// The session owns its objects; the engine must never delete one it was handed.
template <typename T> T* keptByCpp(T* object) {
  if (object) QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
  return object;
}
}  // namespace

Session::Session(QObject* parent) : QObject(parent) {
  connect(App::instance().get(), &App::sessionChanged, this, &Session::follow);
  // The App may have a session already, and no signal would come for it. This first call also
  // brings generation from 0 to 1.
  follow();
}

QVariantMap Session::searchDevCodes() { return ReleaseConfiguration::current().searchDevCodes.toMap(); }

// Also runs when the holders are unchanged; then just the counter and the signal at the end take
// effect.
void Session::follow() {
  SessionHolders* now = SessionParts::current()->holders();
  if (now != m_holders) {
    if (m_holders) {
      // The old set may still be alive when another takes over. Left connected, its ending signal
      // would clear m_holders although that already points to the new set. The plan controller is
      // a sender of its own, so it needs its own disconnect.
      disconnect(m_holders, nullptr, this, nullptr);
      disconnect(&m_holders->plans, nullptr, this, nullptr);
    }
    // The page states point into the old holders. Once dropped, the next read of each property
    // builds a fresh one over the new set.
    dropPageStates();
    m_holders = now;
    if (now) {
      now->forEachObject([](auto& member) { keptByCpp(&member); });
      // The plans made while a stored pick is the filter are remembered even before the drawer
      // showed it: the first use makes the filter.
      connect(&now->plans, &PlanController::planUseAdded, this,
              [this](const QString& id, const QString& name) {
                if (auto* filter = selectInventory()) filter->addPlanUse(id, name);
              });
      connect(&now->plans, &PlanController::planUseRemoved, this,
              [this](const QString& id, const QString& name) {
                if (auto* filter = selectInventory()) filter->removePlanUse(id, name);
              });
      connect(&now->plans, &PlanController::planUseRenamed, this,
              [this](const QString& from, const QString& to) {
                if (auto* filter = selectInventory()) filter->renamePlanUse(from, to);
              });
      // The set goes before the App says so (a sign-out drops it first): let go at once,
      // while its members are still alive for the bindings that read them last.
      connect(now, &SessionHolders::ending, this, [this] {
        m_holders = nullptr;
        dropPageStates();
        // A sign-out can count twice: from generation 1, ending makes it 2, and the sessionChanged
        // that follows runs follow() and makes it 3. Compare generations for difference, not for a
        // step of one.
        ++m_generation;
        Q_EMIT changed();
      });
    }
  }
  // Announced even for the same holders, because user() reads the registry and may give another
  // answer while the holders stay.
  ++m_generation;
  Q_EMIT changed();
}

UserController* Session::user() const {
  auto& registry = ServiceRegistry::global();
  // The controller comes from the registry and not from the holders marked in follow(), so its
  // ownership is set here at each read. Null when none is registered.
  return registry.isRegistered<UserController>() ? keptByCpp(registry.find<UserController>().get()) : nullptr;
}

namespace {
// The shared menus' way to the add-to-plan pop-up of this session.
class SessionPlanPop : public PlanPopPorts {
public:
  using OpenMove = std::function<void(PlanAddRequest, MoveChosen)>;
  SessionPlanPop(std::function<void(PlanAddRequest)> open, std::function<void()> openInput, OpenMove openMove,
                 QPointer<RecipeController> recipes, QObject* parent)
      : PlanPopPorts(parent), m_open(std::move(open)), m_openInput(std::move(openInput)),
        m_openMove(std::move(openMove)), m_recipes(std::move(recipes)) {}
  // The request carries no plan, only the mode and the caption: the chosen day and meal go to the
  // callback, and the caller does the moving.
  void openMoveMultiple(const QString& caption, MoveChosen chosen) override {
    PlanAddRequest request;
    request.mode = PlanModifyActivity::moveMultiple;
    request.name = caption;
    m_openMove(std::move(request), std::move(chosen));
  }
  void openAddInput() override { m_openInput(); }
  void openAdd(const QString& name, const QString& recipeId) override {
    PlanAddRequest request;
    request.mode = PlanModifyActivity::add;
    request.name = name;
    if (!recipeId.isEmpty()) request.recipeId = recipeId;
    // The weight comes from the recipe only if there is an id and the recipe controller still
    // lives. openAdd("Soup", "") leaves recipeId unset and takes weight 1.0.
    request.weight = m_recipes && !recipeId.isEmpty() ? m_recipes->planPeopleDouble(recipeId) : 1.0;
    m_open(std::move(request));
  }
  void openModify(const PlanInfo& plan, bool move) override {
    PlanAddRequest request;
    request.mode = move ? PlanModifyActivity::move : PlanModifyActivity::copy;
    request.plan = plan;
    m_open(std::move(request));
  }

private:
  std::function<void(PlanAddRequest)> m_open;
  std::function<void()> m_openInput;
  OpenMove m_openMove;
  // Guarded, since this object is deleted with deleteLater and can outlive the holders for the
  // rest of the turn.
  QPointer<RecipeController> m_recipes;
};

Navigator* registeredNavigator() {
  auto& registry = ServiceRegistry::global();
  return registry.isRegistered<Navigator>() ? registry.find<Navigator>().get() : nullptr;
}
}  // namespace

void Session::dropPageStates() {
  // Views may still hold them for this turn of the event loop.
  if (m_markPlan) m_markPlan->deleteLater();
  if (m_planCalendar) m_planCalendar->deleteLater();
  if (m_searchDraw) m_searchDraw->deleteLater();
  if (m_selectInventory) m_selectInventory->deleteLater();
  // A QPointer clears itself only when its object is really destroyed, which deleteLater puts off.
  // The pointers are therefore nulled by hand; otherwise a read in the same turn would get the old
  // state back.
  m_selectInventory = nullptr;
  if (m_planPop) m_planPop->deleteLater();
  if (m_addInput) m_addInput->deleteLater();
  m_addInput = nullptr;
  m_planPop = nullptr;
  m_markPlan = nullptr;
  m_planCalendar = nullptr;
  m_searchDraw = nullptr;
}

// A getter that builds: the first read in a session makes the calendar, later reads return the
// same one, and without holders it gives null. The other page state getters below work the same
// way.
ChoosePlanCalendarLogic* Session::planCalendar() {
  if (!m_holders) return nullptr;
  if (!m_planCalendar) {
    m_planCalendar = new ChoosePlanCalendarLogic(this);
    m_planCalendar->setPlans(&m_holders->plans);
    m_planCalendar->setRecipes(&m_holders->recipes);
    m_planCalendar->setNavigator(registeredNavigator());
    m_planCalendar->setDialogKit(dialogKit());
    // The calendar's menus ask for a sync after a delete.
    my_ffloat::Host host = my_ffloat::defaultHost(m_planCalendar);
    // Without a QML engine for this object the syncs and stamps are not set here. The host is
    // built once per calendar, so that stays so until the page states are dropped.
    if (QQmlEngine* engine = qmlEngine(this)) {
      host->syncs = QmlServices::of(*engine).handed<SyncRequests>();
      host->stamps = QmlServices::of(*engine).handed<RecordStamps>();
    }
    m_planCalendar->setHost(std::move(host));
    m_planCalendar->setAddPlanOpener([this](PlanAddRequest request) { openAddPlan(std::move(request)); });
  }
  return m_planCalendar;
}

MarkPlanPageLogic* Session::markPlan() {
  if (!m_holders) return nullptr;
  if (!m_markPlan) {
    m_markPlan = new MarkPlanPageLogic(this);
    m_markPlan->setRecipes(&m_holders->recipes);
    m_markPlan->setPlans(&m_holders->plans);
    m_markPlan->setMealTimes(&m_holders->mealTimes);
    m_markPlan->setPantry(&m_holders->inventory);
    m_markPlan->setNavigator(registeredNavigator());
    // Makes the calendar if it does not exist yet, so the page and the planCalendar property share
    // one object. The getters call each other in one direction, drawer to page to calendar; a call
    // back from planCalendar() would recurse, as would any other cycle.
    m_markPlan->setCalendar(planCalendar());
    if (QQmlEngine* engine = qmlEngine(this))
      m_markPlan->setProperty("telemetry", QVariant::fromValue(QmlServices::of(*engine).handed<Telemetry>()));
    m_markPlan->setItemWidthStore([](double width) { runDetached(NoSqlData::instance().setMarkPlanGridRecipeSize(width)); });
    // The stored sizes are read at each call and not copied here, so later changes to the settings
    // count without rebuilding the page state.
    m_markPlan->setItemWidthRule([](double width, double windowWidth) {
      return mark_plan_layout::pickerItemWidth(NoSqlData::instance().markPlanGridRecipeSize(),
                                               KVData::instance().markRecipeLiseItemSize(), width, windowWidth);
    });
    m_markPlan->setSyncStarter([this] { startSync(); });
    m_markPlan->setAddPlanOpener([this](PlanAddRequest request) { openAddPlan(std::move(request)); });
  }
  return m_markPlan;
}

SearchDrawController* Session::searchDraw() {
  if (!m_holders) return nullptr;
  if (!m_searchDraw) {
    m_searchDraw = new SearchDrawController(this);
    m_searchDraw->setPlans(&m_holders->plans);
    m_searchDraw->setMarkPlan(markPlan());
    m_searchDraw->setPantry(&m_holders->inventory);
    m_searchDraw->setNavigator(registeredNavigator());
    m_searchDraw->setInventory(selectInventory());
    // Made once per drawer. The connection ends when the old drawer is deleted, so rebuilding it
    // does not pass the signal on twice.
    connect(m_searchDraw, &SearchDrawController::planTabWanted, this, &Session::planTabWanted);
  }
  return m_searchDraw;
}

// Reached from QML, from the search drawer and from the plan signals connected in follow(),
// whichever comes first.
SearchSelectInventoryLogic* Session::selectInventory() {
  if (!m_holders) return nullptr;
  if (!m_selectInventory) {
    m_selectInventory = new SearchSelectInventoryLogic(this);
    m_selectInventory->setPantry(&m_holders->inventory);
    m_selectInventory->setRecipes(&m_holders->recipes);
    // The functions are matched by position: a reader and a writer each for the type, the uid list
    // and the plan uses. Readers answer at once, while writers start a detached save. Plan uses
    // are read as text and decoded here, but written as a list.
    m_selectInventory->setStore({
        [] { return NoSqlData::instance().searchSelectInventoryType(); },
        [](SearchSelectInventoryType type) { runDetached(NoSqlData::instance().setSearchSelectInventoryType(type)); },
        [] { return NoSqlData::instance().searchSelectInventoryUidList(); },
        [](const QStringList& uids) { runDetached(NoSqlData::instance().setSearchSelectInventoryUidList(uids)); },
        [] { return search_select_inventory::decodePlanUses(NoSqlData::instance().searchSelectInventoryPlanText()); },
        [](const QList<CacheInventoryUseInfo>& uses) {
          runDetached(NoSqlData::instance().setSearchSelectInventoryPlanList(uses));
        },
    });
  }
  return m_selectInventory;
}

void Session::startSync() {
  UserController* user = this->user();
  if (!user) return;
  // The user goes in as a parameter and not as a capture: parameters are copied into the
  // coroutine's frame, while captures would die with the temporary lambda at the end of this
  // statement.
  runDetached([](QPointer<UserController> u) -> QCoro::Task<void> {
    if (!u) co_return;
    auto sync = u->sync();
    co_await std::move(sync);
  }(user));
}

void Session::openAddPlan(PlanAddRequest request) {
  if (!m_holders) return;
  runDetached(plan_add_date_picker::showModifyPlan(planAddServices(), std::move(request)));
}

void Session::openAddInput() {
  if (!m_holders) return;
  plan_add_date_picker::Ports services = planAddServices();
  // The logic is kept with the memory functions of the first opening. They ask the settings at
  // each call, so they do not go stale.
  if (!m_addInput)
    m_addInput = new AddPlanPopupLogic(&m_holders->plans, &m_holders->mealTimes, &m_holders->recipes, services.memory,
                                       this);
  // Needed besides the reset after a confirmed add: a cancelled pop-up skips that one, and its
  // leftovers are cleared here at the next opening.
  m_addInput->reselectPlan();
  runDetached([](plan_add_date_picker::Ports hooks, QPointer<AddPlanPopupLogic> logic) -> QCoro::Task<void> {
    auto shown = plan_add_date_picker::showWithKit(hooks.kit, QStringLiteral("pager/plan_popup/AddInputPlanPop.qml"),
                                                   logic.data());
    const QVariant result = co_await std::move(shown);
    // A sign-out while the pop-up was open took the session's page states with it.
    if (!logic) co_return;
    // Gets the result of a cancelled pop-up too, so the callee has to tell an invalid or null
    // result from a confirmed one.
    plan_add_date_picker::afterConfirm(hooks, result, true);
    // A confirmed add leaves the search empty for the next time.
    if (result.isValid() && !result.isNull()) logic->reselectPlan();
  }(std::move(services), m_addInput));
}

DialogKit* Session::dialogKit() {
  QQmlEngine* engine = qmlEngine(this);
  return engine ? QmlServices::of(*engine).handed<DialogKit>() : nullptr;
}

// Needs m_holders to be set, as addresses are taken from it unchecked. The callers test it first;
// a new caller must do the same.
plan_add_date_picker::Ports Session::planAddServices() {
  plan_add_date_picker::Ports services;
  services.kit = dialogKit();
  services.plans = &m_holders->plans;
  services.mealTimes = &m_holders->mealTimes;
  if (QQmlEngine* engine = qmlEngine(this)) services.telemetry = QmlServices::of(*engine).handed<Telemetry>();
  services.memory.lastMealTime = [] { return NoSqlData::instance().lastSaveMealTime(); };
  services.memory.setLastMealTime = [](const QString& name) {
    runDetached(NoSqlData::instance().setLastSaveMealTime(name));
  };
  services.memory.lastSaveDate = [] { return NoSqlData::instance().lastSaveDateTime(); };
  services.memory.lastUserDate = [] { return NoSqlData::instance().lastUserDateTime(); };
  services.memory.setDates = [](const QDateTime& chosenDay, const QDateTime& now) {
    // Both values have the same type and are easily swapped: the present moment goes to the last
    // user date, the chosen day to the last save date.
    runDetached(NoSqlData::instance().setLastUserDateTime(now));
    runDetached(NoSqlData::instance().setLastSaveDateTime(chosenDay));
  };
  services.memory.now = [] { return QDateTime::fromMSecsSinceEpoch(Clock::current().nowMs()); };
  services.startSync = [this] { startSync(); };
  const my_ffloat::Host host = my_ffloat::defaultHost(this);
  host->dialogs = services.kit;
  // Captures the host by value, because the local is gone by the time a message is shown.
  services.snack = [host](const QString& text) {
    if (host->snack) host->snack(text, 2, {}, {});
  };
  return services;
}

PlanPopPorts* Session::planPop() {
  if (!m_holders) return nullptr;
  if (!m_planPop)
    m_planPop = new SessionPlanPop(
        [this](PlanAddRequest request) { openAddPlan(std::move(request)); }, [this] { openAddInput(); },
        [this](PlanAddRequest request, PlanPopPorts::MoveChosen chosen) {
          // Tested here because planAddServices() needs the holders and a view may still use this
          // object after they went. The other two openers test it inside the methods they call.
          if (!m_holders) return;
          runDetached(plan_add_date_picker::showModifyPlan(
              planAddServices(), std::move(request),
              [chosen = std::move(chosen)](qint64 day, const QString& meal, bool note) { chosen(day, meal, note); }));
        },
        &m_holders->recipes, this);
  return m_planPop;
}
