#include "data/db/plan_condition_dao.h"

#include "data/db/tag_dao.h"

QList<PlanConditionInfo> PlanConditionDao::queryAllBean() {
  QList<PlanConditionInfo> out;
  for (const auto& row : m_table.select()) out << recordOf(row);
  return out;
}

void PlanConditionDao::updateFutureBeans(QList<PlanConditionInfo>& records) {
  for (auto& r : records) updateBean(r, false);
}

ConditionNameLookup PlanConditionDao::nameLookup() {
  MyDatabase* db = &m_db;
  TableAccess<PlanConditionTableData>* table = &m_table;
  return ConditionNameLookup{
      [db](const QString& tagUid) -> std::optional<QString> {
        if (auto tag = db->tagDao().BaseDao<TagInfo>::queryBean(tagUid)) return tag->tagName;
        return std::nullopt;
      },
      [table](const QString& conditionUid) -> std::optional<QString> {
        if (auto row = table->selectByKey(conditionUid)) return row->name.value_or(QString());
        return std::nullopt;
      }};
}

PlanConditionInfo PlanConditionDao::recordOf(const PlanConditionTableData& row) {
  return PlanConditionInfo::newTableData(row, nameLookup());
}
