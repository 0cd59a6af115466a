#pragma once

#include <functional>
#include <memory>

class DiagnosticLogService;
class IRecipeHeadlessView;
class RecipeWebImporterRuleCache;
class IConfig;
class IDiskImageManager;
class IShareUi;
class UserController;

// The services that a start-up or session step builds after the composition root has made
// everything else. The step that builds one hands it here; code the root gives this object
// reads them here (null until built, and again after the session that built them ended).
// The root owns this object, so what it holds lives no longer than the root.
struct LaterServices {
  // Stage "no_auth_init", after the preferences: the release settings of this language.
  std::shared_ptr<IConfig> config;
  // Stage "no_auth_init": the diagnostic log.
  std::shared_ptr<DiagnosticLogService> diagnostics;
  // App.init, and again at each sign-out: the user controller of the running session.
  std::shared_ptr<UserController> user;
  // The signed-in session: its picture store (none while nobody is signed in).
  std::shared_ptr<IDiskImageManager> images;
  // The host, before the window loads: file dialogs, the clipboard and the share bars.
  std::shared_ptr<IShareUi> shareUi;
  // App.init: the web importer's downloaded rules, kept current by the no-state configuration.
  std::shared_ptr<RecipeWebImporterRuleCache> importerRules;
  // The host, at start: the web importer's page view that runs a page's scripts (one view per
  // fetch). Where it cannot run, it throws the reason, which the import's trace keeps.
  std::function<std::unique_ptr<IRecipeHeadlessView>()> headlessView;
};
