#pragma once

#include "data/db/table_access.h"
#include "data/info/del_info.h"
#include "data/info/sync_net_info.h"
#include "data/info/usn_source.h"

#include <QList>
#include <QStringList>

#include <functional>

class DelDao;

namespace Stamp {
// A local stamp: the session's next usn (taken first, so a failure leaves the record as it
// was) and now.
inline void apply(SyncNetInfo& record) {
  const qint64 usn = SyncUsn::next();
  record.usn = usn;
  record.updateTime = MicroTime::now();
}
}  // namespace Stamp

// How a synced record meets its row: the row type, both conversions and its tombstone kind;
// optionally plainReceive(row), the wire record of a row that the round trip through its
// record leaves as it is (none for any other row).
template <typename Record> struct RecordRow;

// The common members of the synced-table data access objects: stamped add, update and
// delete with tombstones, the list forms, and the two sync queries.
template <typename Record> class BaseDao {
public:
  using Traits = RecordRow<Record>;
  using Row = typename Traits::Row;
  using Receive = decltype(std::declval<const Record&>().toReceive());

  explicit BaseDao(MyDatabase& db) : m_db(db), m_table(db) {}
  virtual ~BaseDao() = default;

  // Inserts the record (stamped with the flag on, the stamp also set in the caller's
  // record); gives the new row id. A uid already stored is refused by the database.
  virtual qint64 addBean(Record& record, bool stamp = true) {
    if (stamp) Stamp::apply(record);
    return m_table.insert(Traits::toRow(record));
  }

  // Inserts the record or replaces the row with its uid, as one atomic upsert.
  virtual void updateBean(Record& record, bool stamp = true) {
    if (stamp) Stamp::apply(record);
    m_table.upsert(Traits::toRow(record));
  }

  // Deletes the row; with the flag on, writes its tombstone in the same transaction (even
  // when no row was there).
  virtual void delBean(const QString& uid, bool stamp = true) {
    m_db.transaction([&] {
      m_table.remove(TableAccess<Row>::keyIs(), {uid});
      if (stamp) writeTombstone(uid);
    });
  }

  std::optional<Record> queryBean(const QString& uid) {
    auto row = m_table.selectByKey(uid);
    if (!row) return std::nullopt;
    return recordOf(*row);
  }

  void updateBeans(QList<Record>* records, bool stamp = true) {
    if (!records) return;
    for (auto& r : *records) updateBean(r, stamp);
  }
  void updateBeans(QList<Record>& records, bool stamp = true) { updateBeans(&records, stamp); }
  void delBeans(const QStringList& uids, bool stamp = true) {
    for (const auto& uid : uids) delBean(uid, stamp);
  }

  // The rows changed since the last sync, as wire records; a row whose usn is below the
  // next usn is first re-stamped (written back) so the whole upload carries one usn.
  QList<Receive> queryNeedSyncData() { return queryNeedSyncData(IStorageSessionLastSyncUsn(), &SyncUsn::next); }
  // The same with the last synced usn and the source of the next usn given (a worker thread
  // cannot ask the session); nextUsn is called at most once.
  QList<Receive> queryNeedSyncData(qint64 last, const std::function<qint64()>& nextUsn) {
    QList<Receive> out;
    // The stamp is taken once, at the first row: the whole upload carries one usn and time.
    std::optional<qint64> usn;
    MicroTime now;
    // Rows whose re-stamp changes nothing but the stamp are written back by one UPDATE
    // (one upsert per row was most of building the set); any other row is written whole by
    // updateBean, already stamped. When no row was written whole, the stamp-only rows are
    // exactly those between the last synced and the next usn, and the UPDATE takes them by
    // their usn in one pass instead of one key search each.
    QStringList stampOnly;
    bool wroteWhole = false;
    std::vector<Row> rows = m_table.select(RowMap::quotedColumn(&Row::usn) + QStringLiteral(" > ?"), {last});
    out.reserve(static_cast<qsizetype>(rows.size()));
    for (Row& row : rows) {
      if (!usn) {
        usn = nextUsn();
        now = MicroTime::now();
      }
      // A row already in the form its record writes goes out straight from its columns:
      // decoding and re-encoding its lists was most of building the set.
      if constexpr (requires { Traits::plainReceive(row); }) {
        if (auto wire = Traits::plainReceive(row)) {
          if (row.usn < *usn) {
            wire->usn = *usn;
            wire->updateTime = now.toWireMs();
            stampOnly.append(row.uid);
          }
          out.push_back(std::move(*wire));
          continue;
        }
      }
      Record record = recordOf(row);
      if (record.usn < *usn) {
        record.usn = *usn;
        record.updateTime = now;
        const Row written = Traits::toRow(record);
        row.usn = record.usn;
        row.updateTime = record.updateTime;
        if (written == row) {
          stampOnly.append(row.uid);
        } else {
          updateBean(record, false);
          wroteWhole = true;
        }
      }
      out.push_back(record.toReceive());
    }
    if (!stampOnly.isEmpty() && !wroteWhole)
      m_table.restampBetween(last, *usn, *usn, now);
    else if (!stampOnly.isEmpty())
      m_table.restamp(stampOnly, *usn, now);
    return out;
  }

  qint64 queryMaxUsn() { return m_table.maxUsn(); }

  TableAccess<Row>& table() { return m_table; }

protected:
  // Records whose conversion needs the database (plan conditions) override this.
  virtual Record recordOf(const Row& row) {
    if constexpr (requires { Traits::fromRow(row); })
      return Traits::fromRow(row);
    else
      throw std::logic_error("recordOf must be overridden");
  }
  void writeTombstone(const QString& uid);
  static qint64 IStorageSessionLastSyncUsn();

  MyDatabase& m_db;
  TableAccess<Row> m_table;
};

#include "data/db/del_dao.h"
#include "data/db/storage_session.h"

template <typename Record> void BaseDao<Record>::writeTombstone(const QString& uid) {
  DelInfo info = DelInfo::create(Traits::kKind, uid);
  m_db.delDao().addBean(info, true);
}

template <typename Record> qint64 BaseDao<Record>::IStorageSessionLastSyncUsn() {
  return IStorageSession::currentLastSyncUsn();
}
