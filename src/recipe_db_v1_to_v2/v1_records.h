#pragma once

// The shapes version 1 kept its data in: the sync form of a recipe (nested JSON), the
// database form it converts to, and the shopping list of the key-value store. Readers
// follow one rule: an empty map gives no record, an absent or null key leaves the field
// unset, a value of another kind raises JsonTypeError.

#include "base/json/json_util.h"
#include "base/time/micro_time.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

struct RecipeInfo;
struct ExperienceInfo;
struct BuyTodoInfo;
struct TodoFoodInfo;

namespace v1 {

// A conversion step that cannot go on (an unset list element, a missing time, ...).
class V1ConvertError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

template <typename T> using OptList = std::optional<QList<std::optional<T>>>;

// The helpers every version-1 reader and writer shares.
namespace detail {
// JsonTypeError for a non-object; true for an empty one.
bool isEmptyMap(const OrderedJson& map);
// Written in table order; an unset field is null.
template <typename T> void putOrNull(OrderedJson& obj, const char* key, const std::optional<T>& v) {
  if (v)
    Json::put(obj, key, *v);
  else
    obj[key] = nullptr;
}
// A list element by element (an unset element as an empty object), or null when unset.
template <typename T> void putListOrNull(OrderedJson& obj, const char* key, const OptList<T>& list) {
  if (!list) {
    obj[key] = nullptr;
    return;
  }
  OrderedJson arr = OrderedJson::array();
  for (const auto& e : *list) arr.push_back(e ? e->toMap() : OrderedJson::object());
  obj[key] = std::move(arr);
}
// A list of record maps: every element must be an object; read gives the element.
template <typename T, typename Read> OptList<T> readList(const OrderedJson& map, const char* key, Read read) {
  const OrderedJson* arr = Json::optArray(map, key);
  if (!arr) return std::nullopt;
  QList<std::optional<T>> out;
  out.reserve(qsizetype(arr->size()));
  for (const auto& element : *arr) {
    if (!element.is_object()) throw JsonTypeError(std::string(key) + ": every element must be an object");
    out.push_back(read(element));
  }
  return out;
}
}  // namespace detail

// ---- database form ----

struct Food {
  std::optional<QString> name;
  std::optional<QString> proportion;
};

struct FoodGroup {
  std::optional<QString> name;
  std::optional<QList<Food>> foods;
};

struct MarkStep {
  std::optional<QString> imageDiskPath;
  std::optional<QString> imageNetPath;
  std::optional<QString> description;
};

struct ExperienceImage {
  std::optional<QString> diskPath;
  std::optional<QString> netPath;
};

struct Experience {
  std::optional<qint64> date;
  std::optional<QString> content;
  std::optional<QList<ExperienceImage>> images;
};

struct DbRecipe {
  std::optional<qint64> id;
  std::optional<QString> recipeName;
  std::optional<bool> isTodo;
  std::optional<QString> coverDiskPath;
  std::optional<QString> coverNetPath;
  std::optional<QString> recipeDescription;
  std::optional<QString> people;
  std::optional<QString> foodListJson;
  std::optional<QString> stepListJson;
  std::optional<QList<Experience>> experienceList;
  std::optional<QString> originUri;
  std::optional<MicroTime> lastTime;
  std::optional<MicroTime> createTime;
  std::optional<bool> isDefOpenWeb;
  std::optional<MicroTime> lastModifyDate;
  std::optional<qint64> netId;
  std::optional<qint64> syncState;

  // One "field:value" line per field (people is left out), for debugging.
  [[nodiscard]] QString toText() const;
};

// ---- sync form ----

struct SyncFood {
  std::optional<QString> name;
  std::optional<QString> proportion;
  static std::optional<SyncFood> fromMap(const OrderedJson& map);
  [[nodiscard]] Food toDbInfo() const;
};

struct SyncFoodGroup {
  std::optional<QString> groupName;
  std::optional<bool> isFood;
  OptList<SyncFood> foodList;
  static std::optional<SyncFoodGroup> fromMap(const OrderedJson& map);
  [[nodiscard]] FoodGroup toDbInfo() const;
};

struct SyncMarkStep {
  std::optional<QString> imageDiskPath;
  std::optional<QString> imageNetPath;
  std::optional<QString> description;
  static std::optional<SyncMarkStep> fromMap(const OrderedJson& map);
  [[nodiscard]] MarkStep toDbInfo() const;
};

struct SyncRecipeContentInfo {
  OptList<SyncFoodGroup> foodGroupList;
  OptList<SyncMarkStep> markStepList;
  static std::optional<SyncRecipeContentInfo> fromMap(const OrderedJson& map);
};

struct NetImage {
  std::optional<QString> netPath;
  static std::optional<NetImage> fromMap(const OrderedJson& map);
  [[nodiscard]] ExperienceImage toDbInfo() const;
};

struct SyncExperience {
  std::optional<qint64> date;
  std::optional<QString> content;
  OptList<NetImage> imageList;
  static std::optional<SyncExperience> fromMap(const OrderedJson& map);
  [[nodiscard]] Experience toDbInfo() const;
};

struct SyncExperienceList {
  OptList<SyncExperience> syncExperienceList;
  static std::optional<SyncExperienceList> fromMap(const OrderedJson& map);
};

struct SyncRecipe {
  std::optional<QString> recipeName;
  std::optional<bool> isTodo;
  std::optional<QString> coverNetPath;
  std::optional<QString> recipeDescription;
  std::optional<QString> people;
  std::optional<QString> cakeSize;
  std::optional<QString> content;
  std::optional<QString> experience;
  std::optional<QString> originUri;
  std::optional<QString> lastTime;
  std::optional<QString> createTime;
  std::optional<QString> lastModifyDate;
  std::optional<bool> isDefOpenWeb;
  std::optional<qint64> netId;
  std::optional<qint64> syncState;
  static std::optional<SyncRecipe> fromMap(const OrderedJson& map);
  [[nodiscard]] DbRecipe toDbInfo() const;
};

// Unset or empty gives unset; an unset element fails the conversion.
template <typename T> auto toDBList(const OptList<T>& list) -> std::optional<QList<decltype(T().toDbInfo())>> {
  if (!list || list->isEmpty()) return std::nullopt;
  QList<decltype(T().toDbInfo())> out;
  out.reserve(list->size());
  for (const auto& element : *list) {
    if (!element) throw V1ConvertError("version-1 list holds an empty element");
    out.push_back(element->toDbInfo());
  }
  return out;
}

// The separator of the older plain content form: ingredients, separator, steps.
inline constexpr QStringView kPlainContentSeparator = u",8231509,";

OrderedJson formFoodGroup(const FoodGroup& group);  // the group's food rows (an array)
OrderedJson formFoodGroupList(const QList<FoodGroup>& groups);
OrderedJson formMarkStepList(const QList<MarkStep>& steps);
std::optional<QString> foodGroupToJson(const std::optional<QList<FoodGroup>>& groups);
std::optional<QString> stepListToJson(const std::optional<QList<MarkStep>>& steps);

// ---- shopping list (read and written with the same keys) ----

struct TodoFoodInfoV1 {
  std::optional<bool> isDone;
  std::optional<QString> name;
  std::optional<QString> proportion;
  static TodoFoodInfoV1 fromMap(const OrderedJson& map);
  [[nodiscard]] OrderedJson toMap() const;
  [[nodiscard]] TodoFoodInfo toV2() const;
};

struct TodoRecipeInfoV1 {
  std::optional<bool> isDone;
  std::optional<qint64> recipeId;
  std::optional<qint64> recipeNetId;
  std::optional<QString> name;
  std::optional<QString> dPic;
  std::optional<QString> nPic;
  std::optional<qint64> color;
  OptList<TodoFoodInfoV1> todoFoodList;
  static TodoRecipeInfoV1 fromMap(const OrderedJson& map);
  [[nodiscard]] OrderedJson toMap() const;
};

struct BuyTodoInfoV1 {
  std::optional<qint64> type;
  std::optional<TodoFoodInfoV1> singFoodInfo;
  std::optional<TodoRecipeInfoV1> todoRecipeInfo;
  static BuyTodoInfoV1 fromMap(const OrderedJson& map);
  [[nodiscard]] OrderedJson toMap() const;
  // The current entry, or none for an unknown type. recipeIds maps version-1 recipe ids
  // to the uids the migration gave them.
  [[nodiscard]] std::optional<BuyTodoInfo> toV2(const QHash<qint64, QString>& recipeIds) const;
};

struct BuyTodoListV1 {
  OptList<BuyTodoInfoV1> buyTodoList;
  static BuyTodoListV1 fromMap(const OrderedJson& map);
  [[nodiscard]] OrderedJson toMap() const;
};

}  // namespace v1
