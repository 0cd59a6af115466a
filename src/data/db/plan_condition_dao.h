#pragma once

#include "data/db/base_dao.h"
#include "data/info/plan_condition_info.h"

template <> struct RecordRow<PlanConditionInfo> {
  using Row = PlanConditionTableData;
  static constexpr DelType kKind = DelType::planCondition;
  static Row toRow(const PlanConditionInfo& r) { return r.toTabData(); }
  static std::optional<PlanConditionReceive> plainReceive(const Row& row);
};

// The rules from which plans are generated; a rule read from its row resolves the names of
// its terms (tags and other rules) from this database.
class PlanConditionDao : public BaseDao<PlanConditionInfo> {
public:
  using BaseDao::BaseDao;

  // The readable rules; one whose terms cannot be read is logged and left out (and stored on).
  QList<PlanConditionInfo> queryAllBean();
  // queryBean, with a rule that cannot be read as none.
  std::optional<PlanConditionInfo> queryReadable(const QString& uid);
  // Stores rules from the server as they are (never stamped), one after another.
  void updateFutureBeans(QList<PlanConditionInfo>& records);
  // The name lookups used when a rule's expression is read.
  ConditionNameLookup nameLookup();

protected:
  PlanConditionInfo recordOf(const PlanConditionTableData& row) override;

private:
  static void logUnreadable(const PlanConditionTableData& row, const std::exception& e);
};
