// libFuzzer entry for the web page pipeline: page bytes as an HTTP fetch would return them go
// through decoding, page assessment and extraction with the built-in rules. Any bytes must
// end in a result, never a crash, a hang past the extraction budget or a broken result.

#include "fuzz_support.h"

#include "recipe_web_importer/recipe_builtin_rules.h"
#include "recipe_web_importer/recipe_saved_page_import.h"

#include <array>
#include <chrono>

using namespace Qt::StringLiterals;

namespace {

// One address per built-in rule, so the first byte reaches each rule's extraction.
const std::array<QString, 16> kAddresses = {
    u"https://example.com/recipes/soup"_s,
    u"https://www.xiachufang.com/recipe/100012345/"_s,
    u"https://cookpad.com/recipe/1234567"_s,
    u"https://www.kurashiru.com/recipes/0a1b2c3d"_s,
    u"https://mp.weixin.qq.com/s/AbCdEf"_s,
    u"https://www.youtube.com/watch?v=abc"_s,
    u"https://www.bilibili.com/video/BV1xx411c7mD"_s,
    u"https://icook.tw/recipes/123456"_s,
    u"https://www.kitchenstories.com/en/recipes/soup"_s,
    u"https://www.xiaohongshu.com/explore/64a1"_s,
    u"https://www.douyin.com/video/7000000000000000000"_s,
    u"https://www.tiktok.com/@cook/video/7000000000000000000"_s,
    u"https://www.lanfanapp.com/recipe/1"_s,
    u"https://www.kyounoryouri.jp/recipe/12345_soup.html"_s,
    u"https://b23.tv/abc"_s,
    u"https://cookpad.jp/recipe/1"_s,
};

// Content-type headers, including charsets the decoder must handle or refuse.
const std::array<std::optional<QString>, 8> kContentTypes = {
    std::nullopt,
    u"text/html"_s,
    u"text/html; charset=utf-8"_s,
    u"text/html; charset=gbk"_s,
    u"text/html; charset=shift_jis"_s,
    u"text/html; charset=\"iso-8859-1\""_s,
    u"text/html; charset=utf-16"_s,
    u"application/xhtml+xml; charset=big5"_s,
};

}  // namespace

SL_FUZZ_QUIET_INITIALIZER

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const RecipeImportRuleSet rules = RecipeBuiltinRules::loadAllRecipeRuleSets();
  const fuzz::Split input = fuzz::split(data, size);
  const QString& address = kAddresses[input.pick % kAddresses.size()];
  const auto& contentType = kContentTypes[(input.pick / kAddresses.size()) % kContentTypes.size()];
  const RecipeImportResult result =
      importRecipeSavedPage(address, input.rest, rules, contentType, std::chrono::milliseconds(2000));
  // A success carries its recipe and a failure its reason; nothing else comes from a page.
  using Kind = RecipeImportResult::Kind;
  fuzz::require(result.kind != Kind::cancelled);
  fuzz::require((result.kind == Kind::success) == result.draft.has_value());
  fuzz::require((result.kind == Kind::failure) == result.reason.has_value());
  fuzz::require(!result.trace.events.isEmpty());
  return 0;
}
