/*
 * Turns downloaded JSON into a rule package, or throws at the first check that fails, so a caller
 * gets a whole package or none. Text is parsed first and then takes the same path as ready JSON:
 * schema, version, the two rule sets, then checks across the recipe rules.
 */
#include "recipe_web_importer/recipe_remote_rule_package.h"

#include "recipe_web_importer/recipe_import_error.h"

using namespace Qt::StringLiterals;

RecipeRemoteRulePackage RecipeRemoteRulePackage::fromText(const QByteArray& utf8) {
  return fromJson(Json::parse(utf8));
}

RecipeRemoteRulePackage RecipeRemoteRulePackage::fromJson(const OrderedJson& value) {
  if (!value.is_object()) throw RecipeImportFormatError(u"Remote recipe rules must be a JSON object"_s);
  const auto schema = value.find("schemaVersion");
  // Compared as a double, so 1 and 1.0 both pass, while the string "1" does not.
  const bool schemaOk = schema != value.end() && schema->is_number() && schema->get<double>() == 1.0;
  if (!schemaOk) {
    const QString shown = (schema == value.end() || schema->is_null()) ? u"null"_s
                          : schema->is_string() ? QString::fromStdString(schema->get<std::string>())
                                                : QString::fromStdString(schema->dump());
    throw RecipeImportFormatError(u"Unsupported remote recipe rules schema version: "_s + shown);
  }
  // A whole number is required, so 2.0 fails here. An unsigned value above the qint64 range turns
  // negative in the first comparison and is refused too.
  const auto version = value.find("version");
  if (version == value.end() || !(version->is_number_integer() || version->is_number_unsigned()) ||
      (version->is_number_integer() && version->get<qint64>() < 1) ||
      (version->is_number_unsigned() && version->get<quint64>() < 1))
    throw RecipeImportFormatError(u"Remote recipe rules version must be a positive integer"_s);
  RecipeRemoteRulePackage p;
  p.version = version->get<qint64>();
  const auto url = value.find("urlRules");
  // A missing key is handed on as JSON null, so the rule set's own parser decides what absence
  // means.
  p.urlRules = RecipeUrlExtractionRuleSet::fromJson(url == value.end() ? OrderedJson() : *url);
  const auto recipe = value.find("recipeRules");
  p.recipeRules = RecipeImportRuleSet::fromJson(recipe == value.end() ? OrderedJson() : *recipe);
  // An empty rule list counts 0 and is refused, just as two fallbacks are.
  int fallbacks = 0;
  for (const auto& r : p.recipeRules.rules) fallbacks += r->isFallback() ? 1 : 0;
  if (fallbacks != 1)
    throw RecipeImportFormatError(u"Remote recipe rules must contain exactly one fallback rule, found "_s +
                                  QString::number(fallbacks));
  for (const auto& r : p.recipeRules.rules)
    if (r->fields.isEmpty()) throw RecipeImportFormatError(u"Remote recipe rule fields must not be empty: "_s + r->id);
  return p;
}
