#pragma once

#include "data/db/table_access.h"
#include "data/info/del_info.h"
#include "data/info/sync_net_info.h"
#include "sync/usn_source.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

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
  using RecordType = Record;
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

  // The records of the given uids in one statement, in table order (uids not stored are left out).
  QList<Record> queryBeansIn(const QStringList& uids) {
    QList<Record> out;
    for (const Row& row : m_table.selectByKeys(uids)) out << recordOf(row);
    return out;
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
  // next usn is re-stamped (see kStampStored) so the whole upload carries one usn.
  QList<Receive> queryNeedSyncData() { return queryNeedSyncData(IStorageSessionLastSyncUsn(), &SyncUsn::next); }
  // The same with the last synced usn and the source of the next usn given (a worker thread
  // cannot ask the session); nextUsn is called at most once.
  QList<Receive> queryNeedSyncData(qint64 last, const std::function<qint64()>& nextUsn) {
    // The stamp is taken once, at the first row: the whole upload carries one usn and time.
    std::optional<SyncStamp> stamp;
    NeedSync got = readNeedSync(m_table, last, std::nullopt, [&] {
      if (!stamp) {
        const qint64 usn = nextUsn();
        stamp = SyncStamp{usn, MicroTime::now()};
      }
      return *stamp;
    });
    if (stamp) writeNeedSync(got, last, *stamp);
    return std::move(got.out);
  }

  // How a row below the request's usn is re-stamped. Where received rows are ranked against the
  // stored ones by update time (kStampStored), it takes the request's usn and time, on the wire
  // and in the table, as the ranking on every device must see the same time. Anywhere else a
  // received row replaces the stored one as it comes, so only the usn that the request carries
  // goes on the wire, with the time of the row's last change, and nothing is written: the
  // stored row then reads as the record the server holds (its usn aside), and a re-stamp of
  // every row rewrote every page of the table. The stored usn decides nothing more: once the sync is done every usn
  // below the request's is at or below the last synced usn, and when it fails the row is still
  // above it and goes up with the next request.
  static constexpr bool kStampStored = requires { requires Traits::kStampStored; };

  // The usn and time a re-stamped row takes.
  struct SyncStamp {
    qint64 usn = 0;
    MicroTime now;
  };
  // A share of the rows to upload, in table order: their wire records, and what writing the
  // new stamp back takes (rows whose stamp is all that changes, rows written whole).
  struct NeedSync {
    QList<Receive> out;
    QStringList stampOnly;
    QList<Record> whole;
    // The shares joined in order, each row moved once.
    static NeedSync joined(std::vector<NeedSync>& shares) {
      NeedSync all;
      qsizetype rows = 0;
      for (const NeedSync& share : shares) rows += share.out.size();
      all.out.reserve(rows);
      for (NeedSync& share : shares) {
        std::move(share.out.begin(), share.out.end(), std::back_inserter(all.out));
        all.stampOnly.append(std::move(share.stampOnly));
        all.whole.append(std::move(share.whole));
        share = {};
      }
      return all;
    }
  };
  // Reads the rows above the last synced usn (those with a rowid in range, all without) over
  // `from`, which may be another connection to this database: nothing is written, so shares
  // can be read at once. stampOf is asked at the first row; it must give one stamp for all.
  NeedSync readNeedSync(TableAccess<Row>& from, qint64 last, std::optional<std::pair<qint64, qint64>> range,
                        const std::function<SyncStamp()>& stampOf) {
    NeedSync got;
    std::optional<SyncStamp> stamp;
    QString where = RowMap::quotedColumn(&Row::usn) + QStringLiteral(" > ?");
    std::vector<SqlValue> binds{last};
    if (range) {
      where += QStringLiteral(" AND rowid BETWEEN ? AND ?");
      binds.emplace_back(range->first);
      binds.emplace_back(range->second);
    }
    std::vector<Row> rows = from.select(where, binds);
    got.out.reserve(static_cast<qsizetype>(rows.size()));
    for (Row& row : rows) {
      if (!stamp) stamp = stampOf();
      // A row already in the form its record writes goes out straight from its columns:
      // decoding and re-encoding its lists was most of building the set.
      if constexpr (requires { Traits::plainReceive(row); }) {
        if (auto wire = Traits::plainReceive(row)) {
          if (row.usn < stamp->usn) {
            wire->usn = stamp->usn;
            if constexpr (kStampStored) {
              wire->updateTime = stamp->now.toWireMs();
              got.stampOnly.append(row.uid);
            }
          }
          got.out.push_back(std::move(*wire));
          continue;
        }
      }
      Record record = recordOf(row);
      if (record.usn < stamp->usn) {
        record.usn = stamp->usn;
        if constexpr (kStampStored) {
          record.updateTime = stamp->now;
          const Row written = Traits::toRow(record);
          row.usn = record.usn;
          row.updateTime = record.updateTime;
          if (written == row)
            got.stampOnly.append(row.uid);
          else
            got.whole.append(record);
        }
      }
      got.out.push_back(record.toReceive());
    }
    return got;
  }
  // Writes back the stamp of what readNeedSync found. A row whose re-stamp changes nothing
  // but the stamp is written by one UPDATE (one upsert per row was most of building the
  // set); any other row whole, already stamped. When no row is written whole, the stamp-only
  // rows are exactly those between the last synced and the next usn, and the UPDATE takes
  // them by their usn in one pass instead of one key search each.
  void writeNeedSync(NeedSync& got, qint64 last, const SyncStamp& stamp) {
    for (Record& record : got.whole) updateBean(record, false);
    if (got.stampOnly.isEmpty()) return;
    if (got.whole.isEmpty())
      m_table.restampBetween(last, stamp.usn, stamp.usn, stamp.now);
    else
      m_table.restamp(got.stampOnly, stamp.usn, stamp.now);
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
