#pragma once

#include "recipe_web_importer/html_document.h"
#include "recipe_web_importer/recipe_fetched_page.h"
#include "recipe_web_importer/recipe_import_result.h"

#include <memory>

// Whether a fetched page is a sign-in wall, a verification check or an error page.
struct RecipePageAssessment {
  std::optional<RecipeImportFailureReason> failureReason;
  bool needsVerification = false;
};

// The page without scripts, styles, templates and hidden elements. RecipeExtractionTimeout
// when the deadline passes first.
std::unique_ptr<HtmlDocument> visibleRecipeDocument(const QString& html,
                                                    QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
// The same, made from an already parsed page (which it changes).
std::unique_ptr<HtmlDocument> visibleRecipeDocument(std::unique_ptr<HtmlDocument> parsed,
                                                    QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

// parsedPage, when given, is the parsed page.html; it is consumed.
RecipePageAssessment assessRecipePage(const RecipeFetchedPage& page, const RecipeImportDraft& result,
                                      const RecipePagePolicy& policy,
                                      std::unique_ptr<HtmlDocument> parsedPage = nullptr,
                                      QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));
