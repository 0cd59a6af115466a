/*
 * Manages the files, key-value store and database behind one user's session. Preparing closes the
 * old database, switches the paths and opens the new one; sign-out closes the user's key-value
 * store first and the database later.
 */
#include "controller/user_session_host.h"

#include "base/file/app_file_manager.h"
#include "base/service/i_kv_data.h"
#include "data/db/my_database.h"
#include "sync/sync_help.h"

#include <QFileInfo>

// MyDatabase is a complete type here, which the unique_ptr needs in order to delete it.
BasicUserSessionHost::~BasicUserSessionHost() = default;

QCoro::Task<void> BasicUserSessionHost::prepareUserSession(qint64 userId) {
  closeDatabase();
  auto& files = AppFileManager::instance();
  files.resetUserPath();
  files.initUserPath(QString::number(userId));
  if (IKvData::isRegistered()) {
    auto task = IKvData::instance()->initUser(userId);
    co_await std::move(task);
  }
  // Opened last, because dbPath() depends on the user path set above.
  m_db = std::make_unique<MyDatabase>(files.dbPath());
}

QCoro::Task<void> BasicUserSessionHost::activateUserSession(HomeEntryPath path) {
  lastEntryPath = path;
  co_return;
}

bool BasicUserSessionHost::userDatabaseExists(qint64 userId) {
  // Builds the path from the id, such as 7/db.sqlite under the documents folder, so it works
  // before that user's paths are set up.
  return QFileInfo::exists(AppFileManager::instance().documentsPath() + u'/' + QString::number(userId) +
                           u"/db.sqlite"_s);
}

QCoro::Task<void> BasicUserSessionHost::beforeSignOut() {
  if (IKvData::isRegistered()) {
    auto task = IKvData::instance()->closeUser();
    co_await std::move(task);
  }
}

void BasicUserSessionHost::closeDatabase() {
  // With nothing open this does nothing, so repeated calls are fine.
  if (m_db) m_db->close();
  m_db.reset();
}

void BasicUserSessionHost::deleteUserFolder() { AppFileManager::instance().delUserFile(); }

void BasicUserSessionHost::markUserPathsNotSetUp() { AppFileManager::instance().resetUserPath(); }

QCoro::Task<void> BasicUserSessionHost::afterSignOut(bool) { co_return; }

QCoro::Task<void> BasicUserSessionHost::allRef(const AppControllerUpdateInfo& flags) {
  auto task = flags.ref();
  co_await std::move(task);
  // Reached only after the refreshes have finished without an exception.
  recordUsageSnapshot(u"sync_complete"_s);
}
