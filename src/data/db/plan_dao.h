#pragma once

#include "data/db/base_dao.h"
#include "data/info/plan_info.h"

#include <map>

template <> struct RecordRow<PlanInfo> {
  using Row = PlanTableData;
  static constexpr DelType kKind = DelType::plan;
  static Row toRow(const PlanInfo& r) { return r.toTabData(); }
  static PlanInfo fromRow(const Row& row) { return PlanInfo::tableData(row); }
};

// Plan entries: loading grouped by day with repair of meal-time heads, name search,
// meal-time renames and picture rewrites.
class PlanDao : public BaseDao<PlanInfo> {
public:
  using BaseDao::BaseDao;

  // Day key → that day's entries, heads carrying their recipe entries; both sorted by
  // order key as decimal numbers. Duplicate heads are deleted and missing heads created,
  // both stamped.
  std::map<qint64, QList<PlanInfo>> getAllPlan();
  // The same read without writing (any thread, read-only connections): the duplicate heads
  // are left out and named in duplicateHeads; a missing head stands in its day, without uid
  // yet, carrying its recipes and the key it takes. repairAllPlan writes both repairs.
  struct AllPlan {
    std::map<qint64, QList<PlanInfo>> days;
    QStringList duplicateHeads;
    // The days holding a head still to be created.
    QList<qint64> daysMissingHeads;
  };
  AllPlan readAllPlan();
  // Deletes the duplicate heads and creates the missing ones (both stamped, in one
  // transaction); the created heads take their uids and stamps in `read`.
  void repairAllPlan(AllPlan& read);
  // Deletes the row and its tombstone in one transaction; the tombstone is inserted
  // without de-duplication.
  void delBean(const QString& uid, bool stamp = true) override;
  // Rewrites the entry's pictures with a fresh stamp; nothing else changes.
  void updatePlanImages(const PlanInfo& info);
  // Entries holding a picture reference not uploaded yet ("local_" exactly).
  QList<PlanInfo> getNoUploadPlanList();
  // Entries whose recipe name holds any word (literal match), ranked by the title score.
  QList<PlanInfo> searchPlanName(const QStringList& words);
  // Renames a meal time in every entry, stamped.
  void updatePlanMealName(const QString& oldName, const QString& newName);
  qint64 queryAllBeanCount() { return m_table.count(); }
};
