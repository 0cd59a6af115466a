#pragma once

#include "controller/user_session_host.h"
#include "data/db/storage_session.h"
#include "data/info/update_info.h"
#include "data/info/user_info.h"
#include "sync/sync_help.h"
#include "sync/usn_source.h"

#include <QObject>

#include <memory>
#include <optional>

// Values setSyncState copies into the record when given.
struct SyncStateValues {
  std::optional<qint64> lastSyncTime;
  std::optional<qint64> lastSyncUsn;
  std::optional<qint64> localMaxUsn;
  std::optional<qint64> serverMaxUsn;
  bool persistToDatabase = true;
};

// The single holder of the signed-in user: sign-in, restore, refresh, sign-out, the usn
// counters every stamped write asks for, the sync status line and the entry of a sync
// pass. Registered by type; sign-out registers a fresh one in its place, so callers look
// it up each time.
class UserController : public QObject,
                       public IUsnSource,
                       public IStorageSession,
                       public std::enable_shared_from_this<UserController> {
  Q_OBJECT
  Q_PROPERTY(QString syncStatus READ syncStatus NOTIFY syncStatusChanged)
  Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY isSyncingChanged)
  Q_PROPERTY(bool isLogin READ isLogin NOTIFY userChanged)

public:
  explicit UserController(std::shared_ptr<IUserSessionHost> host);

  // Registers the controller permanently (also as the usn source and storage session),
  // replacing any earlier one.
  static void install(const std::shared_ptr<UserController>& controller);
  static std::shared_ptr<UserController> instance();

  [[nodiscard]] const std::shared_ptr<UserInfo>& user() const { return m_user; }
  [[nodiscard]] std::optional<qint64> userId() const;
  [[nodiscard]] bool isLogin() const { return m_user && m_user->id >= 0; }
  [[nodiscard]] std::optional<QString> email() const;
  // A key (the My tab translates it) or, after a finished pass, the last-sync line in the
  // current language: built when read, so a language switch reaches it.
  [[nodiscard]] QString syncStatus() const;
  [[nodiscard]] bool isSyncing() const { return m_isSyncing; }
  // The last pass completed (the status is its time), rather than failing with a reason.
  [[nodiscard]] bool lastPassCompleted() const { return m_syncStatusTime.has_value(); }
  [[nodiscard]] IUserSessionHost& host() const { return *m_host; }

  QCoro::Task<bool> loginNet(UserInfo info, HomeEntryPath entryPath);
  // Restores the saved user; false when there is none or its database file is gone.
  // JsonTypeError when the login record is not a user record.
  QCoro::Task<bool> loginLocal();
  QCoro::Task<void> fillUserData(UserInfo info);
  // Changes the held record in place and tells no one: the account page reads it again after
  // its own changes, and the My tab's card when it shows again.
  bool updateUser(const UserInfo& info, bool keepSyncState = true);
  bool updateUserInto(const UserInfo& info, bool keepSyncState, MyDatabase* expectedDatabase);
  void updateUserNet();
  QCoro::Task<bool> confirmUserFromServer();
  void forceUpdate(const UpdateInfo& info, int buildNumber);
  // True once the request was taken and the user signed out.
  QCoro::Task<bool> cancellation(std::optional<QString> email);
  QCoro::Task<void> logout(bool isDel = false, bool isTokeExp = false);

  // Usn counters.
  qint64 nextUsn() override;
  qint64 getLocalMaxUsn();
  [[nodiscard]] qint64 lastSyncUsn() const override { return m_user ? m_user->lastSyncUsn : 0; }
  [[nodiscard]] bool isNeedSync(qint64 usn) const { return lastSyncUsn() < usn; }
  void setSyncState(bool isSyncing, std::optional<QString> text = std::nullopt, SyncStateValues values = {});
  void setSyncStatus(const QString& text);
  void setLastSyncStatus(qint64 time);
  // The status as a restored session shows it: the date text of the last sync, no prefix.
  void setSyncDateStatus(qint64 time);

  // The sync entry: single-flight; automatic passes obey "is_auto_sync".
  QCoro::Task<bool> sync(bool manual = false);
  // An automatic pass that no action of the user asked for (at start-up, on return after a
  // while away): its failure stays on the My tab's status line and in the log, with no bar.
  QCoro::Task<bool> backgroundSync();
  void startAutoSync() override;
  void startBackgroundSync() override;

Q_SIGNALS:
  void syncStatusChanged();
  void isSyncingChanged();
  void userChanged();

private:
  QCoro::Task<bool> runPass(bool manual, bool tellsFailure);
  // After a pass: one that failed and tells its failure says why in a snack bar.
  void tellFailure(bool tells);
  QCoro::Task<void> logoutRest(bool isDel, bool isTokeExp);
  void storeLoginRecord() const;

  std::shared_ptr<IUserSessionHost> m_host;
  std::shared_ptr<UserInfo> m_user;
  SyncHelp m_syncHelp;
  QString m_syncStatus;
  std::optional<qint64> m_syncStatusTime;  // set: the status is the last-sync line of this time
  // Set: the status is this time's date text alone, as a restored session shows it. Both are
  // formatted when read, so that "今天" and "昨天" follow the language.
  std::optional<qint64> m_syncDateTime;
  bool m_isSyncing = false;
  // An automatic pass's failure was told and no pass has completed since.
  bool m_failureTold = false;
};
