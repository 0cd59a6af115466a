#pragma once

#include "recipe_web_importer/recipe_import_options.h"
#include "recipe_web_importer/recipe_import_result.h"
#include "recipe_web_importer/recipe_page_fetcher.h"
#include "recipe_web_importer/recipe_rule_extractor.h"

#include <QCoroTask>

#include <memory>

// The web importer's entry: finds the rule, plans and runs the fetch attempts, follows a
// redirect into another site's rule and gives one result with its trace. Stores nothing.
class RecipeWebImporter {
public:
  explicit RecipeWebImporter(std::shared_ptr<RecipePageFetcher> fetcher, RecipeRuleExtractor extractor = {})
      : m_fetcher(std::move(fetcher)), m_extractor(extractor) {}

  QCoro::Task<RecipeImportResult> importUrl(RecipeImportOptions options, RecipeImportRuleSet ruleSet, QString text);

private:
  std::shared_ptr<RecipePageFetcher> m_fetcher;
  RecipeRuleExtractor m_extractor;
};

// Extraction, assessment, success condition and confidence of one fetched page; synchronous,
// so the driver runs it on a worker thread. generic, when given and not the rule itself, reads
// the same page too, and the richer reading is kept (recipeChooseRicherReading); when it
// replaces the rule's draft whole, its own success condition and least confidence apply.
RecipeImportResult recipeImportFetchedPage(const RecipeRuleExtractor& extractor, const RecipeFetchedPage& page,
                                           const RecipeImportRule& rule, const QString& text,
                                           const RecipeImportTrace& trace,
                                           QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever),
                                           const RecipeImportRule* generic = nullptr);

// The address text trimmed and parsed leniently; none unless http(s) with a host.
std::optional<QUrl> recipeParseImportAddress(const QString& text);
