/*
 * Runs the two sheets that carry picked entries between the shopping list and the pantry. Each
 * logic object reads its entries from the controller it follows, flips the selection flags on that
 * controller's own entries, and passes the ticked ones to the other controller in confirm(). The
 * opener coroutines create a logic object, give it both controllers and keep it alive until the
 * sheet's route has closed. TransferSheets starts the same coroutines for QML without waiting for
 * them.
 */
#include "todo_add_to_inventory_view.h"

#include "app/navigation/app_page.h"
#include "base/task/unhandled_task_error.h"
#include "view/kit/dialog_kit.h"

#include <memory>

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------- shopping → pantry

TodoAddToInventoryLogic::TodoAddToInventoryLogic(QObject* parent) : QObject(parent) {}

TodoAddToInventoryLogic::TodoAddToInventoryLogic(Telemetry* telemetry, QObject* parent)
    : QObject(parent), m_telemetry(telemetry) {}

void TodoAddToInventoryLogic::setShopping(BuyTodoController* shopping) {
  if (m_shopping == shopping) return;
  // Dropped before the pointer changes, or the previous controller would go on triggering
  // changed() here. On the first call the connection is empty and this does nothing.
  QObject::disconnect(m_follow);
  m_shopping = shopping;
  // The holder names every rebuild of its views here; the groups are read afresh.
  if (shopping) m_follow = connect(shopping, &BuyTodoController::isTypeFoodChanged, this, &TodoAddToInventoryLogic::changed);
  Q_EMIT inputsChanged();
  // groups and selectCount notify through changed(), so inputsChanged() alone would leave their
  // bindings on the old controller's values.
  Q_EMIT changed();
}

QVariantList TodoAddToInventoryLogic::groups() const {
  QVariantList rows;
  if (!m_shopping) return rows;
  // The list comes back as a mutable reference; as_const keeps the loop from detaching it, which
  // would copy a shared list just for reading.
  for (const TodoFoodGroupInfo& g : std::as_const(m_shopping->typeFoodList()))
    rows << QVariantMap{{u"name"_s, g.name.value_or(QString())},
                        {u"amount"_s, g.proportion()},
                        {u"isSelect"_s, g.isSelect}};
  return rows;
}

int TodoAddToInventoryLogic::selectCount() const {
  if (!m_shopping) return 0;
  const auto& list = m_shopping->typeFoodList();
  return int(std::count_if(list.begin(), list.end(), [](const TodoFoodGroupInfo& g) { return g.isSelect; }));
}

void TodoAddToInventoryLogic::toggle(int index) {
  // The index counts rows of the current list: with three groups, -1 and 3 are both ignored.
  if (!m_shopping || index < 0 || index >= m_shopping->typeFoodList().size()) return;
  // A reference, not a copy: the flag has to land in the controller's list, where groups(),
  // selectCount() and confirm() read it. Writing the field emits nothing by itself, hence the
  // signal below.
  TodoFoodGroupInfo& group = m_shopping->typeFoodList()[index];
  group.isSelect = !group.isSelect;
  Q_EMIT changed();
}

bool TodoAddToInventoryLogic::confirm() {
  if (!m_shopping || !m_pantry) return false;
  // The picks are copied before either controller is changed, so the store and the removal work on
  // the same groups.
  QList<TodoFoodGroupInfo> picked;
  for (const TodoFoodGroupInfo& g : std::as_const(m_shopping->typeFoodList()))
    if (g.isSelect) picked << g;
  if (picked.isEmpty()) return false;
  // The pantry is written first, so a failed store returns while the groups are still on the
  // shopping list. Removing first could lose them from both places.
  try {
    m_pantry->addTodoFoodToInventory(picked);
  } catch (const std::exception& e) {
    // Telemetry is optional: it is null with the plain constructor or once the object is gone, and
    // the return value still tells of the failure.
    if (m_telemetry) m_telemetry->error(u"shopping to pantry"_s, e);
    return false;
  }
  try {
    m_shopping->removeFoodList(picked);
  } catch (const std::exception& e) {
    // The pantry holds the groups and the list no longer shows them; only the list's save
    // failed, and the next change of the list stores it.
    if (m_telemetry) m_telemetry->error(u"shopping to pantry removal"_s, e);
  }
  // True even when the removal threw, because the pantry step is complete by then. False is kept
  // for calls that ended before or in that step.
  return true;
}

// ---------------------------------------------------------------- used up → shopping

AddInventoryToTodoLogic::AddInventoryToTodoLogic(QObject* parent) : QObject(parent) {}

AddInventoryToTodoLogic::AddInventoryToTodoLogic(Telemetry* telemetry, QObject* parent)
    : QObject(parent), m_telemetry(telemetry) {}

void AddInventoryToTodoLogic::setPantry(InventoryController* pantry) {
  if (m_pantry == pantry) return;
  QObject::disconnect(m_follow);
  m_pantry = pantry;
  if (pantry) m_follow = connect(pantry, &InventoryController::listsChanged, this, &AddInventoryToTodoLogic::rebuild);
  // Called for a null pantry too, which empties the model. It also emits changed(), so selectCount
  // and isEmpty are read again.
  rebuild();
  Q_EMIT inputsChanged();
}

void AddInventoryToTodoLogic::rebuild() {
  QList<InventoryRow> rows;
  if (m_pantry)
    rows = InventoryListModel::sectionRows(*m_pantry, m_pantry->useUpShowInfo(),
                                           {InventoryListType::pop, true, QString()}, false);
  // Only rows of kind items stay; any other kind that sectionRows produces is dropped before the
  // model sees it.
  rows.removeIf([](const InventoryRow& r) { return r.kind != InventoryRow::items; });
  m_model.setRows(std::move(rows));
  Q_EMIT changed();
}

QList<InventoryItem> AddInventoryToTodoLogic::picked() const {
  QList<InventoryItem> out;
  if (!m_pantry) return out;
  for (const InventoryItem& item : std::as_const(m_pantry->useUpShowInfo().dataList))
    if (item->isSelect) out << item;
  return out;
}

int AddInventoryToTodoLogic::selectCount() const { return int(picked().size()); }

// Looks at the whole used-up list, not at the ticks; without a pantry the sheet counts as empty.
bool AddInventoryToTodoLogic::isEmpty() const { return !m_pantry || m_pantry->useUpShowInfo().dataList.isEmpty(); }

void AddInventoryToTodoLogic::toggle(const QString& uid) {
  if (!m_pantry) return;
  for (const InventoryItem& item : std::as_const(m_pantry->useUpShowInfo().dataList)) {
    if (item->uid != uid) continue;
    // The item is reached through ->, so this changes the pantry's own entry although the loop
    // variable is const. picked() later reads the same flag.
    item->isSelect = !item->isSelect;
    // The pantry list shows the same marks.
    m_pantry->updateList();
    return;
  }
}

int AddInventoryToTodoLogic::confirm() {
  if (!m_shopping || !m_pantry) return 0;
  const QList<InventoryItem> items = picked();
  // 0 stands for nothing ticked or a missing controller, which keeps it apart from the -1 of a
  // failed store.
  if (items.isEmpty()) return 0;
  qsizetype added = 0;
  try {
    added = m_shopping->selectToBuyTodo(items);
  } catch (const std::exception& e) {
    if (m_telemetry) m_telemetry->error(u"used up to shopping"_s, e);
    added = -1;
  }
  // The holder cleared the marks: the pantry list drops them too.
  m_pantry->updateList();
  return int(added);
}

// ---------------------------------------------------------------- openers

namespace todo_add_to_inventory_view {

namespace {
// Head and body get the same logic object, so a tick in one shows in the other's counts. The
// pointer is not owned here: the caller must keep the object alive until this task completes.
QCoro::Task<void> showHeadSheet(QPointer<DialogKit> kit, QObject* logic, const QString& body, const QString& head) {
  const QVariantMap properties{{u"logic"_s, QVariant::fromValue(logic)}};
  const int route = kit->showCupBottomHeadSheet(AppPage::modulePage(body), AppPage::modulePage(head), properties,
                                                properties);
  auto closed = kit->waitForRoute(route);
  co_await std::move(closed);
}
}  // namespace

QCoro::Task<void> showTodoAddToInventory(QPointer<DialogKit> kit, QPointer<BuyTodoController> shopping,
                                         QPointer<InventoryController> pantry) {
  if (!kit || !shopping || !pantry) co_return;
  // The coroutine frame owns the logic, so it outlives the suspension below and is deleted only
  // after the sheet has closed.
  auto logic = std::make_unique<TodoAddToInventoryLogic>(kit->telemetry());
  logic->setShopping(shopping);
  logic->setPantry(pantry);
  auto shown = showHeadSheet(kit, logic.get(), u"view/popup/TodoAddToInventoryBody.qml"_s,
                             u"view/popup/TodoAddToInventoryHead.qml"_s);
  co_await std::move(shown);
}

QCoro::Task<void> showAddInventoryToTodo(QPointer<DialogKit> kit, QPointer<BuyTodoController> shopping,
                                         QPointer<InventoryController> pantry) {
  if (!kit || !shopping || !pantry) co_return;
  auto logic = std::make_unique<AddInventoryToTodoLogic>(kit->telemetry());
  logic->setShopping(shopping);
  // Fills the model at once, so the rows are in place before the sheet is shown.
  logic->setPantry(pantry);
  auto shown = showHeadSheet(kit, logic.get(), u"view/popup/AddInventoryToTodoBody.qml"_s,
                             u"view/popup/AddInventoryToTodoHead.qml"_s);
  co_await std::move(shown);
}

}  // namespace todo_add_to_inventory_view

void TransferSheets::setDialogs(DialogKit* kit) {
  m_kit = kit;
  Q_EMIT inputsChanged();
}

void TransferSheets::setShopping(BuyTodoController* shopping) {
  m_shopping = shopping;
  Q_EMIT inputsChanged();
}

void TransferSheets::setPantry(InventoryController* pantry) {
  m_pantry = pantry;
  Q_EMIT inputsChanged();
}

void TransferSheets::showTodoAddToInventory() {
  // Returns to QML right away. The coroutine holds its own copies of the three pointers, so
  // setting other inputs later does not affect an open sheet; a null one ends it before anything
  // is shown.
  runDetached(todo_add_to_inventory_view::showTodoAddToInventory(m_kit, m_shopping, m_pantry));
}

void TransferSheets::showAddInventoryToTodo() {
  runDetached(todo_add_to_inventory_view::showAddInventoryToTodo(m_kit, m_shopping, m_pantry));
}
