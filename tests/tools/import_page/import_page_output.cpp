/*
 * Flattens one import result into a JSON object for output. Results that need verification, were
 * cancelled, failed or carry no draft all leave through importPageError, so such an object has
 * "error" and none of the draft's keys. Keys keep the order in which they are assigned, which puts
 * "url" and "page" first in both forms.
 */
#include "import_page_output.h"

#include "recipe_web_importer/recipe_import_result.h"

#include <QSet>

using namespace Qt::StringLiterals;

// The url and page are JSON values rather than strings, so null or a wrongly typed value from the
// input is echoed unchanged.
OrderedJson importPageError(const OrderedJson& url, const OrderedJson& page, const QString& error) {
  OrderedJson o = OrderedJson::object();
  o["url"] = url;
  o["page"] = page;
  o["error"] = error.toStdString();
  return o;
}

OrderedJson importPageOutput(const OrderedJson& url, const OrderedJson& page, const RecipeImportResult& result) {
  if (result.kind == RecipeImportResult::Kind::needsVerification)
    return importPageError(url, page, u"needsVerification"_s);
  if (result.kind == RecipeImportResult::Kind::cancelled) return importPageError(url, page, u"cancelled"_s);
  // A result without a draft counts as failed whatever its kind, which makes the dereference below
  // valid. The text is the reason, or "failed" without one, and a detail is appended after a
  // colon, as in "failed:" and the detail's name.
  if (result.kind == RecipeImportResult::Kind::failure || !result.draft) {
    QString error = result.reason ? recipeImportFailureReasonName(*result.reason) : u"failed"_s;
    if (result.detail != RecipeImportFailureDetail::none) error += u":"_s + recipeImportFailureDetailName(result.detail);
    return importPageError(url, page, error);
  }
  const RecipeImportDraft& d = *result.draft;
  OrderedJson o = OrderedJson::object();
  o["url"] = url;
  o["page"] = page;
  // A missing title becomes null, which keeps it apart from an empty one.
  o["title"] = d.title ? OrderedJson(d.title->toStdString()) : OrderedJson();
  OrderedJson ingredients = OrderedJson::array();
  for (const auto& i : d.ingredients) {
    QString line = i.name.value_or(QString());
    // Name "flour" with amount "200 g" becomes "flour 200 g". A group heading keeps its name
    // alone, even if it has an amount.
    if (!i.isGroup && i.amount && !i.amount->isEmpty()) line += u" "_s + *i.amount;
    ingredients.push_back(line.toStdString());
  }
  o["ingredients"] = ingredients;
  OrderedJson steps = OrderedJson::array();
  for (const auto& s : d.steps) steps.push_back(s.text.value_or(QString()).toStdString());
  o["steps"] = steps;
  OrderedJson pictures = OrderedJson::array();
  QSet<QString> seen;
  // Keeps the first appearance of each address, compared exactly as written. With cover A, images
  // A and B, and step pictures B and C, the result is A, B, C.
  auto addPicture = [&](const std::optional<QString>& p) {
    if (!p || p->trimmed().isEmpty() || seen.contains(*p)) return;
    seen.insert(*p);
    pictures.push_back(p->toStdString());
  };
  addPicture(d.coverImageUrl);
  for (const QString& p : d.images) addPicture(p);
  for (const auto& s : d.steps) addPicture(s.imageUrl);
  o["pictures"] = pictures;
  o["confidence"] = d.confidence;
  o["rule"] = d.ruleId.toStdString();
  return o;
}
