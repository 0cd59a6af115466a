/*
 * Loads URL extraction rules from JSON and uses them to find one web address inside free text.
 * Loading is strict: the fromJson functions nest from rule set to rule to pattern and transform,
 * and a malformed part throws RecipeImportFormatError, so no partly read set is returned. Patterns
 * are compiled while loading, and extract relies on that. It tries rules and patterns in their
 * listed order, passes the captured text through the rule's transforms, and returns the first
 * candidate that is an http or https URL with a host.
 */
#include "recipe_web_importer/recipe_url_rule.h"

#include "recipe_web_importer/recipe_import_error.h"
#include "recipe_web_importer/rule_json.h"

#include <QSet>
#include <QStringDecoder>
#include <QUrl>

#include <cctype>

using namespace Qt::StringLiterals;

namespace {

using RuleJson::intValue;
using RuleJson::isInteger;
using RuleJson::member;
using RuleJson::text;

// These names must match the branches in extract. A kind added only here would load without error
// and then leave the candidate unchanged.
const QStringList& urlTransformKinds() {
  static const QStringList kinds{u"trim"_s, u"stripTrailingPunctuation"_s, u"decodeUri"_s};
  return kinds;
}

// Holds whole code points, not UTF-16 units, because stripTrailingPunctuation joins surrogate
// pairs before it looks them up.
const QSet<uint>& trailingPunctuation() {
  static const QSet<uint> set = [] {
    QSet<uint> s;
    for (const uint c : {0xFF0Cu, 0x3002u, 0xFF01u, 0xFF1Fu, 0x3001u, 0xFF1Bu, 0xFF1Au, 0x2Cu, 0x2Eu, 0x21u,   0x3Fu,
                         0x3Bu,   0x3Au,   0x29u,   0xFF09u, 0x5Du,   0x3011u, 0x7Du,   0x22u, 0x27u, 0x300Bu, 0x2026u})
      s.insert(c);
    return s;
  }();
  return set;
}

}  // namespace

RecipeUrlPatternRule RecipeUrlPatternRule::fromJson(const OrderedJson& value) {
  if (!value.is_object()) throw RecipeImportFormatError(u"URL pattern rule must be an object"_s);
  const OrderedJson* type = member(value, "type");
  if (!type || !type->is_string() || text(*type) != u"regex"_s) {
    const QString shown = !type ? u"null"_s : type->is_string() ? text(*type) : QString::fromStdString(type->dump());
    throw RecipeImportFormatError(u"Unsupported URL pattern type: "_s + shown);
  }
  RecipeUrlPatternRule r;
  const OrderedJson* pattern = member(value, "pattern");
  if (!pattern || !pattern->is_string() || text(*pattern).isEmpty())
    throw RecipeImportFormatError(u"URL regex pattern is required"_s);
  r.pattern = text(*pattern);
  const OrderedJson* group = member(value, "group");
  if (group && !isInteger(group)) throw RecipeImportFormatError(u"URL regex group must be an integer"_s);
  // Types are checked before the lambda below reads the flags, since get<bool> on another type
  // would throw the JSON library's own error instead of RecipeImportFormatError.
  for (const char* key : {"caseSensitive", "dotAll", "multiLine"}) {
    const OrderedJson* flag = member(value, key);
    if (flag && !flag->is_boolean())
      throw RecipeImportFormatError(u"URL regex "_s + QLatin1StringView(key) + u" must be a boolean"_s);
  }
  // An absent flag reads as false, so a pattern that says nothing about case matches without
  // regard to it.
  auto flag = [&](const char* key) {
    const OrderedJson* f = member(value, key);
    return f && f->get<bool>();
  };
  r.caseSensitive = flag("caseSensitive");
  r.dotAll = flag("dotAll");
  r.multiLine = flag("multiLine");
  if (group) r.group = intValue(*group);
  // Only the lower bound is checked at load. A group number above the pattern's capture count is
  // accepted here, and extract then skips that pattern.
  if (r.group < 0) throw RecipeImportFormatError(u"URL regex group must not be negative"_s);
  QRegularExpression::PatternOptions options;
  if (!r.caseSensitive) options |= QRegularExpression::CaseInsensitiveOption;
  if (r.dotAll) options |= QRegularExpression::DotMatchesEverythingOption;
  if (r.multiLine) options |= QRegularExpression::MultilineOption;
  r.compiled = RuleRegex::compile(r.pattern, options);
  if (!r.compiled.isValid())
    throw RecipeImportFormatError(u"URL regex pattern is invalid: "_s + r.compiled.errorString());
  return r;
}

// Accepts a bare name or an object, so "trim" and {"type": "trim"} load as the same transform.
// Names are compared exactly, with no trimming or case folding.
RecipeUrlTransformRule RecipeUrlTransformRule::fromJson(const OrderedJson& value) {
  RecipeUrlTransformRule t;
  if (value.is_string()) {
    t.type = text(value);
    if (!urlTransformKinds().contains(t.type))
      throw RecipeImportFormatError(u"Unsupported URL transform type: "_s + t.type);
    return t;
  }
  if (!value.is_object()) throw RecipeImportFormatError(u"URL transform must be a string or object"_s);
  const OrderedJson* type = member(value, "type");
  if (!type || !type->is_string() || text(*type).trimmed().isEmpty())
    throw RecipeImportFormatError(u"URL transform type is required"_s);
  t.type = text(*type);
  if (!urlTransformKinds().contains(t.type))
    throw RecipeImportFormatError(u"Unsupported URL transform type: "_s + t.type);
  return t;
}

RecipeUrlExtractionRule RecipeUrlExtractionRule::fromJson(const OrderedJson& value) {
  if (!value.is_object()) throw RecipeImportFormatError(u"URL extraction rule must be an object"_s);
  RecipeUrlExtractionRule r;
  const OrderedJson* id = member(value, "id");
  if (!id || !id->is_string() || text(*id).trimmed().isEmpty())
    throw RecipeImportFormatError(u"URL extraction rule id is required"_s);
  r.id = text(*id);
  const OrderedJson* version = member(value, "version");
  if (!isInteger(version) || intValue(*version) < 1)
    throw RecipeImportFormatError(u"URL extraction rule version must be a positive integer"_s);
  r.version = intValue(*version);
  const OrderedJson* patterns = member(value, "patterns");
  if (!patterns || !patterns->is_array() || patterns->empty())
    throw RecipeImportFormatError(u"URL extraction rule patterns are required"_s);
  const OrderedJson* transforms = member(value, "transforms");
  if (transforms && !transforms->is_array())
    throw RecipeImportFormatError(u"URL extraction transforms must be a list"_s);
  for (const auto& p : *patterns) r.patterns.append(RecipeUrlPatternRule::fromJson(p));
  if (transforms)
    for (const auto& t : *transforms) r.transforms.append(RecipeUrlTransformRule::fromJson(t));
  return r;
}

// Accepts either an object with a "rules" array or a single rule object standing for a set of one.
// If "rules" is present but not an array, the whole value is read as a single rule.
RecipeUrlExtractionRuleSet RecipeUrlExtractionRuleSet::fromJson(const OrderedJson& value) {
  if (!value.is_object()) throw RecipeImportFormatError(u"URL extraction rule set must be an object"_s);
  RecipeUrlExtractionRuleSet set;
  const OrderedJson* rules = member(value, "rules");
  if (rules && rules->is_array()) {
    for (const auto& r : *rules) set.rules.append(RecipeUrlExtractionRule::fromJson(r));
  } else {
    set.rules.append(RecipeUrlExtractionRule::fromJson(value));
  }
  // Catches an empty "rules" array, which passes through the loop above without an error.
  set.validate();
  return set;
}

// Ids are compared exactly as written, so "a" and "A" count as different rules.
void RecipeUrlExtractionRuleSet::validate() const {
  if (rules.isEmpty()) throw RecipeImportFormatError(u"URL extraction rule set must contain at least one rule"_s);
  QSet<QString> ids;
  for (const auto& r : rules) {
    if (ids.contains(r.id)) throw RecipeImportFormatError(u"Duplicate URL extraction rule id: "_s + r.id);
    ids.insert(r.id);
  }
}

QString RecipeUrlExtractor::stripTrailingPunctuation(const QString& input) {
  QString s = input.trimmed();
  while (!s.isEmpty()) {
    qsizetype width = 1;
    uint c = s.back().unicode();
    // A surrogate pair is compared and removed as one code point, so half a character is never
    // left behind.
    if (s.size() >= 2 && s.back().isLowSurrogate() && s.at(s.size() - 2).isHighSurrogate()) {
      c = QChar::surrogateToUcs4(s.at(s.size() - 2), s.back());
      width = 2;
    }
    if (!trailingPunctuation().contains(c)) break;
    s.chop(width);
  }
  return s;
}

// Decodes percent escapes in one pass, all or nothing: a malformed escape or a result that is not
// valid UTF-8 returns the input unchanged. "%E4%B8%AD" yields three bytes that form one character,
// while "%2541" becomes "%41" and is not decoded again.
QString RecipeUrlExtractor::decodeUri(const QString& input) {
  QByteArray bytes;
  const QByteArray src = input.toUtf8();
  for (qsizetype i = 0; i < src.size(); ++i) {
    const char c = src.at(i);
    if (c != '%') {
      bytes.append(c);
      continue;
    }
    // Both hex digits must lie inside the string, so a trailing "%4" counts as malformed.
    if (i + 2 >= src.size() || !std::isxdigit(static_cast<unsigned char>(src.at(i + 1))) ||
        !std::isxdigit(static_cast<unsigned char>(src.at(i + 2))))
      return input;
    const int v = src.mid(i + 1, 2).toInt(nullptr, 16);
    bytes.append(static_cast<char>(v));
    i += 2;
  }
  // Bytes are collected first and decoded together because one character may span several escapes.
  // Stateless makes a sequence cut off at the end count as an error instead of being held for more
  // input.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString out = decoder.decode(bytes);
  if (decoder.hasError()) return input;
  return out;
}

// Only the first match of each pattern is tried. If it is rejected, the search moves to the next
// pattern, not to a later match in the same text.
std::optional<RecipeUrlExtractionResult> RecipeUrlExtractor::extract(const QString& text,
                                                                     const RecipeUrlExtractionRuleSet& set) {
  for (const auto& rule : set.rules) {
    for (const auto& p : rule.patterns) {
      const QRegularExpressionMatch m = p.compiled.match(text);
      if (!m.hasMatch()) continue;
      // Comes before the cast to int, so a group number too large for the pattern is dropped
      // before it could be narrowed.
      if (p.group > p.compiled.captureCount()) continue;
      const int group = static_cast<int>(p.group);
      // A group can exist yet take no part in the match, as group 2 of "(a)|(b)" when the text is
      // "a".
      if (m.capturedStart(group) < 0) continue;
      const QString captured = m.captured(group);
      if (captured.trimmed().isEmpty()) continue;
      QString candidate = captured;
      // Transforms run in the order the rule lists them, each on the previous one's output, so
      // reordering them can change the result.
      for (const auto& t : rule.transforms) {
        if (t.type == u"trim"_s)
          candidate = candidate.trimmed();
        else if (t.type == u"stripTrailingPunctuation"_s)
          candidate = stripTrailingPunctuation(candidate);
        else if (t.type == u"decodeUri"_s)
          candidate = decodeUri(candidate);
      }
      const QUrl url(candidate, QUrl::StrictMode);
      const QString scheme = url.scheme().toLower();
      if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty()) continue;
      // Returns the transformed text itself, not a form rewritten by QUrl, with the id and version
      // of the rule that produced it.
      return RecipeUrlExtractionResult{candidate, rule.id, rule.version};
    }
  }
  return std::nullopt;
}
