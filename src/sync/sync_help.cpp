#include "sync/sync_help.h"

#include "base/service/i_logger.h"
#include "base/task/release_on_worker.h"
#include "base/task/worker_pools.h"
#include "controller/user_controller.h"
#include "data/db/daos.h"
#include "data/db/storage_failure.h"
#include "data/info/info_tr.h"
#include "data/net/api_clients.h"
#include "data/net/net_api_config.h"
#include "data/settings/kv_data.h"
#include "sync/sync_bounds.h"
#include "sync/sync_restamp.h"
#include "sync/sync_upload.h"

using namespace Qt::StringLiterals;

QCoro::Task<bool> SyncHelp::upImage(UserController& c, MyDatabase* db, qint64 userId) {
  std::optional<QString> failure;
  auto stillSame = [&c, db, userId] { return c.host().openDatabase() == db && c.userId() == userId; };
  if (IImageUploadDriver::isRegistered()) {
    try {
      auto task = IImageUploadDriver::instance()->uploadAllImage([&c, stillSame](const QString& text) {
        if (stillSame()) c.setSyncStatus(text);
      });
      failure = co_await std::move(task);
    } catch (const std::exception& e) {
      ILogger::ifRegistered(
          [&](ILogger& log) { log.error(u"image_sync_failed"_s, QString::fromUtf8(e.what()), std::nullopt); });
      failure = infoTr(u"图片上传异常，请检查网络"_s);
    }
  }
  if (!stillSame()) co_return false;
  if (!failure) co_return true;
  c.setSyncState(false, *failure);
  co_return false;
}

namespace {
// What waits to go up: the synced rows above the last synced usn and the tombstones.
struct Unsent {
  SyncRestamp::Pending rows;
  size_t tombstones = 0;
  bool operator==(const Unsent&) const = default;
};
Unsent unsentOf(MyDatabase& db, qint64 lastSyncUsn) {
  return {SyncRestamp::collect(db, lastSyncUsn), db.delDao().queryAll().size()};
}
}  // namespace

QCoro::Task<bool> SyncHelp::sync(UserController& c) {
  const std::shared_ptr<UserInfo> user = c.user();
  MyDatabase* db = c.host().openDatabase();
  if (!user) co_return false;
  // After every wait: a pass whose account or database changed meanwhile stops without
  // writing anything.
  auto stillCurrent = [&c, user, db] { return c.user() == user && c.host().openDatabase() == db; };

  c.setSyncState(true);
  if (!c.isLogin()) {
    c.setSyncState(false, infoTr(u"未登录"_s));
    co_return false;
  }
  if (!db) {
    c.setSyncState(false, infoTr(u"同步写入数据失败："_s));
    co_return false;
  }
  // What the program writes in answer to a round (a new account's meal times, plan heads
  // repaired at the reload, a list row that won over an older copy of itself on the server)
  // goes up in another round of the same pass, so that the pass ends with nothing of its own
  // making left behind; edits the user makes meanwhile wait for the next pass as always.
  bool exchanged = false;
  for (int round = 1;; ++round) {
    auto once = exchange(c, db, user, stillCurrent);
    const Round r = co_await std::move(once);
    if (r.outcome == Round::failed) co_return false;
    exchanged = exchanged || r.outcome == Round::exchanged;
    if (!r.moreToSend) {
      c.setSyncState(false, std::nullopt, {r.time, std::nullopt, std::nullopt, std::nullopt, true});
      co_return exchanged;
    }
    if (round == kMaxRounds) {
      ILogger::ifRegistered([&](ILogger& log) {
        log.error(u"sync_not_settled"_s, u"rows still unsent after "_s + QString::number(round) + u" rounds"_s,
                  std::nullopt);
      });
      c.setSyncState(false, infoTr(u"同步未完成：仍有更改等待上传"_s));
      co_return false;
    }
  }
}

QCoro::Task<SyncHelp::Round> SyncHelp::exchange(UserController& c, MyDatabase* db,
                                                const std::shared_ptr<UserInfo>& passUser,
                                                std::function<bool()> stillCurrent) {
  const Round stop{Round::failed};
  // Only a refusal's own message is shown; a success message never stands for a failure.
  // What failed is named: an answer that cannot be read, or that lacks what every answer
  // holds, is the server's, not the network's; a transport failure or a refusal keeps its words.
  auto fail = [&c](qint64 code, const std::optional<QString>& msg) {
    if (code == 0 || code == Result<CheckSyncResult>::kOther)
      c.setSyncState(false, infoTr(u"同步错误："_s) + infoTr(u"服务器的回答无法读取"_s));
    else
      c.setSyncState(false, msg ? *msg : infoTr(u"同步错误："_s) + infoTr(u"网络请求异常"_s));
  };
  const qint64 userId = passUser->id;
  auto images = upImage(c, db, userId);
  if (!co_await std::move(images)) co_return stop;
  c.setSyncStatus(infoTr(u"正在和服务器交换数据"_s));
  // The record as the last round left it (the first round: as the pass found it).
  const std::shared_ptr<UserInfo> user = c.user();
  if (!stillCurrent() || !user) co_return stop;

  auto api = ApiCache::find<SyncApi>();
  auto checkTask = api->checkSync();
  const Result<CheckSyncResult> check = co_await std::move(checkTask);
  if (!stillCurrent()) co_return stop;
  if (check.code != 0 || !check.data || !check.data->time || !check.data->serverMaxUsn) {
    fail(check.code, check.msg);
    co_return stop;
  }
  // A usn or time no real account has would wrap the counters below: the pass stops here,
  // with nothing written, and the next pass with a sane answer sends everything pending.
  auto outOfRange = [&c](const std::string& what) {
    ILogger::ifRegistered(
        [&](ILogger& log) { log.error(u"sync_answer_out_of_range"_s, QString::fromStdString(what), std::nullopt); });
    c.setSyncState(false, infoTr(u"同步错误："_s) + infoTr(u"服务器数据超出范围"_s));
  };
  const qint64 time = *check.data->time;
  const qint64 s = *check.data->serverMaxUsn;
  if (!SyncBounds::saneUsn(s) || !SyncBounds::saneTimeMs(time) || time < 0) {
    outOfRange(SyncBounds::saneUsn(s) ? "checkSync.time" : "checkSync.serverMaxUsn");
    co_return stop;
  }
  const qint64 l = SyncUpload::localMaxUsn(*db);
  const qint64 newLocal = std::max({l, user->localMaxUsn, s + 1});
  if (!SyncBounds::saneUsn(newLocal)) {
    outOfRange("localMaxUsn");
    co_return stop;
  }
  const bool allInventory = KVData::instance().allInventory();
  if (user->lastSyncUsn >= l && user->lastSyncUsn >= s && !allInventory) {
    c.setSyncState(true, infoTr(u"正在和服务器交换数据"_s), {time, s, newLocal, s, true});
    // A completed round with nothing to exchange: no holder reloads, but what follows every
    // completed round still runs (the usage snapshot, a new account's first meal times).
    const Unsent before = unsentOf(*db, s);
    auto done = c.host().allRef(AppControllerUpdateInfo{});
    co_await std::move(done);
    if (!stillCurrent()) co_return stop;
    co_return Round{Round::nothingToDo, time, unsentOf(*db, s) != before};
  }
  // Only the local counter moves before the exchange (so that writes meanwhile stamp above
  // the request); the server's usn is stored by a pass that succeeded, never by one that
  // fails later.
  UserInfo record = *user;
  record.localMaxUsn = newLocal;
  c.updateUserInto(record, false, db);
  c.setSyncState(true, infoTr(u"正在和服务器交换数据"_s));
  // The request goes up at newLocal; the counter moves past it before the rows are read, so
  // an edit made while the set is built stamps above the request and stays unsent until the
  // next pass (the build writes back only rows still as it read them).
  const SyncUpload::Stamp stamp = SyncUpload::Stamp::ofSession().fixedNow();
  const UserInfo sent = *user;
  record = *user;
  record.localMaxUsn = newLocal + 1;
  c.updateUserInto(record, false, db);
  // The first recipe name's pinyin builds the transliterator (a cold first sync waited a
  // tenth of a second or more for it): it is built on the pool while the server answers. The
  // pass waits for it before the apply, or as it ends, so it never outlives the pass.
  WorkerPools::AtOnce pinyinReady(WorkerPools::compute(), 1,
                                  [](size_t) { (void)RecipeInfo::namePinyin(u"同步"_s); });
  // Thousands of changed recipes take a while to read: on the reader pool, and the few rows
  // that keep their stamp written back in short slices here.
  auto uploadTask = SyncUpload::buildInBackground(*db, stamp, stillCurrent);
  SyncUploadSet upload = co_await std::move(uploadTask);
  if (!stillCurrent()) co_return stop;
  SyncReceiveInfo request = createSyncReceiveInfo(sent, upload, allInventory);
  releaseOnWorker(std::move(upload));

  auto dataTask = api->syncData(request);
  Result<SyncReceiveDbInfo> answer = co_await std::move(dataTask);
  if (!stillCurrent()) co_return stop;
  if (answer.code != 0 || !answer.data || !answer.data->serverMaxUsn) {
    fail(answer.code, answer.msg);
    co_return stop;
  }
  if (const auto field = SyncBounds::firstOutOfRange(*answer.data)) {
    outOfRange(*field);
    co_return stop;
  }
  const qint64 s2 = *answer.data->serverMaxUsn;
  AppControllerUpdateInfo flags;
  Applied applied;
  try {
    c.setSyncState(true, infoTr(u"正在写入数据"_s));
    pinyinReady.finish();
    applied = applySyncResult(*db, *answer.data, request, time, userId);
    flags = AppControllerUpdateInfo(*answer.data);
    // The request is the last owner of the uploaded records, the answer of the received ones.
    releaseOnWorker(std::move(request));
    releaseOnWorkerAndTrim(std::move(answer));
  } catch (const std::exception& e) {
    ILogger::ifRegistered(
        [&](ILogger& log) { log.error(infoTr(u"同步写入数据失败："_s), QString::fromUtf8(e.what()), std::nullopt); });
    // What failed here is the notebook's storage, not the network.
    c.setSyncState(false, infoTr(u"同步写入数据失败："_s) + StorageFailure::reasonText(e));
    co_return stop;
  }
  c.setSyncState(true, infoTr(u"正在写入数据"_s), {time, s2, std::nullopt, s2, false});
  if (applied.leftOut > 0)
    c.host().showSnackBar(infoTr(u"%s 条数据无法读取，已跳过"_s).replace(u"%s"_s, QString::number(applied.leftOut)));
  const Unsent before = unsentOf(*db, s2);
  auto reload = c.host().allRef(flags);
  co_await std::move(reload);
  if (!stillCurrent()) co_return stop;
  co_return Round{Round::exchanged, time, applied.sendAgain || unsentOf(*db, s2) != before};
}
