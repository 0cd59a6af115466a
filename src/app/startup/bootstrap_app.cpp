/*
 * Chains the start-up stages, handing the version loaded by the first to the second, and supplies
 * the steps the real program uses. Each stage goes through runStage, so a throw ends the chain
 * under that stage's name and the later ones neither run nor count as done.
 */
#include "app/startup/bootstrap_app.h"

#include "app/app.h"
#include "app/startup/bootstrap.h"
#include "app/startup/startup_events.h"
#include "app/theme/theme_model.h"
#include "base/service/service_registry.h"

using namespace Qt::StringLiterals;

namespace {
// Makes a task of a plain callback so that runStage can await it; with an empty callback the stage
// simply succeeds.
QCoro::Task<void> themeStage(std::function<void()> themeController) {
  if (themeController) themeController();
  co_return;
}
}  // namespace

// Steps is taken by value and lives in the coroutine frame, which keeps the lambdas' references to
// it valid across every suspension.
QCoro::Task<void> StartupStages::bootstrapApp(Steps steps) {
  const auto done = [&steps](const char* stage) {
    StartupEvents::markStep(stage);
    if (steps.stageDone) steps.stageDone(QString::fromLatin1(stage));
  };
  auto read = runStage<InstalledAppVersion>(QString::fromLatin1(kInstalledAppVersion),
                                            [&steps] { return InstalledAppVersion::load(steps.loadVersion); });
  const InstalledAppVersion version = co_await std::move(read);
  done(kInstalledAppVersion);
  auto noAuth = runStage<void>(QString::fromLatin1(kNoAuthInit), [&] { return steps.noAuthInit(version); });
  co_await std::move(noAuth);
  done(kNoAuthInit);
  auto theme =
      runStage<void>(QString::fromLatin1(kThemeController), [&steps] { return themeStage(steps.themeController); });
  co_await std::move(theme);
  done(kThemeController);
}

StartupStages::Steps StartupStages::programSteps(QString versionName, QString buildNumber) {
  Steps steps;
  steps.loadVersion = InstalledAppVersion::buildLoader(std::move(versionName), std::move(buildNumber));
  steps.noAuthInit = [](InstalledAppVersion version) {
    return App::instance()->noAuthInitWithVersion(std::move(version));
  };
  // The theme was built before the preferences were open; the stored colour, appearance and
  // text size apply from here on.
  steps.themeController = [] {
    if (auto theme = ServiceRegistry::global().find<ThemeModel>()) theme->rebuild();
  };
  return steps;
}
