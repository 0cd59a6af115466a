#pragma once

#include "recipe_web_importer/recipe_fetched_page.h"
#include "recipe_web_importer/recipe_import_draft.h"
#include "recipe_web_importer/recipe_import_rule.h"
#include "recipe_web_importer/recipe_page_limits.h"

#include <QDeadlineTimer>

#include <memory>

class HtmlDocument;

// A page parsed once with its JSON-LD nodes (the recipe node first), shared by the readings of
// several rules of one page.
class RecipePageReading {
public:
  // RecipeExtractionTimeout / RecipePageTooComplex as for extract.
  RecipePageReading(const QString& html, QDeadlineTimer deadline);
  ~RecipePageReading();
  RecipePageReading(const RecipePageReading&) = delete;
  RecipePageReading& operator=(const RecipePageReading&) = delete;

  std::unique_ptr<HtmlDocument> document;
  QList<OrderedJson> jsonLd;
};

// Reads a draft recipe out of one page with one rule. Stateless and synchronous; safe to run on
// a worker thread.
class RecipeRuleExtractor {
public:
  // The deadline is checked during the parse, between field rules and between the elements a
  // rule reads; RecipeExtractionTimeout when it has passed. RecipePageTooComplex when the page
  // or JSON read from it is beyond the page limits.
  // parsedPage, when given, receives the parsed page so the assessment need not parse it again.
  [[nodiscard]] RecipeImportDraft extract(const RecipeFetchedPage& page, const RecipeImportRule& rule,
                                          const QString& sourceUrl,
                                          QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever),
                                          std::unique_ptr<HtmlDocument>* parsedPage = nullptr) const;
  // The same over a page already read; the reading is not changed.
  [[nodiscard]] RecipeImportDraft extract(const RecipePageReading& reading, const RecipeFetchedPage& page,
                                          const RecipeImportRule& rule, const QString& sourceUrl,
                                          QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever)) const;

  // title 0.25, cover 0.15, description 0.15, ingredients 0.25, steps 0.2, added in this order.
  static double confidence(const RecipeImportDraft& draft);
  static std::optional<QString> absoluteUrl(const std::optional<QString>& value, const QUrl& page);
  static QString stripQuery(const QString& value);
};
