/*
 * Notes rows by uid and usn before an answer is written and lifts them afterwards. Synced fixes
 * the order of the eight tables, and the lists in Pending are matched to tables by position alone,
 * so collect, raise, add and forget must all go through it.
 */
#include "sync/sync_restamp.h"

#include "data/db/table_access.h"

#include <type_traits>

using namespace Qt::StringLiterals;

namespace {
template <typename Row> QList<QPair<QString, qint64>> rowsAbove(MyDatabase& db, qint64 usn) {
  QList<QPair<QString, qint64>> out;
  for (const Row& row : TableAccess<Row>(db).select(u"\"usn\" > ?"_s, {usn}, {})) out.append({row.uid, row.usn});
  return out;
}

template <typename Row> void raiseRows(MyDatabase& db, const QList<QPair<QString, qint64>>& rows, qint64 serverMaxUsn) {
  TableAccess<Row> table(db);
  for (const auto& [uid, usn] : rows) {
    // With serverMaxUsn 120, a row noted at 125 is left alone and one noted at 118 gets 121.
    if (usn > serverMaxUsn) continue;
    TableCompanion<Row> c;
    c.set(&Row::usn, serverMaxUsn + 1);
    // The usn condition skips a row whose usn has changed since it was noted, and makes a uid
    // noted twice harmless.
    table.update(c.toColumns(), TableAccess<Row>::keyIs() + u" AND \"usn\" = ?"_s, {uid, usn});
  }
}

template <typename... Rows> struct Tables {
  template <typename Row> static constexpr size_t indexOf() {
    size_t i = 0;
    // The count of tables stands for "not found", so at() in add and forget throws for a foreign
    // row type.
    size_t found = sizeof...(Rows);
    ((found = std::is_same_v<Row, Rows> ? i : found, ++i), ...);
    return found;
  }
  static void collect(MyDatabase& db, qint64 usn, SyncRestamp::Pending& p) {
    (p.tables.push_back(rowsAbove<Rows>(db, usn)), ...);
  }
  static void raise(MyDatabase& db, const SyncRestamp::Pending& p, qint64 s) {
    size_t i = 0;
    (raiseRows<Rows>(db, p.tables.at(i++), s), ...);
  }
};
using Synced = Tables<RecipeTableData, ExperienceTableData, RecipeTagLinkTableData, TagTableData, InventoryTableData,
                      PlanConditionTableData, PlanTableData, OtherTableData>;
}  // namespace

bool SyncRestamp::Pending::empty() const {
  for (const auto& t : tables)
    if (!t.isEmpty()) return false;
  return true;
}

template <typename Row> void SyncRestamp::Pending::add(const QString& uid, qint64 usn) {
  tables.at(Synced::indexOf<Row>()).append({uid, usn});
}

template <typename Row> void SyncRestamp::Pending::forget(const QString& uid) {
  tables.at(Synced::indexOf<Row>()).removeIf([&uid](const QPair<QString, qint64>& row) { return row.first == uid; });
}

// The template bodies are visible only here, so another row type used elsewhere needs its own
// instantiation.
template void SyncRestamp::Pending::add<OtherTableData>(const QString&, qint64);
template void SyncRestamp::Pending::forget<OtherTableData>(const QString&);

SyncRestamp::Pending SyncRestamp::collect(MyDatabase& db, qint64 aboveUsn) {
  Pending p;
  Synced::collect(db, aboveUsn, p);
  return p;
}

void SyncRestamp::raise(MyDatabase& db, const Pending& pending, qint64 serverMaxUsn) {
  // Also covers a default Pending, which has no table lists for at() to find.
  if (pending.empty()) return;
  Synced::raise(db, pending, serverMaxUsn);
}
