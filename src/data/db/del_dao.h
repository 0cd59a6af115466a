#pragma once

#include "data/db/table_access.h"
#include "data/info/del_info.h"

#include <QStringList>

#include <map>

// What a sent sync request carried for tombstones: its bound and, per kind, the list sent
// (a kind without a list was not sent).
struct SentDeletions {
  qint64 localMaxUsn = 0;
  std::map<DelType, QStringList> lists;
};

// The tombstone table: de-duplicated writes, deletion lists for the sync, and clearing of
// the tombstones a sync has delivered.
class DelDao {
public:
  explicit DelDao(MyDatabase& db) : m_db(db), m_table(db) {}

  // Writes the tombstone, keeping one row per (type, del_uid): a repeat moves the first row
  // to the new usn and time and drops the others. Gives the new row id, or the number of
  // rows updated. Runs in one transaction, nested in the caller's.
  qint64 addBean(DelInfo& info, bool stamp = true);
  // Inserts without the de-duplication (the plan entries' deletes).
  qint64 insertDirect(const DelInfo& info);
  // The distinct deleted uids of one kind, in text order.
  QStringList getDelList(DelType type);
  // Removes, in one transaction, each sent tombstone whose usn is within the sent bound.
  void clearSyncOk(const SentDeletions& sent);
  qint64 queryMaxUsn() { return m_table.maxUsn(); }
  std::vector<DelTableData> queryAll() { return m_table.select(); }

private:
  MyDatabase& m_db;
  TableAccess<DelTableData> m_table;
};
