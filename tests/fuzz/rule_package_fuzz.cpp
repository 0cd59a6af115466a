// libFuzzer entry for the rule readers: the bytes are a downloaded rule package, a recipe
// rule file or a URL rule file (the first byte picks which). Rules that read are then used as
// the importer uses them: on a small recipe page and on a pasted share text, since a
// package from the server decides what the extractor does.
//
// The readers' documented refusals are JSON and rule-format errors; any other exception is a
// faulty read the rule cache would only hide.

#include "fuzz_support.h"

#include "recipe_web_importer/recipe_builtin_rules.h"
#include "recipe_web_importer/recipe_import_error.h"
#include "recipe_web_importer/recipe_remote_rule_package.h"
#include "recipe_web_importer/recipe_saved_page_import.h"
#include "recipe_web_importer/recipe_url_rule.h"

#include <chrono>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kPage = R"(<!doctype html><html><head><title>Tomato soup</title>
<meta property="og:title" content="Tomato soup"><meta property="og:image" content="https://example.com/soup.jpg">
<script type="application/ld+json">{"@context":"https://schema.org","@type":"Recipe","name":"Tomato soup",
"recipeIngredient":["2 tomatoes","1 l water"],"recipeInstructions":[{"@type":"HowToStep","text":"Boil."}]}</script>
</head><body><h1 itemprop="name">Tomato soup</h1><ul><li class="ingredient">2 tomatoes</li></ul>
<ol><li class="step">Boil.</li></ol></body></html>)";

const QString kShareText = u"Look at this https://www.xiachufang.com/recipe/100012345/?share=1 and http://xhslink.com/a/Bc1!"_s;

void useRecipeRules(const RecipeImportRuleSet& rules) {
  (void)importRecipeSavedPage(u"https://example.com/recipes/1"_s, kPage, rules, std::nullopt, std::chrono::milliseconds(2000));
  (void)importRecipeSavedPage(u"https://www.xiachufang.com/recipe/100012345/"_s, kPage, rules, std::nullopt,
                              std::chrono::milliseconds(2000));
}

void useUrlRules(const RecipeUrlExtractionRuleSet& rules) { (void)RecipeUrlExtractor::extract(kShareText, rules); }

}  // namespace

SL_FUZZ_QUIET_INITIALIZER

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Split input = fuzz::split(data, size);
  const RecipeRuleBundle bundle = [&input](const QString&) { return std::optional<QByteArray>(input.rest); };
  try {
    switch (input.pick % 3) {
      case 0: {
        const RecipeRemoteRulePackage package = RecipeRemoteRulePackage::fromText(input.rest);
        fuzz::require(package.version >= 1);
        useUrlRules(package.urlRules);
        useRecipeRules(package.recipeRules);
        break;
      }
      case 1:
        useRecipeRules(RecipeBuiltinRules::loadRecipeRuleSet(u"generic_web_page"_s, bundle));
        break;
      default:
        useUrlRules(RecipeBuiltinRules::loadUrlRuleSet(u"share_url_extraction"_s, bundle));
        break;
    }
  } catch (const JsonFormatError&) {
  } catch (const JsonTypeError&) {
  } catch (const RecipeImportFormatError&) {
  }
  return 0;
}
