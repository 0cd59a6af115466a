#pragma once

#include "data/db/base_dao.h"
#include "data/info/plan_condition_info.h"

template <> struct RecordRow<PlanConditionInfo> {
  using Row = PlanConditionTableData;
  static constexpr DelType kKind = DelType::planCondition;
  static Row toRow(const PlanConditionInfo& r) { return r.toTabData(); }
};

// The rules from which plans are generated; a rule read from its row resolves the names of
// its terms (tags and other rules) from this database.
class PlanConditionDao : public BaseDao<PlanConditionInfo> {
public:
  using BaseDao::BaseDao;

  QList<PlanConditionInfo> queryAllBean();
  // Stores rules from the server as they are (never stamped), one after another.
  void updateFutureBeans(QList<PlanConditionInfo>& records);
  // The name lookups used when a rule's expression is read.
  ConditionNameLookup nameLookup();

protected:
  PlanConditionInfo recordOf(const PlanConditionTableData& row) override;
};
