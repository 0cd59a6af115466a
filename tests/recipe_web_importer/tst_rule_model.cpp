/*
 * Checks how recipe rules, URL extraction rules and remote packages are read from JSON and then
 * applied to addresses, text and drafts. The error tests feed in one faulty value at a time and
 * compare the exact message, which formatMessage takes from the thrown format error. The remaining
 * tests read valid rules and check defaults, matching, candidate addresses, the success condition
 * and extraction. The tests share no state, so they can run in any order, while the order of
 * checks inside a reader is itself tested because the first fault decides the message.
 */
#include "recipe_web_importer/recipe_builtin_rules.h"
#include "recipe_web_importer/recipe_import_draft.h"
#include "recipe_web_importer/recipe_import_error.h"
#include "recipe_web_importer/recipe_import_rule.h"
#include "recipe_web_importer/recipe_remote_rule_package.h"
#include "recipe_web_importer/recipe_url_rule.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

OrderedJson j(const char* text) { return OrderedJson::parse(text); }

// Turns the outcome of a reader into text that can be compared. A reader that accepts the input
// yields "<no error>", so a lost check shows plainly in the failure output. Exceptions of other
// types are not caught and fail the test.
QString formatMessage(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const RecipeImportFormatError& e) {
    return e.message();
  }
  return u"<no error>"_s;
}

// A valid rule with one key replaced (or removed with null).
QString ruleWith(const char* key, const char* valueJson) {
  // The base rule is valid, so the message can be traced to the one key that is set. valueJson is
  // parsed as JSON, which means that a text value needs its own quotes.
  OrderedJson rule = j(R"({"id":"r","version":1,"domains":["example.com"],"fields":{}})");
  rule[key] = j(valueJson);
  return formatMessage([&] { (void)RecipeImportRule::fromJson(rule); });
}

RecipeImportRule rule(const char* json) { return RecipeImportRule::fromJson(j(json)); }

}  // namespace

// QtTest pairs a slot with the slot of the same name ending in _data and runs it once per row,
// with QFETCH reading the columns by name. Renaming one of a pair without the other breaks the
// link.
class TestRuleModel : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void ruleReaderErrors_data();
  void ruleReaderErrors();
  void checksRunInOrder();
  void fieldRuleErrors_data();
  void fieldRuleErrors();
  void ruleDefaultsAndStoredValues();
  void ruleSetReading();
  void matching_data();
  void matching();
  void fallbackRuleIsLast();
  void candidates();
  void successCondition();
  void urlRuleErrors_data();
  void urlRuleErrors();
  void urlExtraction_data();
  void urlExtraction();
  void builtinRulesLoad();
  void remotePackage_data();
  void remotePackage();
};

// Each row sets one key of an otherwise valid rule to a refused value. Message texts are compared
// in full, including the part that repeats the offending value.
void TestRuleModel::ruleReaderErrors_data() {
  QTest::addColumn<QString>("key");
  QTest::addColumn<QString>("value");
  QTest::addColumn<QString>("message");
  auto row = [](const char* name, const char* key, const char* value, const QString& message) {
    QTest::newRow(name) << QString::fromUtf8(key) << QString::fromUtf8(value) << message;
  };
  row("id blank", "id", R"("  ")", u"Rule id is required"_s);
  row("version zero", "version", "0", u"Rule version must be a positive integer"_s);
  // A real number is refused as a rule version even when it is whole. The schema version of a
  // remote package is more lenient, as the "valid 1.0" row of remotePackage_data shows.
  row("version real", "version", "1.0", u"Rule version must be a positive integer"_s);
  row("domains empty", "domains", "[]", u"Rule domains must contain strings"_s);
  // One blank entry spoils the list; it is not dropped in favour of the good ones.
  row("domains blank entry", "domains", R"(["a.com"," "])", u"Rule domains must contain strings"_s);
  row("fields list", "fields", "[]", u"Rule fields must be a JSON object"_s);
  // The C++ escape leaves a JSON escape in the text, so the reader receives a real tab, which is
  // ASCII but not printable.
  row("userAgent tab", "userAgent", "\"a\\tb\"", u"Rule userAgent must be a non-empty printable ASCII string"_s);
  row("urlPatterns number", "urlPatterns", "[1]", u"Rule urlPatterns must contain strings"_s);
  row("fetchOrder object", "fetchOrder", "{}", u"Rule fetchOrder must be a list"_s);
  row("urlCandidates blank", "urlCandidates", R"([""])", u"Rule urlCandidates must contain strings"_s);
  // The limits themselves are allowed: 1.01 and -0.1 fail here, while ruleDefaultsAndStoredValues
  // reads a confidence of exactly 1.
  row("minConfidence above", "minConfidence", "1.01", u"Rule minConfidence must be between 0 and 1"_s);
  row("minConfidence below", "minConfidence", "-0.1", u"Rule minConfidence must be between 0 and 1"_s);
  row("minConfidence text", "minConfidence", R"("0.5")", u"Rule minConfidence must be between 0 and 1"_s);
  row("keepStepImages text", "keepStepImages", R"("yes")", u"Rule keepStepImages must be a boolean"_s);
  // Patterns are compiled while the rule is read, so a bad one stops the load and does not wait
  // for the first address. The end of the message is the regex engine's own wording.
  row("bad url pattern", "urlPatterns", R"(["("])",
      u"Rule URL match pattern is invalid: missing closing parenthesis"_s);
  // Method names are compared with their case: "http" is a known method, "HTTP" is not.
  row("fetch method capitals", "fetchOrder", R"(["HTTP"])", u"Unsupported fetch method: HTTP"_s);
  row("fetchPolicy list", "fetchPolicy", "[]", u"fetchPolicy must be an object"_s);
  // Header names are lowered before they are checked, so "Cookie" comes back as "cookie" in the
  // message and "Referer" as "referer" in the next row.
  row("cookie header", "fetchPolicy", R"({"headers":{"Cookie":"a=b"}})", u"Unsupported fetch header: cookie"_s);
  row("header null", "fetchPolicy", R"({"headers":{"Referer":null}})", u"Header referer must not be null"_s);
  row("header not ascii", "fetchPolicy", R"({"headers":{"accept":"é"}})", u"accept must be printable ASCII"_s);
  row("encoding unknown", "fetchPolicy", R"({"encoding":"Shift_JIS"})", u"Unsupported HTML encoding: Shift_JIS"_s);
  row("maxRedirects 11", "fetchPolicy", R"({"maxRedirects":11})", u"maxRedirects must be between 0 and 10"_s);
  row("timeoutSeconds 0", "fetchPolicy", R"({"timeoutSeconds":0})", u"timeoutSeconds must be between 1 and 60"_s);
  row("useCookies text", "fetchPolicy", R"({"useCookies":"no"})", u"useCookies must be a boolean"_s);
  // The settle time is left out and defaults to 400, and the timeout has to be greater than it.
  // With a timeout of 400 the two are equal, which is already refused.
  row("ready timeout 400", "readyCondition", R"({"timeoutMilliseconds":400})",
      u"settleMilliseconds must be less than timeoutMilliseconds"_s);
  row("ready bad selector", "readyCondition", R"({"selectors":["div["]})", u"Invalid policy CSS selector: div["_s);
  // The engine never returns from these; they are refused before it sees them.
  row("ready selector value then dot", "readyCondition", R"({"selectors":["img[itemprop=\"image\".]"]})",
      u"Invalid policy CSS selector: img[itemprop=\"image\".]"_s);
  // The same kind of fault as in the row before, with single quotes and a blank: after a quoted
  // attribute value, more text follows before the closing bracket.
  row("ready selector value then word", "readyCondition", R"({"selectors":["a[b='c' d]"]})",
      u"Invalid policy CSS selector: a[b='c' d]"_s);
  row("signals blank", "pagePolicy", R"({"login":{"textPatterns":[""]}})",
      u"textPatterns must contain non-empty strings"_s);
  row("success field", "pagePolicy", R"({"success":{"requiredFields":["name"]}})",
      u"Unsupported success field: name"_s);
  row("page signals list", "pagePolicy", R"({"blocked":[]})", u"page signals must be an object"_s);
}

void TestRuleModel::ruleReaderErrors() {
  QFETCH(QString, key);
  QFETCH(QString, value);
  QFETCH(QString, message);
  // The byte arrays are temporaries that live until the end of the full expression, so the
  // pointers stay valid for the whole call.
  QCOMPARE(ruleWith(key.toUtf8().constData(), value.toUtf8().constData()), message);
}

// A rule with several faults reports just the first one, so these inputs are wrong in more than
// one place and fix the order of the checks.
void TestRuleModel::checksRunInOrder() {
  // Both the version and the domains are wrong: the version is checked first.
  QCOMPARE(formatMessage([] { (void)rule(R"({"id":"r","version":0,"domains":[],"fields":[]})"); }),
           u"Rule version must be a positive integer"_s);
  // A bad policy is reported before a bad fetch method, which comes before the fields.
  QCOMPARE(formatMessage([] {
             (void)rule(R"({"id":"r","version":1,"domains":["a"],"fields":{"title":{"type":"x"}},
                          "fetchOrder":["ftp"],"fetchPolicy":{"maxRedirects":-1}})");
           }),
           u"maxRedirects must be between 0 and 10"_s);
  // Without the bad policy, the next fault in line appears. The unknown field type "x" is still
  // present but goes unreported, which places the fetch method check before the fields.
  QCOMPARE(
      formatMessage([] {
        (void)rule(R"({"id":"r","version":1,"domains":["a"],"fields":{"title":{"type":"x"}},"fetchOrder":["ftp"]})");
      }),
      u"Unsupported fetch method: ftp"_s);
  QCOMPARE(formatMessage([] { (void)RecipeImportRule::fromJson(j("[]")); }), u"Rule must be a JSON object"_s);
}

// Covers single field rules. The general shape of a field rule comes first, then what its type
// requires, then its transforms.
void TestRuleModel::fieldRuleErrors_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("message");
  auto row = [](const char* name, const char* field, const QString& message) {
    QTest::newRow(name) << QString::fromUtf8(field) << message;
  };
  row("not object", R"("css")", u"Field rule must be a JSON object"_s);
  row("no type", R"({})", u"Field rule type is required"_s);
  // The type is not trimmed, so the leading blank makes it unknown and appears in the message as a
  // second space after the colon.
  row("type spaced", R"({"type":" css"})", u"Unsupported field rule type:  css"_s);
  row("transforms object", R"({"type":"css","selector":"a","transforms":{}})",
      u"Field rule transforms must be a list"_s);
  row("attr number", R"({"type":"css","selector":"a","attr":1})", u"Field rule attr must be a string"_s);
  row("group real", R"({"type":"css","selector":"a","group":1.5})", u"Field rule group must be an integer"_s);
  row("skip text", R"({"type":"css","selector":"a","skip":"1"})", u"Field rule skip must be an integer"_s);
  row("css no selector", R"({"type":"cssList"})", u"cssList field rule selector is required"_s);
  row("cssRows no name", R"({"type":"cssRows","selector":"tr"})", u"cssRows field rule name is required"_s);
  // For meta either a selector or an attr is enough, so the rule has to lack both to be refused.
  row("meta bare", R"({"type":"meta"})", u"meta field rule selector or attr is required"_s);
  row("jsonLd no path", R"({"type":"jsonLd"})", u"jsonLd field rule path is required"_s);
  row("object regex no path", R"({"type":"scriptJsObjectRegex","pattern":"x"})",
      u"scriptJsObjectRegex field rule path is required"_s);
  row("json regex no pattern", R"({"type":"scriptJsonRegex"})", u"scriptJsonRegex field rule pattern is required"_s);
  row("json regex bad", R"({"type":"scriptJsonRegex","pattern":"[a"})",
      u"scriptJsonRegex field rule pattern is invalid: missing terminating ] for character class"_s);
  // -1 is a proper integer and passes the type check that stops 1.5 above; it is refused by its
  // range.
  row("group negative", R"({"type":"scriptJsonRegex","pattern":"a","group":-1})",
      u"Field rule group must not be negative"_s);
  row("transform unknown", R"({"type":"css","selector":"a","transforms":["upper"]})",
      u"Unsupported transform rule type: upper"_s);
  row("transform number", R"({"type":"css","selector":"a","transforms":[1]})",
      u"Transform rule must be a string or object"_s);
  row("transform no type", R"({"type":"css","selector":"a","transforms":[{}]})", u"Transform rule type is required"_s);
  // As an object, prefixUrl has to bring its prefix. The bare string form is accepted without one,
  // as ruleDefaultsAndStoredValues shows.
  row("prefixUrl object", R"({"type":"css","selector":"a","transforms":[{"type":"prefixUrl"}]})",
      u"prefixUrl transform prefix is required"_s);
  row("regexReplace bad", R"({"type":"css","selector":"a","transforms":[{"type":"regexReplace","pattern":"("}]})",
      u"regexReplace transform pattern is invalid: missing closing parenthesis"_s);
  // The type of prefix is checked even on a trim transform.
  row("transform prefix number", R"({"type":"css","selector":"a","transforms":[{"type":"trim","prefix":2}]})",
      u"Transform rule prefix must be a string"_s);
}

void TestRuleModel::fieldRuleErrors() {
  QFETCH(QString, field);
  QFETCH(QString, message);
  OrderedJson r = j(R"({"id":"r","version":1,"domains":["example.com"],"fields":{}})");
  // The rule under test is placed in steps, so each row passes through the reader for a whole rule
  // and not through a separate entry point.
  r["fields"]["steps"] = OrderedJson::parse(field.toStdString());
  QCOMPARE(formatMessage([&] { (void)RecipeImportRule::fromJson(r); }), message);
}

// One rule mixes given and omitted keys, so the test covers both what is stored after clean-up and
// what is filled in.
void TestRuleModel::ruleDefaultsAndStoredValues() {
  const RecipeImportRule r = rule(R"({"id":"r","version":3,"domains":["Example.com"],"fields":{
      "title":{"type":"css","selector":"h1"},
      "steps":[{"type":"scriptJsonRegex","pattern":"x"},{"type":"cssList","selector":"li","transforms":["prefixUrl"]}]},
      "userAgent":"  Bot/1  ","minConfidence":1,"fetchPolicy":{"headers":{"Accept-Language":" ja "},"encoding":"UTF-8"},
      "readyCondition":{}})");
  // Outer blanks are removed from the user agent, and below from the header value " ja ", before
  // they are stored.
  QCOMPARE(r.userAgent, std::optional<QString>(u"Bot/1"_s));
  QCOMPARE(r.minConfidence, 1.0);
  // An absent fetchOrder stays empty in the rule; no default method is entered at this level.
  QVERIFY(r.fetchOrder.isEmpty());
  QCOMPARE(r.fetchPolicy.maxRedirects, 5);
  QVERIFY(r.fetchPolicy.useCookies);
  // Header names are stored in lower case, so a lookup has to use that form whatever the rule's
  // spelling.
  QCOMPARE(r.fetchPolicy.headers.value(u"accept-language"_s), u"ja"_s);
  QCOMPARE(r.fetchPolicy.encoding, std::optional<QString>(u"UTF-8"_s));
  QCOMPARE(r.readyCondition.timeoutMilliseconds, 5000);
  QCOMPARE(r.readyCondition.settleMilliseconds, 400);
  QVERIFY(r.keepStepImages);
  QVERIFY(!r.keepDescriptionWithStructuredFields);
  // A field given as a single object becomes a list with one entry, while steps, given as a list,
  // keeps its two.
  QCOMPARE(r.fields.title.size(), 1);
  QCOMPARE(r.fields.steps.size(), 2);
  // The group was left out and defaults to 1, the first capture group.
  QCOMPARE(r.fields.steps.at(0).group, 1);
  QCOMPARE(r.fields.steps.at(1).transforms.at(0).type, u"prefixUrl"_s);
  // This reads as (!isEmpty()) == false, so it passes when a default-constructed
  // RecipeImportFields is empty.
  QVERIFY(!RecipeImportFields().isEmpty() == false);
}

// A bare rule object is accepted as a set of one, and a set with an empty list is refused.
void TestRuleModel::ruleSetReading() {
  const auto one = RecipeImportRuleSet::fromJson(j(R"({"id":"solo","version":1,"domains":["a.com"],"fields":{}})"));
  QCOMPARE(one.rules.size(), 1);
  QCOMPARE(formatMessage([] { (void)RecipeImportRuleSet::fromJson(j(R"({"rules":[]})")); }),
           u"Rule set must contain at least one rule"_s);
  // Ids are compared with their case: "A" does not collide with "a", but the third rule does, and
  // its different version and domain do not help. The message would name "A" if case were ignored
  // at the second rule.
  QCOMPARE(formatMessage([] {
             (void)RecipeImportRuleSet::fromJson(j(R"({"rules":[{"id":"a","version":1,"domains":["x"],"fields":{}},
                                                             {"id":"A","version":1,"domains":["x"],"fields":{}},
                                                             {"id":"a","version":2,"domains":["y"],"fields":{}}]})"));
           }),
           u"Duplicate recipe rule id: a"_s);
  QCOMPARE(formatMessage([] { (void)RecipeImportRuleSet::fromJson(j("[]")); }), u"Rule set must be a JSON object"_s);
}

// A domain covers its own host and its subdomains, without regard to case on either side.
void TestRuleModel::matching_data() {
  QTest::addColumn<QString>("ruleJson");
  QTest::addColumn<QString>("address");
  QTest::addColumn<bool>("served");
  const QString plain = uR"({"id":"r","version":1,"domains":["Example.COM"],"fields":{}})"_s;
  QTest::newRow("own host") << plain << u"https://example.com/a"_s << true;
  QTest::newRow("subdomain") << plain << u"https://www.EXAMPLE.com/a"_s << true;
  // The text ends in "example.com" but lacks the dot before it, so a plain suffix comparison would
  // wrongly accept this host.
  QTest::newRow("same letters without dot") << plain << u"https://badexample.com/a"_s << false;
  // Patterns may match anywhere in the address; they need not cover it. /recipe/0 fits the include
  // pattern as well as the exclude pattern, which lets the third row show that exclusion wins.
  const QString patterns =
      uR"({"id":"r","version":1,"domains":["example.com"],"urlPatterns":["/recipe/\\d+"],"excludeUrlPatterns":["/recipe/0"],"fields":{}})"_s;
  QTest::newRow("pattern match") << patterns << u"https://example.com/recipe/12"_s << true;
  QTest::newRow("pattern miss") << patterns << u"https://example.com/about"_s << false;
  QTest::newRow("excluded beats included") << patterns << u"https://example.com/recipe/0"_s << false;
  QTest::newRow("pattern is case-sensitive")
      << uR"({"id":"r","version":1,"domains":["example.com"],"urlPatterns":["/Recipe/"],"fields":{}})"_s
      << u"https://example.com/recipe/1"_s << false;
}

void TestRuleModel::matching() {
  QFETCH(QString, ruleJson);
  QFETCH(QString, address);
  QFETCH(bool, served);
  QCOMPARE(RecipeImportRule::fromJson(OrderedJson::parse(ruleJson.toStdString())).matches(QUrl(address)), served);
}

// Rules for a named domain are tried before the "*" rule, whatever their place in the list, and of
// two rules for the same domain the earlier one wins.
void TestRuleModel::fallbackRuleIsLast() {
  const auto set = RecipeImportRuleSet::fromJson(j(R"({"rules":[
      {"id":"any","version":1,"domains":["*"],"urlPatterns":["/only-this"],"fields":{}},
      {"id":"site","version":1,"domains":["example.com"],"fields":{}},
      {"id":"site2","version":1,"domains":["example.com"],"fields":{}},
      {"id":"any2","version":1,"domains":[" * "],"fields":{}}]})"));
  // "any" refuses this address because of its pattern, so this line settles the choice between
  // site and site2; the set named open below settles the one against a willing fallback.
  QCOMPARE(set.match(QUrl(u"https://example.com/x"_s))->id, u"site"_s);
  QCOMPARE(set.match(QUrl(u"https://other.org/only-this"_s))->id, u"any"_s);
  // The second fallback rule is never used, even when the first refuses the address.
  QVERIFY(!set.match(QUrl(u"https://other.org/else"_s)));
  // " * " still marks a fallback, so the domain is trimmed first. any2 also stays in the list
  // although matching passes it over.
  QVERIFY(set.rules.last()->isFallback());
  // A fallback that takes every address, listed first, still loses to the site's own rule.
  const auto open = RecipeImportRuleSet::fromJson(j(R"({"rules":[
      {"id":"any","version":1,"domains":["*"],"fields":{}},
      {"id":"site","version":1,"domains":["example.com"],"fields":{}}]})"));
  // The fallback by itself would take the address, so the next line proves priority and not merely
  // a refusal.
  QVERIFY(open.rules.first()->matches(QUrl(u"https://example.com/x"_s)));
  QCOMPARE(open.match(QUrl(u"https://example.com/x"_s))->id, u"site"_s);
  QCOMPARE(open.match(QUrl(u"https://other.org/x"_s))->id, u"any"_s);
}

// Five templates shrink to two addresses. The first gives the m. host and "{url}" gives the page
// itself; "original" repeats that one and is dropped, the ftp address has an unsupported scheme,
// and "{path}" yields "/r/1", which has no host.
void TestRuleModel::candidates() {
  const RecipeImportRule r = rule(R"({"id":"r","version":1,"domains":["example.com"],"fields":{},
      "urlCandidates":["{scheme}://m.{host}{path}{query}","{url}","original","ftp://{host}/x","{path}"]})");
  const QList<QUrl> noQuery = r.candidateUris(QUrl(u"https://example.com/r/1"_s));
  QCOMPARE(noQuery.size(), 2);
  QCOMPARE(noQuery.at(0).toString(), u"https://m.example.com/r/1"_s);
  QCOMPARE(noQuery.at(1).toString(), u"https://example.com/r/1"_s);
  // {query} brings its own question mark and is empty when the address has no query, so one
  // template serves both cases.
  const QList<QUrl> withQuery = r.candidateUris(QUrl(u"https://example.com/r/1?a=b"_s));
  QCOMPARE(withQuery.at(0).toString(), u"https://m.example.com/r/1?a=b"_s);
  const RecipeImportRule onlyBad =
      rule(R"({"id":"r","version":1,"domains":["example.com"],"fields":{},"urlCandidates":["{path}"]})");
  // When no template yields a usable address, the given one is returned, so the caller still has
  // something to fetch.
  QCOMPARE(onlyBad.candidateUris(QUrl(u"https://example.com/p"_s)), QList<QUrl>{QUrl(u"https://example.com/p"_s)});
}

// The same condition object is changed step by step, so each check also depends on what the
// earlier lines left in it.
void TestRuleModel::successCondition() {
  RecipeImportDraft d;
  d.title = u"   "_s;
  d.steps.append({u"step"_s, std::nullopt});
  const QString html = u"<div class=recipe hidden><p>x</p></div>"_s;
  RecipeSuccessCondition c;
  // The draft has one step and a blank title, so a demand for steps holds here and a demand for
  // the title fails next.
  c.requiredFields = {u"steps"_s};
  QVERIFY(recipeMeetsSuccessCondition(d, html, c));
  c.requiredFields = {u"title"_s};
  QVERIFY(!recipeMeetsSuccessCondition(d, html, c));  // a blank title is not present
  // The failed title demand has to go first, or it would keep the checks below from telling
  // anything about anyFields.
  c.requiredFields.clear();
  c.anyFields = {u"cover"_s, u"ingredients"_s};
  QVERIFY(!recipeMeetsSuccessCondition(d, html, c));
  // One present field out of anyFields is enough: cover is missing, but steps carries the
  // condition.
  c.anyFields = {u"cover"_s, u"steps"_s};
  c.selectors = {u".recipe p"_s};
  QVERIFY(recipeMeetsSuccessCondition(d, html, c));  // the raw source counts, hidden or not
  // Selectors are joined with "and": ".recipe p" is found as before, yet the missing second one
  // makes the whole condition fail.
  c.selectors = {u".recipe p"_s, u".missing"_s};
  QVERIFY(!recipeMeetsSuccessCondition(d, html, c));
}

// The rows hold whole documents, because the faults range from the set down to a single pattern or
// transform.
void TestRuleModel::urlRuleErrors_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<QString>("message");
  auto row = [](const char* name, const char* json, const QString& message) {
    QTest::newRow(name) << QString::fromUtf8(json) << message;
  };
  row("set list", "[]", u"URL extraction rule set must be an object"_s);
  row("empty rules", R"({"rules":[]})", u"URL extraction rule set must contain at least one rule"_s);
  row("rule not object", R"({"rules":[1]})", u"URL extraction rule must be an object"_s);
  // An object without a rules key is read as a single rule, so it is the missing id that is
  // reported and not a missing list.
  row("no id", R"({"version":1,"patterns":[{"type":"regex","pattern":"x"}]})", u"URL extraction rule id is required"_s);
  row("version zero", R"({"id":"a","version":0,"patterns":[{"type":"regex","pattern":"x"}]})",
      u"URL extraction rule version must be a positive integer"_s);
  row("no patterns", R"({"id":"a","version":1,"patterns":[]})", u"URL extraction rule patterns are required"_s);
  row("transforms object", R"({"id":"a","version":1,"patterns":[{"type":"regex","pattern":"x"}],"transforms":{}})",
      u"URL extraction transforms must be a list"_s);
  row("pattern not object", R"({"id":"a","version":1,"patterns":["x"]})", u"URL pattern rule must be an object"_s);
  row("type glob", R"({"id":"a","version":1,"patterns":[{"type":"glob","pattern":"x"}]})",
      u"Unsupported URL pattern type: glob"_s);
  // An absent type is not taken to mean regex; it is refused and printed as null.
  row("type absent", R"({"id":"a","version":1,"patterns":[{"pattern":"x"}]})", u"Unsupported URL pattern type: null"_s);
  row("pattern empty", R"({"id":"a","version":1,"patterns":[{"type":"regex","pattern":""}]})",
      u"URL regex pattern is required"_s);
  row("group text", R"({"id":"a","version":1,"patterns":[{"type":"regex","pattern":"x","group":"1"}]})",
      u"URL regex group must be an integer"_s);
  row("dotAll text", R"({"id":"a","version":1,"patterns":[{"type":"regex","pattern":"x","dotAll":"yes"}]})",
      u"URL regex dotAll must be a boolean"_s);
  row("group negative", R"({"id":"a","version":1,"patterns":[{"type":"regex","pattern":"x","group":-1}]})",
      u"URL regex group must not be negative"_s);
  row("pattern bad", R"({"id":"a","version":1,"patterns":[{"type":"regex","pattern":"(x"}]})",
      u"URL regex pattern is invalid: missing closing parenthesis"_s);
  row("transform unknown",
      R"({"id":"a","version":1,"patterns":[{"type":"regex","pattern":"x"}],"transforms":["lower"]})",
      u"Unsupported URL transform type: lower"_s);
  row("transform number", R"({"id":"a","version":1,"patterns":[{"type":"regex","pattern":"x"}],"transforms":[2]})",
      u"URL transform must be a string or object"_s);
  row("transform no type", R"({"id":"a","version":1,"patterns":[{"type":"regex","pattern":"x"}],"transforms":[{}]})",
      u"URL transform type is required"_s);
  // Two rules with one id are refused even though their versions and patterns differ.
  row("duplicate",
      R"({"rules":[{"id":"a","version":1,"patterns":[{"type":"regex","pattern":"x"}]},{"id":"a","version":2,"patterns":[{"type":"regex","pattern":"y"}]}]})",
      u"Duplicate URL extraction rule id: a"_s);
}

void TestRuleModel::urlRuleErrors() {
  QFETCH(QString, json);
  QFETCH(QString, message);
  QCOMPARE(formatMessage([&] { (void)RecipeUrlExtractionRuleSet::fromJson(OrderedJson::parse(json.toStdString())); }),
           message);
}

// An empty url column means that nothing may be found; the ruleId column is then not looked at.
void TestRuleModel::urlExtraction_data() {
  QTest::addColumn<QString>("rules");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("url");
  QTest::addColumn<QString>("ruleId");
  const QString strip =
      uR"({"id":"s","version":2,"patterns":[{"type":"regex","pattern":"https?://\\S+"}],"transforms":["stripTrailingPunctuation"]})"_s;
  QTest::newRow("full stop cut") << strip << u"看看 https://a.com/r/1。 好吃"_s << u"https://a.com/r/1"_s << u"s"_s;
  // More than one trailing mark can go: the match ends in "!)" and both characters are cut.
  QTest::newRow("bang paren cut") << strip << u"(see https://a.com/r/1!)"_s << u"https://a.com/r/1"_s << u"s"_s;
  QTest::newRow("open paren kept") << strip << u"https://a.com/r/1("_s << u"https://a.com/r/1("_s << u"s"_s;
  const QString caseRule =
      uR"({"id":"c","version":1,"patterns":[{"type":"regex","pattern":"HTTPS://A\\.COM/\\w+"}]})"_s;
  QTest::newRow("case ignored by default")
      << caseRule << u"x https://a.com/abc y"_s << u"https://a.com/abc"_s << u"c"_s;
  const QString sensitive =
      uR"({"id":"c","version":1,"patterns":[{"type":"regex","pattern":"HTTPS://A\\.COM/\\w+","caseSensitive":true}]})"_s;
  QTest::newRow("case sensitive") << sensitive << u"x https://a.com/abc y"_s << QString() << QString();
  const QString groups =
      uR"({"rules":[{"id":"g","version":1,"patterns":[{"type":"regex","pattern":"(https://\\S+){1}","group":2},{"type":"regex","pattern":"(\\s*)(x)?(https://\\S+){1}","group":2}]},{"id":"h","version":1,"patterns":[{"type":"regex","pattern":"app://\\S+"},{"type":"regex","pattern":"(https://\\S+){1}","group":1}]}]})"_s;
  QTest::newRow("group out of range and unused group skipped")
      << groups << u"go https://b.org/x"_s << u"https://b.org/x"_s << u"h"_s;
  // No transform runs, so the matched text keeps its blanks and is refused as an address;
  // extraction does not trim it by itself.
  const QString spaced =
      uR"({"id":"w","version":1,"patterns":[{"type":"regex","pattern":"link:(.*){1}$"}],"transforms":[]})"_s;
  QTest::newRow("untrimmed capture fails to parse") << spaced << u"link: https://a.com/x "_s << QString() << QString();
  const QString decode =
      uR"({"id":"d","version":1,"patterns":[{"type":"regex","pattern":"u=(\\S+){1}","group":1}],"transforms":["decodeUri"]})"_s;
  QTest::newRow("decodeUri") << decode << u"u=https%3A%2F%2Fa.com%2Fr"_s << u"https://a.com/r"_s << u"d"_s;
  // %E4 opens a three-byte UTF-8 sequence but a plain x follows, so decoding is impossible. The
  // text is kept as it was, and the address is still found.
  QTest::newRow("decodeUri malformed kept") << decode << u"u=https://a.com/%E4x"_s << u"https://a.com/%E4x"_s << u"d"_s;
  // The pattern matches any scheme, so it is the extractor that turns the non-web address down,
  // whatever a rule allows.
  const QString custom = uR"({"id":"k","version":1,"patterns":[{"type":"regex","pattern":"\\w+://\\S+"}]})"_s;
  QTest::newRow("custom scheme skipped") << custom << u"xhsdiscover://item/1"_s << QString() << QString();
}

void TestRuleModel::urlExtraction() {
  QFETCH(QString, rules);
  QFETCH(QString, text);
  QFETCH(QString, url);
  QFETCH(QString, ruleId);
  const auto set = RecipeUrlExtractionRuleSet::fromJson(OrderedJson::parse(rules.toStdString()));
  const auto found = RecipeUrlExtractor::extract(text, set);
  if (url.isEmpty()) {
    QVERIFY(!found);
    return;
  }
  QVERIFY(found);
  QCOMPARE(found->url, url);
  QCOMPARE(found->ruleId, ruleId);
  // Stripping ends at the first character that is not a listed mark: the full stop goes, and the
  // blank before it stays.
  QCOMPARE(RecipeUrlExtractor::stripTrailingPunctuation(u"https://a.com/x ."_s), u"https://a.com/x "_s);
}

// Loads the rules that ship with the program, so a faulty rule file fails here as well as a fault
// in the loader.
void TestRuleModel::builtinRulesLoad() {
  const RecipeImportRuleSet all = RecipeBuiltinRules::loadAllRecipeRuleSets();
  QCOMPARE(all.rules.last()->id, u"generic_web_page"_s);
  QVERIFY(all.rules.size() >= 14);
  // Counts the fallbacks because their number matters: a second one would be passed over in
  // matching, and with none an unknown site would find no rule.
  int fallbacks = 0;
  for (const auto& r : all.rules) fallbacks += r->isFallback() ? 1 : 0;
  QCOMPARE(fallbacks, 1);
  QCOMPARE(all.match(QUrl(u"https://www.xiachufang.com/recipe/1/"_s))->id, u"xiachufang"_s);
  QCOMPARE(all.match(QUrl(u"https://blog.example.org/soup"_s))->id, u"generic_web_page"_s);
  const auto url = RecipeBuiltinRules::loadUrlRuleSet();
  // The address is followed directly by a full-width comma and more text without a blank, as in
  // shared messages, and has to be cut at the comma.
  const auto found =
      RecipeUrlExtractor::extract(u"【番茄炒蛋】的做法 https://www.xiachufang.com/recipe/100/，快来看"_s, url);
  QVERIFY(found);
  QCOMPARE(found->url, u"https://www.xiachufang.com/recipe/100/"_s);
  QVERIFY_THROWS_EXCEPTION(std::invalid_argument, RecipeBuiltinRules::loadRecipeRuleJson(u"nope"_s));
  // Answers each path with a JSON list in place of the stored rule, which reaches the shape check
  // without a broken asset. The path in the message is built from the rule's name.
  const RecipeRuleBundle listBundle = [](const QString&) { return std::optional<QByteArray>("[]"); };
  QCOMPARE(formatMessage([&] { (void)RecipeBuiltinRules::loadRecipeRuleSet(u"youtube"_s, listBundle); }),
           u"Built-in rule must be a JSON object: assets/rules/recipe/youtube.json"_s);
}

void TestRuleModel::remotePackage_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<QString>("message");
  // The URL rules are valid and common to the rows built with doc, so the faults lie in the head
  // or in the recipe rules.
  const char* url = R"("urlRules":{"id":"u","version":1,"patterns":[{"type":"regex","pattern":"https://\\S+"}]})";
  // Joins the pieces into one object. head is a run of key and value pairs without braces, which
  // lets a row leave out schemaVersion altogether.
  auto doc = [url](const char* head, const char* recipeRules) -> QString {
    return QString::fromUtf8("{") + QString::fromUtf8(head) + u","_s + QString::fromUtf8(url) +
           uR"(,"recipeRules":)"_s + QString::fromUtf8(recipeRules) + u"}"_s;
  };
  const char* oneFallback =
      R"({"rules":[{"id":"g","version":1,"domains":["*"],"fields":{"title":{"type":"css","selector":"h1"}}}]})";
  // 1.0 is accepted for schema version 1, so that number is compared by value and not by its JSON
  // type.
  QTest::newRow("valid 1.0") << doc(R"("schemaVersion":1.0,"version":3)", oneFallback) << QString();
  QTest::newRow("schema 2") << doc(R"("schemaVersion":2,"version":3)", oneFallback)
                            << u"Unsupported remote recipe rules schema version: 2"_s;
  QTest::newRow("schema absent") << doc(R"("version":3)", oneFallback)
                                 << u"Unsupported remote recipe rules schema version: null"_s;
  QTest::newRow("version zero") << doc(R"("schemaVersion":1,"version":0)", oneFallback)
                                << u"Remote recipe rules version must be a positive integer"_s;
  // Zero and two fallbacks are both refused, and the message gives the number found, so the count
  // has to be exactly one.
  QTest::newRow("no fallback")
      << doc(R"("schemaVersion":1,"version":1)",
             R"({"rules":[{"id":"s","version":1,"domains":["a.com"],"fields":{"title":{"type":"css","selector":"h1"}}}]})")
      << u"Remote recipe rules must contain exactly one fallback rule, found 0"_s;
  QTest::newRow("two fallbacks")
      << doc(R"("schemaVersion":1,"version":1)",
             R"({"rules":[{"id":"a","version":1,"domains":["*"],"fields":{"title":{"type":"css","selector":"h1"}}},{"id":"b","version":1,"domains":["*"],"fields":{"title":{"type":"css","selector":"h1"}}}]})")
      << u"Remote recipe rules must contain exactly one fallback rule, found 2"_s;
  // A single rule may have empty fields, as many rules in the tests above do; inside a package it
  // may not. The valid fallback beside it makes sure that the fallback count is not what fails.
  QTest::newRow("empty fields")
      << doc(R"("schemaVersion":1,"version":1)",
             R"({"rules":[{"id":"a","version":1,"domains":["*"],"fields":{"title":{"type":"css","selector":"h1"}}},{"id":"e","version":1,"domains":["a.com"],"fields":{}}]})")
      << u"Remote recipe rule fields must not be empty: e"_s;
  // The recipe rules are missing as well, but the URL rules are reported, so those are read first.
  QTest::newRow("no url rules") << uR"({"schemaVersion":1,"version":1})"_s
                                << u"URL extraction rule set must be an object"_s;
}

void TestRuleModel::remotePackage() {
  QFETCH(QString, json);
  QFETCH(QString, message);
  // An empty message marks a valid package. The expected version 3 belongs to the one valid row,
  // so a further valid row has to use the same version or bring its own column.
  if (message.isEmpty()) {
    const auto p = RecipeRemoteRulePackage::fromText(json.toUtf8());
    QCOMPARE(p.version, 3);
    return;
  }
  QCOMPARE(formatMessage([&] { (void)RecipeRemoteRulePackage::fromText(json.toUtf8()); }), message);
}

// Builds a main without a GUI application, so the tests run without a display. The moc output is
// included below because a class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestRuleModel)
#include "tst_rule_model.moc"
