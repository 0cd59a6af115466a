/*
 * Turns import outcomes into the text and JSON used for reporting, and sorts HTTP status codes
 * into failure reasons. The functions share no state. The two name functions switch over the
 * enumerators without a default branch, so a new enumerator must be added to its switch or it
 * comes out as empty text.
 */
#include "recipe_web_importer/recipe_import_result.h"

#include <array>
#include <charconv>

using namespace Qt::StringLiterals;

QString recipeImportFailureReasonName(RecipeImportFailureReason reason) {
  switch (reason) {
  case RecipeImportFailureReason::invalidUrl: return u"invalidUrl"_s;
  case RecipeImportFailureReason::unsupportedDomain: return u"unsupportedDomain"_s;
  case RecipeImportFailureReason::fetchFailed: return u"fetchFailed"_s;
  case RecipeImportFailureReason::loginRequired: return u"loginRequired"_s;
  case RecipeImportFailureReason::accessDenied: return u"accessDenied"_s;
  case RecipeImportFailureReason::rateLimited: return u"rateLimited"_s;
  case RecipeImportFailureReason::temporaryFailure: return u"temporaryFailure"_s;
  case RecipeImportFailureReason::notContent: return u"notContent"_s;
  case RecipeImportFailureReason::lowConfidence: return u"lowConfidence"_s;
  case RecipeImportFailureReason::invalidRule: return u"invalidRule"_s;
  case RecipeImportFailureReason::emptyResult: return u"emptyResult"_s;
  }
  return {};
}

QString recipeImportFailureReasonText(RecipeImportFailureReason reason) {
  return u"RecipeImportFailureReason."_s + recipeImportFailureReasonName(reason);
}

QString recipeImportFailureDetailName(RecipeImportFailureDetail detail) {
  switch (detail) {
  case RecipeImportFailureDetail::none: return u"none"_s;
  case RecipeImportFailureDetail::hostNotFound: return u"hostNotFound"_s;
  case RecipeImportFailureDetail::connectionFailed: return u"connectionFailed"_s;
  case RecipeImportFailureDetail::noAnswer: return u"noAnswer"_s;
  case RecipeImportFailureDetail::pageTooComplex: return u"pageTooComplex"_s;
  case RecipeImportFailureDetail::pageTimedOut: return u"pageTimedOut"_s;
  }
  return {};
}

// The order matters: 401, 403 and 429 are picked out first, then 500 and above counts as
// temporary. The rest, such as 404 or a 302 that was not followed, becomes fetchFailed.
std::optional<RecipeImportFailureReason> recipeFailureReasonForStatus(std::optional<int> status) {
  if (!status || (*status >= 200 && *status <= 299)) return std::nullopt;
  if (*status == 401) return RecipeImportFailureReason::loginRequired;
  if (*status == 403) return RecipeImportFailureReason::accessDenied;
  if (*status == 429) return RecipeImportFailureReason::rateLimited;
  if (*status >= 500) return RecipeImportFailureReason::temporaryFailure;
  return RecipeImportFailureReason::fetchFailed;
}

OrderedJson RecipeImportTrace::toJson() const {
  OrderedJson list = OrderedJson::array();
  for (const QString& e : events) list.push_back(e.toStdString());
  OrderedJson o = OrderedJson::object();
  o["events"] = list;
  return o;
}

QString recipeTraceNumber(double value) {
  std::array<char, 64> buf{};
  // The shortest form of a double needs at most 24 characters, so the buffer cannot run out.
  const auto res = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  QString s = QString::fromLatin1(buf.data(), res.ptr - buf.data());
  // Text with neither a point nor an exponent is a whole number and gets the suffix: 1 becomes
  // 1.0, while 0.85 and 1e+20 stay as they are.
  if (!s.contains(u'.') && !s.contains(u'e') && !s.contains(u"inf"_s) && !s.contains(u"nan"_s)) s += u".0"_s;
  return s;
}
