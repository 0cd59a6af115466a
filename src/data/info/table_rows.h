/*
 * Holds one plain value type per table, each opening with the same uid, usn and updateTime.
 * Equality compares every field, those three included, so rows with the same content but another
 * usn are unequal. An empty optional also differs from one holding an empty string or 0. As
 * storage keeps whole seconds, a row with a finer time can differ from its stored copy.
 */
#pragma once

// Plain rows of the per-user database tables, one field per column in column order
// (column names in lower camel case). Nullable columns are std::optional. Time columns hold
// a MicroTime; the table layer stores them as whole Unix seconds. plan_time_utc and
// start_date are plain integers of Unix milliseconds.

#include "base/time/micro_time.h"

#include <QString>

#include <optional>

// foodListJson is compared as text, so the same JSON with other spacing makes two rows unequal.
struct RecipeTableData {
  QString uid;
  qint64 usn = 0;
  MicroTime updateTime;
  std::optional<QString> recipeName;
  std::optional<QString> recipeNamePinyin;
  std::optional<QString> coverUri;
  std::optional<QString> recipeDescription;
  std::optional<QString> people;
  std::optional<QString> stepText;
  std::optional<QString> fuzzySearch;
  qint64 stepType = 0;
  std::optional<QString> foodListJson;
  std::optional<QString> originUri;
  std::optional<QString> origin;
  std::optional<MicroTime> todoTime;
  MicroTime createTime;
  MicroTime lastCheckTime;
  bool operator==(const RecipeTableData&) const = default;
};

// A default row has level 1, not 0, and no parentId.
struct TagTableData {
  QString uid;
  qint64 usn = 0;
  MicroTime updateTime;
  QString index;
  QString tagName;
  std::optional<QString> parentId;
  qint64 level = 1;
  bool operator==(const TagTableData&) const = default;
};

// Two rows joining the same recipeId and tagId are still unequal if their uid differs; nothing
// here keeps such pairs unique.
struct RecipeTagLinkTableData {
  QString uid;
  qint64 usn = 0;
  MicroTime updateTime;
  QString recipeId;
  QString tagId;
  bool operator==(const RecipeTagLinkTableData&) const = default;
};

struct PlanTableData {
  QString uid;
  qint64 usn = 0;
  MicroTime updateTime;
  QString index;
  // Milliseconds, unlike the stored MicroTime columns: 1700000000000 here is the moment those hold
  // as 1700000000.
  qint64 planTimeUtc = 0;
  qint64 type = 0;
  std::optional<QString> note;
  std::optional<QString> image;
  std::optional<QString> voice;
  std::optional<QString> mealTimeName;
  std::optional<QString> recipeName;
  std::optional<QString> recipeId;
  std::optional<QString> weight;
  bool operator==(const PlanTableData&) const = default;
};

// The three is-fields are integers that start at 1, and equality compares their numbers, so 1 and
// 2 differ.
struct PlanConditionTableData {
  QString uid;
  qint64 usn = 0;
  MicroTime updateTime;
  QString index;
  std::optional<QString> expression;
  qint64 isOpen = 1;
  qint64 isRepeat = 1;
  qint64 isAutoName = 1;
  std::optional<QString> mealTimeName;
  std::optional<QString> name;
  qint64 count = 0;
  qint64 combineType = 0;
  bool operator==(const PlanConditionTableData&) const = default;
};

// createTime is always present, while all the content fields may be null together.
struct ExperienceTableData {
  QString uid;
  qint64 usn = 0;
  MicroTime updateTime;
  std::optional<QString> content;
  std::optional<QString> imageUris;
  std::optional<QString> voicePath;
  std::optional<QString> voiceText;
  std::optional<QString> recipeId;
  MicroTime createTime;
  bool operator==(const ExperienceTableData&) const = default;
};

// weight and ratio compare as doubles: no tolerance is applied, and a row holding NaN is unequal
// even to itself.
struct InventoryTableData {
  QString uid;
  qint64 usn = 0;
  MicroTime updateTime;
  QString index;
  std::optional<QString> name;
  std::optional<double> weight;
  std::optional<QString> unit;
  std::optional<QString> group;
  std::optional<QString> remark;
  // Null means no date; 0 would be a real one, the start of 1970.
  std::optional<qint64> startDate;
  std::optional<qint64> expDay;
  std::optional<qint64> remindDay;
  std::optional<double> ratio;
  // Has a null state besides its numbers, so test for a value before reading it.
  std::optional<qint64> isManualRemind;
  bool operator==(const InventoryTableData&) const = default;
};

// content can't be null here, unlike the field of that name in ExperienceTableData.
struct OtherTableData {
  QString uid;
  qint64 usn = 0;
  MicroTime updateTime;
  qint64 status = 0;
  QString content;
  bool operator==(const OtherTableData&) const = default;
};

// uid identifies this row itself and delUid is a separate id; don't swap them, as both are plain
// QStrings and the compiler won't object.
struct DelTableData {
  QString uid;
  qint64 usn = 0;
  MicroTime updateTime;
  qint64 type = 0;
  QString delUid;
  bool operator==(const DelTableData&) const = default;
};
