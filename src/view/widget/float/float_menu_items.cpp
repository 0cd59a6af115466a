/*
 * Builds the context menus of recipes and plan entries as lists of labels with actions, and runs
 * the action of a chosen label. RecipeMenuLogic holds the controllers and copies them into a
 * shared Host; the menu functions put a FloatItems together from the small add functions, whose
 * actions capture that Host and read its members when they run. trigger looks a label up in the
 * menu built last. Actions that wait for a dialog run as detached coroutines.
 */
#include "float_menu_items.h"

#include "app/i18n/app_translation.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "base/task/unhandled_task_error.h"
#include "controller/recipe_star.h"
#include "controller/buy_todo_controller.h"
#include "controller/plan_controller.h"
#include "controller/recipe_controller.h"
#include "view/kit/dialog_kit.h"
#include "view/popup/edit_graphic_page_opener.h"

#include <QCoreApplication>
#include <algorithm>
#include <QPointer>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

// The label is the key. Adding one that is there already replaces its action and keeps its
// position, so a menu has no label twice.
void FloatItems::add(const QString& label, std::function<void()> action) {
  for (auto& item : m_items) {
    if (item.first == label) {
      item.second = std::move(action);
      return;
    }
  }
  m_items.append({label, std::move(action)});
}

QStringList FloatItems::labels() const {
  QStringList out;
  for (const auto& item : m_items) out << item.first;
  return out;
}

// True tells that the menu has the label, even if its action is empty; false tells that it has
// not.
bool FloatItems::trigger(const QString& label) const {
  for (const auto& item : m_items) {
    if (item.first != label) continue;
    if (item.second) item.second();
    return true;
  }
  return false;
}

namespace my_ffloat {

namespace {

// The callbacks of a host may be unset, so these helpers call them only when they are there.
void sync(const Host& host) {
  if (host->requestSync) host->requestSync();
}

void standIn(const Host& host, const QString& what) {
  if (host->openStandIn) host->openStandIn(what);
}

void runAfter(const After& after) {
  if (after) after();
}
}  // namespace

void addPlanFloatMap(FloatItems& items, Host host, const QString& uid, const QString& name, bool withContext) {
  items.add(qtTrId("加入计划"), [host, uid, name, withContext] {
    // The servings factor is read for the add-to-plan pop-up, which the plan tab brings.
    if (host->recipes) (void)host->recipes->getRecipe(uid);
    // With withContext set, the host needs its mounted callback. Once the context has gone, no
    // pop-up opens.
    if (withContext && !host->mounted()) return;
    if (host->planPop) host->planPop->openAdd(name, uid);
    else standIn(host, u"addPlanPop:"_s + name);
  });
}

void addBuyTodoFloatMap(FloatItems& items, Host host, const std::optional<QString>& uid, const QString& name,
                        bool withContext, After onOk) {
  items.add(qtTrId("加入采购"), [host, uid, name, withContext, onOk] {
    // The recipe goes on the list before the context is checked, so a context that has gone costs
    // only the snack and the onOk step. uid may be empty, as for a plan entry without a recipe;
    // the name is passed along in either case.
    if (host->shopping) host->shopping->addUidRecipeToList(uid, name);
    if (withContext && !host->mounted()) return;
    if (host->snack) {
      host->snack(qtTrId("添加成功"), 2, qtTrId("查看"), [host] {
        if (host->openShoppingList) host->openShoppingList();
      });
    }
    runAfter(onOk);
  });
}

void addTodoFloatMap(FloatItems& items, Host host, const QString& uid, bool starred) {
  // The star's state is fixed when the menu is built: it chooses the label, and the action sets
  // the opposite. The action therefore does what its label says, even if the star changes while
  // the menu is open.
  items.add(starred ? qtTrId("移除星标") : qtTrId("加入星标"), [host, uid, starred] {
    if (host->recipes) starRecipe(*host->recipes, uid, !starred);
  });
}

void addNoteFloatMap(FloatItems& items, Host host, const QString& uid, After onOk) {
  items.add(qtTrId("添加记录"), [host, uid, onOk] {
    // The values are passed as parameters instead of captures because a coroutine copies its
    // parameters into its own frame. Captures live in the lambda object, which is a temporary and
    // is gone when the coroutine resumes after a wait.
    runDetached([](Host h, QString recipeId, After ok) -> QCoro::Task<void> {
      // The holder of the session the menu was opened in; it may go while the editor is open.
      const QPointer<RecipeController> recipes = h->recipes;
      if (!recipes || !recipes->getRecipe(recipeId, false)) {
        if (h->snack) h->snack(qtTrId("没有对应的菜谱数据"), 3, {}, {});
        co_return;
      }
      auto opened = experience_dialog::showNewExperienceDialog(h->editor, recipeId);
      const std::optional<ExperienceInfo> record = co_await std::move(opened);
      // Without a record nothing is stored or synced, but the step after it still runs. The
      // controller is checked again because it may have been destroyed during the wait.
      if (record) {
        if (recipes) {
          recipes->addExpFromData(*record);
          sync(h);
        }
      }
      runAfter(ok);
    }(host, uid, onOk));
  });
}

void openPlanNote(Host host, const QString& planUid) {
  if (!host->plans || planUid.isEmpty()) return;
  runDetached([](Host h, QPointer<PlanController> plans, QString uid) -> QCoro::Task<void> {
    // The editor reads the stored note by its uid; one gone meanwhile gets the "not found" snack.
    PlanInfo note;
    note.uid = uid;
    auto shown = experience_dialog::showUpdatePlanRemarkDialog(h->editor, plans, std::move(note));
    co_await std::move(shown);
  }(host, host->plans, planUid));
}

void addDelFloatMap(FloatItems& items, Host host, const QString& uid, const QString& name) {
  items.add(qtTrId("删除"), [host, uid, name] {
    runDetached([](Host h, QString recipeId, QString shown) -> QCoro::Task<void> {
      // Without a way to ask, nothing is deleted.
      if (!h->confirmDelete) co_return;
      auto asked = h->confirmDelete(shown);
      const bool confirmed = co_await std::move(asked);
      if (!confirmed) co_return;
      // Read from the host after the answer, so this is the controller the host has by then; the
      // note action above keeps the one from its start.
      if (h->recipes) {
        h->recipes->delRecipe(recipeId);
        sync(h);
      }
    }(host, uid, name));
  });
}

// Removes the entry without asking, unlike the deletion of a recipe. The entry is captured by
// value, so the action works on it as it was when the menu was built.
void addDelPlanFloatMap(FloatItems& items, Host host, const PlanInfo& plan, After after) {
  items.add(qtTrId("删除"), [host, plan, after] {
    if (host->plans) host->plans->delPlan(plan);
    sync(host);
    runAfter(after);
  });
}

// The same removal under another label, confirmed by a snack.
void addRemoveGonePlanFloatMap(FloatItems& items, Host host, const PlanInfo& plan, After after) {
  items.add(qtTrId("从计划移除"), [host, plan, after] {
    if (host->plans) host->plans->delPlan(plan);
    sync(host);
    if (host->snack) host->snack(qtTrId("移除成功"), 2, {}, {});
    runAfter(after);
  });
}

void addCopyPlanFloatMap(FloatItems& items, Host host, const PlanInfo& plan, After after) {
  items.add(qtTrId("复制"), [host, plan, after] {
    // Copying and moving share one pop-up; the flag is false for a copy and true for a move.
    if (host->planPop) host->planPop->openModify(plan, false);
    else standIn(host, u"modifyPlan:copy:"_s + plan.uid);
    runAfter(after);
  });
}

void addMovePlanFloatMap(FloatItems& items, Host host, const PlanInfo& plan, After after) {
  items.add(qtTrId("移动"), [host, plan, after] {
    if (host->planPop) host->planPop->openModify(plan, true);
    else standIn(host, u"modifyPlan:move:"_s + plan.uid);
    runAfter(after);
  });
}

void addRenamePlanFloatMap(FloatItems& items, Host host, const PlanInfo& plan) {
  items.add(qtTrId("重命名"), [host, plan] {
    runDetached([](Host h, PlanInfo entry) -> QCoro::Task<void> {
      if (!h->askText) co_return;
      auto asked = h->askText(qtTrId("重命名"), entry.recipeName.value_or(QString()));
      const std::optional<QString> text = co_await std::move(asked);
      // No value ends the renaming here. An empty text is a value and does go on to
      // renamePlanRecipe.
      if (!text) co_return;
      if (h->plans) {
        h->plans->renamePlanRecipe(entry, *text);
        sync(h);
      }
    }(host, plan));
  });
}

void addPlanSortFloatMap(FloatItems& items, Host host, const QString& mealTimeName, qint64 planTimeUtc, After after) {
  items.add(qtTrId("排序"), [host, mealTimeName, planTimeUtc, after] {
    // The meal and its time travel as arguments of the route. The after step runs even when there
    // is no navigator.
    if (host->navigator)
      host->navigator->open(u"/plan_sort"_s, {{u"planTimeUtc"_s, planTimeUtc}, {u"mealTimeName"_s, mealTimeName}});
    runAfter(after);
  });
}

FloatItems recipeLongClickFloat(Host host, const QString& uid, const QString& nameShow, bool shownStarred) {
  FloatItems items;
  addPlanFloatMap(items, host, uid, nameShow);
  addBuyTodoFloatMap(items, host, uid, nameShow);
  // The controller's answer decides which star label is offered; without a controller it is the
  // star as the caller shows it.
  addTodoFloatMap(items, host, uid, host->recipes ? host->recipes->isRecipeStarred(uid, shownStarred) : shownStarred);
  addNoteFloatMap(items, host, uid);
  addDelFloatMap(items, host, uid, nameShow);
  return items;
}

// The recipe menu without its star item.
FloatItems recentRecipeFloat(Host host, const QString& uid, const QString& nameShow) {
  FloatItems items;
  addPlanFloatMap(items, host, uid, nameShow);
  addBuyTodoFloatMap(items, host, uid, nameShow);
  addNoteFloatMap(items, host, uid);
  addDelFloatMap(items, host, uid, nameShow);
  return items;
}

FloatItems planRecipeLongClickFloat(Host host, const PlanInfo& plan) {
  FloatItems items;
  if (host->recipes && host->recipes->isRecipeGone(plan.recipeId)) {
    // Its recipe was deleted since: nothing to buy, rename or note for, only to move or remove.
    addMovePlanFloatMap(items, host, plan);
    addRemoveGonePlanFloatMap(items, host, plan);
    return items;
  }
  addMovePlanFloatMap(items, host, plan);
  addPlanSortFloatMap(items, host, plan.mealTimeName.value_or(QString()), plan.planTimeUtc);
  addRenamePlanFloatMap(items, host, plan);
  // The true is withContext: the entry still goes on the shopping list when the context has gone,
  // but no snack appears.
  addBuyTodoFloatMap(items, host, plan.recipeId, plan.recipeName.value_or(QString()), true);
  // A note belongs to a recipe, so an entry without a recipe id does not get the item.
  if (plan.recipeId && !plan.recipeId->isEmpty()) addNoteFloatMap(items, host, *plan.recipeId);
  addDelPlanFloatMap(items, host, plan);
  return items;
}

// The kit is taken as a QPointer by value because it may be destroyed while the question is open;
// the button actions check it again for the same reason.
QCoro::Task<bool> confirmDeleteOn(QPointer<DialogKit> kit, QString name) {
  if (!kit) co_return false;
  QList<DialogKit::Action> actions{
      {qtTrId("取消"), false, false, [kit] { if (kit) kit->closeDialogWith(false); }},
      {qtTrId("确定"), true, true, [kit] { if (kit) kit->closeDialogWith(true); }},
  };
  auto shown = kit->showMyDialogTask(qtTrId("删除"), AppTranslation::fill(qtTrId("是否要删除「%s」"), {name}), actions);
  // The button's answer arrives as the dialog's result. An empty result converts to false, so it
  // counts as a refusal.
  const QVariant result = co_await std::move(shown);
  co_return result.toBool();
}

// Fills a host with callbacks that reach its own members. They hold the host weakly, because a
// shared pointer stored inside the host it points to would keep it alive for ever. The controllers
// are not set here; giveHolders does that.
Host defaultHost(QObject* context) {
  auto host = std::make_shared<FloatActionHost>();
  // Becomes null when the context is destroyed. A null context counts as gone from the start:
  // mounted is false and no QML engine is looked up.
  QPointer<QObject> guard(context);
  host->mounted = [guard] { return !guard.isNull(); };
  host->snack = [guard, weak = std::weak_ptr<FloatActionHost>(host)](const QString& text, int colour, const QString& actionText, std::function<void()> onAction) {
    const auto self = weak.lock();
    // A snack with an action text gets a duration of 3.0 instead of 1.5, which leaves more time to
    // press it.
    showKitSnack(self ? self->dialogs.data() : nullptr, guard ? qjsEngine(guard.data()) : nullptr, text, colour, actionText, std::move(onAction),
                 {{u"duration"_s, actionText.isEmpty() ? 1.5 : 3.0}});
  };
  // The text naming the wanted page is ignored; each request leads to the same page.
  host->openStandIn = [weak = std::weak_ptr<FloatActionHost>(host)](const QString&) {
    // The pages of the plan tab and the shopping list come with their screens.
    if (const auto self = weak.lock(); self && self->navigator) self->navigator->openPage(AppPage::comingSoonPage());
  };
  host->openShoppingList = [weak = std::weak_ptr<FloatActionHost>(host)] {
    if (const auto self = weak.lock(); self && self->navigator) AppPage::openBuyTodoPager(*self->navigator);
  };
  host->requestSync = [weak = std::weak_ptr<FloatActionHost>(host)] {
    if (const auto self = weak.lock(); self && self->syncs) self->syncs->request();
  };
  host->confirmDelete = [weak = std::weak_ptr<FloatActionHost>(host)](QString name) {
    const auto self = weak.lock();
    // If the host has gone, the kit is null and confirmDeleteOn answers false.
    return confirmDeleteOn(self ? self->dialogs.data() : nullptr, std::move(name));
  };
  host->askText = [guard, weak = std::weak_ptr<FloatActionHost>(host)](
                     QString title, QString initial) -> QCoro::Task<std::optional<QString>> {
    const auto self = weak.lock();
    // The lambda returns the task and is no coroutine itself, so its captures are not needed once
    // it has returned.
    return askTextInput(self ? self->dialogs.data() : nullptr, guard ? qjsEngine(guard.data()) : nullptr,
                        std::move(title), std::move(initial));
  };
  // The editor gets functions instead of pointers, so it looks up the host's members when it needs
  // them and sees those that giveHolders has put there since.
  host->editor = editGraphicServices(
      [weak = std::weak_ptr<FloatActionHost>(host)]() -> Navigator* {
        const auto self = weak.lock();
        return self ? self->navigator.data() : nullptr;
      },
      [weak = std::weak_ptr<FloatActionHost>(host)]() -> DialogKit* {
        const auto self = weak.lock();
        return self ? self->dialogs.data() : nullptr;
      },
      [weak = std::weak_ptr<FloatActionHost>(host)] {
        if (const auto self = weak.lock(); self && self->requestSync) self->requestSync();
      },
      [weak = std::weak_ptr<FloatActionHost>(host)]() -> RecordStamps* {
        const auto self = weak.lock();
        return self ? self->stamps.data() : nullptr;
      });
  return host;
}

}  // namespace my_ffloat

RecipeMenuLogic::RecipeMenuLogic(QObject* parent) : QObject(parent) {
  // The sync request is a plain input: its host follows each change.
  connect(this, &RecipeMenuLogic::inputsChanged, this, [this] {
    if (m_host) {
      m_host->syncs = m_syncs;
      m_host->stamps = m_stamps;
    }
  });
}

// Builds the default host on first use, so setHost can put another in its place before that.
my_ffloat::Host RecipeMenuLogic::host() {
  if (!m_host) {
    m_host = my_ffloat::defaultHost(this);
    giveHolders();
  }
  return m_host;
}

// The given host keeps its callbacks, but its controllers are overwritten with the ones held here.
// After a null host, the next call of host() builds the default one.
void RecipeMenuLogic::setHost(my_ffloat::Host host) {
  m_host = std::move(host);
  giveHolders();
}

// The actions of a menu already built share this host, so they see the new holders too. It has to
// copy each holder, since a fresh host starts without them.
void RecipeMenuLogic::giveHolders() {
  if (!m_host) return;
  m_host->recipes = m_recipes;
  m_host->plans = m_plans;
  m_host->shopping = m_shopping;
  m_host->navigator = m_navigator;
  m_host->planPop = m_planPop;
  m_host->dialogs = m_dialogs;
  m_host->syncs = m_syncs;
  m_host->stamps = m_stamps;
}

void RecipeMenuLogic::setDialogs(DialogKit* dialogs) {
  m_dialogs = dialogs;
  // The host is brought up to date before the signal, so listeners that build a menu at once get
  // the new holder. The setters below keep the same order.
  giveHolders();
  Q_EMIT inputsChanged();
}

void RecipeMenuLogic::setPlanPop(PlanPopPorts* planPop) {
  m_planPop = planPop;
  giveHolders();
  Q_EMIT inputsChanged();
}

void RecipeMenuLogic::setRecipes(RecipeController* recipes) {
  m_recipes = recipes;
  giveHolders();
  Q_EMIT inputsChanged();
}

void RecipeMenuLogic::setPlans(PlanController* plans) {
  m_plans = plans;
  giveHolders();
  Q_EMIT inputsChanged();
}

void RecipeMenuLogic::setShopping(BuyTodoController* shopping) {
  m_shopping = shopping;
  giveHolders();
  Q_EMIT inputsChanged();
}

void RecipeMenuLogic::setNavigator(Navigator* navigator) {
  m_navigator = navigator;
  giveHolders();
  Q_EMIT inputsChanged();
}

// Replaces the menu that trigger searches. Items and heading are both in place before the signal
// goes out.
void RecipeMenuLogic::setItems(FloatItems items, const QString& head) {
  m_items = std::move(items);
  m_headText = head;
  Q_EMIT itemsChanged();
}

QStringList RecipeMenuLogic::recipeMenu(const QVariantMap& row) {
  const QString uid = row.value(u"recipeId"_s).toString();
  QString name = row.value(u"recipeNameShow"_s).toString();
  // The replacement name is more than a heading: the actions get it as the recipe's name as well.
  if (name.isEmpty()) name = qtTrId("未命名");
  setItems(my_ffloat::recipeLongClickFloat(host(), uid, name, row.value(u"isStarred"_s).toBool()), name);
  return labels();
}

QStringList RecipeMenuLogic::recipeMenuOf(const QString& uid) {
  const ShowRecipeRow found = m_recipes ? m_recipes->getShowRecipeInfoFormMemory(uid) : nullptr;
  if (!found) {
    // Emptying the menu keeps the labels of the previous recipe from being triggered.
    setItems({}, {});
    return {};
  }
  return recipeMenu(RecipeController::toRow(*found));
}

QStringList RecipeMenuLogic::recentMenu(const QVariantMap& row) {
  recipeMenu(row);  // the shown name, as the full menu heads it
  const QString name = m_headText;
  // The full menu built above is replaced at once, so itemsChanged goes out twice. The local copy
  // of the heading is needed because setItems writes m_headText.
  setItems(my_ffloat::recentRecipeFloat(host(), row.value(u"recipeId"_s).toString(), name), name);
  return labels();
}

QStringList RecipeMenuLogic::planMenu(const QString& planUid) {
  const std::optional<PlanInfo> plan = m_plans ? m_plans->getPlan(planUid) : std::nullopt;
  if (!plan) {
    // As for an unknown recipe, the old menu is cleared so that its actions cannot run for the
    // wrong entry.
    setItems({}, {});
    return {};
  }
  setItems(my_ffloat::planRecipeLongClickFloat(host(), *plan), plan->recipeName.value_or(QString()));
  return labels();
}

bool RecipeMenuLogic::trigger(const QString& label) { return m_items.trigger(label); }

void RecipeMenuLogic::openPlanNote(const QString& planUid) { my_ffloat::openPlanNote(host(), planUid); }
