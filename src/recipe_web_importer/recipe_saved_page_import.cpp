/*
 * Takes a page body already in memory through address parsing, rule matching, a size check and
 * decoding, then hands the built page to recipeImportFetchedPage for the rest. A stage that stops
 * the import here returns a failure whose trace says where it stopped.
 */
#include "recipe_web_importer/recipe_saved_page_import.h"

#include "recipe_web_importer/recipe_html_decoder.h"
#include "recipe_web_importer/recipe_page_fetcher.h"
#include "recipe_web_importer/recipe_web_importer.h"

using namespace Qt::StringLiterals;

RecipeImportResult importRecipeSavedPage(const QString& address, const QByteArray& body,
                                         const RecipeImportRuleSet& rules, const std::optional<QString>& contentType,
                                         std::chrono::milliseconds extractionBudget) {
  const std::optional<QUrl> url = recipeParseImportAddress(address);
  if (!url)
    return RecipeImportResult::failure(RecipeImportFailureReason::invalidUrl, RecipeImportTrace{{u"invalid-url"_s}});
  const RecipeImportRulePtr rule = rules.match(*url);
  if (!rule)
    return RecipeImportResult::failure(RecipeImportFailureReason::unsupportedDomain,
                                       RecipeImportTrace{{u"unsupported-domain:"_s + url->host()}});
  RecipeImportTrace trace;
  trace = trace.add(u"candidate:"_s + url->toString(QUrl::FullyEncoded)).add(u"fetch-start:http"_s);
  // Measured on the raw bytes before decoding, so an oversized body is never decoded. A body of
  // exactly kRecipeMaxPageBytes still passes.
  if (body.size() > kRecipeMaxPageBytes)
    return RecipeImportResult::failure(RecipeImportFailureReason::notContent,
                                       trace.add(u"fetch-empty:http:Recipe page is larger than 10 MiB"_s),
                                       RecipeImportFailureDetail::pageTooComplex);
  QString html;
  try {
    html = decodeRecipeHtml(body, contentType, rule->fetchPolicy.encoding);
  } catch (const std::exception& e) {
    // A decoding error ends as a failed fetch with its message in the trace, not as an exception
    // to the caller.
    return RecipeImportResult::failure(RecipeImportFailureReason::fetchFailed,
                                       trace.add(u"fetch-empty:http:"_s + QString::fromUtf8(e.what())));
  }
  const RecipeFetchedPage page{*url, html, RecipeFetchMethod::http, 200, false};
  trace = trace.add(u"fetch-ok:http"_s);
  // Null when the matched rule is itself a fallback.
  const RecipeImportRulePtr generic = rule->isFallback() ? nullptr : rules.fallbackFor(*url);
  // The budget starts counting here, so the decoding above does not use it up.
  return recipeImportFetchedPage(RecipeRuleExtractor(), page, *rule, address, trace, QDeadlineTimer(extractionBudget),
                                 generic.get());
}
