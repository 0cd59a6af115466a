#include "data/db/sync_upload.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

SyncUpload::Stamp SyncUpload::Stamp::ofSession() { return {IStorageSession::currentLastSyncUsn(), &SyncUsn::next}; }

SyncUploadSet SyncUpload::build(MyDatabase& db) { return build(db, Stamp::ofSession()); }

SyncUploadSet SyncUpload::build(MyDatabase& db, const Stamp& stamp) {
  const qint64 last = stamp.lastSyncUsn;
  return db.transaction([&] {
    SyncUploadSet set;
    set.recipes = db.recipeDao().queryNeedSyncData(last, stamp.nextUsn);
    set.experiences = db.experienceDao().queryNeedSyncData(last, stamp.nextUsn);
    set.recipeTagLinks = db.recipeTagLinkTableDao().queryNeedSyncData(last, stamp.nextUsn);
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
