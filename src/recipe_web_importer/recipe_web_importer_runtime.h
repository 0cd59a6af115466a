#pragma once

#include "recipe_web_importer/recipe_import_options.h"
#include "recipe_web_importer/recipe_import_result.h"
#include "recipe_web_importer/recipe_import_rule.h"
#include "recipe_web_importer/recipe_url_rule.h"

#include <QCoroTask>

#include <functional>
#include <optional>

// Where the import address came from.
enum class RecipeUrlRuleSource { remote, builtin, legacy };
QString recipeUrlRuleSourceName(RecipeUrlRuleSource source);

// Which rule set one attempt used.
enum class RecipeWebImporterRuleSource { remote, builtin };
QString recipeRuleSourceName(RecipeWebImporterRuleSource source);

// The rules of the active remote generation.
struct RecipeWebImporterCachedRules {
  bool fallbackToBuiltinRules = true;
  RecipeUrlExtractionRuleSet urlRules;
  RecipeImportRuleSet recipeRules;
};

struct RecipeWebImporterAttempt {
  RecipeWebImporterRuleSource source;
  RecipeImportResult result;
};

struct RecipeWebImporterRuntimeResult {
  RecipeUrlRuleSource urlSource = RecipeUrlRuleSource::legacy;
  QStringList urlTrace;
  RecipeImportResult result;
  QList<RecipeWebImporterAttempt> attempts;
};

// Picks the address out of a pasted text and runs the importer with the cached remote rules,
// then, for the failures that allow it, with the built-in rules.
class RecipeWebImporterRuntime {
public:
  std::function<QCoro::Task<std::optional<RecipeWebImporterCachedRules>>()> loadRemoteRules;
  std::function<RecipeImportRuleSet()> loadBuiltinRecipeRules;
  std::function<RecipeUrlExtractionRuleSet(const QString& id)> loadBuiltinUrlRules;
  std::function<QCoro::Task<RecipeImportResult>(QString address, RecipeImportRuleSet rules,
                                                RecipeImportOptions options)>
      importRunner;

  QCoro::Task<RecipeWebImporterRuntimeResult> importText(QString text, RecipeImportOptions options);

  struct NormalizedUrl {
    QString url;
    RecipeUrlRuleSource source;
    QStringList trace;
  };
  [[nodiscard]] NormalizedUrl normalizeUrl(const QString& text, const RecipeUrlExtractionRuleSet* remote) const;
  static bool shouldFallback(const RecipeImportResult& result);

private:
  QCoro::Task<RecipeWebImporterAttempt> runImport(RecipeImportOptions options, RecipeImportRuleSet rules,
                                                  RecipeWebImporterRuleSource source, QString address);
};

// The plain cut: from the first "http", up to a full-width comma or a space.
QString formatLegacyRecipeUrl(const QString& text);
