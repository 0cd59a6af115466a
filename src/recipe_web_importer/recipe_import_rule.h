#pragma once

#include "base/json/json_util.h"
#include "recipe_web_importer/recipe_import_policy.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>
#include <optional>

class HtmlDocument;
struct RecipeImportDraft;

// How one attempt fetches its page.
enum class RecipeFetchMethod { http, headlessWebView, interactiveWebView };
QString recipeFetchMethodName(RecipeFetchMethod method);
// "RecipeFetchMethod." + the name.
QString recipeFetchMethodText(RecipeFetchMethod method);
RecipeFetchMethod recipeFetchMethodFromJson(const OrderedJson& value);

// One clean-up step applied to an extracted text.
struct RecipeTransformRule {
  QString type;  // trim, removeBlankLines, absoluteUrl, prefixUrl, stripQuery, regexReplace
  std::optional<QString> prefix;
  std::optional<QString> pattern;
  std::optional<QString> replacement;

  static RecipeTransformRule fromJson(const OrderedJson& value);
};

// One way to read one recipe field from a page.
struct RecipeFieldRule {
  QString type;
  std::optional<QString> selector;
  std::optional<QString> attr;
  std::optional<QString> path;
  std::optional<QString> pattern;
  qint64 group = 1;
  qint64 skip = 0;
  std::optional<QString> name;
  std::optional<QString> amount;
  std::optional<QString> image;
  QList<RecipeTransformRule> transforms;

  static RecipeFieldRule fromJson(const OrderedJson& value);
};

// Where each recipe field is found: a list of field rules per field, tried in order.
struct RecipeImportFields {
  QList<RecipeFieldRule> title, cover, description, ingredients, steps, images, finalUrl;

  [[nodiscard]] bool isEmpty() const;
  static RecipeImportFields fromJson(const OrderedJson& value);
};

// One import rule: the sites it serves, how their pages are fetched and read.
class RecipeImportRule {
public:
  QString id;
  qint64 version = 1;
  QStringList domains;
  RecipeImportFields fields;
  std::optional<QString> userAgent;
  QStringList urlCandidates;
  QStringList urlPatterns;
  QStringList excludeUrlPatterns;
  QList<RecipeFetchMethod> fetchOrder;
  double minConfidence = 0;
  bool keepDescriptionWithStructuredFields = false;
  bool keepStepImages = true;
  RecipeFetchPolicy fetchPolicy;
  RecipePagePolicy pagePolicy;
  RecipeReadyCondition readyCondition;

  static RecipeImportRule fromJson(const OrderedJson& value);
  [[nodiscard]] bool isFallback() const;
  [[nodiscard]] bool matches(const QUrl& address) const;
  // Never empty: the expanded templates that parse, or the address itself.
  [[nodiscard]] QList<QUrl> candidateUris(const QUrl& address) const;
};

using RecipeImportRulePtr = std::shared_ptr<const RecipeImportRule>;

// An ordered list of rules; a site rule always wins over the fallback rule.
class RecipeImportRuleSet {
public:
  QList<RecipeImportRulePtr> rules;

  static RecipeImportRuleSet fromJson(const OrderedJson& value);
  void validate() const;
  [[nodiscard]] RecipeImportRulePtr match(const QUrl& address) const;
  // The rule for every site ("*") when it takes the address: what would read the page if no
  // site rule matched it. None otherwise.
  [[nodiscard]] RecipeImportRulePtr fallbackFor(const QUrl& address) const;
};

// Whether a non-empty draft has what the rule's success condition asks.
bool recipeMeetsSuccessCondition(const RecipeImportDraft& draft, const QString& pageHtml,
                                 const RecipeSuccessCondition& condition);
// The same over the page already parsed (unchanged: hidden parts count).
bool recipeMeetsSuccessCondition(const RecipeImportDraft& draft, const HtmlDocument& page,
                                 const RecipeSuccessCondition& condition);

// "{url}", "original" and the {scheme}/{host}/{path}/{query} placeholders.
QString expandRecipeUrlTemplate(const QString& urlTemplate, const QUrl& address);
