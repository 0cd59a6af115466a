#pragma once

#include "base/json/json_util.h"
#include "recipe_web_importer/recipe_import_rule.h"
#include "recipe_web_importer/recipe_url_rule.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// A source of packaged resources by key; the default reads the program's own resources.
using RecipeRuleBundle = std::function<std::optional<QByteArray>(const QString& key)>;

// The rule files packaged with the program: fourteen recipe rule files and one URL rule file.
class RecipeBuiltinRules {
public:
  static const QStringList& recipeRuleIds();
  // All recipe rules joined in table order; the join is not validated again.
  static RecipeImportRuleSet loadAllRecipeRuleSets(const RecipeRuleBundle& bundle = {});
  static RecipeImportRuleSet loadRecipeRuleSet(const QString& id, const RecipeRuleBundle& bundle = {});
  static OrderedJson loadRecipeRuleJson(const QString& id, const RecipeRuleBundle& bundle = {});
  static RecipeUrlExtractionRuleSet loadUrlRuleSet(const QString& id = QStringLiteral("share_url_extraction"),
                                                   const RecipeRuleBundle& bundle = {});
  static OrderedJson loadUrlRuleJson(const QString& id, const RecipeRuleBundle& bundle = {});
  // "packages/recipe_web_importer/" + the resource path.
  static QString packageAssetKey(const QString& resourcePath);

private:
  static OrderedJson loadJsonObject(const QString& resourcePath, const RecipeRuleBundle& bundle);
};
