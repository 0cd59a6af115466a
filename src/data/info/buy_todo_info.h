#pragma once

#include "base/json/json_util.h"
#include "data/info/kept_json_list.h"
#include "data/info/plan_info.h"
#include "data/info/recipe_info.h"

#include <QList>
#include <QString>

#include <optional>

// One pick of the plan-to-shopping page: the recipe (freshly read, its lines carrying the
// page's selection marks), the display name and the plan entry it came from.
struct RecipeAddToTodoItem {
  std::optional<RecipeInfo> recipe;
  std::optional<QString> name;
  std::optional<PlanInfo> plan;
};

// A new in-memory key for a shopping-list line (never stored).
qint64 nextTodoLineKey();

// One shopping-list line.
struct TodoFoodInfo {
  bool isDone = false;
  std::optional<QString> name;
  std::optional<QString> proportion;
  std::optional<qint64> open;
  std::optional<qint64> index;
  // Names this line to screens and sheets while it is in memory; copies keep it.
  qint64 key = nextTodoLineKey();

  [[nodiscard]] OrderedJson toJson() const;
  // "isDone" is required; JsonTypeError otherwise.
  static TodoFoodInfo fromJson(const OrderedJson& obj);
};

// A group of shopping-list lines taken from one recipe.
struct TodoRecipeInfo {
  std::optional<QString> recipeId;
  std::optional<QString> name;
  std::optional<QString> picUrl;
  std::optional<qint64> color;
  std::optional<QList<TodoFoodInfo>> todoFoodList;

  [[nodiscard]] OrderedJson toJson() const;
  static TodoRecipeInfo fromJson(const OrderedJson& obj);
  // Every line done (an empty line list counts as done); false without a line list.
  [[nodiscard]] bool isDone() const;
  // The whole recipe, amounts scaled by its own servings text.
  static TodoRecipeInfo recipe(const RecipeInfo& recipe);
  // The selected lines of a pick, scaled by the plan entry's weight or the servings text.
  static TodoRecipeInfo recipeSelect(const RecipeAddToTodoItem& pick);
};

// One shopping-list entry: a recipe group (type 1) or a single line (type 2).
struct BuyTodoInfo {
  static constexpr qint64 kTypeRecipe = 1;
  static constexpr qint64 kTypeSingle = 2;

  qint64 type = kTypeSingle;
  std::optional<TodoFoodInfo> singFoodInfo;
  std::optional<TodoRecipeInfo> todoRecipeInfo;

  [[nodiscard]] OrderedJson toJson() const;
  static BuyTodoInfo fromJson(const OrderedJson& obj);
  static BuyTodoInfo recipeSelect(const RecipeAddToTodoItem& pick);
  // Never fails: errors are printed to the console; unreadable entries are kept raw.
  static KeptJsonList<BuyTodoInfo> buyTodoInfoJsonToList(const std::optional<QString>& text);
};
