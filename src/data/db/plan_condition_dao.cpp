#include "data/db/plan_condition_dao.h"

#include "data/db/tag_dao.h"

#include <QHash>

QList<PlanConditionInfo> PlanConditionDao::queryAllBean() {
  // The names the terms show come from one read of each table, not one query per term.
  const std::vector<PlanConditionTableData> rows = m_table.select();
  QHash<QString, QString> ruleNames;
  for (const auto& row : rows) ruleNames.insert(row.uid, row.name.value_or(QString()));
  std::optional<QHash<QString, QString>> tagNames;
  MyDatabase* db = &m_db;
  const ConditionNameLookup names{[&tagNames, db](const QString& tagUid) -> std::optional<QString> {
                                    if (!tagNames) {
                                      tagNames.emplace();
                                      for (const auto& tag : db->tagDao().table().select())
                                        tagNames->insert(tag.uid, tag.tagName);
                                    }
                                    const auto found = tagNames->constFind(tagUid);
                                    if (found == tagNames->constEnd()) return std::nullopt;
                                    return *found;
                                  },
                                  [&ruleNames](const QString& conditionUid) -> std::optional<QString> {
                                    const auto found = ruleNames.constFind(conditionUid);
                                    if (found == ruleNames.constEnd()) return std::nullopt;
                                    return *found;
                                  }};
  QList<PlanConditionInfo> out;
  for (const auto& row : rows) out << PlanConditionInfo::newTableData(row, names);
  return out;
}

void PlanConditionDao::updateFutureBeans(QList<PlanConditionInfo>& records) {
  for (auto& r : records) updateBean(r, false);
}

ConditionNameLookup PlanConditionDao::nameLookup() {
  MyDatabase* db = &m_db;
  TableAccess<PlanConditionTableData>* table = &m_table;
  return ConditionNameLookup{[db](const QString& tagUid) -> std::optional<QString> {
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
