#pragma once

#include "app/app_services.h"
#include "base/file/app_file_manager.h"
#include "base/service/service_registry.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// The program's services over a fresh temporary folder with user "1" signed in, so pictures
// written to imagePath() resolve as "local_" references.
struct BenchUserFolders {
  QTemporaryDir dir;
  std::unique_ptr<AppServices> services;

  BenchUserFolders() {
    using namespace Qt::StringLiterals;
    AppFileManager::setPlatformFolders(AppFileManager::PlatformFolders{
        dir.path() + u"/support"_s, dir.path() + u"/tmp"_s, dir.path() + u"/Documents"_s});
    ServiceRegistry::global().clear();
    services = std::make_unique<AppServices>();
    AppFileManager::instance().initPath();
    AppFileManager::instance().initUserPath(u"1"_s);
  }
  [[nodiscard]] static QString imagePath() { return AppFileManager::instance().imagePath(); }
};
