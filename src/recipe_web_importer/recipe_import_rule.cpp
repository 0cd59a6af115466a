/*
 * Reads import rules from JSON, then answers which rule serves an address, which addresses to try
 * for it and whether an extracted draft is good enough. Reading runs from rule set to rule to
 * policies and field rules, and throws RecipeImportFormatError at the first bad value, so a caller
 * gets a whole set or nothing. Policy selectors and URL patterns are tried out while reading to
 * reject bad ones, but stored as text; matches compiles the URL patterns again on each call.
 * Finished rules are shared as const objects, and matching does not change them.
 */
#include "recipe_web_importer/recipe_import_rule.h"

#include "recipe_web_importer/html_document.h"
#include "recipe_web_importer/recipe_import_draft.h"
#include "recipe_web_importer/recipe_import_error.h"
#include "recipe_web_importer/rule_json.h"

#include <QSet>

using namespace Qt::StringLiterals;
using RecipePolicyReaders::member;

// ---- patterns ------------------------------------------------------------------------------

namespace RuleRegex {

// PCRE2 takes the lower of these and the library's own limits.
static const QString kLimits = u"(*LIMIT_MATCH=2000000)(*LIMIT_DEPTH=20000)"_s;

// The limits go in front because PCRE2 accepts such settings only at the very start of a pattern.
// A rule that writes its own limit after them can only lower it, since the smaller of repeated
// settings counts.
QRegularExpression compile(const QString& pattern, QRegularExpression::PatternOptions options) {
  QRegularExpression re(kLimits + pattern, options);
  return re;
}

QRegularExpression validate(const QString& pattern, const QString& label, QRegularExpression::PatternOptions options) {
  // This must come before compile: with the limits in front, an empty pattern would compile and
  // match every text.
  if (pattern.isEmpty()) throw RecipeImportFormatError(label + u" pattern is required"_s);
  QRegularExpression re = compile(pattern, options);
  if (!re.isValid()) throw RecipeImportFormatError(label + u" pattern is invalid: "_s + re.errorString());
  return re;
}

QRegularExpressionMatch firstMatch(const QRegularExpression& re, const QString& text) { return re.match(text); }

}  // namespace RuleRegex

// ---- shared readers ------------------------------------------------------------------------

namespace {

using RuleJson::intValue;
using RuleJson::isInteger;
using RuleJson::isNonBlankText;
using RuleJson::text;
// Allows codes 32 to 126, so tabs, line breaks and accented letters fail; a line break inside a
// value would end an HTTP header early. Empty text passes, so callers test for blank text
// themselves.
bool isPrintableAscii(const QString& s) {
  for (const QChar c : s)
    if (c.unicode() < 32 || c.unicode() > 126) return false;
  return true;
}

// Absent and null both read as not set, and a value of another type is an error, not converted.
// Blank text is returned as it is; the callers refuse it where the rule type needs a value.
std::optional<QString> optionalString(const OrderedJson& obj, const char* key, const QString& owner) {
  const OrderedJson* v = member(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) throw RecipeImportFormatError(owner + u" "_s + QLatin1StringView(key) + u" must be a string"_s);
  return text(*v);
}

// Unlike policyBool, which reads an absent key as true, this leaves the default to the caller:
// RecipeImportRule::fromJson picks false for one key and true for the other.
std::optional<bool> optionalBool(const OrderedJson& obj, const char* key) {
  const OrderedJson* v = member(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) throw RecipeImportFormatError(u"Rule "_s + QLatin1StringView(key) + u" must be a boolean"_s);
  return v->get<bool>();
}

QStringList optionalStringList(const OrderedJson& obj, const char* key) {
  const OrderedJson* v = member(obj, key);
  if (!v) return {};
  auto list = RuleJson::nonBlankTexts(*v);
  if (!list) throw RecipeImportFormatError(u"Rule "_s + QLatin1StringView(key) + u" must contain strings"_s);
  return *list;
}

const QStringList& fieldRuleTypes() {
  static const QStringList types{u"css"_s,
                                 u"cssList"_s,
                                 u"cssRows"_s,
                                 u"meta"_s,
                                 u"jsonLd"_s,
                                 u"scriptJsonRegex"_s,
                                 u"scriptJsObjectRegex"_s,
                                 u"imageListSteps"_s};
  return types;
}

const QStringList& transformKinds() {
  static const QStringList kinds{u"trim"_s,      u"removeBlankLines"_s, u"absoluteUrl"_s,
                                 u"prefixUrl"_s, u"stripQuery"_s,       u"regexReplace"_s};
  return kinds;
}

// These names must stay in step with meetsFields: one added here alone would load but count as
// absent from each draft, so a rule that requires it could not succeed.
const QStringList& successFieldNames() {
  static const QStringList names{u"title"_s, u"cover"_s, u"description"_s, u"ingredients"_s, u"steps"_s, u"images"_s};
  return names;
}

// Lower-case names, compared after lowering the rule's text. They are the names that
// RecipeHtmlDecoding::decode accepts; one added here alone would load and then fail when a page is
// decoded with it.
const QStringList& htmlEncodings() {
  static const QStringList names{u"utf-8"_s, u"utf8"_s,     u"utf-16"_s, u"utf-16le"_s,   u"utf-16be"_s,
                                 u"ascii"_s, u"us-ascii"_s, u"latin1"_s, u"iso-8859-1"_s, u"windows-1252"_s,
                                 u"gbk"_s,   u"gb2312"_s,   u"big5"_s};
  return names;
}

// The percent-encoded text of an address. URL patterns, templates and the duplicate check in
// candidateUris work on this form, so a pattern for a non-ASCII path has to be written against its
// encoded bytes, such as %C3%A9 for é.
QString urlText(const QUrl& url) { return url.toString(QUrl::FullyEncoded); }

}  // namespace

// ---- policies ------------------------------------------------------------------------------

namespace RecipePolicyReaders {

const OrderedJson* member(const OrderedJson& object, const char* key) { return RuleJson::member(object, key); }

// Absent and null give a shared empty object, so callers read their keys the same way and end up
// with the defaults. Otherwise the result refers to the caller's own value and is good only while
// that lives.
const OrderedJson& policyObject(const OrderedJson* value, const QString& name) {
  static const OrderedJson empty = OrderedJson::object();
  if (!value || value->is_null()) return empty;
  if (!value->is_object()) throw RecipeImportFormatError(name + u" must be an object"_s);
  return *value;
}

QStringList policyStrings(const OrderedJson& object, const char* key) {
  const OrderedJson* v = member(object, key);
  if (!v) return {};
  auto list = RuleJson::nonBlankTexts(*v);
  if (!list) throw RecipeImportFormatError(QLatin1StringView(key) + u" must contain non-empty strings"_s);
  return *list;
}

// Checks each selector at load time, so that a typing mistake fails the rule with the selector in
// the message; recipeMeetsSuccessCondition would merely report the condition as not met.
QStringList policySelectors(const OrderedJson& object) {
  const QStringList selectors = policyStrings(object, "selectors");
  for (const QString& s : selectors) {
    try {
      HtmlDocument::checkSelector(s);
    } catch (const HtmlSelectorError&) {
      throw RecipeImportFormatError(u"Invalid policy CSS selector: "_s + s);
    }
  }
  return selectors;
}

std::optional<int> policyInt(const OrderedJson& object, const char* key, int lowest, int highest) {
  const OrderedJson* v = member(object, key);
  if (!v) return std::nullopt;
  if (isInteger(v)) {
    // The range test runs on 64 bits before the cast: 4294967297 cast straight to a 32-bit int
    // would become 1 and pass as a timeoutSeconds between 1 and 60.
    const qint64 n = intValue(*v);
    if (n >= lowest && n <= highest) return static_cast<int>(n);
  }
  throw RecipeImportFormatError(QLatin1StringView(key) + u" must be between "_s + QString::number(lowest) + u" and "_s +
                                QString::number(highest));
}

// An absent key means true, so useDefaultDetection and useCookies are on unless a rule turns them
// off.
bool policyBool(const OrderedJson& object, const char* key) {
  const OrderedJson* v = member(object, key);
  if (!v) return true;
  if (!v->is_boolean()) throw RecipeImportFormatError(QLatin1StringView(key) + u" must be a boolean"_s);
  return v->get<bool>();
}

std::optional<QString> policyString(const OrderedJson* value, const QString& key) {
  if (!value || value->is_null()) return std::nullopt;
  if (!isNonBlankText(value)) throw RecipeImportFormatError(key + u" must be a non-empty string"_s);
  return text(*value).trimmed();
}

std::optional<QString> policyHeader(const OrderedJson* value, const QString& key) {
  auto s = policyString(value, key);
  if (s && !isPrintableAscii(*s)) throw RecipeImportFormatError(key + u" must be printable ASCII"_s);
  return s;
}

}  // namespace RecipePolicyReaders

using namespace RecipePolicyReaders;

RecipeFetchPolicy RecipeFetchPolicy::fromJson(const OrderedJson* value) {
  const OrderedJson& obj = policyObject(value, u"fetchPolicy"_s);
  RecipeFetchPolicy policy;
  const OrderedJson& headers = policyObject(member(obj, "headers"), u"headers"_s);
  for (auto it = headers.begin(); it != headers.end(); ++it) {
    // Names are lowered before the check and the insert, so Accept and accept are one header, and
    // the one read later wins.
    const QString key = QString::fromStdString(it.key()).toLower();
    if (key != u"accept"_s && key != u"accept-language"_s && key != u"referer"_s)
      throw RecipeImportFormatError(u"Unsupported fetch header: "_s + key);
    const auto v = policyString(&it.value(), key);
    if (v && !isPrintableAscii(*v)) throw RecipeImportFormatError(key + u" must be printable ASCII"_s);
    // Null counts as left out for the other policy keys, but under headers it is an error, so
    // policy.headers holds no entry without a value.
    if (!v) throw RecipeImportFormatError(u"Header "_s + key + u" must not be null"_s);
    policy.headers.insert(key, *v);
  }
  policy.encoding = policyString(member(obj, "encoding"), u"encoding"_s);
  if (policy.encoding && !htmlEncodings().contains(policy.encoding->toLower()))
    throw RecipeImportFormatError(u"Unsupported HTML encoding: "_s + *policy.encoding);
  policy.webViewUserAgent = policyHeader(member(obj, "webViewUserAgent"), u"webViewUserAgent"_s);
  policy.timeoutSeconds = policyInt(obj, "timeoutSeconds", 1, 60);
  policy.maxRedirects = policyInt(obj, "maxRedirects", 0, 10).value_or(5);
  policy.useCookies = policyBool(obj, "useCookies");
  return policy;
}

RecipePageSignals RecipePageSignals::fromJson(const OrderedJson* value) {
  const OrderedJson& obj = policyObject(value, u"page signals"_s);
  RecipePageSignals s;
  s.urlPatterns = policyStrings(obj, "urlPatterns");
  s.textPatterns = policyStrings(obj, "textPatterns");
  for (const QStringList* list : {&s.urlPatterns, &s.textPatterns}) {
    for (const QString& p : *list) {
      const QRegularExpression re = RuleRegex::compile(p, QRegularExpression::CaseInsensitiveOption);
      if (!re.isValid()) throw RecipeImportFormatError(re.errorString() + u": "_s + p);
    }
  }
  s.selectors = policySelectors(obj);
  return s;
}

RecipeSuccessCondition RecipeSuccessCondition::fromJson(const OrderedJson* value) {
  const OrderedJson& obj = policyObject(value, u"success"_s);
  RecipeSuccessCondition c;
  c.requiredFields = policyStrings(obj, "requiredFields");
  c.anyFields = policyStrings(obj, "anyFields");
  for (const QStringList* list : {&c.requiredFields, &c.anyFields})
    for (const QString& f : *list)
      if (!successFieldNames().contains(f)) throw RecipeImportFormatError(u"Unsupported success field: "_s + f);
  c.selectors = policySelectors(obj);
  return c;
}

RecipePagePolicy RecipePagePolicy::fromJson(const OrderedJson* value) {
  const OrderedJson& obj = policyObject(value, u"pagePolicy"_s);
  RecipePagePolicy p;
  p.useDefaultDetection = policyBool(obj, "useDefaultDetection");
  p.verification = RecipePageSignals::fromJson(member(obj, "verification"));
  p.login = RecipePageSignals::fromJson(member(obj, "login"));
  p.blocked = RecipePageSignals::fromJson(member(obj, "blocked"));
  p.rateLimited = RecipePageSignals::fromJson(member(obj, "rateLimited"));
  p.temporaryFailure = RecipePageSignals::fromJson(member(obj, "temporaryFailure"));
  p.success = RecipeSuccessCondition::fromJson(member(obj, "success"));
  return p;
}

RecipeReadyCondition RecipeReadyCondition::fromJson(const OrderedJson* value) {
  const OrderedJson& obj = policyObject(value, u"readyCondition"_s);
  RecipeReadyCondition r;
  r.timeoutMilliseconds = policyInt(obj, "timeoutMilliseconds", 100, 30000).value_or(5000);
  r.settleMilliseconds = policyInt(obj, "settleMilliseconds", 0, 5000).value_or(400);
  // The comparison uses the values after defaults are filled in. A rule that sets only
  // timeoutMilliseconds, to 300, is refused, because the default settle time of 400 is not below
  // it.
  if (r.settleMilliseconds >= r.timeoutMilliseconds)
    throw RecipeImportFormatError(u"settleMilliseconds must be less than timeoutMilliseconds"_s);
  r.selectors = policySelectors(obj);
  return r;
}

// ---- fetch methods -------------------------------------------------------------------------

QString recipeFetchMethodName(RecipeFetchMethod method) {
  switch (method) {
  case RecipeFetchMethod::http: return u"http"_s;
  case RecipeFetchMethod::headlessWebView: return u"headlessWebView"_s;
  case RecipeFetchMethod::interactiveWebView: return u"interactiveWebView"_s;
  }
  return {};
}

QString recipeFetchMethodText(RecipeFetchMethod method) {
  return u"RecipeFetchMethod."_s + recipeFetchMethodName(method);
}

RecipeFetchMethod recipeFetchMethodFromJson(const OrderedJson& value) {
  // A value that is not a string cannot match; it is dumped to JSON just so that the error can
  // show it, for example 5 or null.
  const QString name = value.is_string() ? text(value) : QString::fromStdString(value.dump());
  for (auto m : {RecipeFetchMethod::http, RecipeFetchMethod::headlessWebView, RecipeFetchMethod::interactiveWebView})
    if (value.is_string() && name == recipeFetchMethodName(m)) return m;
  throw RecipeImportFormatError(u"Unsupported fetch method: "_s + name);
}

// ---- transforms and field rules ------------------------------------------------------------

RecipeTransformRule RecipeTransformRule::fromJson(const OrderedJson& value) {
  RecipeTransformRule t;
  // A bare string is the short form: it sets the type alone and leaves prefix, pattern and
  // replacement unset.
  if (value.is_string()) {
    t.type = text(value);
    if (!transformKinds().contains(t.type))
      throw RecipeImportFormatError(u"Unsupported transform rule type: "_s + t.type);
    return t;
  }
  if (!value.is_object()) throw RecipeImportFormatError(u"Transform rule must be a string or object"_s);
  const OrderedJson* type = member(value, "type");
  if (!isNonBlankText(type)) throw RecipeImportFormatError(u"Transform rule type is required"_s);
  t.type = text(*type);
  if (!transformKinds().contains(t.type))
    throw RecipeImportFormatError(u"Unsupported transform rule type: "_s + t.type);
  const QString owner = u"Transform rule"_s;
  t.prefix = optionalString(value, "prefix", owner);
  t.pattern = optionalString(value, "pattern", owner);
  t.replacement = optionalString(value, "replacement", owner);
  if (t.type == u"prefixUrl"_s && recipeIsBlank(t.prefix))
    throw RecipeImportFormatError(u"prefixUrl transform prefix is required"_s);
  if (t.type == u"regexReplace"_s) RuleRegex::validate(t.pattern.value_or(QString()), u"regexReplace transform"_s);
  return t;
}

// The type is read first because it decides which other keys are required. A key that the type
// does not need is still read, and a wrong JSON type there still fails the rule.
RecipeFieldRule RecipeFieldRule::fromJson(const OrderedJson& value) {
  if (!value.is_object()) throw RecipeImportFormatError(u"Field rule must be a JSON object"_s);
  RecipeFieldRule r;
  const OrderedJson* type = member(value, "type");
  if (!isNonBlankText(type)) throw RecipeImportFormatError(u"Field rule type is required"_s);
  r.type = text(*type);
  if (!fieldRuleTypes().contains(r.type)) throw RecipeImportFormatError(u"Unsupported field rule type: "_s + r.type);
  const OrderedJson* transforms = member(value, "transforms");
  if (transforms && !transforms->is_array()) throw RecipeImportFormatError(u"Field rule transforms must be a list"_s);
  const QString owner = u"Field rule"_s;
  r.selector = optionalString(value, "selector", owner);
  r.attr = optionalString(value, "attr", owner);
  r.path = optionalString(value, "path", owner);
  r.pattern = optionalString(value, "pattern", owner);
  r.name = optionalString(value, "name", owner);
  r.amount = optionalString(value, "amount", owner);
  r.image = optionalString(value, "image", owner);
  const OrderedJson* group = member(value, "group");
  if (group && !isInteger(group)) throw RecipeImportFormatError(u"Field rule group must be an integer"_s);
  const OrderedJson* skip = member(value, "skip");
  if (skip && !isInteger(skip)) throw RecipeImportFormatError(u"Field rule skip must be an integer"_s);
  if ((r.type == u"css"_s || r.type == u"cssList"_s || r.type == u"cssRows"_s) && recipeIsBlank(r.selector))
    throw RecipeImportFormatError(r.type + u" field rule selector is required"_s);
  if (r.type == u"cssRows"_s && recipeIsBlank(r.name))
    throw RecipeImportFormatError(u"cssRows field rule name is required"_s);
  if (r.type == u"meta"_s && recipeIsBlank(r.selector) && recipeIsBlank(r.attr))
    throw RecipeImportFormatError(u"meta field rule selector or attr is required"_s);
  // scriptJsObjectRegex and imageListSteps need both a path and a pattern; jsonLd needs the path
  // alone, and scriptJsonRegex the pattern alone.
  if ((r.type == u"jsonLd"_s || r.type == u"scriptJsObjectRegex"_s || r.type == u"imageListSteps"_s) &&
      recipeIsBlank(r.path))
    throw RecipeImportFormatError(r.type + u" field rule path is required"_s);
  if (r.type == u"scriptJsonRegex"_s || r.type == u"scriptJsObjectRegex"_s || r.type == u"imageListSteps"_s)
    RuleRegex::validate(r.pattern.value_or(QString()), r.type + u" field rule"_s);
  if (group) r.group = intValue(*group);
  if (skip) r.skip = intValue(*skip);
  if (r.group < 0) throw RecipeImportFormatError(u"Field rule group must not be negative"_s);
  if (r.skip < 0) throw RecipeImportFormatError(u"Field rule skip must not be negative"_s);
  if (transforms)
    for (const auto& t : *transforms) r.transforms.append(RecipeTransformRule::fromJson(t));
  return r;
}

bool RecipeImportFields::isEmpty() const {
  return title.isEmpty() && cover.isEmpty() && description.isEmpty() && ingredients.isEmpty() && steps.isEmpty() &&
         images.isEmpty() && finalUrl.isEmpty();
}

RecipeImportFields RecipeImportFields::fromJson(const OrderedJson& value) {
  RecipeImportFields f;
  // A field takes one rule or a list of them. A single object becomes a list of one, so later code
  // sees only lists; an absent key leaves the list empty.
  auto read = [&](const char* key, QList<RecipeFieldRule>& out) {
    const OrderedJson* v = member(value, key);
    if (!v) return;
    if (v->is_array()) {
      for (const auto& e : *v) out.append(RecipeFieldRule::fromJson(e));
    } else {
      out.append(RecipeFieldRule::fromJson(*v));
    }
  };
  read("title", f.title);
  read("cover", f.cover);
  read("description", f.description);
  read("ingredients", f.ingredients);
  read("steps", f.steps);
  read("images", f.images);
  read("finalUrl", f.finalUrl);
  return f;
}

// ---- rules ---------------------------------------------------------------------------------

RecipeImportRule RecipeImportRule::fromJson(const OrderedJson& value) {
  if (!value.is_object()) throw RecipeImportFormatError(u"Rule must be a JSON object"_s);
  RecipeImportRule r;
  const OrderedJson* id = member(value, "id");
  if (!isNonBlankText(id)) throw RecipeImportFormatError(u"Rule id is required"_s);
  r.id = text(*id);
  const OrderedJson* version = member(value, "version");
  if (!isInteger(version) || intValue(*version) < 1)
    throw RecipeImportFormatError(u"Rule version must be a positive integer"_s);
  r.version = intValue(*version);
  const OrderedJson* domains = member(value, "domains");
  // Three mistakes share one message: no domains key, a list with unusable entries and an empty
  // list. A rule meant for all hosts therefore has to say so with a star.
  const auto domainList = domains ? RuleJson::nonBlankTexts(*domains) : std::nullopt;
  if (!domainList || domainList->isEmpty()) throw RecipeImportFormatError(u"Rule domains must contain strings"_s);
  r.domains = *domainList;
  const OrderedJson* fields = member(value, "fields");
  if (!fields || !fields->is_object()) throw RecipeImportFormatError(u"Rule fields must be a JSON object"_s);
  const OrderedJson* ua = member(value, "userAgent");
  if (ua) {
    if (!isNonBlankText(ua) || !isPrintableAscii(text(*ua)))
      throw RecipeImportFormatError(u"Rule userAgent must be a non-empty printable ASCII string"_s);
    r.userAgent = text(*ua).trimmed();
  }
  r.urlPatterns = optionalStringList(value, "urlPatterns");
  r.excludeUrlPatterns = optionalStringList(value, "excludeUrlPatterns");
  const OrderedJson* fetchOrder = member(value, "fetchOrder");
  if (fetchOrder && !fetchOrder->is_array()) throw RecipeImportFormatError(u"Rule fetchOrder must be a list"_s);
  const OrderedJson* candidates = member(value, "urlCandidates");
  if (candidates) {
    const auto list = RuleJson::nonBlankTexts(*candidates);
    if (!list) throw RecipeImportFormatError(u"Rule urlCandidates must contain strings"_s);
    r.urlCandidates = *list;
  }
  const OrderedJson* minConfidence = member(value, "minConfidence");
  if (minConfidence) {
    if (!minConfidence->is_number() || minConfidence->get<double>() < 0 || minConfidence->get<double>() > 1)
      throw RecipeImportFormatError(u"Rule minConfidence must be between 0 and 1"_s);
    r.minConfidence = minConfidence->get<double>();
  }
  r.keepDescriptionWithStructuredFields = optionalBool(value, "keepDescriptionWithStructuredFields").value_or(false);
  r.keepStepImages = optionalBool(value, "keepStepImages").value_or(true);
  for (const QString& p : r.urlPatterns) RuleRegex::validate(p, u"Rule URL match"_s);
  for (const QString& p : r.excludeUrlPatterns) RuleRegex::validate(p, u"Rule URL match"_s);
  r.fetchPolicy = RecipeFetchPolicy::fromJson(member(value, "fetchPolicy"));
  r.pagePolicy = RecipePagePolicy::fromJson(member(value, "pagePolicy"));
  r.readyCondition = RecipeReadyCondition::fromJson(member(value, "readyCondition"));
  if (fetchOrder)
    for (const auto& m : *fetchOrder) r.fetchOrder.append(recipeFetchMethodFromJson(m));
  r.fields = RecipeImportFields::fromJson(*fields);
  return r;
}

// One star among several domains is enough to make a rule a fallback. match then holds it back
// until no other rule fits, even for a host that the same rule lists by name.
bool RecipeImportRule::isFallback() const {
  for (const QString& d : domains)
    if (d.trimmed() == u"*"_s) return true;
  return false;
}

// Needs a fitting domain, no exclude pattern found and, if there are urlPatterns, at least one of
// them found. Patterns are searched for anywhere in the encoded address and with case, so a rule
// that means the whole address has to anchor them itself.
bool RecipeImportRule::matches(const QUrl& address) const {
  const QString host = address.host().toLower();
  bool served = false;
  for (const QString& d : domains) {
    const QString entry = d.toLower();
    // The dot in front keeps the suffix test to whole labels: the entry b.c serves b.c and a.b.c
    // but not ab.c.
    if (entry == u"*"_s || entry == host || host.endsWith(u"."_s + entry)) {
      served = true;
      break;
    }
  }
  if (!served) return false;
  const QString full = urlText(address);
  for (const QString& p : excludeUrlPatterns)
    if (RuleRegex::compile(p).match(full).hasMatch()) return false;
  if (urlPatterns.isEmpty()) return true;
  for (const QString& p : urlPatterns)
    if (RuleRegex::compile(p).match(full).hasMatch()) return true;
  return false;
}

// Fills the placeholders of one address template. Both original and {url} stand for the whole
// encoded address. {host} carries no port, and a placeholder not handled here stays in the text.
QString expandRecipeUrlTemplate(const QString& urlTemplate, const QUrl& address) {
  const QString full = urlText(address);
  if (urlTemplate == u"original"_s || urlTemplate == u"{url}"_s) return full;
  QString out = urlTemplate;
  out.replace(u"{url}"_s, full);
  out.replace(u"{scheme}"_s, address.scheme());
  out.replace(u"{host}"_s, address.host(QUrl::FullyEncoded));
  out.replace(u"{path}"_s, address.path(QUrl::FullyEncoded));
  // The question mark belongs to the placeholder, so {path}{query} gives /r?id=5 for the query
  // id=5 and plain /r when there is no query.
  out.replace(u"{query}"_s, address.hasQuery() ? u"?"_s + address.query(QUrl::FullyEncoded) : QString());
  return out;
}

// Expands the templates in the rule's order and keeps the first of any duplicates, compared by
// encoded text. Without templates the address itself is expanded.
QList<QUrl> RecipeImportRule::candidateUris(const QUrl& address) const {
  const QStringList templates = urlCandidates.isEmpty() ? QStringList{u"{url}"_s} : urlCandidates;
  QList<QUrl> out;
  QSet<QString> seen;
  for (const QString& t : templates) {
    const QUrl url(expandRecipeUrlTemplate(t, address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // Only web addresses are fetched, whatever a downloaded rule writes.
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http"_s && scheme != u"https"_s)) continue;
    const QString key = urlText(url);
    if (seen.contains(key)) continue;
    seen.insert(key);
    out.append(url);
  }
  // When no template survives the checks, the given address stands in, so callers get at least one
  // entry.
  if (out.isEmpty()) out.append(address);
  return out;
}

RecipeImportRuleSet RecipeImportRuleSet::fromJson(const OrderedJson& value) {
  if (!value.is_object()) throw RecipeImportFormatError(u"Rule set must be a JSON object"_s);
  RecipeImportRuleSet set;
  // Two shapes are accepted: an object with a rules array, or one rule as the whole document. A
  // rules key that is not an array leads to the second case, and the object itself is read as a
  // rule.
  const OrderedJson* rules = member(value, "rules");
  if (rules && rules->is_array()) {
    for (const auto& r : *rules)
      set.rules.append(std::make_shared<const RecipeImportRule>(RecipeImportRule::fromJson(r)));
  } else {
    set.rules.append(std::make_shared<const RecipeImportRule>(RecipeImportRule::fromJson(value)));
  }
  // One bad rule has already thrown above and discarded the set. This last check covers what a
  // single rule cannot show: an empty rules array and repeated ids.
  set.validate();
  return set;
}

void RecipeImportRuleSet::validate() const {
  if (rules.isEmpty()) throw RecipeImportFormatError(u"Rule set must contain at least one rule"_s);
  QSet<QString> ids;
  for (const auto& r : rules) {
    if (ids.contains(r->id)) throw RecipeImportFormatError(u"Duplicate recipe rule id: "_s + r->id);
    ids.insert(r->id);
  }
}

// The first matching rule in set order wins, so narrower rules have to stand before wider ones for
// the same host. Fallback rules are passed over in the loop, so an early one does not hide a
// specific rule after it. Only the first fallback is kept, and its URL patterns still have to
// accept the address.
RecipeImportRulePtr RecipeImportRuleSet::match(const QUrl& address) const {
  RecipeImportRulePtr fallback;
  for (const auto& r : rules) {
    if (r->isFallback()) {
      if (!fallback) fallback = r;
      continue;
    }
    if (r->matches(address)) return r;
  }
  if (fallback && fallback->matches(address)) return fallback;
  return nullptr;
}

// Looks only at the first fallback rule, as match does: if that one refuses the address, the
// result is null even when a later fallback would fit.
RecipeImportRulePtr RecipeImportRuleSet::fallbackFor(const QUrl& address) const {
  for (const auto& r : rules)
    if (r->isFallback()) return r->matches(address) ? r : nullptr;
  return nullptr;
}

namespace {

// All required fields must be present and, if anyFields is not empty, at least one of those. With
// title required and ingredients or steps as anyFields, a draft with a title and steps passes; one
// with both lists but no title does not.
bool meetsFields(const RecipeImportDraft& draft, const RecipeSuccessCondition& condition) {
  // Text counts when something other than white space remains, a list when it has at least one
  // entry, whatever that entry holds.
  auto present = [&](const QString& name) {
    if (name == u"title"_s) return !recipeIsBlank(draft.title);
    if (name == u"cover"_s) return !recipeIsBlank(draft.coverImageUrl);
    if (name == u"description"_s) return !recipeIsBlank(draft.description);
    if (name == u"ingredients"_s) return !draft.ingredients.isEmpty();
    if (name == u"steps"_s) return !draft.steps.isEmpty();
    if (name == u"images"_s) return !draft.images.isEmpty();
    return false;
  };
  for (const QString& f : condition.requiredFields)
    if (!present(f)) return false;
  if (!condition.anyFields.isEmpty()) {
    bool any = false;
    for (const QString& f : condition.anyFields) any = any || present(f);
    if (!any) return false;
  }
  return true;
}

}  // namespace

// Runs the cheap test first: the fields need no parsing, and the page is parsed only if the
// condition has selectors. That parse can throw RecipePageTooComplex, which passes through to the
// caller.
bool recipeMeetsSuccessCondition(const RecipeImportDraft& draft, const QString& pageHtml,
                                 const RecipeSuccessCondition& condition) {
  if (!meetsFields(draft, condition)) return false;
  if (condition.selectors.isEmpty()) return true;
  const HtmlDocument doc(pageHtml);
  return recipeMeetsSuccessCondition(draft, doc, condition);
}

// For callers that already hold a parsed page. Each selector has to match, and an invalid one
// counts as not met instead of raising an error.
bool recipeMeetsSuccessCondition(const RecipeImportDraft& draft, const HtmlDocument& page,
                                 const RecipeSuccessCondition& condition) {
  if (!meetsFields(draft, condition)) return false;
  for (const QString& s : condition.selectors) {
    try {
      if (!page.matchesAny(s)) return false;
    } catch (const HtmlSelectorError&) {
      return false;
    }
  }
  return true;
}
