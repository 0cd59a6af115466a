/*
 * Keeps the state of one pantry page and turns its clicks into calls on the controllers. A change
 * of controller, page type, search text or edit flag ends in reload, as do the controller's own
 * signals, and reload rebuilds the row model and announces the list. Marks live on the items
 * themselves, so the selection actions first collect them with selectList. Pantry writes go
 * through store, which reports whether they succeeded.
 */
#include "pager/inventory/inventory_logic.h"

#include "data/info/info_tr.h"
#include "view/kit/write_failure.h"
#include "view/popup/inventory_group_choice.h"

#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

InventoryLogic::InventoryLogic(QObject* parent) : QObject(parent) {}

// The old controller is disconnected first, so that its later signals no longer reload this page.
// The pointer is guarded and turns null when the controller is destroyed, which is why the methods
// here test it.
void InventoryLogic::setPantry(InventoryController* pantry) {
  if (m_pantry == pantry) return;
  if (m_pantry) disconnect(m_pantry, nullptr, this, nullptr);
  m_pantry = pantry;
  if (m_pantry) {
    connect(m_pantry, &InventoryController::listsChanged, this, &InventoryLogic::reload);
    connect(m_pantry, &InventoryController::pagerStateChanged, this, &InventoryLogic::reload);
  }
  Q_EMIT pantryChanged();
  reload();
}

void InventoryLogic::setPageType(int type) {
  // Numbers from outside are forced into the enum's range: -2 becomes inventoryPager and 9 becomes
  // show.
  const auto next = InventoryPageType(std::clamp(type, 0, int(InventoryPageType::show)));
  if (next == m_pageType) return;
  m_pageType = next;
  Q_EMIT stateChanged();
  reload();
}

void InventoryLogic::setSearchText(const QString& text) {
  if (text == m_searchText) return;
  m_searchText = text;
  Q_EMIT stateChanged();
  reload();
}

// The pick pages select at all times, the pantry page only in edit mode, and the others not at
// all, even if the edit flag is set.
bool InventoryLogic::selecting() const {
  switch (m_pageType) {
  case InventoryPageType::inventoryPager: return m_edit;
  case InventoryPageType::selectToBuyTodo:
  case InventoryPageType::selectToPlan: return true;
  case InventoryPageType::planList:
  case InventoryPageType::show: break;
  }
  return false;
}

void InventoryLogic::setEdit(bool on) {
  if (m_edit == on) return;
  m_edit = on;
  Q_EMIT stateChanged();
  reload();
}

// The rows are rebuilt before the signal, since listChanged also makes the count, the buy mark,
// the empty state and the load state be read again.
void InventoryLogic::reload() {
  m_model.rebuild(m_pantry, {listType(), selecting(), m_searchText});
  Q_EMIT listChanged();
}

QList<InventoryItem> InventoryLogic::selectList() const {
  QList<InventoryItem> out;
  if (!m_pantry) return out;
  // Read through the holder's read-only lists: the lists that may change drop the names a
  // search keeps.
  for (const auto& s : std::as_const(*m_pantry).showList())
    for (const auto& i : s.dataList)
      if (i->isSelect) out << i;
  // With A and B marked in the first section and C in the second, the result is C, B, A.
  std::reverse(out.begin(), out.end());
  return out;
}

// Marks left over while the page does not select are not counted.
int InventoryLogic::selectCount() const { return selecting() ? int(selectList().size()) : 0; }

// In the sections a marked item counts only while it is not used up; a used-up one counts through
// the used-up view. The const reference picks the read-only lists.
bool InventoryLogic::hasBuyMark() const {
  if (!m_pantry) return false;
  const InventoryController& pantry = *m_pantry;
  const auto& used = pantry.useUpShowInfo().dataList;
  if (std::any_of(used.begin(), used.end(), [](const InventoryItem& i) { return i->isSelect; })) return true;
  for (const auto& s : pantry.showList())
    for (const auto& i : s.dataList)
      if (i->isSelect && !i->isUseUp()) return true;
  return false;
}

// Entering edit mode leaves the marks alone. Leaving it clears them and then asks for a sync, if
// there is somewhere to ask.
void InventoryLogic::onEditClick() {
  const bool leaving = m_edit;
  setEdit(!m_edit);
  if (!leaving || !m_pantry) return;
  m_pantry->serAllSelect(false);
  if (m_syncs) m_syncs->request();
}

// The mark is changed on the item directly, so updateList has to follow to let the controller
// know.
void InventoryLogic::toggleMark(const QString& uid) {
  if (!m_pantry) return;
  if (const InventoryItem item = m_pantry->findByUid(uid)) {
    item->isSelect = !item->isSelect;
    m_pantry->updateList();
  }
}

// Gives a pointer into the controller's own lists, or null when nothing matches; use it at once
// and do not keep it. Any number but 1 to 3 means a normal section, found by its group. No group
// and a group with an empty name are different keys.
InventoryShowInfo* InventoryLogic::findSection(int sectionType, const QString& groupName, bool hasGroup) {
  if (!m_pantry) return nullptr;
  switch (sectionType) {
  case 1: return &m_pantry->useUpShowInfo();
  case 2: return &m_pantry->expiredShowInfo();
  case 3: return &m_pantry->expiringShowInfo();
  default: break;
  }
  const std::optional<QString> group = hasGroup ? std::optional<QString>(groupName) : std::nullopt;
  for (auto& s : m_pantry->showList())
    if (s.groupName() == group) return &s;
  return nullptr;
}

namespace {
// These numbers must agree with findSection and with the sectionType the rows carry.
InventoryType typeOfIndex(int index) {
  switch (index) {
  case 1: return InventoryType::useUp;
  case 2: return InventoryType::expired;
  case 3: return InventoryType::expiring;
  default: return InventoryType::normal;
  }
}
}  // namespace

void InventoryLogic::toggleOpen(int sectionType, const QString& groupName, bool hasGroup) {
  if (!m_pantry) return;
  m_pantry->toggleOpen(typeOfIndex(sectionType), hasGroup ? std::optional<QString>(groupName) : std::nullopt);
}

void InventoryLogic::allSelectOnClick(int sectionType, const QString& groupName, bool hasGroup) {
  if (InventoryShowInfo* s = findSection(sectionType, groupName, hasGroup)) m_pantry->allSelectOnClick(*s);
}

void InventoryLogic::setAllIsOpen(bool open) {
  if (m_pantry) m_pantry->setAllIsOpen(open);
}

void InventoryLogic::setAllSelect(bool select) {
  if (m_pantry) m_pantry->serAllSelect(select);
}

// Changes the marks alone; selectBuy and selectPlan call updateList after it.
void InventoryLogic::allUnselect() {
  for (const auto& i : selectList()) i->isSelect = false;
}

int InventoryLogic::selectBuy() {
  if (!m_pantry || !m_shopping) return 0;
  // The items are collected before the marks are cleared, as afterwards selectList would find
  // nothing.
  const QList<InventoryItem> items = selectList();
  const auto added = m_shopping->selectToBuyTodo(items);
  allUnselect();
  m_pantry->updateList();
  return int(added);
}

QStringList InventoryLogic::selectPlan() {
  QStringList uids;
  for (const auto& i : selectList()) uids << i->uid;
  allUnselect();
  if (m_pantry) m_pantry->updateList();
  return uids;
}

// The result lets a caller stop after a refused write, as delSelect does before it looks at the
// emptied list.
template <typename Fn> bool InventoryLogic::store(Fn&& write) {
  if (write_failure::guarded(m_dialogs, "pantry", std::forward<Fn>(write))) return true;
  if (m_pantry) m_pantry->updateList();
  return false;
}

// Without a readable answer from the picker nothing is moved.
void InventoryLogic::selectMove(const QVariant& choice) {
  const auto group = inventory_group_choice::read(choice);
  if (!group || !m_pantry) return;
  store([&] { m_pantry->changeListGroup(selectList(), *group); });
}

void InventoryLogic::selectUseUp() {
  if (m_pantry) store([&] { m_pantry->useUpList(selectList()); });
}

// A refused delete returns early, so the page stays in edit mode.
void InventoryLogic::delSelect() {
  if (!m_pantry) return;
  if (!store([&] { m_pantry->delList(selectList()); })) return;
  // Nothing left to select: edit mode ends without the clearing and sync of the edit button.
  if (m_pantry->listDataNull()) setEdit(false);
}

QString InventoryLogic::itemName(const QString& uid) const {
  const InventoryItem item = m_pantry ? m_pantry->findByUid(uid) : nullptr;
  return item ? item->name.value_or(QString()) : QString();
}

InventoryItemHandle* InventoryLogic::itemHandle(const QString& uid) const {
  const InventoryItem item = m_pantry ? m_pantry->findByUid(uid) : nullptr;
  // Without a parent the handle belongs to the script that asked for it.
  return item ? new InventoryItemHandle(item) : nullptr;
}

void InventoryLogic::deleteItem(const QString& uid) {
  if (!m_pantry) return;
  if (const InventoryItem item = m_pantry->findByUid(uid)) store([&] { m_pantry->del(item, true); });
}

// The new entry takes over the item's name but not its amount. False means that the item or the
// shopping list is missing, or that the write was refused.
bool InventoryLogic::addItemToShopping(const QString& uid) {
  const InventoryItem item = m_pantry ? m_pantry->findByUid(uid) : nullptr;
  if (!item || !m_shopping) return false;
  BuyTodoInfo entry;
  entry.type = BuyTodoInfo::kTypeSingle;
  entry.singFoodInfo = TodoFoodInfo{false, item->name.value_or(QString()), std::nullopt, {}, {}};
  return store([&] { m_shopping->addFoodToList(entry, u"inventory"_s); });
}

void InventoryLogic::moveItem(const QString& uid, const QVariant& choice) {
  const auto group = inventory_group_choice::read(choice);
  const InventoryItem item = m_pantry ? m_pantry->findByUid(uid) : nullptr;
  if (!group || !item) return;
  store([&] { m_pantry->changeListGroup({item}, *group); });
}

// Sorting is the first entry without a group but the second with one, so a position alone does not
// tell which action was picked.
QStringList InventoryLogic::headMenuItems(bool hasGroup) const {
  if (!hasGroup) return {infoTr(u"排序"_s)};
  return {infoTr(u"重命名"_s), infoTr(u"排序"_s), infoTr(u"删除"_s)};
}
