#include "sync/sync_upload.h"

#include "data/db/db_reader.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QScopeGuard>

#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;

SyncUpload::Stamp SyncUpload::Stamp::ofSession() { return {IStorageSession::currentLastSyncUsn(), &SyncUsn::next}; }

SyncUpload::Stamp SyncUpload::Stamp::fixedNow() const {
  Stamp fixed = *this;
  std::exception_ptr noUsn;
  qint64 usn = 0;
  try {
    usn = nextUsn();
  } catch (const SessionStateError&) {
    noUsn = std::current_exception();
  }
  fixed.nextUsn = [usn, noUsn]() -> qint64 {
    if (noUsn) std::rethrow_exception(noUsn);
    return usn;
  };
  fixed.anyThread = true;
  if (!fixed.at) fixed.at = MicroTime::now();
  return fixed;
}

SyncUploadSet SyncUpload::build(MyDatabase& db) { return build(db, Stamp::ofSession()); }

SyncUploadSet SyncUpload::build(MyDatabase& db, const Stamp& stamp) {
  return build(db, stamp, ReadParts::kRowsPerPart);
}

namespace {
// A few dozen rows a step: a step of the main thread's write-back stays well under a millisecond.
constexpr qint64 kRowidsPerStep = 64;
constexpr qsizetype kWholeRowsPerStep = 16;
// A slice of the main thread's write-back, its commit included, lasts about this long before
// the event loop has a turn.
constexpr qint64 kSliceMs = 4;

// The one stamp of a build, taken at the first row that needs it by whichever part comes first.
class OneStamp {
public:
  explicit OneStamp(const SyncUpload::Stamp& stamp) : m_stamp(stamp) {}
  template <typename SyncStamp> SyncStamp get() {
    const std::lock_guard guard(m_lock);
    if (!m_usn) {
      const qint64 usn = m_stamp.nextUsn();
      m_at = m_stamp.at.value_or(MicroTime::now());
      m_usn = usn;
    }
    return SyncStamp{*m_usn, m_at};
  }

private:
  const SyncUpload::Stamp& m_stamp;
  std::mutex m_lock;
  std::optional<qint64> m_usn;
  MicroTime m_at;
};

// The reads of the synced tables over a snapshot: each table as one job, or, for the tables
// that grow with a notebook, as rowid parts; all jobs run over the snapshot's connections at
// once, then each table's parts are joined in order and its write-back added.
class TableReads {
public:
  TableReads(ReadSnapshot& snapshot, const SyncUpload::Stamp& stamp, qint64 rowsPerPart)
      : m_snapshot(snapshot),
        m_stamp(stamp),
        m_one(stamp),
        m_split(stamp.anyThread && rowsPerPart > 0 && snapshot.width() > 1),
        m_rowsPerPart(rowsPerPart) {}

  template <typename Dao, typename Receive>
  void add(Dao& (MyDatabase::*daoOf)(), QList<Receive>& into, SyncUpload::WriteBack& back, bool large) {
    using Record = typename Dao::RecordType;
    using Base = BaseDao<Record>;
    using Row = typename Base::Row;
    using NeedSync = typename Base::NeedSync;
    const auto span = ReadParts::rowidSpan(m_snapshot.first(), TableAccess<Row>::name());
    const qint64 rows = span.second < span.first ? 0 : span.second - span.first + 1;
    const std::size_t count = large && m_split ? ReadParts::partsFor(rows, m_rowsPerPart) : 1;
    auto parts = std::make_shared<std::vector<NeedSync>>(count);
    const auto ranges = ReadParts::rowidRanges(count, span.first, span.second);
    for (std::size_t i = 0; i < count; ++i)
      m_jobs.push_back([this, daoOf, parts, i, count, range = ranges[i]](MyDatabase& on) {
        TableAccess<Row> table(on);
        Base& dao = (on.*daoOf)();
        (*parts)[i] = dao.readNeedSync(
            table, m_stamp.lastSyncUsn, count == 1 ? std::nullopt : std::optional(range),
            [this] { return m_one.template get<typename Base::SyncStamp>(); });
      });
    m_joins.push_back([this, &into, &back, parts, span] {
      NeedSync got = NeedSync::joined(*parts);
      if (!got.stampOnly.isEmpty() || !got.whole.isEmpty())
        addWriteBack<Record>(back, got, m_one.template get<typename Base::SyncStamp>(), span);
      into = std::move(got.out);
    });
  }

  void run() {
    if (m_split) {
      m_snapshot.parts(m_jobs.size(), [&](MyDatabase& on, std::size_t job) { m_jobs[job](on); });
    } else {
      // The stamp may be asked only on this thread: every job here, in order.
      for (auto& job : m_jobs) job(m_snapshot.first());
    }
    for (const auto& join : m_joins) join();
  }

private:
  // Rows written whole first (they then carry the request's usn), then the stamp of the others
  // by rowid slices; all only where the row still has a usn between the last synced and the
  // request's.
  template <typename Record, typename NeedSync, typename SyncStamp>
  void addWriteBack(SyncUpload::WriteBack& back, NeedSync& got, const SyncStamp& stamp,
                    std::pair<qint64, qint64> span) {
    using Row = typename RecordRow<Record>::Row;
    const qint64 last = m_stamp.lastSyncUsn;
    auto whole = std::make_shared<QList<Record>>(std::move(got.whole));
    for (qsizetype from = 0; from < whole->size(); from += kWholeRowsPerStep)
      back.steps.push_back([whole, from, last, stamp](MyDatabase& db) {
        TableAccess<Row> table(db);
        const qsizetype to = std::min(from + kWholeRowsPerStep, whole->size());
        for (qsizetype i = from; i < to; ++i) {
          const Row row = RecordRow<Record>::toRow((*whole)[i]);
          table.update(RowMap::toColumns(row, false),
                       TableAccess<Row>::keyIs() + u" AND "_s + RowMap::quotedColumn(&Row::usn) + u" > ? AND "_s +
                           RowMap::quotedColumn(&Row::usn) + u" < ?"_s,
                       {row.uid, last, stamp.usn});
        }
      });
    if (got.stampOnly.isEmpty()) return;
    for (qint64 from = span.first; from <= span.second; from += kRowidsPerStep)
      back.steps.push_back([from, last, stamp](MyDatabase& db) {
        TableAccess<Row>(db).restampBetween(last, stamp.usn, stamp.usn, stamp.now,
                                            std::pair(from, from + kRowidsPerStep - 1));
      });
  }

  ReadSnapshot& m_snapshot;
  const SyncUpload::Stamp& m_stamp;
  OneStamp m_one;
  const bool m_split;
  const qint64 m_rowsPerPart;
  std::vector<std::function<void(MyDatabase&)>> m_jobs;
  std::vector<std::function<void()>> m_joins;
};

// How many connections an in-place build reads over: about one per part of its large tables.
std::size_t widthFor(MyDatabase& db, const SyncUpload::Stamp& stamp, qint64 rowsPerPart) {
  if (!stamp.anyThread || rowsPerPart <= 0 || !ReadParts::canSplit(db)) return 1;
  qint64 rows = 0;
  for (const QString& table : {TableAccess<RecipeTableData>::name(), TableAccess<ExperienceTableData>::name(),
                               TableAccess<RecipeTagLinkTableData>::name()}) {
    const auto [first, last] = ReadParts::rowidSpan(db, table);
    if (last >= first) rows += last - first + 1;
  }
  return ReadParts::partsFor(rows, rowsPerPart);
}
}  // namespace

SyncUpload::Read SyncUpload::read(ReadSnapshot& snapshot, const Stamp& stamp, qint64 rowsPerPart) {
  Read out;
  SyncUploadSet& set = out.set;
  WriteBack& back = out.writeBack;
  TableReads reads(snapshot, stamp, rowsPerPart);
  reads.add(&MyDatabase::recipeDao, set.recipes, back, true);
  reads.add(&MyDatabase::experienceDao, set.experiences, back, true);
  reads.add(&MyDatabase::recipeTagLinkTableDao, set.recipeTagLinks, back, true);
  reads.add(&MyDatabase::tagDao, set.tags, back, false);
  reads.add(&MyDatabase::inventoryDao, set.inventories, back, false);
  reads.add(&MyDatabase::planConditionDao, set.planConditions, back, false);
  reads.add(&MyDatabase::planDao, set.plans, back, false);
  reads.add(&MyDatabase::otherDao, set.others, back, false);
  reads.run();
  for (const DelType kind : {DelType::recipe, DelType::tag, DelType::planCondition, DelType::plan,
                             DelType::recipeTagLink, DelType::experience, DelType::inventory})
    set.deletions[kind] = snapshot.first().delDao().getDelList(kind);
  return out;
}

SyncUploadSet SyncUpload::build(MyDatabase& db, const Stamp& stamp, qint64 rowsPerPart) {
  // Counted before the transaction begins: inside it, this connection is always in one.
  const std::size_t width = widthFor(db, stamp, rowsPerPart);
  return db.transaction([&] {
    Read got;
    {
      // The readers see what the transaction sees: it has written nothing yet.
      ReadSnapshot snapshot = width > 1 ? ReadSnapshot::withMain(db, width) : ReadSnapshot(db);
      got = read(snapshot, stamp, rowsPerPart);
    }
    for (const auto& step : got.writeBack.steps) step(db);
    return std::move(got.set);
  });
}

QCoro::Task<void> SyncUpload::writeInSlices(MyDatabase& db, WriteBack writeBack, std::function<bool()> stillOpen) {
  const auto& steps = writeBack.steps;
  std::size_t next = 0;
  // The commit writes every page the slice's steps changed to the log, which took as long as
  // the steps again or longer: the steps end early enough for the commit, by how long the
  // last commit took for the time its steps took.
  double commitRatio = 1.0;
  // The write-back's slices are copied back together, after the last one.
  db.readers()->holdCheckpoints();
  const auto release = qScopeGuard([readers = db.readers()] { readers->releaseCheckpoints(); });
  while (next < steps.size()) {
    if (stillOpen && !stillOpen()) co_return;
    // The checkpoint's connection holds the write lock while it starts the log over, until the
    // disk has the log's new header: a slice then would wait for the disk.
    if (db.readers()->startingLogOver()) {
      auto later = QCoro::sleepFor(std::chrono::milliseconds(1));
      co_await std::move(later);
      continue;
    }
    QElapsedTimer slice;
    slice.start();
    qint64 stepsNs = 0;
    db.transaction([&] {
      do steps[next++](db);
      while (next < steps.size() && static_cast<double>(slice.nsecsElapsed()) * (1.0 + commitRatio) < kSliceMs * 1e6);
      stepsNs = slice.nsecsElapsed();
    });
    const qint64 commitNs = slice.nsecsElapsed() - stepsNs;
    commitRatio =
        std::clamp(static_cast<double>(commitNs) / static_cast<double>(std::max<qint64>(stepsNs, 1)), 0.25, 4.0);
    if (next < steps.size()) {
      auto turn = QCoro::sleepFor(std::chrono::milliseconds(0));
      co_await std::move(turn);
    }
  }
}

QCoro::Task<SyncUploadSet> SyncUpload::buildInBackground(MyDatabase& db, Stamp stamp, std::function<bool()> stillOpen) {
  const Stamp fixed = stamp.fixedNow();
  auto reading = DbReader::read(db, [fixed](ReadSnapshot& snapshot) { return read(snapshot, fixed); });
  Read got = co_await std::move(reading);
  if (stillOpen && !stillOpen()) co_return SyncUploadSet{};
  auto writing = writeInSlices(db, std::move(got.writeBack), stillOpen);
  co_await std::move(writing);
  SyncUploadSet set = std::move(got.set);
  co_return set;
}

QCoro::Task<SyncUploadSet> SyncUpload::buildInBackground(MyDatabase& db) {
  auto task = buildInBackground(db, Stamp::ofSession());
  SyncUploadSet set = co_await std::move(task);
  co_return set;
}

qint64 SyncUpload::localMaxUsn(MyDatabase& db) {
  return std::max({db.recipeDao().queryMaxUsn(), db.tagDao().queryMaxUsn(), db.inventoryDao().queryMaxUsn(),
                   db.planDao().queryMaxUsn(), db.planConditionDao().queryMaxUsn(), db.experienceDao().queryMaxUsn(),
                   db.recipeTagLinkTableDao().queryMaxUsn(), db.otherDao().queryMaxUsn(), db.delDao().queryMaxUsn()});
}
