// libFuzzer entry for the version-1 readers: the bytes are what a version-1 installation left
// or its server answered. The first byte picks the reader: a dump of recipe records (each
// converted to the current recipe, with the plain-text content split into its two lists),
// the shopping list file, the user file, a version-1 server answer, or the version-1
// database file itself (read-only, every recipe row converted as the migration does).
//
// The readers refuse with JSON, conversion and SQLite errors; the migration stops on those.
// Any other exception is a read of a value without checking its kind.

#include "fuzz_support.h"

#include "data/info/recipe_info.h"
#include "recipe_db_v1_to_v2/v1_database_manager.h"
#include "recipe_db_v1_to_v2/v1_help.h"
#include "recipe_db_v1_to_v2/v1_recipe_extension.h"
#include "recipe_db_v1_to_v2/v1_records.h"
#include "recipe_db_v1_to_v2/v1_sync_api.h"

#include <QFile>
#include <QTemporaryDir>

#include <SQLiteCpp/Exception.h>

namespace {

void readDatabase(const QByteArray& bytes) {
  static QTemporaryDir folder;
  V1DatabaseManager v1(folder.path());
  QFile file(v1.dbPath());
  fuzz::require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
  file.close();
  for (const V1RecipeRow& row : v1.getAllData().recipes) (void)V1RecipeExtension::toV2Data(row.recipe, {});
}

}  // namespace

SL_FUZZ_QUIET_INITIALIZER

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Split input = fuzz::split(data, size);
  try {
    switch (input.pick % 5) {
      case 0:
        for (const RecipeInfo& recipe : V1Help::convertDump(input.rest)) (void)recipe.toReceive().toJson();
        break;
      case 1:
        (void)v1::BuyTodoListV1::fromMap(Json::parse(input.rest));
        break;
      case 2:
        if (const auto user = v1::User::fromJsonText(QString::fromUtf8(input.rest))) (void)user->toJsonText();
        break;
      case 3:
        (void)v1::RestfulInfo::fromMap(Json::parse(input.rest)).toJson();
        break;
      default:
        readDatabase(input.rest);
        break;
    }
  } catch (const JsonFormatError&) {
  } catch (const JsonTypeError&) {
  } catch (const v1::V1ConvertError&) {
  } catch (const V1NoDataError&) {
  } catch (const SQLite::Exception&) {
  }
  return 0;
}
