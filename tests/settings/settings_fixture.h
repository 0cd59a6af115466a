#pragma once

#include "base/file/app_file_manager.h"
#include "base/protection/data_protection.h"
#include "data/nosql/box_kv_data_impl.h"
#include "data/nosql/no_sql_objects.h"
#include "data/sp/kv_data.h"
#include "test_env.h"

#include <QCoroTask>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>

#include <memory>

namespace settings_test {
// QCoro's waitFor never returns when the task throws, so the error is caught inside and
// thrown again outside.
template <typename T> QCoro::Task<std::optional<T>> capture(QCoro::Task<T> task, std::exception_ptr& error) {
  try {
    co_return co_await std::move(task);
  } catch (...) {
    error = std::current_exception();
  }
  co_return std::nullopt;
}
inline QCoro::Task<bool> captureVoid(QCoro::Task<void> task, std::exception_ptr& error) {
  try {
    co_await std::move(task);
  } catch (...) {
    error = std::current_exception();
  }
  co_return true;
}
}  // namespace settings_test

// Runs a task to its end on a local event loop and hands back its result or its error.
template <typename T> T runTask(QCoro::Task<T>&& task) {
  std::exception_ptr error;
  if constexpr (std::is_void_v<T>) {
    QCoro::waitFor(settings_test::captureVoid(std::move(task), error));
    if (error) std::rethrow_exception(error);
  } else {
    auto result = QCoro::waitFor(settings_test::capture<T>(std::move(task), error));
    if (error) std::rethrow_exception(error);
    return std::move(*result);
  }
}

// A test session's settings: folders in a temporary dir, data protection over a key
// file there, the box store with its global box open and KVData over its own file.
struct SettingsFixture {
  TestEnv env;
  std::shared_ptr<BoxKvDataImpl> kv;
  std::shared_ptr<DataProtection> protection;

  explicit SettingsFixture(bool openBoxes = true) {
    AppFileManager::instance().initPath();
    protection = std::make_shared<DataProtection>(
        std::make_shared<KeyFileSource>(AppFileManager::instance().configPath() + u"/protection.key"_s));
    runTask(protection->load());
    DataProtection::registerInstance(protection);
    kv = std::make_shared<BoxKvDataImpl>();
    IKvData::registerInstance(kv);
    if (openBoxes) runTask(kv->init(registerNoSqlAdapters));
    KVData::instance().initWith(PreferenceFile::instance());
  }

  QString documents() const { return AppFileManager::instance().documentsPath(); }
  QString platformDocuments() const { return AppFileManager::instance().platformDocumentsPath(); }

  // Signs account `id` in as far as the boxes are concerned.
  void signIn(qint64 id) {
    auto& files = AppFileManager::instance();
    files.resetUserPath();
    files.initUserPath(QString::number(id));
    runTask(kv->initUser(id));
  }

  // Every regular file under the test's root that contains `needle` in UTF-8.
  QStringList filesContaining(const QByteArray& needle) const {
    QStringList hits;
    QDirIterator it(env.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      QFile file(path);
      if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle)) hits.append(path);
    }
    return hits;
  }
};
