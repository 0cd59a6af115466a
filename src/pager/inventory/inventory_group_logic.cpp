/*
 * Relays the pantry controller's list changes to the page and passes group moves on to it,
 * dropping moves without a pantry or without effect.
 */
#include "pager/inventory/inventory_group_logic.h"

void InventoryGroupLogic::setPantry(InventoryController* pantry) {
  if (m_pantry == pantry) return;
  if (m_pantry) disconnect(m_pantry, nullptr, this, nullptr);
  m_pantry = pantry;
  if (m_pantry) connect(m_pantry, &InventoryController::listsChanged, this, &InventoryGroupLogic::changed);
  Q_EMIT changed();
}

void InventoryGroupLogic::reorder(int from, int to) {
  if (!m_pantry || from < 0 || from == to) return;
  m_pantry->moveGroupInfo(from, to);
}
