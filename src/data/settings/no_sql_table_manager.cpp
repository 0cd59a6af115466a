/*
 * Manages two boxes of stored records: upload receipts in a folder shared by all users, and
 * deleted recipes in the current user's folder. Each box must be opened before use. The receipts
 * are then read, filtered and cleared here, while the deleted recipes are reached through the box
 * itself. The receipt box is opened by initNoUerTable, the other by its own open once a user
 * folder is set.
 */
#include "data/settings/no_sql_table_manager.h"

#include "base/file/app_file_manager.h"
#include "base/service/i_logger.h"
#include "base/service/root_service.h"

using namespace Qt::StringLiterals;

UploadOkImageDao& UploadOkImageDao::instance() { return *rootService<UploadOkImageDao>("UploadOkImageDao"); }

QCoro::Task<void> UploadOkImageDao::open() {
  m_box = co_await BoxStore::instance()->openBox(kBoxName.toString(), AppFileManager::instance().noSqlPath());
}

QList<UploadOkImage> UploadOkImageDao::getAll() const {
  QList<UploadOkImage> out;
  if (!m_box || !m_box->isOpen()) return out;
  for (const auto& value : m_box->values()) {
    // Values of another type are skipped, since value() would turn them into empty receipts.
    if (value.metaType() == QMetaType::fromType<UploadOkImage>()) out.append(value.value<UploadOkImage>());
  }
  return out;
}

QCoro::Task<void> UploadOkImageDao::clearAll() {
  if (!m_box || !m_box->isOpen()) co_return;
  co_await m_box->clear();
}

QList<UploadOkImage> UploadOkImageDao::getAllTypeUploadImageReceiveInfo() const {
  QList<UploadOkImage> out;
  for (const auto& image : getAll()) {
    if (image.url && !image.url->isEmpty()) out.append(image);
  }
  return out;
}

DeletedRecipeDao& DeletedRecipeDao::instance() { return *rootService<DeletedRecipeDao>("DeletedRecipeDao"); }

QCoro::Task<void> DeletedRecipeDao::open() {
  std::exception_ptr failure;
  try {
    // close swallows and logs its own errors, so a failure there does not stop the new box from
    // being opened.
    if (m_box && m_box->isOpen()) co_await close();
    const QString folder = AppFileManager::instance().userPath();
    // Thrown inside the try so that a missing folder is logged like any other failure.
    if (folder.isEmpty()) throw BoxStoreError("no user folder is set");
    m_box = co_await BoxStore::instance()->openBox(kBoxName.toString(), folder);
    ILogger::ifRegistered([&](ILogger& l) { l.info(u"DeletedRecipeDao opened successfully, path: "_s + folder); });
  } catch (const std::exception& e) {
    const QString what = QString::fromUtf8(e.what());
    ILogger::ifRegistered([&](ILogger& l) { l.error(u"Failed to open DeletedRecipeDao"_s, what); });
    failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

QCoro::Task<void> DeletedRecipeDao::close() {
  try {
    // m_box stays set after closing, so box() can return a closed box; that is why open also asks
    // isOpen.
    if (m_box) co_await m_box->close();
    ILogger::ifRegistered([](ILogger& l) { l.info(u"DeletedRecipeDao closed"_s); });
  } catch (const std::exception& e) {
    const QString what = QString::fromUtf8(e.what());
    ILogger::ifRegistered([&](ILogger& l) { l.error(u"Failed to close DeletedRecipeDao"_s, what); });
  }
}

QCoro::Task<void> NoSqlTableManager::initNoUerTable() { co_await UploadOkImageDao::instance().open(); }
