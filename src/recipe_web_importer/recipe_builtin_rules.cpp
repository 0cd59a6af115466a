/*
 * Reads the packaged JSON rule files and turns them into rule sets. A known id becomes a resource
 * path and then a key, which is read through the caller's bundle or, without one, from the
 * program's Qt resources. The parsed object then goes to the fromJson of the rule set.
 */
#include "recipe_web_importer/recipe_builtin_rules.h"

#include "recipe_web_importer/recipe_import_error.h"

#include <QFile>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

QString recipePath(const QString& id) { return u"assets/rules/recipe/"_s + id + u".json"_s; }

std::optional<QByteArray> readResource(const QString& key) {
  QFile file(u":/"_s + key);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

[[noreturn]] void unknownId(const QString& id, const char* message) {
  throw std::invalid_argument(u"Invalid argument (id): %1: \"%2\""_s.arg(QLatin1StringView(message), id).toStdString());
}

}  // namespace

const QStringList& RecipeBuiltinRules::recipeRuleIds() {
  // The joined rules follow this order, so those of generic_web_page come after the rules of the
  // named sites.
  static const QStringList ids{u"xiachufang"_s, u"lanfan"_s,    u"kitchenstories"_s, u"kyounoryouri"_s,    u"cookpad"_s,
                               u"icook"_s,      u"kurashiru"_s, u"xiaohongshu"_s,    u"bilibili"_s,        u"youtube"_s,
                               u"douyin"_s,     u"tiktok"_s,    u"wechat_mp"_s,      u"generic_web_page"_s};
  return ids;
}

QString RecipeBuiltinRules::packageAssetKey(const QString& resourcePath) {
  return u"packages/recipe_web_importer/"_s + resourcePath;
}

OrderedJson RecipeBuiltinRules::loadJsonObject(const QString& resourcePath, const RecipeRuleBundle& bundle) {
  // The id cookpad, for example, ends as
  // "packages/recipe_web_importer/assets/rules/recipe/cookpad.json".
  const QString key = packageAssetKey(resourcePath);
  // A given bundle replaces the program's resources: a key it lacks is reported as missing and not
  // looked up there.
  const std::optional<QByteArray> bytes = bundle ? bundle(key) : readResource(key);
  if (!bytes) throw std::runtime_error(u"Built-in rule resource is missing: %1"_s.arg(key).toStdString());
  const OrderedJson value = Json::parse(*bytes);
  if (!value.is_object()) throw RecipeImportFormatError(u"Built-in rule must be a JSON object: "_s + resourcePath);
  return value;
}

OrderedJson RecipeBuiltinRules::loadRecipeRuleJson(const QString& id, const RecipeRuleBundle& bundle) {
  // Checked before the path is built, so an unknown id is reported as a wrong argument and not as
  // a missing resource.
  if (!recipeRuleIds().contains(id)) unknownId(id, "Unknown built-in recipe rule");
  return loadJsonObject(recipePath(id), bundle);
}

RecipeImportRuleSet RecipeBuiltinRules::loadRecipeRuleSet(const QString& id, const RecipeRuleBundle& bundle) {
  return RecipeImportRuleSet::fromJson(loadRecipeRuleJson(id, bundle));
}

RecipeImportRuleSet RecipeBuiltinRules::loadAllRecipeRuleSets(const RecipeRuleBundle& bundle) {
  RecipeImportRuleSet all;
  // A file that fails to load throws out of the loop, so a partial set is never returned.
  for (const QString& id : recipeRuleIds()) all.rules.append(loadRecipeRuleSet(id, bundle).rules);
  return all;
}

OrderedJson RecipeBuiltinRules::loadUrlRuleJson(const QString& id, const RecipeRuleBundle& bundle) {
  if (id != u"share_url_extraction"_s) unknownId(id, "Unknown built-in URL rule");
  return loadJsonObject(u"assets/rules/url/"_s + id + u".json"_s, bundle);
}

RecipeUrlExtractionRuleSet RecipeBuiltinRules::loadUrlRuleSet(const QString& id, const RecipeRuleBundle& bundle) {
  return RecipeUrlExtractionRuleSet::fromJson(loadUrlRuleJson(id, bundle));
}
