/*
 * Turns the pantry's sections into two lists of rows and passes drops back to the pantry. The
 * choice is kept as a group name, not an index, and chosenSection() looks it up afresh for each
 * reader, so it follows a section that moves. Setting the pantry or the item chooses anew, while
 * later list changes only emit changed and leave the choice alone.
 */
#include "pager/inventory/inventory_sort_logic.h"

#include "data/info/info_tr.h"

using namespace Qt::StringLiterals;

void InventorySortLogic::setPantry(InventoryController* pantry) {
  if (m_pantry == pantry) return;
  // Without this a replaced pantry would go on emitting changed here.
  if (m_pantry) disconnect(m_pantry, nullptr, this, nullptr);
  m_pantry = pantry;
  if (m_pantry) connect(m_pantry, &InventoryController::listsChanged, this, &InventorySortLogic::changed);
  chooseFirst();
  Q_EMIT changed();
}

void InventorySortLogic::setItemUid(const QString& uid) {
  if (m_itemUid == uid) return;
  m_itemUid = uid;
  chooseFirst();
  Q_EMIT changed();
}

// An item that isn't found leaves m_group empty, which stands for the no-group section. Both
// setters call this, so they may run in either order.
void InventorySortLogic::chooseFirst() {
  m_group.reset();
  if (!m_pantry) return;
  if (const InventoryItem item = m_pantry->findByUid(m_itemUid))
    for (const auto& s : m_pantry->showList())
      if (s.groupName() == item->group) m_group = s.groupName();
}

// Falls back to the first section when no section has the chosen group, and to null for an empty
// list. The pointer leads into the pantry's list, so it must not be kept across a change of that
// list.
InventoryShowInfo* InventorySortLogic::chosenSection() const {
  if (!m_pantry) return nullptr;
  for (auto& s : m_pantry->showList())
    if (s.groupName() == m_group) return &s;
  return m_pantry->showList().isEmpty() ? nullptr : &m_pantry->showList().first();
}

int InventorySortLogic::chosen() const {
  const InventoryShowInfo* c = chosenSection();
  if (!c) return -1;
  const auto& list = m_pantry->showList();
  for (qsizetype i = 0; i < list.size(); ++i)
    if (&list[i] == c) return int(i);
  return -1;
}

QVariantList InventorySortLogic::leftRows() const {
  QVariantList out;
  if (!m_pantry) return out;
  const InventoryShowInfo* c = chosenSection();
  for (const auto& s : m_pantry->showList())
    out << QVariantMap{{u"title"_s, s.groupInfo ? s.groupName().value_or(QString()) : infoTr(u"未分组"_s)},
                       {u"highlighted"_s, c == &s},
                       {u"draggable"_s, s.groupInfo != nullptr}};
  return out;
}

QVariantList InventorySortLogic::rightRows() const {
  QVariantList out;
  const InventoryShowInfo* c = chosenSection();
  if (!c) return out;
  for (const auto& i : c->dataList) out << QVariantMap{{u"title"_s, i->name.value_or(QString())}};
  return out;
}

QString InventorySortLogic::rightHeader() const {
  const InventoryShowInfo* c = chosenSection();
  if (!c || c->dataList.isEmpty()) return {};
  return c->groupInfo ? c->groupName().value_or(QString()) : infoTr(u"未分组"_s);
}

void InventorySortLogic::choose(int index) {
  if (!m_pantry || index < 0 || index >= m_pantry->showList().size()) return;
  m_group = m_pantry->showList()[index].groupName();
  Q_EMIT changed();
}

void InventorySortLogic::leftReorder(int from, int to) {
  // Nothing goes above the no-group section.
  if (!m_pantry || to <= 0 || from <= 0) return;
  // Rows count the no-group section as 0 and groups leave it out: a drop from row 3 to row 1 moves
  // group 2 to 0.
  m_pantry->moveGroupInfo(from - 1, to - 1);
  Q_EMIT changed();
}

void InventorySortLogic::rightReorder(int from, int to) {
  InventoryShowInfo* c = chosenSection();
  if (!c || from == to) return;
  m_pantry->moveInventoryInfo(*c, from, to);
  Q_EMIT changed();
}
