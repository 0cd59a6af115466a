/*
 * Turns recipes and plan picks into shopping-list entries and carries those entries to and from
 * JSON. A pick enters through BuyTodoInfo::recipeSelect, which chooses between a recipe group and
 * a single line. For a group, the recipe's lines are copied with scaled amounts, filtered, and
 * turned into lines that are not yet done. The JSON readers nest as the data does, entry to group
 * to line, so an error in one line comes out of the reader of the whole entry.
 */
#include "data/info/buy_todo_info.h"

#include "base/util/amount_scaler.h"
#include "base/util/text_util.h"

#include <QDebug>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// Copies of the recipe's lines with every ingredient amount scaled; the recipe keeps its own.
QList<FoodInfo> scaledLines(const QList<FoodInfo>& lines, bool isMultiply, double factor) {
  QList<FoodInfo> out;
  out.reserve(lines.size());
  for (const auto& line : lines) {
    FoodInfo copy(line.isGroup, line.name, line.proportion);
    // The constructor takes no selection mark, so it is carried over here; without it
    // recipeSelect, which filters on isSelect, would drop every line.
    copy.isSelect = line.isSelect;
    // The emptiness test also guards the dereference below, since an absent amount counts as
    // empty.
    if (!copy.isGroup && !isEmptyText(copy.proportion)) {
      copy.proportion = AmountScaler::proportionReplaceAllMapped(*copy.proportion, isMultiply, factor);
    }
    out << copy;
  }
  return out;
}

// The key is not in the braces, so its default initializer runs and the line gets a new one from
// nextTodoLineKey.
TodoFoodInfo newLine(const FoodInfo& line) { return TodoFoodInfo{false, line.name, line.proportion, {}, {}}; }

}  // namespace

OrderedJson TodoFoodInfo::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::put(obj, "isDone", isDone);
  Json::putOpt(obj, "name", name);
  Json::putOpt(obj, "proportion", proportion);
  Json::putOpt(obj, "open", open);
  Json::putOpt(obj, "index", index);
  return obj;
}

TodoFoodInfo TodoFoodInfo::fromJson(const OrderedJson& obj) {
  TodoFoodInfo f;
  f.isDone = Json::requireBool(obj, "isDone");
  f.name = Json::optString(obj, "name");
  f.proportion = Json::optString(obj, "proportion");
  f.open = Json::optInt(obj, "open");
  f.index = Json::optInt(obj, "index");
  return f;
}

OrderedJson TodoRecipeInfo::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::putOpt(obj, "recipeId", recipeId);
  Json::putOpt(obj, "name", name);
  Json::putOpt(obj, "picUrl", picUrl);
  Json::putOpt(obj, "color", color);
  // An absent list writes no key while an empty one writes an empty array; isDone() tells the two
  // apart, with false for the first and true for the second.
  if (todoFoodList) {
    OrderedJson arr = OrderedJson::array();
    for (const auto& f : *todoFoodList) arr.push_back(f.toJson());
    obj["todoFoodList"] = std::move(arr);
  }
  return obj;
}

TodoRecipeInfo TodoRecipeInfo::fromJson(const OrderedJson& obj) {
  TodoRecipeInfo r;
  r.recipeId = Json::optString(obj, "recipeId");
  r.name = Json::optString(obj, "name");
  r.picUrl = Json::optString(obj, "picUrl");
  r.color = Json::optInt(obj, "color");
  if (const OrderedJson* arr = Json::optArray(obj, "todoFoodList")) {
    QList<TodoFoodInfo> lines;
    // A line without a boolean "isDone" throws here, which ends the reading of the group and of
    // the entry around it.
    for (const auto& element : *arr) lines << TodoFoodInfo::fromJson(element);
    r.todoFoodList = lines;
  }
  return r;
}

bool TodoRecipeInfo::isDone() const {
  if (!todoFoodList) return false;
  for (const auto& f : *todoFoodList) {
    if (!f.isDone) return false;
  }
  return true;
}

TodoRecipeInfo TodoRecipeInfo::recipe(const RecipeInfo& recipe) {
  TodoRecipeInfo group;
  group.recipeId = recipe.uid;
  group.name = recipe.recipeName;
  group.picUrl = recipe.coverUri;
  QList<TodoFoodInfo> lines;
  if (recipe.foodList && !recipe.foodList->isEmpty()) {
    for (const auto& line : scaledLines(*recipe.foodList, recipe.isPeopleMul(), recipe.peopleDouble())) {
      if (!line.isGroup && !line.isFoodNull()) lines << newLine(line);
    }
  }
  // Set even when no line got through the filter, so the group holds an empty list and isDone()
  // returns true for it.
  group.todoFoodList = lines;
  return group;
}

TodoRecipeInfo TodoRecipeInfo::recipeSelect(const RecipeAddToTodoItem& pick) {
  TodoRecipeInfo group;
  // Without a recipe every field stays absent, the line list included, so isDone() returns false.
  if (!pick.recipe) return group;
  const RecipeInfo& recipe = *pick.recipe;
  group.recipeId = recipe.uid;
  bool isMultiply = RecipeInfo::isPeopleMulS(recipe.people);
  double factor = RecipeInfo::peopleDoubleS(recipe.people);
  // A stored weight of 0, below 0 or not finite counts as none: it would write zeros.
  if (pick.plan && pick.plan->weight && std::isfinite(*pick.plan->weight) && *pick.plan->weight > 0) {
    // Both values are replaced, because the servings text may have left isMultiply false. A weight
    // of 1.5 is passed on as true and 1.5, whatever the servings text says.
    isMultiply = true;
    factor = *pick.plan->weight;
  }
  // The group is named after the pick, where recipe() uses the recipe's own name.
  group.name = pick.name.value_or(QString());
  QList<TodoFoodInfo> lines;
  for (const auto& line : scaledLines(recipe.foodList.value_or(QList<FoodInfo>()), isMultiply, factor)) {
    if (!line.isGroup && line.isSelect && !line.isFoodNull()) lines << newLine(line);
  }
  group.todoFoodList = lines;
  return group;
}

OrderedJson BuyTodoInfo::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::put(obj, "type", type);
  if (singFoodInfo) obj["singFoodInfo"] = singFoodInfo->toJson();
  if (todoRecipeInfo) obj["todoRecipeInfo"] = todoRecipeInfo->toJson();
  return obj;
}

BuyTodoInfo BuyTodoInfo::fromJson(const OrderedJson& obj) {
  BuyTodoInfo b;
  b.type = Json::requireInt(obj, "type");
  // Each payload is looked up by its own key, whatever type says.
  if (const OrderedJson* single = Json::optObject(obj, "singFoodInfo"))
    b.singFoodInfo = TodoFoodInfo::fromJson(*single);
  if (const OrderedJson* group = Json::optObject(obj, "todoRecipeInfo")) {
    b.todoRecipeInfo = TodoRecipeInfo::fromJson(*group);
  }
  return b;
}

BuyTodoInfo BuyTodoInfo::recipeSelect(const RecipeAddToTodoItem& pick) {
  BuyTodoInfo entry;
  // A recipe whose ingredient list is absent, blank or still the untouched default has nothing to
  // group, so it becomes a single line carrying the pick's name.
  if (pick.recipe && !FoodInfo::isNull(pick.recipe->foodList)) {
    entry.type = kTypeRecipe;
    entry.todoRecipeInfo = TodoRecipeInfo::recipeSelect(pick);
    return entry;
  }
  entry.type = kTypeSingle;
  entry.singFoodInfo = TodoFoodInfo{false, pick.name.value_or(QString()), std::nullopt, {}, {}};
  return entry;
}

KeptJsonList<BuyTodoInfo> BuyTodoInfo::buyTodoInfoJsonToList(const std::optional<QString>& text) {
  return KeptJsonList<BuyTodoInfo>::fromText(text, &BuyTodoInfo::fromJson, [](const QString& error) {
    qWarning().noquote() << "buyTodoInfoJsonToList:" << error;
  });
}
