/*
 * Carries a user session from sign-in to sign-out and runs its sync passes. Both logins prepare
 * the host, store the identity for signed calls, fill in the record and then activate the session;
 * sign-out takes this down and installs a fresh controller. The user record exists in memory, as
 * the login JSON and as a database row, so a change has to reach all the copies that a restart
 * reads. The user can change during any wait, so a sync pass and a server refresh compare what
 * they started with before they write.
 */
#include "controller/user_controller.h"

#include "base/service/i_logger.h"
#include "base/task/unhandled_task_error.h"
#include "base/util/date_util.h"
#include "data/db/daos.h"
#include "data/info/info_tr.h"
#include "data/net/api_clients.h"
#include "data/net/net_api_config.h"
#include "data/settings/base_kv_data_data.h"
#include "data/settings/kv_data.h"
#include "sync/sync_bounds.h"
#include "sync/sync_upload.h"

#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
// The identity the signed calls carry: "user_token" (protected) and "user_id"; none removes.
QCoro::Task<void> storeIdentity(std::optional<QString> token, std::optional<qint64> id) {
  // An unset value is handed on as it is, which is how sign-out and a failed restore drop the
  // identity.
  auto t = BaseKvDataData::instance().userTokenSet(std::move(token));
  co_await std::move(t);
  auto i = BaseKvDataData::instance().userIdSet(id);
  co_await std::move(i);
}

QString syncDateText(qint64 ms) {
  // The stored time is an instant; the conversion to local time decides which day the text names.
  return date_util::getSyncDateFormat(QDateTime::fromMSecsSinceEpoch(ms).toLocalTime());
}
}  // namespace

UserController::UserController(std::shared_ptr<IUserSessionHost> host)
    : m_host(std::move(host)), m_syncStatus(u"未同步"_s) {}

void UserController::install(const std::shared_ptr<UserController>& controller) {
  // One object is registered under three types. All three old entries go first, so that no
  // interface lookup keeps reaching the earlier controller.
  auto& registry = ServiceRegistry::global();
  registry.remove<UserController>({}, true);
  registry.remove<IUsnSource>({}, true);
  registry.remove<IStorageSession>({}, true);
  registry.put<UserController>(controller, {}, true);
  registry.put<IUsnSource>(std::static_pointer_cast<IUsnSource>(controller), {}, true);
  registry.put<IStorageSession>(std::static_pointer_cast<IStorageSession>(controller), {}, true);
}

std::shared_ptr<UserController> UserController::instance() { return ServiceRegistry::global().find<UserController>(); }

std::optional<qint64> UserController::userId() const {
  if (!m_user) return std::nullopt;
  return m_user->id;
}

std::optional<QString> UserController::email() const {
  if (!m_user) return std::nullopt;
  // The loop does not stop at a match, so with several entries of type 5 the last one wins.
  std::optional<QString> found;
  for (const auto& o : m_user->oauthList)
    if (o.oauthType == 5) found = o.oauthId;
  return found;
}

void UserController::storeLoginRecord() const {
  // With no user this writes an unset record, and loginLocal then finds nothing to restore.
  KVData::instance().setLoginUserJson(m_user ? std::optional<OrderedJson>(m_user->toJson()) : std::nullopt);
}

namespace {
// A server usn no real account has is not kept: the next check of a sync pass gives one.
void dropInsaneServerUsn(UserInfo& info) {
  // Called on a given record before it is stored. An absent usn is left alone, and nextUsn treats
  // a dropped one as 0.
  if (info.serverMaxUsn && !SyncBounds::saneUsn(*info.serverMaxUsn)) {
    ILogger::ifRegistered([](ILogger& log) { log.error(u"session_server_usn_out_of_range"_s); });
    info.serverMaxUsn.reset();
  }
}
}  // namespace

QCoro::Task<bool> UserController::loginNet(UserInfo info, HomeEntryPath entryPath) {
  dropInsaneServerUsn(info);
  // Has to finish before openDatabase below, since the host switches to this user's folder and
  // database here.
  auto prepare = m_host->prepareUserSession(info.id);
  co_await std::move(prepare);
  auto identity = storeIdentity(info.token, info.id);
  co_await std::move(identity);

  MyDatabase* db = m_host->openDatabase();
  // The server's record does not decide the local sync state. That comes from the held record if
  // it is the same user, otherwise from the database row; with neither, this is a first sign-in
  // here.
  std::optional<UserInfo> local;
  if (m_user && m_user->id == info.id) {
    local = *m_user;
  } else if (db) {
    if (auto row = db->userDao().queryBean(info.id)) local = UserInfo::tableData(*row);
  }
  if (!local) {
    // A first sign-in starts from zero and needs a new row; the other branch keeps the known
    // counters and updates the existing row.
    info.setSyncDate(0, 0, 0, 0);
    KVData::instance().setLoginUserJson(info.toJson());
    if (db) db->userDao().addBean(info.toTabData());
  } else {
    info.setSyncDate(local->isSyncing, local->lastSyncTime, local->lastSyncUsn, local->localMaxUsn);
    if (m_user && m_user->id == info.id) *m_user = info;
    KVData::instance().setLoginUserJson(info.toJson());
    if (db) db->userDao().updateBean(info.toTabData());
  }
  auto fill = fillUserData(info);
  co_await std::move(fill);
  auto activate = m_host->activateUserSession(entryPath);
  co_await std::move(activate);
  co_return true;
}

QCoro::Task<bool> UserController::loginLocal() {
  const auto json = KVData::instance().loginUserJson();
  if (!json) co_return false;
  UserInfo record = UserInfo::fromJson(*json);
  // The database file is tested before anything is prepared, because preparing a session opens the
  // database.
  if (m_host->userDatabaseExists(record.id)) {
    auto prepare = m_host->prepareUserSession(record.id);
    co_await std::move(prepare);
    auto identity = storeIdentity(record.token, record.id);
    co_await std::move(identity);
    auto fill = fillUserData(record);
    co_await std::move(fill);
    auto activate = m_host->activateUserSession(HomeEntryPath::local_session);
    co_await std::move(activate);
    co_return true;
  }
  // Without its database file the record cannot be restored, so the record and the identity are
  // both cleared and the next start does not try them again.
  KVData::instance().setLoginUserJson(std::nullopt);
  auto identity = storeIdentity(std::nullopt, std::nullopt);
  co_await std::move(identity);
  co_return false;
}

QCoro::Task<void> UserController::fillUserData(UserInfo info) {
  // Makes a new object rather than changing the held one, so a pass still running for the earlier
  // record no longer matches and leaves the new session's state alone.
  m_user = std::make_shared<UserInfo>(std::move(info));
  m_isSyncing = false;
  Q_EMIT isSyncingChanged();
  Q_EMIT userChanged();
  if (m_user->isSyncing != 0) {
    // A pass was cut off: clear its flag in the login record and the row.
    m_user->isSyncing = 0;
    storeLoginRecord();
    if (MyDatabase* db = m_host->openDatabase()) db->userDao().updateSyncState(m_user->id, false);
  }
  // A time of zero or less means never synced. An unset time leaves the status line as it was.
  if (m_user->lastSyncTime) {
    if (*m_user->lastSyncTime <= 0)
      setSyncStatus(u"未同步"_s);
    else
      setSyncDateStatus(*m_user->lastSyncTime);
  }
  co_return;
}

bool UserController::updateUser(const UserInfo& info, bool keepSyncState) {
  return updateUserInto(info, keepSyncState, nullptr);
}

bool UserController::updateUserInto(const UserInfo& given, bool keepSyncState, MyDatabase* expectedDatabase) {
  MyDatabase* open = m_host->openDatabase();
  // A caller that waited names the database it started with; the update is refused if another one,
  // or none, is open by now. Without an expected database the open one is used.
  MyDatabase* target = expectedDatabase ? expectedDatabase : open;
  if (!target) return false;
  if (expectedDatabase && expectedDatabase != open) return false;
  UserInfo info = given;
  dropInsaneServerUsn(info);
  if (m_user && keepSyncState)
    info.setSyncDate(m_user->isSyncing, m_user->lastSyncTime, m_user->lastSyncUsn, m_user->localMaxUsn);
  // The loaded record is changed in place, so a running pass still recognises it.
  if (m_user) *m_user = info;
  KVData::instance().setLoginUserJson(info.toJson());
  target->userDao().updateBean(info.toTabData());
  return true;
}

void UserController::updateUserNet() {
  // The controller is passed as a parameter and not captured: a coroutine keeps its parameters in
  // its own frame, while captures would die with the temporary lambda. The shared pointer also
  // keeps the controller alive until the task ends.
  runDetached([](std::shared_ptr<UserController> self) -> QCoro::Task<void> {
    auto task = self->confirmUserFromServer();
    co_await std::move(task);
  }(shared_from_this()));
}

QCoro::Task<bool> UserController::confirmUserFromServer() {
  // User and database are noted before the request and compared after it. If user 7 signs out
  // meanwhile, userId() is unset and no longer equals 7, so the answer is dropped.
  const auto id = userId();
  MyDatabase* db = m_host->openDatabase();
  if (!id || !db) co_return false;
  auto task = ApiCache::find<UserApi>()->getUser();
  const Result<UserInfo> answer = co_await std::move(task);
  if (answer.code != 0 || !answer.data || userId() != id || answer.data->id != *id || m_host->openDatabase() != db)
    co_return false;
  co_return updateUserInto(*answer.data, true, db);
}

void UserController::forceUpdate(const UpdateInfo& info, int buildNumber) {
  // Stored before the page is shown, so the requirement is already on record when the page
  // appears.
  KVData::instance().setForceUpdateCode(buildNumber);
  KVData::instance().setForceUpdateInfo(info);
  m_host->showForceUpdatePage();
}

QCoro::Task<bool> UserController::cancellation(std::optional<QString> email) {
  auto task = ApiCache::find<UserApi>()->cancellation(std::move(email));
  const auto answer = co_await std::move(task);
  m_host->closeDialog();
  // A refusal leaves the user signed in and shows the server's message, or the general network
  // text if it sent none.
  if (answer.code != 0) {
    m_host->showSnackBar(answer.msg.value_or(TokenAndSignApiClient::networkErrorText(1)));
    co_return false;
  }
  auto out = logout(false, false);
  co_await std::move(out);
  co_return true;
}

QCoro::Task<void> UserController::logout(bool isDel, bool isTokeExp) {
  // Keep this controller alive until the end: the registry lets go of it midway.
  auto self = shared_from_this();
  // Runs while the user, the identity and the database are all still in place; logoutRest takes
  // them away.
  auto before = m_host->beforeSignOut();
  co_await std::move(before);
  auto rest = logoutRest(isDel, isTokeExp);
  co_await std::move(rest);
}

QCoro::Task<void> UserController::logoutRest(bool isDel, bool isTokeExp) {
  auto host = m_host;
  auto analytics = host->analyticsSignedOut();
  co_await std::move(analytics);
  // No session token stays on disk after a sign-out, not even protected in the row; a
  // later sign-in writes the server's new one.
  if (MyDatabase* db = host->openDatabase(); db && m_user) {
    // A failed write is logged and the sign-out goes on, so a database error cannot keep the user
    // signed in.
    try {
      UserInfo cleared = *m_user;
      cleared.token.clear();
      db->userDao().updateBean(cleared.toTabData());
    } catch (const std::exception& e) {
      ILogger::ifRegistered([&](ILogger& log) {
        log.error(u"sign_out_token_clear_failed"_s, QString::fromUtf8(e.what()), std::nullopt);
      });
    }
  }
  m_user.reset();
  Q_EMIT userChanged();
  KVData::instance().setLoginUserJson(std::nullopt);
  auto identity = storeIdentity(std::nullopt, std::nullopt);
  co_await std::move(identity);
  // The database is closed before its folder may be deleted, and after the token was cleared in
  // the row above.
  host->closeDatabase();
  if (isDel) host->deleteUserFolder();
  // The next session starts with a fresh controller on the same host. From here on lookups find
  // that one, while this one lives only through the pointer held in logout.
  auto next = std::make_shared<UserController>(host);
  install(next);
  host->userControllerBuilt(next);
  host->markUserPathsNotSetUp();
  auto after = host->afterSignOut(isTokeExp);
  co_await std::move(after);
}

qint64 UserController::nextUsn() {
  // Throws instead of returning a made-up number, so a write without a user fails and is not
  // stamped wrongly.
  if (!m_user) {
    ILogger::ifRegistered([](ILogger& log) { log.error(QString::fromLatin1(SyncUsn::kNoUserError)); });
    throw SessionStateError(SyncUsn::kNoUserError);
  }
  const qint64 s = m_user->serverMaxUsn.value_or(0);
  // A stored counter beyond the sane range would wrap to a negative usn that no sync ever
  // sends: the write fails instead of losing the edit silently.
  if (s > SyncBounds::kMaxUsn || m_user->localMaxUsn > SyncBounds::kMaxUsn) {
    ILogger::ifRegistered([](ILogger& log) { log.error(u"session_usn_out_of_range"_s); });
    throw SessionStateError("session_usn_out_of_range");
  }
  // Edits made between two syncs share one usn. With server 10 and local 10 this stores and
  // returns 11; further calls return 11 until the server counter reaches 11, and then the next is
  // 12.
  if (m_user->localMaxUsn > s) return m_user->localMaxUsn;
  m_user->localMaxUsn = s + 1;
  // A failed row update is only logged: the new counter still stands in memory and goes into the
  // login record below.
  if (MyDatabase* db = m_host->openDatabase()) {
    try {
      db->userDao().updateLocalMaxUsn(m_user->id, m_user->localMaxUsn);
    } catch (const std::exception& e) {
      ILogger::ifRegistered([&](ILogger& log) {
        log.error(u"session_local_max_usn_write_failed"_s, QString::fromUtf8(e.what()), std::nullopt);
      });
    }
  }
  storeLoginRecord();
  return m_user->localMaxUsn;
}

qint64 UserController::getLocalMaxUsn() {
  // Asks the open database and not the held record, so it needs no user but throws when nothing is
  // open.
  MyDatabase* db = m_host->openDatabase();
  if (!db) throw SessionStateError("session_no_open_database");
  return SyncUpload::localMaxUsn(*db);
}

QString UserController::syncStatus() const {
  // The setters below keep at most one of the two times set; the plain text counts only when both
  // are unset.
  if (m_syncStatusTime) return infoTr(u"上次同步："_s) + syncDateText(*m_syncStatusTime);
  if (m_syncDateTime) return syncDateText(*m_syncDateTime);
  return m_syncStatus;
}

void UserController::setSyncStatus(const QString& text) {
  // Equal text alone is not enough to skip: while a time is set, the line shows that time and must
  // still change to the text.
  if (!m_syncStatusTime && !m_syncDateTime && m_syncStatus == text) return;
  m_syncStatus = text;
  m_syncStatusTime.reset();
  m_syncDateTime.reset();
  Q_EMIT syncStatusChanged();
}

void UserController::setLastSyncStatus(qint64 time) {
  if (m_syncStatusTime == time) return;
  m_syncStatusTime = time;
  m_syncDateTime.reset();
  Q_EMIT syncStatusChanged();
}

void UserController::setSyncDateStatus(qint64 time) {
  if (!m_syncStatusTime && m_syncDateTime == time) return;
  m_syncStatusTime.reset();
  m_syncDateTime = time;
  Q_EMIT syncStatusChanged();
}

void UserController::setSyncState(bool isSyncing, std::optional<QString> text, SyncStateValues values) {
  if (!m_user) return;
  // runPass has usually raised the flag already, so the signal is sent only on a real change.
  if (m_isSyncing != isSyncing) {
    m_isSyncing = isSyncing;
    Q_EMIT isSyncingChanged();
  }
  m_user->isSyncing = isSyncing ? 1 : 0;
  if (values.lastSyncTime) m_user->lastSyncTime = values.lastSyncTime;
  if (values.lastSyncUsn) m_user->lastSyncUsn = *values.lastSyncUsn;
  if (values.localMaxUsn) m_user->localMaxUsn = *values.localMaxUsn;
  if (values.serverMaxUsn) m_user->serverMaxUsn = values.serverMaxUsn;
  // The given text is used for a running or failed pass. A finished one is recognised by its
  // lastSyncTime, which replaces any text and makes lastPassCompleted() true.
  if (isSyncing)
    setSyncStatus(text.value_or(u"正在同步数据中"_s));
  else if (!values.lastSyncTime)
    setSyncStatus(text.value_or(u"同步发生一些错误"_s));
  else
    setLastSyncStatus(*values.lastSyncTime);
  storeLoginRecord();
  if (values.persistToDatabase) {
    if (MyDatabase* db = m_host->openDatabase())
      db->userDao().updateSyncState(m_user->id, isSyncing, values.lastSyncTime, values.lastSyncUsn, values.localMaxUsn,
                                    values.serverMaxUsn);
  }
}

QCoro::Task<bool> UserController::sync(bool manual) {
  // A manual pass is seen on the card or the pull that started it; the automatic one after an
  // edit runs unseen, so it tells its failure wherever the user is.
  auto pass = runPass(manual, !manual);
  const bool exchanged = co_await std::move(pass);
  co_return exchanged;
}

QCoro::Task<bool> UserController::backgroundSync() {
  auto pass = runPass(false, false);
  const bool exchanged = co_await std::move(pass);
  co_return exchanged;
}

QCoro::Task<bool> UserController::runPass(bool manual, bool tellsFailure) {
  // The auto-sync setting holds back automatic passes only; a manual one goes ahead, but neither
  // starts while another is running.
  if (!manual && !KVData::instance().spIsAutoSync()) co_return false;
  if (m_isSyncing) co_return false;
  m_isSyncing = true;  // raised in the same turn as the test: one pass at a time
  Q_EMIT isSyncingChanged();
  // Held as a pointer, so identity is what gets compared: updateUser edits the record in place and
  // still matches, while a sign-out or new sign-in does not.
  const std::shared_ptr<UserInfo> remembered = m_user;
  std::exception_ptr error;
  bool result = false;
  try {
    auto pass = m_syncHelp.sync(*this);
    result = co_await std::move(pass);
    // The repair prompt is for a manual pass that did not succeed, and only if the same user is
    // still signed in.
    if (!result && manual && m_user == remembered) {
      auto prompt = m_host->imageRepairPrompt();
      co_await std::move(prompt);
    }
  } catch (...) {
    error = std::current_exception();
  }
  // The flag still being up means the pass ended without reporting its state, by an exception for
  // instance. It is lowered here, or no later pass could start.
  if (m_user == remembered && m_isSyncing) {
    // setSyncState returns at once without a user, so in that case the flag is lowered by hand.
    if (m_user)
      setSyncState(false, infoTr(u"图片上传异常，请检查网络"_s));
    else {
      m_isSyncing = false;
      Q_EMIT isSyncingChanged();
    }
  }
  // A pass that threw shows no bar; its exception goes on to the caller once the flag is down.
  if (!error && m_user && m_user == remembered) tellFailure(tellsFailure);
  if (error) std::rethrow_exception(error);
  co_return result;
}

void UserController::tellFailure(bool tells) {
  // A pass that completed shows the time of the last sync; one that failed, its reason.
  if (lastPassCompleted()) {
    m_failureTold = false;
    return;
  }
  // Once until a pass completes again: offline, every edit would say it again.
  if (!tells || m_failureTold) return;
  m_failureTold = true;
  m_host->showSnackBar(syncStatus());
}

void UserController::startBackgroundSync() {
  runDetached([](std::shared_ptr<UserController> controller) -> QCoro::Task<void> {
    auto pass = controller->backgroundSync();
    co_await std::move(pass);
  }(shared_from_this()));
}

void UserController::startAutoSync() {
  // Started on the next turn: the write that asks may still be inside its transaction.
  QTimer::singleShot(0, this, [self = shared_from_this()] {
    runDetached([](std::shared_ptr<UserController> controller) -> QCoro::Task<void> {
      auto task = controller->sync(false);
      co_await std::move(task);
    }(self));
  });
}
