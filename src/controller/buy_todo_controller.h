#pragma once

#include "combined_weight/proportion_info.h"
#include "controller/holder_context.h"
#include "controller/holder_load.h"
#include "controller/pager_state.h"
#include "controller/row_list_model.h"
#include "controller/stored_whole_list.h"
#include "data/info/buy_todo_info.h"

#include <QObject>

#include <functional>
#include <memory>

class RecipeController;
class InventoryController;
class InventoryInfo;

// One member of a by-ingredient row: the line itself (the very line of the shopping list)
// and the recipe group it comes from (none for a single line).
struct TodoFoodSonInfo {
  TodoFoodInfo* singFoodInfo = nullptr;
  TodoRecipeInfo* todoRecipeInfo = nullptr;
};

// One row of the by-ingredient view; held in memory only.
struct TodoFoodGroupInfo {
  std::optional<QString> name;
  bool isSelect = false;
  QList<TodoFoodSonInfo> sonList;

  static TodoFoodGroupInfo itemInfo(const TodoFoodSonInfo& member);
  [[nodiscard]] qint64 index() const;
  [[nodiscard]] bool isDone() const;
  [[nodiscard]] bool isOpen() const;
  // The merged amount of the lines not done, or of all of them when all are done.
  [[nodiscard]] QString proportion() const;
  [[nodiscard]] QString noClearProportion() const;
  [[nodiscard]] QList<ProportionInfo> noClearProportionList() const;
  void setIndex(qint64 position);
  void setDone(bool done);
  void setOpen(bool open);

  // The amounts of the lines with an amount text, merged where the units combine.
  static QList<ProportionInfo> mergeAmounts(const QList<const TodoFoodInfo*>& lines);
  // The texts of merged amounts joined with "+".
  static QString amountText(const QList<ProportionInfo>& amounts);
};

// The shopping-list state holder: the list stored whole in the "other" row of status 0,
// its by-ingredient view, every edit, and the hand-over of removed lines to the pantry.
class BuyTodoController : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool isTypeFood READ isTypeFood NOTIFY isTypeFoodChanged)
  Q_PROPERTY(bool isExistDone READ isExistDone NOTIFY isExistDoneChanged)
  Q_PROPERTY(HolderState::PagerState pagerState READ pagerState NOTIFY pagerStateChanged)
  Q_PROPERTY(RowListModel* recipeModel READ recipeModel CONSTANT)
  Q_PROPERTY(RowListModel* foodModel READ foodModel CONSTANT)
public:
  explicit BuyTodoController(HolderContext context, QObject* parent = nullptr);
  void setRecipeController(RecipeController* recipes) { m_recipes = recipes; }
  void setInventoryController(InventoryController* inventory) { m_inventory = inventory; }

  // The row functions of the two views.
  static QVariantMap toRow(const BuyTodoInfo& entry);
  static QVariantMap toRow(const TodoFoodGroupInfo& group);

  [[nodiscard]] bool isTypeFood() const { return m_isTypeFood; }
  [[nodiscard]] bool isExistDone() const { return m_isExistDone; }
  [[nodiscard]] PagerState pagerState() const { return m_pagerState; }
  [[nodiscard]] QList<BuyTodoInfo>& buyTodoInfoList() {
    m_load.edited();
    return m_list;
  }
  [[nodiscard]] QList<TodoFoodGroupInfo>& typeFoodList() {
    m_load.edited();
    return m_typeFoodList;
  }
  RowListModel* recipeModel() { return &m_recipeModel; }
  RowListModel* foodModel() { return &m_foodModel; }

  // --- loading and notifying ---
  // The stored list, read on the reader pool and swapped in here (HolderLoad). The adds and
  // removals read it here first when it never came in, so none stores a list without it.
  Q_INVOKABLE void load() { m_load.load(); }
  QCoro::Task<void> reload() { return m_load.reload(); }
  [[nodiscard]] HolderLoadBase& loader() { return m_load; }
  void updateIsTypeFood(std::optional<bool> value = std::nullopt);
  void loadFoodGroupList();
  void updateIsExistDone();
  void refreshAndSave();
  void modifySave();

  // --- adding; each inserts at the front ---
  void addFoodToList(const BuyTodoInfo& entry, const std::optional<QString>& analyticsSource = std::nullopt);
  void addRecipeToList(const RecipeInfo& recipe, const std::optional<QString>& analyticsSource = std::nullopt);
  void addUidRecipeToList(const std::optional<QString>& recipeId, const QString& name);
  void addSelectRecipeListToList(const QList<RecipeAddToTodoItem>& picks);
  // One single line per pantry item; gives the number added (the screen shows "添加成功"
  // when it is not 0).
  qsizetype selectToBuyTodo(const QList<std::shared_ptr<InventoryInfo>>& items);

  // --- ticking off ---
  void updateSingFood(TodoFoodInfo& line);
  void updateFoodGroupItemState(TodoFoodInfo& line);
  void reversalAllRecipeDoneState(TodoRecipeInfo& group);

  // --- editing and removing ---
  void renameTodoFood(TodoFoodInfo& line, const QString& name, const QString& amount);
  void renameRecipeTodo(TodoRecipeInfo& group, const QString& name);
  Q_INVOKABLE void typeFoodReorder(int from, int to);
  void removeFoodList(const QList<TodoFoodGroupInfo>& groups);
  Q_INVOKABLE void clearDoneList();
  Q_INVOKABLE void clearAllList();
  void addToBuyTodoToInventory(QList<TodoFoodInfo> lines);
  [[nodiscard]] QList<BuyTodoInfo> shareFoodTypeList() const;
  // The list for a caller that keeps it: a copy sharing no storage with the holder's lines,
  // which the by-ingredient rows point at.
  [[nodiscard]] QList<BuyTodoInfo> listCopy() const;

  // --- finding what a screen names ---
  // The line of this key, single or in a recipe group; null when it is gone.
  [[nodiscard]] TodoFoodInfo* lineByKey(qint64 key);
  // The recipe group holding the line of this key; null for a single line or a gone one.
  [[nodiscard]] TodoRecipeInfo* recipeOfLine(qint64 key);
  // The key of the first line of the top entry (the one an add just put there); 0 for none.
  [[nodiscard]] qint64 topLineKey() const;

  // --- the by-ingredient view ---
  static QList<TodoFoodGroupInfo> getTypeFoodList(QList<BuyTodoInfo>& list);
  static QList<TodoFoodGroupInfo> getTypeFoodListByTodoFoodInfo(QList<TodoFoodInfo>& lines);
  static void addToTypeFoodList(QList<TodoFoodGroupInfo>& rows, TodoFoodInfo* line, bool secondPass,
                                TodoRecipeInfo* group = nullptr);
  void setTodoFoodListIndex();

Q_SIGNALS:
  void isTypeFoodChanged();
  void isExistDoneChanged();
  void pagerStateChanged();

private:
  void setPagerState(PagerState state);
  void swapIn(const std::optional<QString>& stored);
  // Runs an add that gives its line count inside the analytics pair of a source.
  void runShoppingAdd(const std::optional<QString>& source, const std::function<qint64()>& step);
  qint64 insertRecipe(const RecipeInfo& recipe);
  void recordCompletion(bool done, const QString& source);
  void refreshViews();
  void afterTick(bool done, const QString& source);

  HolderContext m_ctx;
  RecipeController* m_recipes = nullptr;
  InventoryController* m_inventory = nullptr;
  bool m_isTypeFood = false;
  bool m_isExistDone = false;
  PagerState m_pagerState = PagerState::loading;
  QList<BuyTodoInfo> m_list;
  QList<TodoFoodGroupInfo> m_typeFoodList;
  StoredWholeList<BuyTodoInfo> m_stored;
  // The text as last read or stored: a refused write reads the list back from it. (A copy of
  // the list would share its buffers, and the by-ingredient rows point into them.)
  std::optional<QString> m_lastStored;
  RowListModel m_recipeModel;
  RowListModel m_foodModel;
  HolderLoad<std::optional<QString>> m_load;
};
