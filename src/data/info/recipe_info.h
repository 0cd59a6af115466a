#pragma once

#include "data/info/experience_info.h"
#include "data/info/food_info.h"
#include "data/info/show_recipe_info.h"
#include "data/info/step_info.h"
#include "data/info/sync_net_info.h"
#include "data/info/table_rows.h"
#include "data/info/tag_info.h"
#include "data/info/v1_recipe.h"

#include <QCoroTask>

#include <QList>

#include <functional>
#include <optional>

struct RecipeFileInfoV1;

// Wire form of a recipe.
struct RecipeReceive : ReceiveBaseInfo {
  std::optional<QString> recipeName;
  std::optional<QString> coverNetPath;
  std::optional<QString> recipeDescription;
  std::optional<QString> people;
  std::optional<QString> stepText;
  std::optional<QString> fuzzySearch;
  qint64 stepType = 0;
  std::optional<QString> foodListJson;
  std::optional<QString> originUri;
  std::optional<QString> origin;
  std::optional<qint64> todoTime;
  qint64 createTime = 0;
  qint64 lastCheckTime = 0;

  [[nodiscard]] OrderedJson toJson() const;
  static RecipeReceive fromJson(const OrderedJson& obj);
};

// A recipe with its ingredient lines and steps; the central synced record.
class RecipeInfo : public SyncNetInfo {
public:
  std::optional<QString> recipeName;
  std::optional<QString> recipeNamePingYin;
  std::optional<QString> coverUri;
  std::optional<QString> recipeDescription;
  std::optional<QString> people;
  std::optional<QList<FoodInfo>> foodList;
  qint64 stepType = 0;
  std::optional<QString> stepText;
  std::optional<QString> fuzzySearch;
  std::optional<QList<StepInfo>> stepList;
  std::optional<MicroTime> todoTime;
  MicroTime createTime;
  MicroTime lastCheckTime;
  std::optional<QString> originUri;
  std::optional<QString> origin;
  std::optional<QList<ExperienceInfo>> expList;
  std::optional<QList<TagInfo>> tagList;
  bool isSelect = false;
  qint64 searchMatchingDegree = 0;

  // Optional arguments of newShowRecipe; foodList and stepText are the row's JSON texts.
  struct ShowArgs {
    std::optional<MicroTime> createTime;
    std::optional<QString> foodList;
    std::optional<MicroTime> lastCheckTime;
    std::optional<QString> recipeDescription;
    std::optional<QString> stepText;
    std::optional<MicroTime> todoTime;
    // The moment taken as now (read once by a caller making many).
    std::optional<MicroTime> now;
  };
  // Imports one recipe-file picture and gives its new "local_" reference, or none (calling
  // onInvalid when the file is not a readable picture).
  using CookImageSaver =
      std::function<QCoro::Task<std::optional<QString>>(const QString& reference, std::function<void()> onInvalid)>;

  RecipeInfo() = default;
  // The plain constructor: lastCheckTime = createTime, empty food, note and tag lists.
  RecipeInfo(MicroTime createTime, QString uid, MicroTime updateTime, qint64 usn);

  // Ingredient or step text that is not JSON: JsonFormatError; a non-object element: JsonTypeError.
  static RecipeInfo receive(const RecipeReceive& wire);
  // The same without the name's pinyin.
  static RecipeInfo receiveWithoutPinyin(const RecipeReceive& wire);
  // The sort and search reading of a recipe name; none for an empty name.
  static std::optional<QString> namePinyin(const std::optional<QString>& name);
  static RecipeInfo tableData(const RecipeTableData& row);
  // The following three throw SessionStateError with no signed-in user.
  static RecipeInfo newRecipe();
  static RecipeInfo v1Recipe(const v1::Recipe& recipe);
  static RecipeInfo formRecipeFileInfoV1(const RecipeFileInfoV1& file);
  static RecipeInfo newShowRecipe(const QString& uid, const std::optional<QString>& recipeName,
                                  const std::optional<QString>& recipeNamePingYin,
                                  const std::optional<QString>& coverUri, const ShowArgs& args = {});

  [[nodiscard]] RecipeReceive toReceive() const;
  // The wire form of a row that reading into a record and writing back would leave as it is,
  // straight from its columns (the same as tableData(row).toReceive()); none for any other.
  static std::optional<RecipeReceive> plainReceive(const RecipeTableData& row);
  // With stepType 0 the step text is first re-encoded from stepList, in this record too.
  RecipeTableData toRecipeTableData();
  [[nodiscard]] ShowRecipeInfo toShowRecipeInfo() const;

  [[nodiscard]] RecipeInfo copy() const;
  // Copies this recipe's content into other; other keeps its identity, createTime and isSelect.
  void fill(RecipeInfo& other) const;
  // A new recipe named "复制/" + this name, with this content (SessionStateError without user).
  [[nodiscard]] RecipeInfo copyNewRecipe() const;

  [[nodiscard]] QString recipeNameShow() const;
  [[nodiscard]] bool hasCover() const;
  [[nodiscard]] bool isOriginRecipe() const;
  [[nodiscard]] bool isNullRecipe() const;
  [[nodiscard]] bool containFood(const QString& text) const;

  [[nodiscard]] bool isPeopleMul() const { return isPeopleMulS(people); }
  [[nodiscard]] double peopleDouble() const { return peopleDoubleS(people); }
  [[nodiscard]] double planPeopleDouble() const;
  static bool isPeopleMulS(const std::optional<QString>& text);
  static double peopleDoubleS(const std::optional<QString>& text);
  static bool isPeopleNotNullS(const std::optional<QString>& text);

  // The recipe editor's bulk ingredient text: "#heading", "name * amount", one per line.
  [[nodiscard]] QString toSupFoodText() const;
  void supFoodTextToFoodList(const std::optional<QString>& text);

  // Imports the cover and step pictures of a recipe read from a recipe file; gives the
  // number of pictures that failed (their references are dropped). The record must live
  // until the task completes.
  QCoro::Task<int> convertCookImage(CookImageSaver saveCookImage);

  [[nodiscard]] QString toString() const;
};
