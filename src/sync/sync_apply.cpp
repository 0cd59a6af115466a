#include "sync/sync_help.h"

#include "base/task/release_on_worker.h"
#include "base/task/worker_pools.h"
#include "controller/session_holders.h"
#include "controller/user_session_host.h"
#include "data/db/daos.h"
#include "data/settings/kv_data.h"
#include "sync/ready_rows.h"
#include "sync/sync_restamp.h"

#include <map>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {
template <typename T> bool nonEmpty(const std::optional<T>& list) { return list && !list->isEmpty(); }
bool anyReady(const SyncReceiveDbInfo& a, ReadyRows::List kind) {
  return a.ready && a.ready->of(kind) && a.ready->of(kind)->count > 0;
}
}  // namespace

AppControllerUpdateInfo::AppControllerUpdateInfo(const SyncReceiveDbInfo& a) {
  using L = ReadyRows::List;
  refRecipe = nonEmpty(a.recipeDel) || nonEmpty(a.recipeList) || anyReady(a, L::recipe);
  refPlanCondition = nonEmpty(a.planConditionDel) || nonEmpty(a.planConditionList);
  refTag = nonEmpty(a.tagDel) || nonEmpty(a.recipeTagLinkDel) || nonEmpty(a.tagList) || nonEmpty(a.recipeTagLinkList) ||
           anyReady(a, L::tag) || anyReady(a, L::recipeTagLink);
  refPlan = nonEmpty(a.planDel) || nonEmpty(a.planList) || anyReady(a, L::plan);
  refInventory = nonEmpty(a.inventoryDel) || nonEmpty(a.inventoryList) || anyReady(a, L::inventory);
  if (a.otherList) {
    for (const auto& row : *a.otherList) {
      if (row.status == 0) refBuyTodo = true;
      if (row.status == 1) refMealTime = true;
      if (row.status == 2) refInventory = true;
    }
  }
}

bool AppControllerUpdateInfo::any() const {
  return refRecipe || refPlanCondition || refTag || refPlan || refBuyTodo || refMealTime || refInventory;
}

QStringList AppControllerUpdateInfo::holderNames() const {
  QStringList names;
  if (refTag) names << holderKey<TagController>();
  if (refRecipe) names << holderKey<RecipeController>();
  if (refPlanCondition) names << holderKey<PlanConditionController>();
  if (refPlan) names << holderKey<PlanController>();
  if (refBuyTodo) names << holderKey<BuyTodoController>();
  if (refMealTime) names << holderKey<MealTimeController>();
  if (refInventory) names << holderKey<InventoryController>();
  return names;
}

QCoro::Task<void> AppControllerUpdateInfo::ref() const {
  auto& registry = ServiceRegistry::global();
  for (const QString& name : holderNames()) {
    if (!registry.isRegistered<ISyncReloadTarget>(name)) continue;
    auto holder = registry.find<ISyncReloadTarget>(name);
    auto task = holder->reloadAfterSync();
    co_await std::move(task);
  }
}

namespace {

// A received row over the text bounds (or with a broken uid) is left out and logged; the
// rest of the answer is stored. Failing the pass instead would stop the account's sync for
// good on one row that this device cannot hold.
template <typename Record> bool refusedRow(const Record& record) {
  const auto why = ReadyRows::refusalOf(record);
  if (why) ReadyRows::logRefusal(*why);
  return bool(why);
}

// One statement for the whole list: each row only binds and steps.
template <typename Dao> ReadyRows::Writer writerOf(Dao& dao) {
  using Access = std::remove_reference_t<decltype(dao.table())>;
  return ReadyRows::Writer(dao.table().db().connection().getHandle(), Access::upsertSql());
}

// Turning received records into table rows (lists decoded, a recipe name's pinyin, texts in
// UTF-8) is a large part of applying them: it runs on the compute pool a batch at a time,
// the next batch while this thread writes the last one (so that two batches at most are held
// beside the records), and the writes run here in the answer's order. For tables whose rows
// their data access object writes as they are (updateBean not overridden). A streamed answer
// comes with its rows already made ready (writeReady).
// Each gives how many rows it left out.
template <typename Dao, typename List> std::size_t upsertRecords(Dao& dao, const std::optional<List>& list) {
  if (!list || list->isEmpty()) return 0;
  // Batches double from a small first one, so that the writes start soon and then never
  // wait for the pool.
  static constexpr size_t kFirstBatch = 128;
  static constexpr size_t kBatch = 2048;
  static constexpr size_t kSlice = 128;
  const size_t count = size_t(list->size());
  const auto batchSize = [count](size_t first, size_t size) { return std::min(size, count - first); };
  const auto slices = [&batchSize](size_t first, size_t size) {
    return (batchSize(first, size) + kSlice - 1) / kSlice;
  };
  // The job that fills `out` slice by slice (a batch of rows each) with the `size` rows from
  // `first`.
  const auto converter = [&list, &slices, &batchSize](size_t first, size_t size,
                                                       std::vector<ReadyRows::Batch>& out) {
    out.assign(slices(first, size), ReadyRows::Batch{});
    const size_t last = first + batchSize(first, size);
    return [&list, &out, first, last](size_t slice) {
      const size_t end = std::min(last, first + (slice + 1) * kSlice);
      for (size_t i = first + slice * kSlice; i < end; ++i) ReadyRows::add(out[slice], list->at(qsizetype(i)));
    };
  };
  std::vector<ReadyRows::Batch> current, next;
  std::size_t left = 0;
  ReadyRows::Writer writer = writerOf(dao);
  size_t size = std::min(kFirstBatch, kBatch);
  WorkerPools::runAtOnce(WorkerPools::compute(), slices(0, size), converter(0, size, current));
  for (size_t first = 0; first < count;) {
    const size_t after = first + batchSize(first, size);
    const size_t nextSize = std::min(size * 2, kBatch);
    std::optional<WorkerPools::AtOnce> ahead;
    if (after < count)
      ahead.emplace(WorkerPools::compute(), slices(after, nextSize), converter(after, nextSize, next));
    for (const ReadyRows::Batch& batch : current) left += writer.write(batch);
    if (!ahead) break;
    ahead->finish();
    std::swap(current, next);
    first = after;
    size = nextSize;
  }
  // The written rows are freed off this thread.
  releaseOnWorker(std::move(current));
  releaseOnWorker(std::move(next));
  return left;
}

// A tag link or a note names its recipe (a link its tag too); one whose recipe or tag is not
// in the notebook once the answer is in could never be shown or removed here: it is left out
// and counted like a row that cannot be read. A deletion on this device takes a recipe's
// links and notes with it, so only received rows can be left so.
std::size_t dropDangling(MyDatabase& db, bool links, bool notes) {
  std::size_t dropped = 0;
  const auto drop = [&](const char* sql, const char* what) {
    db.exec(QString::fromLatin1(sql));
    const int n = sqlite3_changes(db.connection().getHandle());
    if (n > 0) ReadyRows::logRefusal(QString::number(n) + u" "_s + QString::fromLatin1(what));
    dropped += static_cast<std::size_t>(n);
  };
  if (links)
    drop(R"(DELETE FROM "recipe_tag_link" WHERE "recipe_id" NOT IN (SELECT "uid" FROM "recipe"))"
         R"( OR "tag_id" NOT IN (SELECT "uid" FROM "tag"))",
         "tag links name a recipe or tag that does not exist");
  if (notes)
    drop(R"(DELETE FROM "experience" WHERE "recipe_id" IS NOT NULL AND "recipe_id" NOT IN (SELECT "uid" FROM "recipe"))",
         "notes name a recipe that does not exist");
  return dropped;
}

template <typename Dao> std::size_t writeReady(Dao& dao, const SyncReceiveDbInfo& a, ReadyRows::List kind) {
  if (!a.ready || !a.ready->of(kind)) return 0;
  std::size_t left = 0;
  ReadyRows::Writer writer = writerOf(dao);
  for (const ReadyRows::Batch& batch : a.ready->of(kind)->batches) left += writer.write(batch);
  return left;
}

template <typename Dao, typename List>
std::size_t upsertReceived(Dao& dao, const SyncReceiveDbInfo& a, const std::optional<List>& list,
                           ReadyRows::List kind) {
  return upsertRecords(dao, list) + writeReady(dao, a, kind);
}

}  // namespace

SyncHelp::Written SyncHelp::writeReceiveInfo(MyDatabase& db, const SyncReceiveDbInfo& a) {
  std::size_t left = a.unreadableRows;
  using L = ReadyRows::List;
  left += upsertReceived(db.planDao(), a, a.planList, L::plan);
  left += upsertReceived(db.inventoryDao(), a, a.inventoryList, L::inventory);
  left += upsertReceived(db.recipeDao(), a, a.recipeList, L::recipe);
  left += upsertReceived(db.experienceDao(), a, a.experienceList, L::experience);
  left += upsertReceived(db.tagDao(), a, a.tagList, L::tag);
  if (a.planConditionList) {
    // Terms name tags and other rules, so the names are looked up after the tags above.
    const ConditionNameLookup names = db.planConditionDao().nameLookup();
    QList<PlanConditionInfo> rules;
    for (const auto& wire : *a.planConditionList) {
      // A rule whose terms cannot be read is left out like any unreadable row; the stored
      // copy, if any, stays.
      std::optional<PlanConditionInfo> rule;
      try {
        rule = PlanConditionInfo::receive(wire, names);
      } catch (const JsonTypeError& e) {
        ReadyRows::logRefusal(u"plan condition "_s + wire.uid + u" cannot be read: "_s + QString::fromUtf8(e.what()));
      }
      if (rule && !refusedRow(*rule))
        rules.push_back(std::move(*rule));
      else
        ++left;
    }
    for (auto& rule : rules) db.planConditionDao().updateBean(rule, false);
  }
  left += upsertReceived(db.recipeTagLinkTableDao(), a, a.recipeTagLinkList, L::recipeTagLink);
  // Deletions after the rows: a uid the answer both lists and deletes is deleted (written
  // first, the rows brought it back), and a recipe or tag deleted takes its links and notes.
  auto dels = [](const std::optional<QStringList>& list, auto& dao) {
    if (!list) return;
    for (const auto& uid : *list) dao.delBean(uid, false);
  };
  dels(a.planDel, db.planDao());
  dels(a.inventoryDel, db.inventoryDao());
  dels(a.recipeDel, db.recipeDao());
  dels(a.experienceDel, db.experienceDao());
  dels(a.tagDel, db.tagDao());
  dels(a.planConditionDel, db.planConditionDao());
  dels(a.recipeTagLinkDel, db.recipeTagLinkTableDao());
  left += dropDangling(db, nonEmpty(a.recipeTagLinkList) || anyReady(a, L::recipeTagLink),
                       nonEmpty(a.experienceList) || anyReady(a, L::experience));
  // The list rows: one row per status on every device, however many the server holds.
  std::vector<OtherDao::Merged> merged;
  if (a.otherList) {
    std::map<qint64, QList<OtherInfo>> byStatus;
    for (const auto& wire : *a.otherList) {
      OtherInfo record = OtherInfo::receive(wire);
      if (refusedRow(record)) ++left;
      else byStatus[record.status].append(std::move(record));
    }
    for (const auto& [status, rows] : byStatus) merged.push_back(db.otherDao().mergeReceived(rows));
  }
  return {std::move(merged), left};
}

SyncHelp::Applied SyncHelp::applySyncResult(MyDatabase& db, const SyncReceiveDbInfo& answer,
                                            const SyncReceiveInfo& request, qint64 time, qint64 userId) {
  if (!answer.serverMaxUsn) throw SyncStateError("sync_response_without_server_max_usn");
  const qint64 s = *answer.serverMaxUsn;
  Applied applied;
  db.transaction([&] {
    // Rows written while the exchange ran carry a usn above the request's; read them
    // before the answer's rows land, so they can be told apart.
    SyncRestamp::Pending pending = SyncRestamp::collect(db, request.localMaxUsn);
    const Written written = writeReceiveInfo(db, answer);
    applied.leftOut = written.leftOut;
    for (const OtherDao::Merged& m : written.merged) {
      // A list row that gave way keeps nothing unsent; one that won over an older copy of
      // itself goes up again.
      if (m.tookReceived && m.storedUid) pending.forget<OtherTableData>(*m.storedUid);
      if (m.sendAgain) pending.add<OtherTableData>(m.uid, m.storedUsn);
      applied.sendAgain = applied.sendAgain || m.sendAgain;
    }
    SentDeletions sent;
    sent.localMaxUsn = request.localMaxUsn;
    for (const DelType kind : {DelType::plan, DelType::recipe, DelType::experience, DelType::inventory, DelType::tag,
                               DelType::recipeTagLink, DelType::planCondition}) {
      if (const auto& list = request.data.delList(kind)) sent.lists[kind] = *list;
    }
    db.delDao().clearSyncOk(sent);
    // Another device may have raised the server's usn past those rows; they must still
    // count as unsent after lastSyncUsn becomes s.
    SyncRestamp::raise(db, pending, s);
    db.userDao().updateSyncState(userId, false, time, s, std::nullopt, s);
  });
  KVData::instance().setAllInventory(false);
  return applied;
}
