#pragma once

#include "app/config/installed_app_version.h"

#include <QCoroTask>

#include <functional>

// The three start-up stages strictly one after another: "installed_app_version",
// "no_auth_init", "theme_controller". A failed stage comes out as its BootstrapFailure.
namespace StartupStages {
struct Steps {
  InstalledAppVersion::Loader loadVersion;
  std::function<QCoro::Task<void>(InstalledAppVersion)> noAuthInit;
  // Registers the theme state holder when none is registered.
  std::function<void()> themeController;
  // Called with each stage's name once it succeeded (the self-test's lines).
  std::function<void(const QString&)> stageDone;
};
QCoro::Task<void> bootstrapApp(Steps steps);
// The program's steps: the version the build carries, App's no-auth steps, the theme.
Steps programSteps(QString versionName, QString buildNumber);
}  // namespace StartupStages
