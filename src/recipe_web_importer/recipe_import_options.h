#pragma once

#include "recipe_web_importer/recipe_fetch_session.h"
#include "recipe_web_importer/recipe_fetched_page.h"
#include "recipe_web_importer/recipe_import_cancellation.h"
#include "recipe_web_importer/recipe_import_policy.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

struct RecipeImportOptions;

// Loads a page in a view the user operates; none when the user left without a page.
using RecipeInteractiveLoader =
    std::function<QCoro::Task<std::optional<RecipeFetchedPage>>(QUrl address, RecipeImportOptions options)>;

// The options of one import; the driver replaces the fetch fields per attempt by the rule's.
struct RecipeImportOptions {
  std::chrono::milliseconds timeout{10000};
  static constexpr std::chrono::milliseconds interactiveTimeout{180000};
  // The most time extraction and assessment of one page may take.
  std::chrono::milliseconds extractionBudget{5000};
  RecipeInteractiveLoader interactiveRequestLoader;
  std::shared_ptr<RecipeImportCancellation> cancellation;
  std::shared_ptr<RecipeFetchSession> session;
  RecipeFetchPolicy fetchPolicy;
  RecipeReadyCondition readyCondition;
  std::optional<QString> userAgent;
};
