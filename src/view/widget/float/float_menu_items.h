#pragma once

#include "app/navigation/navigator.h"
#include "controller/buy_todo_controller.h"
#include "controller/plan_controller.h"
#include "controller/recipe_controller.h"
#include "controller/sync_requests.h"
#include "data/info/plan_info.h"
#include "view/kit/dialog_kit.h"
#include "view/popup/experience_dialog.h"
#include "view/popup/plan_pop_ports.h"

#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

// The items of a long-press menu in the order they were added; a label added again keeps its
// place and takes the new action.
class FloatItems {
public:
  void add(const QString& label, std::function<void()> action);
  [[nodiscard]] QStringList labels() const;
  [[nodiscard]] bool isEmpty() const { return m_items.isEmpty(); }
  // Runs the action of the label; false when there is none.
  bool trigger(const QString& label) const;

private:
  QList<std::pair<QString, std::function<void()>>> m_items;
};

// What the menu actions need of the program: the session's holders they work on (null while
// there is none: the action then does nothing to it), and the kit, the navigator and the sync
// request. The defaults reach the program's own; tests replace them.
struct FloatActionHost {
  QPointer<RecipeController> recipes;
  QPointer<PlanController> plans;
  QPointer<BuyTodoController> shopping;
  // Where the default stand-in opens.
  QPointer<Navigator> navigator;
  // The add-to-plan pop-up; without it "加入计划", "复制" and "移动" open the stand-in.
  QPointer<PlanPopPorts> planPop;
  // The window's dialogs and snack bars.
  QPointer<DialogKit> dialogs;
  // Where the default sync request goes after a delete.
  QPointer<SyncRequests> syncs;
  // What the record editor stamps on a record or a note it changes.
  QPointer<RecordStamps> stamps;

  // A snack bar; colour as the kit's kinds (0 error, 1 warn, 2 ok, 3 info). An action, when
  // given, is offered under actionText.
  std::function<void(const QString& text, int colour, const QString& actionText, std::function<void()> onAction)> snack;
  // A screen of another part that is not built yet: the coming-soon page stands in.
  std::function<void(const QString& what)> openStandIn;
  // The shopping list page ("查看" after "加入采购").
  std::function<void()> openShoppingList;
  // Starts a sync without waiting for it.
  std::function<void()> requestSync;
  // The delete confirmation of a recipe ("是否要删除「name」"): true when confirmed.
  std::function<QCoro::Task<bool>(QString name)> confirmDelete;
  // The rename dialog, prefilled; none when cancelled.
  std::function<QCoro::Task<std::optional<QString>>(QString title, QString initial)> askText;
  // The record editor's page push and its snack bar.
  experience_dialog::Ports editor;
  // Whether the view that opened the menu is still there.
  std::function<bool()> mounted = [] { return true; };
};

// The item makers of the standard recipe and plan-entry menus. Each adds one item whose action
// works on the host's holders at the time it runs.
namespace my_ffloat {
using Host = std::shared_ptr<FloatActionHost>;
using After = std::function<void()>;

void addPlanFloatMap(FloatItems& items, Host host, const QString& uid, const QString& name, bool withContext = false);
void addBuyTodoFloatMap(FloatItems& items, Host host, const std::optional<QString>& uid, const QString& name,
                        bool withContext = false, After onOk = {});
void addTodoFloatMap(FloatItems& items, Host host, const QString& uid, bool starred);
void addNoteFloatMap(FloatItems& items, Host host, const QString& uid, After onOk = {});
void addDelFloatMap(FloatItems& items, Host host, const QString& uid, const QString& name);
// A plan note's editor (every view of the plan opens its notes here): stores the changed note,
// deletes it when emptied of text and pictures.
void openPlanNote(Host host, const QString& planUid);
void addDelPlanFloatMap(FloatItems& items, Host host, const PlanInfo& plan, After after = {});
// "从计划移除": the entry of a recipe deleted since it was planned leaves the plan.
void addRemoveGonePlanFloatMap(FloatItems& items, Host host, const PlanInfo& plan, After after = {});
void addCopyPlanFloatMap(FloatItems& items, Host host, const PlanInfo& plan, After after = {});
void addMovePlanFloatMap(FloatItems& items, Host host, const PlanInfo& plan, After after = {});
void addRenamePlanFloatMap(FloatItems& items, Host host, const PlanInfo& plan);
void addPlanSortFloatMap(FloatItems& items, Host host, const QString& mealTimeName, qint64 planTimeUtc,
                         After after = {});

// The menu of a recipe in a list or grid: 加入计划, 加入采购, 移除/加入星标, 添加记录, 删除.
FloatItems recipeLongClickFloat(Host host, const QString& uid, const QString& nameShow, bool shownStarred);
// The menu of a tile of the recently viewed card: 加入计划, 加入采购, 添加记录, 删除.
FloatItems recentRecipeFloat(Host host, const QString& uid, const QString& nameShow);
// The menu of a plan entry: 移动, 排序, 重命名, 加入采购, 添加记录 (stored recipes only), 删除;
// 移动, 从计划移除 when its recipe was deleted since.
FloatItems planRecipeLongClickFloat(Host host, const PlanInfo& plan);

// The recipe delete confirmation ("是否要删除「name」") on the window's kit: true when
// confirmed (no kit: not confirmed).
QCoro::Task<bool> confirmDeleteOn(QPointer<DialogKit> kit, QString name);

// The program's own host: kit snack bars and dialogs, the host's navigator, the sync request.
Host defaultHost(QObject* context);
}  // namespace my_ffloat

// The standard long-press menus for QML: builds the items of a recipe or plan entry, gives
// their labels and head line to a FloatMenu and runs the chosen one.
class RecipeMenuLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Inputs: the session's holders, the navigator (the stand-in pages open there) and the
  // window's dialog kit.
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY inputsChanged)
  Q_PROPERTY(PlanController* plans READ plans WRITE setPlans NOTIFY inputsChanged)
  Q_PROPERTY(BuyTodoController* shopping READ shopping WRITE setShopping NOTIFY inputsChanged)
  Q_PROPERTY(Navigator* navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
  Q_PROPERTY(PlanPopPorts* planPop READ planPop WRITE setPlanPop NOTIFY inputsChanged)
  Q_PROPERTY(DialogKit* dialogs READ dialogs WRITE setDialogs NOTIFY inputsChanged)
  Q_PROPERTY(SyncRequests* syncs MEMBER m_syncs NOTIFY inputsChanged)
  Q_PROPERTY(RecordStamps* stamps MEMBER m_stamps NOTIFY inputsChanged)
  Q_PROPERTY(QString headText READ headText NOTIFY itemsChanged)
  Q_PROPERTY(QStringList labels READ labels NOTIFY itemsChanged)
public:
  explicit RecipeMenuLogic(QObject* parent = nullptr);

  [[nodiscard]] QString headText() const { return m_headText; }
  [[nodiscard]] QStringList labels() const { return m_items.labels(); }
  // A host of the caller's own (tests); the holders set here go to it too.
  void setHost(my_ffloat::Host host);
  [[nodiscard]] RecipeController* recipes() const { return m_recipes; }
  void setRecipes(RecipeController* recipes);
  [[nodiscard]] PlanController* plans() const { return m_plans; }
  void setPlans(PlanController* plans);
  [[nodiscard]] BuyTodoController* shopping() const { return m_shopping; }
  void setShopping(BuyTodoController* shopping);
  [[nodiscard]] Navigator* navigator() const { return m_navigator; }
  void setNavigator(Navigator* navigator);
  [[nodiscard]] PlanPopPorts* planPop() const { return m_planPop; }
  void setPlanPop(PlanPopPorts* planPop);
  [[nodiscard]] DialogKit* dialogs() const { return m_dialogs; }
  void setDialogs(DialogKit* dialogs);

  // A recipe holder row (recipeId, recipeNameShow, isStarred).
  Q_INVOKABLE QStringList recipeMenu(const QVariantMap& row);
  // The same by the recipe's uid, its name and star read from the recipe holder; no items
  // when the recipe is not there.
  Q_INVOKABLE QStringList recipeMenuOf(const QString& uid);
  // A tile of the recently viewed card (recipeId, recipeNameShow): no star item.
  Q_INVOKABLE QStringList recentMenu(const QVariantMap& row);
  // A plan entry by its uid, read from the plan holder; no items when it is gone.
  Q_INVOKABLE QStringList planMenu(const QString& planUid);
  Q_INVOKABLE bool trigger(const QString& label);
  // A plan note's editor over the plan holder.
  Q_INVOKABLE void openPlanNote(const QString& planUid);

Q_SIGNALS:
  void itemsChanged();
  void inputsChanged();

private:
  void setItems(FloatItems items, const QString& head);
  my_ffloat::Host host();
  // Hands the current holders and navigator to the host.
  void giveHolders();

  QPointer<RecipeController> m_recipes;
  QPointer<PlanController> m_plans;
  QPointer<BuyTodoController> m_shopping;
  QPointer<Navigator> m_navigator;
  QPointer<PlanPopPorts> m_planPop;
  QPointer<DialogKit> m_dialogs;
  QPointer<SyncRequests> m_syncs;
  QPointer<RecordStamps> m_stamps;
  my_ffloat::Host m_host;
  FloatItems m_items;
  QString m_headText;
};
