/*
 * Turns a JSON dump of version-1 recipes into current recipes and hands them on as one shared
 * file. Each object in the array passes through the sync form and the database form to the same
 * converter that the migration uses, so a change to that field mapping shows up in both.
 */
#include "recipe_db_v1_to_v2/v1_help.h"

#include "base/file/app_file_manager.h"
#include "functionality/share/cb_file_help.h"
#include "functionality/share/share_manager.h"
#include "recipe_db_v1_to_v2/v1_recipe_extension.h"

#include <QDebug>
#include <QFile>

namespace V1Help {

std::optional<v1::SyncRecipe> fromMap(const OrderedJson& map) { return v1::SyncRecipe::fromMap(map); }

QList<RecipeInfo> convertDump(const QByteArray& json) {
  const OrderedJson doc = Json::parse(json);
  if (!doc.is_array()) throw JsonTypeError("the version-1 recipe dump is not a list");
  QList<RecipeInfo> out;
  for (const auto& element : doc) {
    if (!element.is_object()) continue;
    const auto sync = fromMap(element);
    if (!sync) continue;
    // With an empty set of copied pictures only http addresses survive as picture references. The
    // converted notes are dropped here, since only the recipe part is kept.
    out.push_back(V1RecipeExtension::toV2Data(sync->toDbInfo(), {}).recipe);
  }
  return out;
}

QCoro::Task<void> aa(QString dumpPath, QPointer<QObject> context) {
  QFile file(dumpPath);
  if (!file.open(QIODevice::ReadOnly)) throw FileSystemError("cannot read the version-1 recipe dump");
  const QList<RecipeInfo> recipes = convertDump(file.readAll());
  qDebug() << "version-1 recipes:" << recipes.size();
  auto write = CBFileHelp::shareRecipeList(recipes);
  const std::optional<QString> shared = co_await std::move(write);
  if (!shared) throw FileSystemError("no recipe file was written");
  // The context can be destroyed while the file is being written; the QPointer then reads null and
  // the run ends without sharing.
  if (!context) co_return;
  auto task = ShareBehavior::shareFile(context.data(), *shared);
  co_await std::move(task);
}

}  // namespace V1Help
