#include "data/db/sync_upload.h"

#include "data/db/read_parts.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

SyncUpload::Stamp SyncUpload::Stamp::ofSession() { return {IStorageSession::currentLastSyncUsn(), &SyncUsn::next}; }

SyncUploadSet SyncUpload::build(MyDatabase& db) { return build(db, Stamp::ofSession()); }

SyncUploadSet SyncUpload::build(MyDatabase& db, const Stamp& stamp) {
  return build(db, stamp, ReadParts::kRowsPerPart);
}

namespace {
// The recipes, notes and tag links (the tables that grow with a notebook) read in rowid
// parts at once, over the build's connection and readers of the same file, then written
// back on the build's connection. The readers see what the build's transaction sees: it
// has written nothing yet, and its write lock keeps every other writer out meanwhile.
class LargeTables {
public:
  LargeTables(MyDatabase& db, const SyncUpload::Stamp& stamp, qint64 rowsPerPart)
      : m_db(db), m_stamp(stamp), m_rowsPerPart(rowsPerPart), m_now(MicroTime::now()) {}

  void read(SyncUploadSet& set) {
    add(m_db.recipeDao(), set.recipes);
    add(m_db.experienceDao(), set.experiences);
    add(m_db.recipeTagLinkTableDao(), set.recipeTagLinks);
    // A small notebook is read here alone: threads and readers would cost more than they save.
    const std::size_t threads = std::min(m_jobs.size(), ReadParts::partsFor(m_rows, m_rowsPerPart));
    // Each thread takes the next job until none is left.
    std::atomic<std::size_t> next{0};
    ReadParts::runParts(m_db, threads, [&](MyDatabase& on, std::size_t) {
      for (std::size_t job = next++; job < m_jobs.size(); job = next++) m_jobs[job](on);
    });
    for (const auto& join : m_joins) join();
  }

private:
  template <typename Record, typename Receive> void add(BaseDao<Record>& dao, QList<Receive>& into) {
    using Dao = BaseDao<Record>;
    using Row = typename Dao::Row;
    const auto [first, last] = ReadParts::rowidSpan(m_db, TableAccess<Row>::name());
    const qint64 rows = last < first ? 0 : last - first + 1;
    m_rows += rows;
    const std::size_t count = ReadParts::partsFor(rows, m_rowsPerPart);
    auto parts = std::make_shared<std::vector<typename Dao::NeedSync>>(count);
    const auto stampOf = [this] { return typename Dao::SyncStamp{m_stamp.nextUsn(), m_now}; };
    const auto ranges = ReadParts::rowidRanges(count, first, last);
    for (std::size_t i = 0; i < count; ++i)
      m_jobs.push_back([&dao, parts, i, range = ranges[i], stampOf, lastSync = m_stamp.lastSyncUsn](MyDatabase& on) {
        TableAccess<Row> table(on);
        (*parts)[i] = dao.readNeedSync(table, lastSync, range, stampOf);
      });
    m_joins.push_back([this, &dao, &into, parts] {
      typename Dao::NeedSync got = Dao::NeedSync::joined(*parts);
      if (!got.out.isEmpty()) dao.writeNeedSync(got, m_stamp.lastSyncUsn, {m_stamp.nextUsn(), m_now});
      into = std::move(got.out);
    });
  }

  MyDatabase& m_db;
  const SyncUpload::Stamp& m_stamp;
  qint64 m_rowsPerPart;
  MicroTime m_now;
  // About how many rows the large tables hold.
  qint64 m_rows = 0;
  std::vector<std::function<void(MyDatabase&)>> m_jobs;
  std::vector<std::function<void()>> m_joins;
};
}  // namespace

SyncUploadSet SyncUpload::build(MyDatabase& db, const Stamp& stamp, qint64 rowsPerPart) {
  const qint64 last = stamp.lastSyncUsn;
  // Read before the transaction begins: inside it, this connection is always in one.
  const bool inParts = stamp.anyThread && rowsPerPart > 0 && ReadParts::canSplit(db);
  return db.transaction([&] {
    SyncUploadSet set;
    if (inParts) {
      LargeTables(db, stamp, rowsPerPart).read(set);
    } else {
      set.recipes = db.recipeDao().queryNeedSyncData(last, stamp.nextUsn);
      set.experiences = db.experienceDao().queryNeedSyncData(last, stamp.nextUsn);
      set.recipeTagLinks = db.recipeTagLinkTableDao().queryNeedSyncData(last, stamp.nextUsn);
    }
    set.tags = db.tagDao().queryNeedSyncData(last, stamp.nextUsn);
    set.inventories = db.inventoryDao().queryNeedSyncData(last, stamp.nextUsn);
    set.planConditions = db.planConditionDao().queryNeedSyncData(last, stamp.nextUsn);
    set.plans = db.planDao().queryNeedSyncData(last, stamp.nextUsn);
    set.others = db.otherDao().queryNeedSyncData(last, stamp.nextUsn);
    for (const DelType kind : {DelType::recipe, DelType::tag, DelType::planCondition, DelType::plan,
                               DelType::recipeTagLink, DelType::experience, DelType::inventory})
      set.deletions[kind] = db.delDao().getDelList(kind);
    return set;
  });
}

QCoro::Task<SyncUploadSet> SyncUpload::buildInBackground(MyDatabase& db) {
  if (db.path() == u":memory:"_s) co_return build(db);
  // The session is asked here, on its own thread, for the usn the build would take at its
  // first changed row (in a sync the session's local usn is already ahead, so asking writes
  // nothing); without a signed-in user the build fails as it would in place, and only when a
  // changed row needs the usn.
  Stamp stamp = Stamp::ofSession();
  std::exception_ptr noUsn;
  qint64 usn = 0;
  try {
    usn = stamp.nextUsn();
  } catch (const SessionStateError&) {
    noUsn = std::current_exception();
  }
  stamp.nextUsn = [usn, noUsn]() -> qint64 {
    if (noUsn) std::rethrow_exception(noUsn);
    return usn;
  };
  stamp.anyThread = true;
  const QString path = db.path();
  struct Outcome {
    std::optional<SyncUploadSet> set;
    std::exception_ptr error;
  };
  // The worker leaves its set (or its exception: a future passes on only its own kind) here
  // rather than as the future's result: the future keeps a copy of its result, and that
  // copy's release, the last one, freed every record of the set on the main thread.
  auto outcome = std::make_shared<Outcome>();
  QFuture<void> future = QtConcurrent::run([path, stamp, outcome] {
    try {
      MyDatabase worker(path);
      outcome->set.emplace(build(worker, stamp));
      worker.close();
    } catch (...) {
      outcome->set.reset();
      outcome->error = std::current_exception();
    }
  });
  co_await future;
  if (outcome->error) std::rethrow_exception(outcome->error);
  co_return std::move(*outcome->set);
}

qint64 SyncUpload::localMaxUsn(MyDatabase& db) {
  return std::max({db.recipeDao().queryMaxUsn(), db.tagDao().queryMaxUsn(), db.inventoryDao().queryMaxUsn(),
                   db.planDao().queryMaxUsn(), db.planConditionDao().queryMaxUsn(), db.experienceDao().queryMaxUsn(),
                   db.recipeTagLinkTableDao().queryMaxUsn(), db.otherDao().queryMaxUsn(), db.delDao().queryMaxUsn()});
}
