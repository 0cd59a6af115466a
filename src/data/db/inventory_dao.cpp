/*
 * Turns each row of the pantry table into an InventoryInfo.
 */
#include "data/db/inventory_dao.h"

QList<InventoryInfo> InventoryDao::queryAllBean() {
  QList<InventoryInfo> out;
  for (const auto& row : m_table.select()) out << InventoryInfo::tableData(row);
  return out;
}
