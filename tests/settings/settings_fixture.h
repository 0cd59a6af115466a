#pragma once

#include "base/file/app_file_manager.h"
#include "base/protection/data_protection.h"
#include "data/settings/box_kv_data_impl.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_objects.h"
#include "run_task.h"
#include "app_test_env.h"

#include <QCoroTask>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>

#include <memory>

// A test session's settings: folders in a temporary dir, data protection over a key
// file there, the box store with its global box open and KVData over its own file.
struct SettingsFixture {
  AppTestEnv env;
  std::shared_ptr<BoxKvDataImpl> kv;
  std::shared_ptr<DataProtection> protection;

  explicit SettingsFixture(bool openBoxes = true) { kv = openStores(openBoxes, &protection); }

  // The steps above inside an environment made elsewhere (a QML page harness's).
  static std::shared_ptr<BoxKvDataImpl> openStores(bool openBoxes = true,
                                                   std::shared_ptr<DataProtection>* protectionOut = nullptr) {
    AppFileManager::instance().initPath();
    auto protection = std::make_shared<DataProtection>(
        std::make_shared<KeyFileSource>(AppFileManager::instance().configPath() + u"/protection.key"_s));
    runTask(protection->load());
    DataProtection::registerInstance(protection);
    auto kv = std::make_shared<BoxKvDataImpl>();
    IKvData::registerInstance(kv);
    if (openBoxes) runTask(kv->init(registerNoSqlAdapters));
    KVData::instance().initWith(PreferenceFile::instance());
    if (protectionOut) *protectionOut = protection;
    return kv;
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
