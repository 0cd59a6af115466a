#pragma once

#include "data/info/recipe_info.h"
#include "recipe_web_importer/recipe_page_fetcher.h"
#include "recipe_web_importer/recipe_web_importer_runtime.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

class IDiskImageManager;
class QNetworkAccessManager;
class RecipeWebImporterRuleCache;

// Stores an imported recipe; the program hands it to the recipe state holder.
class IRecipeImportSaver {
public:
  virtual ~IRecipeImportSaver() = default;
  virtual QCoro::Task<void> insertRecipe(RecipeInfo recipe) = 0;
};

// The import of a pasted text: runtime road, conversion into a recipe with local pictures,
// storage and the user messages. One helper per import.
class HtmlFormatHelper {
public:
  struct Ports {
    std::function<void(const QString&)> showMessage;
    std::shared_ptr<IRecipeImportSaver> saver;
    std::shared_ptr<IDiskImageManager> images;
    QNetworkAccessManager* network = nullptr;
    RecipeHeadlessViewFactory headless;
    // The shared remote rule cache; none means built-in rules only.
    std::shared_ptr<RecipeWebImporterRuleCache> ruleCache;
    // A new empty recipe (RecipeInfo::newRecipe unless replaced).
    std::function<RecipeInfo()> newRecipe;
    // Replaces the whole runtime (tests); empty gives the default one.
    std::function<RecipeWebImporterRuntime()> makeRuntime;
  };

  explicit HtmlFormatHelper(Ports services);

  QCoro::Task<std::optional<RecipeInfo>> passe(QString text, RecipeImportOptions options);
  QCoro::Task<std::optional<RecipeInfo>> passeWithBuiltinRules(QString text, RecipeImportOptions options);
  QCoro::Task<std::optional<RecipeInfo>> passeWithRuleSet(QString text, RecipeImportRuleSet recipeRules,
                                                          RecipeUrlExtractionRuleSet urlRules);
  static QString formatUriWithUrlRuleSet(const QString& text, const RecipeUrlExtractionRuleSet& urlRules);

  // The runtime over the rule cache, the built-in rules and a fresh importer per run.
  [[nodiscard]] RecipeWebImporterRuntime defaultRuntime() const;
  // The line logged after each runtime import.
  static QString runtimeTraceLine(const RecipeWebImporterRuntimeResult& result);

private:
  RecipeImportOptions importOptions(RecipeImportOptions options) const;
  QCoro::Task<std::optional<RecipeInfo>> finalizeImport(RecipeImportResult result,
                                                        std::shared_ptr<RecipeImportCancellation> cancellation);
  QCoro::Task<RecipeInfo> recipeFromImportDraft(RecipeImportDraft draft,
                                                std::shared_ptr<RecipeImportCancellation> cancellation);
  QCoro::Task<std::optional<QString>> downloadRemoteImage(std::optional<QString> reference,
                                                          std::shared_ptr<RecipeImportCancellation> cancellation);
  QCoro::Task<RecipeImportResult> defaultImportRunner(QString address, RecipeImportRuleSet rules,
                                                      RecipeImportOptions options) const;

  Ports m_services;
};

// The message shown to the user for an import that gave no recipe (translated); none for a
// success or a cancellation.
std::optional<QString> recipeImportResultMessage(const RecipeImportResult& result);

// The first entry that is not blank once trimmed, untrimmed; none when there is none.
std::optional<QString> recipeFirstNotEmpty(const QList<std::optional<QString>>& list);
