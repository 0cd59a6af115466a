#pragma once

#include "data/db/sql_value.h"

#include <QString>

#include <vector>

// The declaration of one table: SQL name, columns in column order and the primary key.
struct TableSchema {
  const char* name;
  std::vector<ColumnDef> columns;
  const char* primaryKey;

  [[nodiscard]] const ColumnDef* column(const char* columnName) const;
  [[nodiscard]] QString aliasedName() const { return QString::fromLatin1(name); }
  // "CREATE TABLE IF NOT EXISTS …" with every name quoted.
  [[nodiscard]] QString createStatement() const;
  // The quoted column list in column order, for SELECT and INSERT.
  [[nodiscard]] QString columnList() const;
  // Checks the values of a write; with isInserting, every NOT NULL column without default
  // must be present. Throws InvalidDataError naming the missing fields.
  void validateIntegrity(const ColumnValues& values, bool isInserting) const;
};

// Table and column names: every statement takes them from here, never from data.
namespace Db {
inline constexpr const char* kDelTab = "del_tab";
inline constexpr const char* kRecipeTagLink = "recipe_tag_link";
inline constexpr const char* kOther = "other";
inline constexpr const char* kRecipe = "recipe";
inline constexpr const char* kPlan = "plan";
inline constexpr const char* kPlanCondition = "plan_condition";
inline constexpr const char* kExperience = "experience";
inline constexpr const char* kUserDb = "user_db";
inline constexpr const char* kTag = "tag";
inline constexpr const char* kDelRecipe = "del_recipe";
inline constexpr const char* kInventory = "inventory";

const TableSchema& delTab();
const TableSchema& recipeTagLink();
const TableSchema& other();
const TableSchema& recipe();
const TableSchema& plan();
const TableSchema& planCondition();
const TableSchema& experience();
const TableSchema& userDb();
const TableSchema& tag();
const TableSchema& delRecipe();
const TableSchema& inventory();
// The eleven tables in creation order.
const std::vector<const TableSchema*>& allSchemaEntities();
}  // namespace Db
