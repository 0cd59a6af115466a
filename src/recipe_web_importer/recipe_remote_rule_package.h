#pragma once

#include "recipe_web_importer/recipe_import_rule.h"
#include "recipe_web_importer/recipe_url_rule.h"

// One downloaded rule package: a complete recipe rule set and URL rule set under one version.
struct RecipeRemoteRulePackage {
  qint64 version = 1;
  RecipeUrlExtractionRuleSet urlRules;
  RecipeImportRuleSet recipeRules;

  // UTF-8 JSON text; JsonFormatError for bad JSON, RecipeImportFormatError for bad content.
  static RecipeRemoteRulePackage fromText(const QByteArray& utf8);
  static RecipeRemoteRulePackage fromJson(const OrderedJson& value);
};
