#pragma once

#include "data/settings/box_store.h"
#include "data/settings/no_sql_objects.h"

#include <QCoroTask>
#include <QList>

#include <memory>

// The box of picture-upload receipts, which belongs to no user. The program only drains it.
class UploadOkImageDao {
public:
  static UploadOkImageDao& instance();
  static constexpr QStringView kBoxName = u"UploadOkImage";

  // Opens the box in the no-user box folder; errors reach the caller.
  QCoro::Task<void> open();
  // All receipts in box order; empty while the box is not open.
  [[nodiscard]] QList<UploadOkImage> getAll() const;
  QCoro::Task<void> clearAll();
  // The receipts that carry an address, ready for createFormUploadOkImage of the upload.
  [[nodiscard]] QList<UploadOkImage> getAllTypeUploadImageReceiveInfo() const;

private:
  std::shared_ptr<Box> m_box;
};

// The per-account box of deleted-recipe records, opened with every session.
class DeletedRecipeDao {
public:
  static DeletedRecipeDao& instance();
  static constexpr QStringView kBoxName = u"DeletedRecipeInfo";

  // Closes a box still open from the previous session first. Errors are logged and rethrown.
  QCoro::Task<void> open();
  // Errors are logged only.
  QCoro::Task<void> close();
  [[nodiscard]] std::shared_ptr<Box> box() const { return m_box; }

private:
  std::shared_ptr<Box> m_box;
};

// Opens the boxes that belong to no user at start-up.
class NoSqlTableManager {
public:
  static QCoro::Task<void> initNoUerTable();
};
