// libFuzzer entry for the version-1 readers: the bytes are what a version-1 installation left
// or its server answered. The first byte picks the reader: a dump of recipe records (each
// converted to the current recipe, with the plain-text content split into its two lists),
// the shopping list file, the user file, or a version-1 server answer.
//
// The readers refuse with JSON errors and conversion errors; the migration stops on those.
// Any other exception is a read of a value without checking its kind.

#include "fuzz_support.h"

#include "data/info/recipe_info.h"
#include "recipe_db_v1_to_v2/v1_help.h"
#include "recipe_db_v1_to_v2/v1_records.h"
#include "recipe_db_v1_to_v2/v1_sync_api.h"

SL_FUZZ_QUIET_INITIALIZER

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Split input = fuzz::split(data, size);
  try {
    switch (input.pick % 4) {
      case 0:
        for (const RecipeInfo& recipe : V1Help::convertDump(input.rest)) (void)recipe.toReceive().toJson();
        break;
      case 1:
        (void)v1::BuyTodoListV1::fromMap(Json::parse(input.rest));
        break;
      case 2:
        if (const auto user = v1::User::fromJsonText(QString::fromUtf8(input.rest))) (void)user->toJsonText();
        break;
      default:
        (void)v1::RestfulInfo::fromMap(Json::parse(input.rest)).toJson();
        break;
    }
  } catch (const JsonFormatError&) {
  } catch (const JsonTypeError&) {
  } catch (const v1::V1ConvertError&) {
  }
  return 0;
}
