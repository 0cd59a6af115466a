/*
 * Converts a version-1 recipe in database form into the current recipe and its notes. toV2Data
 * fills the plain fields first, then foodRows and stepRows read the two list texts, and a text
 * that cannot be read as a list is kept as one plain row. Pictures end up as http addresses or,
 * through pictureReference, as local names from the copied set.
 */
#include "recipe_db_v1_to_v2/v1_recipe_extension.h"

#include "base/file/app_file_manager.h"
#include "data/info/v1_recipe.h"
#include "data/info/web_address.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace V1RecipeExtension {
namespace {

QList<FoodInfo> foodRows(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return {};
  try {
    return FoodInfo::jsonToFoodList(text);
  } catch (const std::exception&) {
    // An older text that is not a list: kept as one line so nothing typed is lost.
    return {FoodInfo(false, text->trimmed(), std::nullopt)};
  }
}

QList<StepInfo> stepRows(const std::optional<QString>& text, const QSet<QString>& copied) {
  if (!text || text->trimmed().isEmpty()) return {};
  QList<StepInfo> out;
  OrderedJson doc;
  try {
    doc = Json::parse(*text);
  } catch (const std::exception&) {
    doc = nullptr;
  }
  // Broken JSON and valid JSON that is not an array both end here: the text "Mix well" becomes one
  // step with that description.
  if (!doc.is_array()) {
    StepInfo step;
    step.description = text->trimmed();
    return {step};
  }
  for (const auto& row : doc) {
    if (!row.is_object()) continue;
    StepInfo step;
    step.description = Json::optString(row, "description");
    // An http address wins, then the disk picture, and last the net value read as a bare name.
    // With net "a.jpg", no disk path and a.jpg copied, the step gets "local_a.jpg".
    const auto net = Json::optString(row, "imageNetPath");
    if (WebAddress::isHttpImageUri(net))
      step.imageUri = WebAddress::normalizeHttpImageUri(*net);
    else
      step.imageUri = pictureReference(Json::optString(row, "imageDiskPath"), copied);
    if (!step.imageUri) step.imageUri = pictureReference(net, copied);
    out.push_back(step);
  }
  return out;
}

}  // namespace

std::optional<QString> pictureReference(const std::optional<QString>& name, const QSet<QString>& copiedPictures) {
  if (!name || name->trimmed().isEmpty()) return std::nullopt;
  if (WebAddress::isHttpImageUri(name)) return WebAddress::normalizeHttpImageUri(*name);
  // Only the last path part counts, so "pics/a.jpg" is looked up in the copied set as "a.jpg".
  const QString base = QFileInfo(name->trimmed()).fileName();
  if (!PathExtension::isPlainFileName(base) || !copiedPictures.contains(base)) return std::nullopt;
  return PathExtension::kLocalPrefix.toString() + base;
}

V1MigratedRecipe toV2Data(const v1::DbRecipe& old, const QSet<QString>& copiedPictures) {
  v1::Recipe base;
  base.name = old.recipeName;
  base.cover = pictureReference(old.coverNetPath, copiedPictures);
  base.description = old.recipeDescription;
  base.people = old.people;
  base.originUri = old.originUri;
  // Taken once, so times that are missing together come out equal.
  const MicroTime now = MicroTime::now();
  base.createTime = old.createTime.value_or(now);
  base.lastTime = old.lastTime.value_or(now);
  base.modifyDate = old.lastModifyDate.value_or(now);
  base.isTodo = old.isTodo.value_or(false);

  // The recipe must exist before the notes are built, as each note takes its uid.
  V1MigratedRecipe out{RecipeInfo::v1Recipe(base), {}};
  out.recipe.foodList = foodRows(old.foodListJson);
  out.recipe.stepList = stepRows(old.stepListJson, copiedPictures);
  for (const v1::Experience& e : old.experienceList.value_or(QList<v1::Experience>())) {
    QStringList pictures;
    for (const v1::ExperienceImage& image : e.images.value_or(QList<v1::ExperienceImage>())) {
      // diskPath is consulted only when netPath is absent. A picture that gives no reference is
      // left out of the note.
      if (auto ref = pictureReference(image.netPath ? image.netPath : image.diskPath, copiedPictures)) pictures << *ref;
    }
    std::optional<MicroTime> date;
    if (e.date) date = MicroTime::fromMs(*e.date);
    out.notes.push_back(ExperienceInfo::newData(out.recipe.uid, e.content,
                                                pictures.isEmpty() ? std::nullopt : std::optional(pictures), date));
  }
  return out;
}

}  // namespace V1RecipeExtension
