#pragma once

#include "data/info/recipe_info.h"
#include "recipe_web_importer/recipe_import_rule.h"
#include "recipe_web_importer/recipe_url_rule.h"
#include "recipe_web_importer/recipe_web_importer_rule_cache.h"
#include "recipe_web_importer/recipe_web_importer_runtime.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// What the web-import rule test page uses of the web importer: the shared rule cache, the
// remote manifest check and one import with exactly the given rules. The program's own is
// made in app/ui over the importer's services; tests hand a fake.
class RuleTestPorts : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  virtual QCoro::Task<RecipeWebImporterRuleCacheInfo> loadCacheInfo() = 0;
  // The active remote generation's rules, or none.
  virtual QCoro::Task<std::optional<RecipeWebImporterCachedRules>> loadCachedRules() = 0;
  // Fetches the no-state configuration and hands its importer section to the rule cache; a
  // failed fetch is recorded in the cache. Never throws.
  virtual QCoro::Task<void> checkRemoteRules() = 0;
  // Extracts the address with the URL rules, imports with the recipe rules only and stores the
  // recipe in the signed-in account; none when nothing was imported (after the importer's
  // message, if any, went to showMessage). Throws when the import could not run.
  virtual QCoro::Task<std::optional<RecipeInfo>> parseWithRules(QString text, RecipeImportRuleSet recipeRules,
                                                                RecipeUrlExtractionRuleSet urlRules,
                                                                std::function<void(QString)> showMessage) = 0;
};
