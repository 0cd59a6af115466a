/*
 * Keeps the table of deletion marks that a sync sends out and later clears. addBean looks up the
 * kind and uid first and restamps what it finds, while insertDirect adds a row unchecked, so the
 * other methods must cope with several rows for one uid. getDelList therefore gives each uid once,
 * and clearSyncOk deletes every matching row up to the usn bound of the request.
 */
#include "data/db/del_dao.h"

#include "sync/usn_source.h"

using namespace Qt::StringLiterals;

namespace {
using D = DelTableData;
const QString kOfKind = RowMap::quotedColumn(&D::type) + u" = ? AND "_s + RowMap::quotedColumn(&D::delUid) + u" = ?"_s;
}  // namespace

qint64 DelDao::addBean(DelInfo& info, bool stamp) {
  // The stamp goes into the caller's object before the transaction opens, so info keeps it even
  // when the write fails.
  if (stamp) {
    info.usn = SyncUsn::next();
    info.updateTime = MicroTime::now();
  }
  return m_db.transaction([&]() -> qint64 {
    const auto rows = m_table.select(kOfKind, {info.type, info.delUid});
    if (rows.empty()) return m_table.insert(info.toDelTableData());
    for (std::size_t i = 1; i < rows.size(); ++i) m_table.remove(TableAccess<DelTableData>::keyIs(), {rows[i].uid});
    DelTableCompanion restamp;
    restamp.set(&DelTableData::usn, info.usn).set(&DelTableData::updateTime, info.updateTime);
    return m_table.update(restamp.toColumns(), TableAccess<DelTableData>::keyIs(), {rows.front().uid});
  });
}

qint64 DelDao::insertDirect(const DelInfo& info) { return m_table.insert(info.toDelTableData()); }

QStringList DelDao::getDelList(DelType type) {
  QStringList out;
  try {
    const QString delUid = RowMap::quotedColumn(&D::delUid);
    auto st = m_db.prepare(u"SELECT DISTINCT "_s + delUid + u" FROM "_s + TableAccess<D>::name() + u" WHERE "_s +
                           RowMap::quotedColumn(&D::type) + u" = ? ORDER BY "_s + delUid + u" ASC"_s);
    st->bind(1, static_cast<int64_t>(type));
    while (st->executeStep()) out << QString::fromStdString(st->getColumn(0).getString());
  } catch (const SQLite::Exception& e) {
    throw DatabaseError(e.what(), e.getErrorCode());
  }
  return out;
}

void DelDao::clearSyncOk(const SentDeletions& sent) {
  static constexpr DelType kOrder[] = {DelType::plan, DelType::recipe,        DelType::experience,   DelType::inventory,
                                       DelType::tag,  DelType::recipeTagLink, DelType::planCondition};
  m_db.transaction([&] {
    for (const DelType kind : kOrder) {
      const auto it = sent.lists.find(kind);
      if (it == sent.lists.end()) continue;
      QStringList uids = it->second;
      uids.removeDuplicates();
      // A row stamped above the bound stays for a later sync: with a bound of 40, a row at usn 41
      // is kept.
      for (const auto& uid : uids)
        m_table.remove(kOfKind + u" AND "_s + RowMap::quotedColumn(&D::usn) + u" <= ?"_s,
                       {static_cast<qint64>(kind), uid, sent.localMaxUsn});
    }
  });
}
