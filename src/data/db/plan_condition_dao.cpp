/*
 * Turns stored plan-condition rows into records, resolving the names of the tags and rules their
 * terms mention. The full load answers names from maps filled in bulk, while recordOf goes through
 * nameLookup, which queries per term. Terms that cannot be parsed raise JsonTypeError: the
 * tolerant reads catch it, log the rule and go on, and the sync side sends such a row with its
 * expression untouched.
 */
#include "data/db/plan_condition_dao.h"

#include "data/db/tag_dao.h"

#include "base/json/json_util.h"
#include "base/service/i_logger.h"

#include <QHash>

using namespace Qt::StringLiterals;

QList<PlanConditionInfo> PlanConditionDao::queryAllBean() {
  // The names the terms show come from one read of each table, not one query per term.
  const std::vector<PlanConditionTableData> rows = m_table.select();
  // Filled from all rows before any is parsed, so a term can name a rule that comes later in the
  // table or is itself unreadable.
  QHash<QString, QString> ruleNames;
  for (const auto& row : rows) ruleNames.insert(row.uid, row.name.value_or(QString()));
  // Stays unset until the first tag term asks, so rules without tag terms cost no read of the tag
  // table. The lookups below refer to these locals and must not outlive this call.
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
  for (const auto& row : rows) {
    // A rule that cannot be read stays stored as it is, out of the lists and the plan runs;
    // the user's other rules work on.
    try {
      out << PlanConditionInfo::newTableData(row, names);
    } catch (const JsonTypeError& e) {
      logUnreadable(row, e);
    }
  }
  return out;
}

std::optional<PlanConditionInfo> PlanConditionDao::queryReadable(const QString& uid) {
  try {
    return queryBean(uid);
  } catch (const JsonTypeError& e) {
    // The row is read again because the exception does not carry it; if it is gone by now, nothing
    // is logged.
    if (auto row = m_table.selectByKey(uid)) logUnreadable(*row, e);
    return std::nullopt;
  }
}

void PlanConditionDao::logUnreadable(const PlanConditionTableData& row, const std::exception& e) {
  ILogger::ifRegistered([&](ILogger& log) {
    log.warning(u"plan condition %1 left out: "_s.arg(row.uid) + QString::fromUtf8(e.what()));
  });
}

std::optional<PlanConditionReceive> RecordRow<PlanConditionInfo>::plainReceive(const PlanConditionTableData& row) {
  // Only a rule whose terms cannot be read: it goes out as stored, not dropping the sync.
  try {
    (void)PlanConditionInfo::jsonToPlanConditionInfoList(row.expression, {});
    return std::nullopt;
  } catch (const JsonTypeError&) {
  }
  // newTableData would throw on the bad terms, so it gets a copy with an empty list, and the
  // stored text is put back on the wire record afterwards. The other fields still take the usual
  // conversion.
  PlanConditionTableData readable = row;
  readable.expression = u"[]"_s;
  PlanConditionReceive wire = PlanConditionInfo::newTableData(readable, {}).toReceive();
  wire.expression = row.expression;
  return wire;
}

void PlanConditionDao::updateFutureBeans(QList<PlanConditionInfo>& records) {
  for (auto& r : records) updateBean(r, false);
}

// The result points at the database and at m_table, so it must not be used after they are gone. A
// rule without a name gives an empty string; only a missing row gives nullopt.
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
