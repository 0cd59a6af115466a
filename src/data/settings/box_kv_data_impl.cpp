/*
 * Keeps one global box and one current user box on top of the box store, and routes each get, put
 * and remove by whether a user id is given. On opening, entries of a box in the older platform
 * documents folder are read first and then copied in where the key is missing. init() has to
 * finish before global values can be read or kept; initUser() opens an account's box and makes it
 * current.
 */
#include "data/settings/box_kv_data_impl.h"

#include "base/file/app_file_manager.h"
#include "base/service/i_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Compares cleaned absolute paths, so a trailing slash or a ".." makes no difference; symbolic
// links are not resolved.
bool sameFolder(const QString& a, const QString& b) {
  return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) == QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

}  // namespace

// Gives no entries when there is no older folder, when it is the current one, or when it holds no
// such box.
BoxEntries BoxKvDataImpl::readLegacy(const QString& name, const QString& legacyFolder,
                                     const QString& currentFolder) const {
  if (!QFileInfo(legacyFolder).isDir()) return {};
  if (sameFolder(legacyFolder, currentFolder)) return {};
  if (!BoxStore::boxExists(name, legacyFolder)) return {};
  return m_store->readBoxFile(name, legacyFolder);
}

// A key already in the box wins over the older value, so a repeated import does not undo later
// changes.
QCoro::Task<void> BoxKvDataImpl::copyMissing(Box& box, const BoxEntries& entries) {
  for (const auto& [key, value] : entries) {
    if (!box.containsKey(key)) co_await box.put(key, value);
  }
}

QCoro::Task<void> BoxKvDataImpl::init(std::function<void()> onReady) {
  const auto& files = AppFileManager::instance();
  m_store->setHomePath(files.documentsPath());
  const QString name = kGlobalBoxName.toString();
  const BoxEntries legacy = readLegacy(name, files.platformDocumentsPath(), files.documentsPath());
  m_globalBox = co_await m_store->openBox(name, files.documentsPath());
  co_await copyMissing(*m_globalBox, legacy);
  // Called after the import, so the callback already sees the older values.
  if (onReady) onReady();
}

QCoro::Task<void> BoxKvDataImpl::initUser(qint64 userId) {
  co_await closeUser();
  const QString name = QString::number(userId);
  // A box that is already open in the store is taken as it is, without another import.
  if (m_store->isBoxOpen(name)) {
    m_userBox = m_store->box(name);
    m_userBoxId = userId;
    co_return;
  }
  const auto& files = AppFileManager::instance();
  const QString userFolder = AppFileManager::ensureDir(files.userPath());
  const QString legacyFolder = files.platformDocumentsPath() + u'/' + name + u'/';
  const BoxEntries legacy = readLegacy(name, legacyFolder, userFolder);
  m_userBox = co_await m_store->openBox(name, userFolder);
  m_userBoxId = userId;
  co_await copyMissing(*m_userBox, legacy);

  // Only the legacy box's own file goes, and the folder only when nothing else is left
  // in it: that folder lies outside the program's own and may hold the user's files.
  if (!legacy.isEmpty() && QFileInfo(legacyFolder).isDir() && !sameFolder(legacyFolder, userFolder)) {
    // Reached only once copyMissing has finished: if a put throws, the older file stays and can be
    // imported again.
    QFile::remove(BoxStore::filePath(name, legacyFolder));
    QDir().rmdir(legacyFolder);
  }
}

QCoro::Task<void> BoxKvDataImpl::closeUser() {
  if (m_userBox) {
    // Both members are cleared before the wait, so a call that comes in while the box closes does
    // not get it from them.
    auto box = std::move(m_userBox);
    m_userBox.reset();
    m_userBoxId.reset();
    co_await box->close();
  }
}

// Also makes the account current: after a call for another open account, m_userBox and m_userBoxId
// refer to that one.
std::shared_ptr<Box> BoxKvDataImpl::userBoxFor(qint64 userId) {
  if (m_userBoxId == userId && m_userBox) return m_userBox;
  auto box = m_store->box(QString::number(userId));  // throws when that account's box is not open
  m_userBox = box;
  m_userBoxId = userId;
  return box;
}

// The two scopes differ when no box is open: a global read gives an invalid QVariant, a user read
// throws.
QVariant BoxKvDataImpl::get(const QString& key, std::optional<qint64> userId) {
  if (!userId) return m_globalBox ? m_globalBox->get(key) : QVariant();
  return userBoxFor(*userId)->get(key);
}

QCoro::Task<void> BoxKvDataImpl::put(const QString& key, const QVariant& value, std::optional<qint64> userId) {
  // Storing "nothing" means deleting the key, so no empty entry is left behind.
  if (!value.isValid()) {
    co_await remove(key, userId);
    co_return;
  }
  if (!userId) {
    if (m_globalBox) co_await m_globalBox->put(key, value);
    co_return;
  }
  co_await userBoxFor(*userId)->put(key, value);
}

QCoro::Task<void> BoxKvDataImpl::remove(const QString& key, std::optional<qint64> userId) {
  if (!userId) {
    // Without a global box this does nothing, as in put().
    if (m_globalBox) co_await m_globalBox->remove(key);
    co_return;
  }
  co_await userBoxFor(*userId)->remove(key);
}
