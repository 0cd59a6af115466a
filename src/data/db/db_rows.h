#pragma once

#include "base/time/micro_time.h"
#include "data/info/table_rows.h"

#include <QString>

#include <optional>

// The account row of user_db; `token` holds the plain token in memory (stored protected).
struct UserTableData {
  qint64 id = 0;
  QString uid;
  QString name;
  std::optional<QString> avatar;
  QString oauthListJson;
  QString token;
  qint64 isSyncing = 0;
  std::optional<qint64> lastSyncTime;
  qint64 lastSyncUsn = 0;
  qint64 localMaxUsn = 0;
  std::optional<qint64> serverMaxUsn;
  bool operator==(const UserTableData&) const = default;
};

// A row of del_recipe: the recipe's own columns, its sync columns, deletion time and JSON.
// The schema keeps the table; nothing writes it.
struct DelRecipeTableData {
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
  QString uid;
  qint64 usn = 0;
  MicroTime updateTime;
  std::optional<MicroTime> deleteTime;
  std::optional<QString> json;
  bool operator==(const DelRecipeTableData&) const = default;
};
