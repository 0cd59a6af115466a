/*
 * Converts the JSON of a recipe file to and from its structs, and builds a file recipe from a
 * stored one. Picture references are normalised in ShareFileInfo::fromJson, after the whole list
 * has been read; RecipeFileInfoV1::fromJson on its own leaves them as they stand.
 * RecipeFilePicture decides which references may stay: a web image address, or one plain file name
 * behind the picture folder.
 */
#include "data/info/share_file_info.h"

#include "base/file/app_file_manager.h"
#include "data/info/food_info.h"
#include "data/info/recipe_info.h"
#include "data/info/step_info.h"
#include "data/info/web_address.h"

using namespace Qt::StringLiterals;

namespace {

template <typename T> std::optional<QList<T>> readList(const OrderedJson& obj, const char* key) {
  return Json::optList<T>(obj, key);
}

template <typename T> void putList(OrderedJson& obj, const char* key, const std::optional<QList<T>>& list) {
  Json::putOptList(obj, key, list);
}

QString toBackslashes(QString text) {
  text.replace(u'/', u'\\');
  text.replace(u',', u'\\');
  return text;
}

}  // namespace

// The folder must be followed by exactly this separator, so references need toBackslashes first.
// The result is the name without the folder; a bare file name gives none.
std::optional<QString> RecipeFilePicture::fileName(const QString& reference) {
  const QString prefix = kFolder.toString() + u'\\';
  if (!reference.startsWith(prefix)) return std::nullopt;
  const QString name = reference.mid(prefix.size());
  if (!PathExtension::isPlainFileName(name)) return std::nullopt;
  return name;
}

std::optional<QString> RecipeFilePicture::checked(const std::optional<QString>& reference) {
  if (!reference) return std::nullopt;
  if (WebAddress::isHttpImageUri(*reference)) return reference;
  if (!fileName(*reference)) return std::nullopt;
  return reference;
}

OrderedJson RecipeFileInfoV1::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::putOpt(obj, "name", name);
  Json::putOpt(obj, "cover", cover);
  Json::putOpt(obj, "description", description);
  Json::putOpt(obj, "people", people);
  putList(obj, "foodList", foodList);
  putList(obj, "stepList", stepList);
  Json::putOpt(obj, "originUri", originUri);
  return obj;
}

RecipeFileInfoV1 RecipeFileInfoV1::fromJson(const OrderedJson& obj) {
  // Refuses a list element of another kind before any key is looked up, and names the kind found.
  if (!obj.is_object()) throw JsonTypeError(std::string("recipe: expected an object, got ") + obj.type_name());
  RecipeFileInfoV1 r;
  r.name = Json::optString(obj, "name");
  r.cover = Json::optString(obj, "cover");
  r.description = Json::optString(obj, "description");
  r.people = Json::optString(obj, "people");
  r.foodList = readList<FoodFileInfoV1>(obj, "foodList");
  r.stepList = readList<StepFileInfoV1>(obj, "stepList");
  r.originUri = Json::optString(obj, "originUri");
  return r;
}

// The recipe is held by reference across the awaits, so the caller must keep it alive until the
// task ends. Pictures are added one after another, the cover first and then the steps in order.
QCoro::Task<RecipeFileInfoV1> RecipeFileInfoV1::recipeFileInfoV1ToRecipe(const RecipeInfo& recipe,
                                                                         AddImageFile addImageFile) {
  RecipeFileInfoV1 file;
  file.name = recipe.recipeName;
  file.cover = co_await addImageFile(recipe.coverUri);
  file.description = recipe.recipeDescription;
  file.people = recipe.people;
  file.originUri = recipe.originUri;
  if (!FoodInfo::isNull(recipe.foodList)) {
    QList<FoodFileInfoV1> foods;
    for (const auto& f : *recipe.foodList) foods << FoodFileInfoV1{f.isGroup, f.name, f.proportion};
    file.foodList = foods;
  }
  // Leaves out a list in which no step has text or a picture. It is also true for an absent list,
  // which makes the dereference below valid; blank steps among filled ones are kept.
  if (!StepInfo::isNull(recipe.stepList)) {
    QList<StepFileInfoV1> steps;
    for (const auto& s : *recipe.stepList) {
      StepFileInfoV1 step;
      step.text = s.description;
      step.image = co_await addImageFile(s.imageUri);
      steps << step;
    }
    file.stepList = steps;
  }
  co_return file;
}

OrderedJson ShareFileInfo::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::put(obj, "type", type);
  putList(obj, "recipeListV1", recipeListV1);
  return obj;
}

ShareFileInfo ShareFileInfo::fromJson(const OrderedJson& obj) {
  ShareFileInfo info;
  info.type = Json::requireInt(obj, "type");
  info.recipeListV1 = readList<RecipeFileInfoV1>(obj, "recipeListV1");
  if (!info.recipeListV1) return info;
  for (auto& recipe : *info.recipeListV1) {
    // An empty reference stays empty instead of being dropped to none, and web addresses must skip
    // the conversion, which would turn their slashes into backslashes.
    if (recipe.cover && !recipe.cover->isEmpty() && !WebAddress::isHttpImageUri(recipe.cover)) {
      // A cover that already holds a backslash is taken as it is, so a comma in it is not turned
      // into a separator. Step pictures below are converted in either case.
      if (!recipe.cover->contains(u'\\')) recipe.cover = toBackslashes(*recipe.cover);
      recipe.cover = RecipeFilePicture::checked(recipe.cover);
    }
    if (!recipe.stepList) continue;
    for (auto& step : *recipe.stepList) {
      if (step.image && !step.image->isEmpty() && !WebAddress::isHttpImageUri(step.image)) {
        step.image = RecipeFilePicture::checked(toBackslashes(*step.image));
      }
    }
  }
  return info;
}
