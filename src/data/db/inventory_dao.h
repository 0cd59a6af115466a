#pragma once

#include "data/db/base_dao.h"
#include "data/info/inventory_info.h"

template <> struct RecordRow<InventoryInfo> {
  using Row = InventoryTableData;
  static constexpr DelType kKind = DelType::inventory;
  static Row toRow(const InventoryInfo& r) { return r.toTabData(); }
  static InventoryInfo fromRow(const Row& row) { return InventoryInfo::tableData(row); }
};

// The pantry items.
class InventoryDao : public BaseDao<InventoryInfo> {
public:
  using BaseDao::BaseDao;
  // Every item in table order; ordering is the pantry state holder's.
  QList<InventoryInfo> queryAllBean();
};
