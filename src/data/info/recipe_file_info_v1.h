#pragma once

#include "base/json/json_util.h"
#include "data/info/food_file_info_v1.h"
#include "data/info/step_file_info_v1.h"

#include <QCoroTask>

#include <QList>
#include <QString>

#include <functional>
#include <optional>

class RecipeInfo;

// One recipe of a recipe file: its content only, no identity or times.
struct RecipeFileInfoV1 {
  std::optional<QString> name;
  std::optional<QString> cover;
  std::optional<QString> description;
  std::optional<QString> people;
  std::optional<QList<FoodFileInfoV1>> foodList;
  std::optional<QList<StepFileInfoV1>> stepList;
  std::optional<QString> originUri;

  // The recipe-file writer's picture function: none for none or "", the trimmed address for
  // a web picture, else "img\" + the packed file's name.
  using AddImageFile = std::function<QCoro::Task<std::optional<QString>>(const std::optional<QString>& reference)>;

  [[nodiscard]] OrderedJson toJson() const;
  static RecipeFileInfoV1 fromJson(const OrderedJson& obj);
  // The file record of a recipe; pictures are registered one after the other. The recipe
  // must live until the task completes.
  static QCoro::Task<RecipeFileInfoV1> recipeFileInfoV1ToRecipe(const RecipeInfo& recipe, AddImageFile addImageFile);
  bool operator==(const RecipeFileInfoV1&) const = default;
};

// Picture references inside a recipe file: a web address, or "img\" followed by one plain
// file name inside the unpacked picture folder.
namespace RecipeFilePicture {
inline constexpr QStringView kFolder = u"img";
// The reference when it is a web address or names one plain file in the picture folder;
// none otherwise (a path that could leave the folder is no picture).
std::optional<QString> checked(const std::optional<QString>& reference);
// The plain file name of an "img\name" reference; none for anything else.
std::optional<QString> fileName(const QString& reference);
}  // namespace RecipeFilePicture
