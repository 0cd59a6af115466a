/*
 * Connects the shopping list page and the home card to BuyTodoController. Taps name a group by
 * position or a line by key; they are resolved against the controller's current list and either
 * run a change through store() or open a sheet. The controller's signals lead back to rebuild(),
 * which refills both models and emits listChanged. Inputs arrive one by one through the setters,
 * so the controller may still be null when a method runs. BuyTodoCardLogic reuses the actions but
 * computes its rows from the controller on request.
 */
#include "pager/buy_todo/buy_todo_pager_logic.h"

#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "app/shell/main_shell_ports.h"
#include "base/task/unhandled_task_error.h"
#include "controller/inventory_controller.h"
#include "functionality/share/share_manager.h"
#include "pager/inventory/inventory_list_model.h"
#include "view/kit/dialog_kit.h"
#include "view/kit/write_failure.h"
#include "view/popup/buy_todo_sheets.h"
#include "view/popup/todo_add_to_inventory_view.h"

using namespace Qt::StringLiterals;

BuyTodoPagerLogic::BuyTodoPagerLogic(QObject* parent) : QObject(parent), m_sheets(new BuyTodoSheets(this)) {}

BuyTodoPagerLogic::~BuyTodoPagerLogic() = default;

void BuyTodoPagerLogic::setShopping(BuyTodoController* shopping) {
  if (m_shopping == shopping) return;
  // Drops every connection from the old controller to this object, so it can no longer trigger a
  // rebuild.
  if (m_shopping) disconnect(m_shopping, nullptr, this, nullptr);
  m_shopping = shopping;
  if (m_shopping) {
    // The holder announces every change of its views through these two.
    connect(m_shopping, &BuyTodoController::isTypeFoodChanged, this, &BuyTodoPagerLogic::rebuild);
    // Signal to signal: the done flag is read straight from the controller, so the properties are
    // announced without refilling the models.
    connect(m_shopping, &BuyTodoController::isExistDoneChanged, this, &BuyTodoPagerLogic::listChanged);
    connect(m_shopping, &BuyTodoController::pagerStateChanged, this, &BuyTodoPagerLogic::rebuild);
  }
  m_sheets->setShopping(shopping);
  Q_EMIT inputsChanged();
  // Needed for null as well, since it empties both models.
  rebuild();
}

void BuyTodoPagerLogic::setPantry(InventoryController* pantry) {
  if (m_pantry == pantry) return;
  if (m_pantry) disconnect(m_pantry, nullptr, this, nullptr);
  m_pantry = pantry;
  // The card shows what the pantry holds of each ingredient.
  if (m_pantry) connect(m_pantry, &InventoryController::listsChanged, this, &BuyTodoPagerLogic::rebuild);
  m_sheets->setPantry(pantry);
  Q_EMIT inputsChanged();
  rebuild();
}

void BuyTodoPagerLogic::setKit(DialogKit* kit) {
  if (m_kit == kit) return;
  m_kit = kit;
  m_sheets->setKit(kit);
  Q_EMIT inputsChanged();
}

// Sets the current mode too, so passing false to a page opened in edit mode also ends the editing.
void BuyTodoPagerLogic::setOpenedInEdit(bool on) {
  if (m_openedInEdit == on) return;
  m_openedInEdit = on;
  m_isEdit = on;
  Q_EMIT editChanged();
}

BuyTodoSheets& BuyTodoPagerLogic::sheets() { return *m_sheets; }

void BuyTodoPagerLogic::rebuild() {
  if (m_shopping) {
    m_foodModel.rebuild(m_shopping->typeFoodList(), m_pantry);
    m_entryModel.rebuild(m_shopping->buyTodoInfoList());
  } else {
    m_foodModel.rebuild({}, nullptr);
    m_entryModel.rebuild({});
  }
  // Comes last because groupList() reads the rows of the food model, which must be filled by then.
  Q_EMIT listChanged();
}

QVariantList BuyTodoPagerLogic::groupList() const {
  QVariantList out;
  for (const auto& row : m_foodModel.rows()) out << TodoFoodGroupModel::toMap(row);
  return out;
}

// The result points into the controller's own list. Use it at once and fetch it again after
// anything that may change the list. Null means no controller or a position out of range, as from
// a row that has since gone.
TodoFoodGroupInfo* BuyTodoPagerLogic::groupAt(int position) const {
  if (!m_shopping || position < 0 || position >= m_shopping->typeFoodList().size()) return nullptr;
  return &m_shopping->typeFoodList()[position];
}

void BuyTodoPagerLogic::add() { sheets().showAddBuyTodoDialog(); }

void BuyTodoPagerLogic::toggleEdit() {
  // Opened in edit mode, the page stays there until it is left.
  if (m_openedInEdit) return;
  m_isEdit = !m_isEdit;
  Q_EMIT editChanged();
}

void BuyTodoPagerLogic::clearAll() {
  if (isListEmpty()) return;
  sheets().clearAllListShowDialog();
}

void BuyTodoPagerLogic::clearDone() {
  if (m_shopping && m_shopping->isExistDone()) store([&] { m_shopping->clearDoneList(); });
}

void BuyTodoPagerLogic::share() {
  if (!m_shopping) return;
  // The list is moved into the coroutine, which may go on after this method has returned and so
  // needs a list of its own.
  QList<BuyTodoInfo> list = m_shopping->isTypeFood() ? m_shopping->shareFoodTypeList() : m_shopping->listCopy();
  runDetached(ShareBehavior::shareBuy(this, std::move(list)));
}

void BuyTodoPagerLogic::viewed() {
  // Counts once per object. Without telemetry m_viewed stays false, so a later call can still
  // record the view.
  if (m_viewed || !m_telemetry) return;
  m_viewed = true;
  m_telemetry->screenViewed(u"shopping"_s);
}

// After a successful write nothing is rebuilt here, because the controller's signals do that.
// Being private and used only by the methods here, the template needs no definition in the header.
template <typename Fn> void BuyTodoPagerLogic::store(Fn&& write) {
  // The holder has put back what is stored; the views follow its signals.
  if (!write_failure::guarded(m_kit, "shopping list", std::forward<Fn>(write))) rebuild();
}

void BuyTodoPagerLogic::groupTapped(int position) {
  TodoFoodGroupInfo* group = groupAt(position);
  if (!group) return;
  if (m_isEdit) {
    modifyGroup(position);
    return;
  }
  // setDone() changes the group in place, behind the controller's back, so the controller must
  // afterwards bring its done flag up to date and then refresh and save.
  store([&] {
    group->setDone(!group->isDone());
    m_shopping->updateIsExistDone();
    m_shopping->refreshAndSave();
  });
}

void BuyTodoPagerLogic::groupOpenToggled(int position) {
  TodoFoodGroupInfo* group = groupAt(position);
  if (!group) return;
  // The open state is saved with the list. No line changes its done state, so updateIsExistDone()
  // is not needed.
  store([&] {
    group->setOpen(!group->isOpen());
    m_shopping->refreshAndSave();
  });
}

void BuyTodoPagerLogic::groupSelectToggled(int position) {
  TodoFoodGroupInfo* group = groupAt(position);
  if (!group) return;
  group->isSelect = !group->isSelect;
  // This change bypasses the controller, so no signal from it will refresh the views.
  rebuild();
}

void BuyTodoPagerLogic::groupReordered(int from, int to) {
  if (m_shopping) store([&] { m_shopping->typeFoodReorder(from, to); });
}

QString BuyTodoPagerLogic::groupName(int position) const {
  const TodoFoodGroupInfo* group = groupAt(position);
  return group ? group->name.value_or(QString()) : QString();
}

void BuyTodoPagerLogic::addToGroup(int position) {
  // Key 0 opens the sheet for a new line, where editLine() passes the key of an existing one.
  if (groupAt(position)) sheets().showAddBuyTodoDialog(0, groupName(position));
}

void BuyTodoPagerLogic::modifyGroup(int position) {
  if (groupAt(position)) sheets().showModifyTypeFoodTodoPop(position);
}

void BuyTodoPagerLogic::memberTapped(qint64 key) {
  if (!m_shopping) return;
  // Unlike lineTapped(), this ticks the line in edit mode too. A key whose line is gone finds
  // nothing and is ignored.
  if (TodoFoodInfo* line = m_shopping->lineByKey(key)) store([&] { m_shopping->updateFoodGroupItemState(*line); });
}

void BuyTodoPagerLogic::lineTapped(qint64 key) {
  if (!m_shopping) return;
  if (m_isEdit) {
    editLine(key);
    return;
  }
  if (TodoFoodInfo* line = m_shopping->lineByKey(key)) store([&] { m_shopping->updateSingFood(*line); });
}

void BuyTodoPagerLogic::recipeTapped(qint64 key) {
  if (!m_shopping) return;
  if (m_isEdit) {
    renameRecipe(key);
    return;
  }
  if (TodoRecipeInfo* group = m_shopping->recipeOfLine(key))
    store([&] { m_shopping->reversalAllRecipeDoneState(*group); });
}

void BuyTodoPagerLogic::renameRecipe(qint64 key) { sheets().showRecipeNameDialog(key); }

void BuyTodoPagerLogic::editLine(qint64 key) { sheets().showAddBuyTodoDialog(key); }

void BuyTodoPagerLogic::openPager(bool edit) {
  if (m_ports) AppPage::openBuyTodoPager(m_ports->navigator(), edit);
}

void BuyTodoPagerLogic::openRecipeAddToTodo() {
  if (m_ports) m_ports->navigator().open(u"/recipe_add_to_todo"_s);
}

void BuyTodoPagerLogic::openPantryPick() {
  if (m_ports)
    m_ports->navigator().openPage(AppPage::modulePage(u"pager/inventory/InventoryPage.qml"_s),
                                  {{u"pageType"_s, int(InventoryPageType::selectToBuyTodo)}});
}

void BuyTodoPagerLogic::openTodoAddToInventory() {
  runDetached(todo_add_to_inventory_view::showTodoAddToInventory(m_kit, m_shopping, m_pantry));
}

// ---------------------------------------------------------------- the home card

BuyTodoCardLogic::BuyTodoCardLogic(QObject* parent) : BuyTodoPagerLogic(parent) {}

// Two groups share a row, rounded up: 5 groups give (5 + 1) / 2 = 3 rows, 4 give 2. By recipe it
// counts the rows left by rowsOf(), the same list that cardEntry() indexes.
int BuyTodoCardLogic::cardRowCount(BuyTodoController& shopping) {
  if (shopping.isTypeFood()) return int((shopping.typeFoodList().size() + 1) / 2);
  return int(BuyTodoEntryModel::rowsOf(shopping.buyTodoInfoList()).size());
}

QVariantList BuyTodoCardLogic::cardCells(int row) const {
  QVariantList out;
  if (!m_shopping || row < 0) return out;
  const auto& groups = m_shopping->typeFoodList();
  // With 5 groups, row 2 runs from 4 to min(5, 6) and gives one cell, while row 3 starts at 6 and
  // gives none. toRow() gets the index in the whole list, the kind of position groupAt() expects.
  for (qsizetype i = 2 * qsizetype(row); i < std::min<qsizetype>(groups.size(), 2 * qsizetype(row) + 2); ++i)
    out << TodoFoodGroupModel::toMap(TodoFoodGroupModel::toRow(groups[i], int(i), m_pantry));
  return out;
}

QVariantMap BuyTodoCardLogic::cardEntry(int row) const {
  if (!m_shopping || row < 0) return {};
  const QList<BuyTodoEntryRow> rows = BuyTodoEntryModel::rowsOf(m_shopping->buyTodoInfoList());
  // The row counts the entries that gave a row, not the stored entries. One past the end, as after
  // a removal, gives an empty map.
  return row < rows.size() ? BuyTodoEntryModel::toMap(rows[row]) : QVariantMap();
}

QStringList BuyTodoCardLogic::menuItems() const {
  QStringList items{qtTrId("从计划添加"), qtTrId("从库存添加")};
  if (!isListEmpty()) items << qtTrId("加入库存") << qtTrId("编辑") << qtTrId("详情");
  return items;
}

// The menu hands back the translated text, so these ids must match those in menuItems(). A label
// that matches none does nothing.
void BuyTodoCardLogic::menuChosen(const QString& label) {
  if (label == qtTrId("从计划添加")) openRecipeAddToTodo();
  else if (label == qtTrId("从库存添加")) openPantryPick();
  else if (label == qtTrId("加入库存")) openTodoAddToInventory();
  else if (label == qtTrId("编辑")) openPager(true);
  else if (label == qtTrId("详情")) openPager(false);
}

void BuyTodoCardLogic::deleteTapped() {
  // The button stays in place while invisible; it acts only while done lines exist.
  if (isExistDone()) clearDone();
}

void BuyTodoCardLogic::deleteLongPressed() {
  // Opens the sheet for clearing the whole list, yet depends on done lines as a tap does, because
  // the button is invisible without them.
  if (isExistDone()) sheets().clearAllListShowDialog();
}
