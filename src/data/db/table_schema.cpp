/*
 * Declares the database's tables as data and derives the SQL and the write checks from those
 * declarations. The column helpers build lists of ColumnDef, and the functions in Db wrap each
 * list in a TableSchema that is built on first use and then shared for the rest of the run. The
 * order of a list matters, because createStatement and columnList both walk it from front to back.
 * validateIntegrity checks a set of values against the same list and identifies columns by
 * address, so values must point into the shared schema and not into a copy.
 */
#include "data/db/table_schema.h"

#include "data/db/db_error.h"

#include <cstring>

using namespace Qt::StringLiterals;

namespace {
using T = ColumnType;
// These give the bare bool argument of col a readable name in the column lists below.
constexpr bool kNull = true;
constexpr bool kNotNull = false;

// Fills the first six members of ColumnDef. The seventh keeps its default here, so a column that
// needs it set must spell out the ColumnDef, as the token column of userDb does.
ColumnDef col(const char* name, const char* field, T type, bool nullable, const char* def = nullptr,
              const char* constraint = nullptr) {
  return ColumnDef{name, field, type, nullable, def, constraint};
}

std::vector<ColumnDef> syncColumns() {
  return {col("uid", "uid", T::Text, kNotNull), col("usn", "usn", T::Integer, kNotNull),
          col("update_time", "updateTime", T::Time, kNotNull)};
}

// Puts the three sync columns ahead of the table's own, so uid comes first in each table built
// this way.
std::vector<ColumnDef> withSync(std::vector<ColumnDef> own) {
  auto all = syncColumns();
  all.insert(all.end(), own.begin(), own.end());
  return all;
}

// The recipe's own fourteen columns, after the sync columns in recipe and before them in
// del_recipe.
std::vector<ColumnDef> recipeOwnColumns() {
  return {col("recipe_name", "recipeName", T::Text, kNull),
          col("recipe_name_pinyin", "recipeNamePinyin", T::Text, kNull),
          col("cover_uri", "coverUri", T::Text, kNull),
          col("recipe_description", "recipeDescription", T::Text, kNull),
          col("people", "people", T::Text, kNull),
          col("step_text", "stepText", T::Text, kNull),
          col("fuzzy_search", "fuzzySearch", T::Text, kNull),
          col("step_type", "stepType", T::Integer, kNotNull),
          col("food_list_json", "foodListJson", T::Text, kNull),
          col("origin_uri", "originUri", T::Text, kNull),
          col("origin", "origin", T::Text, kNull),
          col("todo_time", "todoTime", T::Time, kNull),
          col("create_time", "createTime", T::Time, kNotNull),
          col("last_check_time", "lastCheckTime", T::Time, kNotNull)};
}
}  // namespace

// Compares names exactly, including case, and returns null for an unknown name. The pointer leads
// into this schema's own vector, which is the form validateIntegrity needs to recognise a column.
const ColumnDef* TableSchema::column(const char* columnName) const {
  for (const auto& c : columns)
    if (std::strcmp(c.name, columnName) == 0) return &c;
  return nullptr;
}

// Because of IF NOT EXISTS, a table that is already there keeps its old shape. Changing a column
// list in this code therefore affects only newly created tables, and an existing database needs
// its own migration step.
QString TableSchema::createStatement() const {
  QString sql = u"CREATE TABLE IF NOT EXISTS "_s + Sql::quoted(name) + u" ("_s;
  bool first = true;
  for (const auto& c : columns) {
    if (!first) sql += u", "_s;
    first = false;
    sql += Sql::quoted(c.name) + u' ' + QString::fromLatin1(c.sqlType());
    // A constraint replaces the whole nullability and default part, so its text must carry its own
    // NOT NULL, and defaultSql is ignored next to it. Without a constraint, is_open of
    // planCondition ends in NOT NULL DEFAULT 1.
    if (c.constraint) {
      sql += u' ' + QString::fromLatin1(c.constraint);
    } else {
      sql += c.nullable ? u" NULL"_s : u" NOT NULL"_s;
      if (c.defaultSql) sql += u" DEFAULT "_s + QString::fromLatin1(c.defaultSql);
    }
  }
  sql += u", PRIMARY KEY ("_s + Sql::quoted(primaryKey) + u"));"_s;
  return sql;
}

QString TableSchema::columnList() const {
  QString out;
  for (const auto& c : columns) {
    if (!out.isEmpty()) out += u", "_s;
    out += Sql::quoted(c.name);
  }
  return out;
}

// Gathers the problems of both kinds before throwing, so a single error names all the fields at
// fault. On an update only the values passed in are checked, and absent columns are fine.
void TableSchema::validateIntegrity(const ColumnValues& values, bool isInserting) const {
  QStringList wrongKind;
  for (const auto& [def, value] : values) {
    if (Sql::isNull(value)) {
      // A null has no kind to check, so only nullability counts. On insert, a null in a required
      // column is reported twice: here as unsuitable and below as missing.
      if (!def->nullable) wrongKind << QString::fromLatin1(def->field);
      continue;
    }
    // A Real column also takes a whole number. Integer and Time columns take only qint64, so a
    // time must be converted to its stored number before it gets here.
    const bool ok = def->type == T::Text ? std::holds_alternative<QString>(value)
                    : def->type == T::Real
                        ? (std::holds_alternative<double>(value) || std::holds_alternative<qint64>(value))
                        : std::holds_alternative<qint64>(value);
    if (!ok) wrongKind << QString::fromLatin1(def->field);
  }
  QStringList missing;
  if (isInserting) {
    for (const auto& c : columns) {
      if (!c.requiredAtInsert()) continue;
      // A single INTEGER key is the row id, which SQLite fills in.
      if (std::strcmp(c.name, primaryKey) == 0 && c.type == T::Integer) continue;
      // A column counts as present only when a value points at this very ColumnDef and is not
      // null. An equal definition at another address does not match.
      bool present = false;
      for (const auto& [def, value] : values)
        if (def == &c && !Sql::isNull(value)) present = true;
      if (!present) missing << QString::fromLatin1(c.field);
    }
  }
  // For example, an insert into tag without tag_name and with text in level gives "invalid data
  // for tag: missing tagName; unsuitable level;". The names are the field names, not the SQL
  // column names.
  if (!missing.isEmpty() || !wrongKind.isEmpty()) {
    QString msg = u"invalid data for "_s + aliasedName() + u":"_s;
    if (!missing.isEmpty()) msg += u" missing "_s + missing.join(u", "_s) + u';';
    if (!wrongKind.isEmpty()) msg += u" unsuitable "_s + wrongKind.join(u", "_s) + u';';
    throw InvalidDataError(msg);
  }
}

namespace Db {
const TableSchema& delTab() {
  // A function-local static is initialised once, even with several threads calling, and is never
  // moved afterwards. That keeps pointers to its columns valid, and the other schema functions
  // rely on the same rule.
  static const TableSchema s{
      kDelTab, withSync({col("type", "type", T::Integer, kNotNull), col("del_uid", "delUid", T::Text, kNotNull)}),
      "uid"};
  return s;
}
const TableSchema& recipeTagLink() {
  static const TableSchema s{
      kRecipeTagLink,
      withSync({col("recipe_id", "recipeId", T::Text, kNotNull), col("tag_id", "tagId", T::Text, kNotNull)}), "uid"};
  return s;
}
const TableSchema& other() {
  // The constraint on status allows one row per status value. It repeats NOT NULL because
  // createStatement skips the nullable flag when a constraint is given.
  static const TableSchema s{kOther,
                             withSync({col("status", "status", T::Integer, kNotNull, nullptr, "NOT NULL UNIQUE"),
                                       col("content", "content", T::Text, kNotNull)}),
                             "uid"};
  return s;
}
const TableSchema& recipe() {
  static const TableSchema s{kRecipe, withSync(recipeOwnColumns()), "uid"};
  return s;
}
const TableSchema& plan() {
  // The column name index is an SQL keyword, as is group in inventory, so statements must use the
  // quoted form of these names.
  static const TableSchema s{
      kPlan,
      withSync({col("index", "index", T::Text, kNotNull), col("plan_time_utc", "planTimeUtc", T::Integer, kNotNull),
                col("type", "type", T::Integer, kNotNull), col("note", "note", T::Text, kNull),
                col("image", "image", T::Text, kNull), col("voice", "voice", T::Text, kNull),
                col("meal_time_name", "mealTimeName", T::Text, kNull), col("recipe_name", "recipeName", T::Text, kNull),
                col("recipe_id", "recipeId", T::Text, kNull), col("weight", "weight", T::Text, kNull)}),
      "uid"};
  return s;
}
const TableSchema& planCondition() {
  // The three flags with default 1 may be left out of an insert, while count and combine_type have
  // no default and must be supplied.
  static const TableSchema s{
      kPlanCondition,
      withSync({col("index", "index", T::Text, kNotNull), col("expression", "expression", T::Text, kNull),
                col("is_open", "isOpen", T::Integer, kNotNull, "1"),
                col("is_repeat", "isRepeat", T::Integer, kNotNull, "1"),
                col("is_auto_name", "isAutoName", T::Integer, kNotNull, "1"),
                col("meal_time_name", "mealTimeName", T::Text, kNull), col("name", "name", T::Text, kNull),
                col("count", "count", T::Integer, kNotNull), col("combine_type", "combineType", T::Integer, kNotNull)}),
      "uid"};
  return s;
}
const TableSchema& experience() {
  static const TableSchema s{
      kExperience,
      withSync({col("content", "content", T::Text, kNull), col("image_uris", "imageUris", T::Text, kNull),
                col("voice_path", "voicePath", T::Text, kNull), col("voice_text", "voiceText", T::Text, kNull),
                col("recipe_id", "recipeId", T::Text, kNull), col("create_time", "createTime", T::Time, kNotNull)}),
      "uid"};
  return s;
}
const TableSchema& userDb() {
  // The one table without the sync columns: its key is the integer id, and uid is an ordinary
  // column here.
  static const TableSchema s{
      kUserDb,
      {col("id", "id", T::Integer, kNotNull), col("uid", "uid", T::Text, kNotNull),
       col("name", "name", T::Text, kNotNull), col("avatar", "avatar", T::Text, kNull),
       col("oauth_list_json", "oauthListJson", T::Text, kNotNull),
       ColumnDef{"token", "token", T::Text, kNotNull, nullptr, nullptr, true},
       col("is_syncing", "isSyncing", T::Integer, kNotNull), col("last_sync_time", "lastSyncTime", T::Integer, kNull),
       col("last_sync_usn", "lastSyncUsn", T::Integer, kNotNull),
       col("local_max_usn", "localMaxUsn", T::Integer, kNotNull),
       col("server_max_usn", "serverMaxUsn", T::Integer, kNull)},
      "id"};
  return s;
}
const TableSchema& tag() {
  static const TableSchema s{
      kTag,
      withSync({col("index", "index", T::Text, kNotNull), col("tag_name", "tagName", T::Text, kNotNull),
                col("parent_id", "parentId", T::Text, kNull), col("level", "level", T::Integer, kNotNull, "1")}),
      "uid"};
  return s;
}
const TableSchema& delRecipe() {
  // Here uid is the fifteenth column, after the recipe's fourteen, while in recipe it is the
  // first. Rows must be copied between the two tables by column name, since copying by position
  // would put values in the wrong columns.
  static const TableSchema s = [] {
    auto cols = recipeOwnColumns();
    for (auto& c : syncColumns()) cols.push_back(c);
    cols.push_back(col("delete_time", "deleteTime", T::Time, kNull));
    cols.push_back(col("json", "json", T::Text, kNull));
    return TableSchema{kDelRecipe, cols, "uid"};
  }();
  return s;
}
const TableSchema& inventory() {
  static const TableSchema s{
      kInventory,
      withSync({col("index", "index", T::Text, kNotNull), col("name", "name", T::Text, kNull),
                col("weight", "weight", T::Real, kNull), col("unit", "unit", T::Text, kNull),
                col("group", "group", T::Text, kNull), col("remark", "remark", T::Text, kNull),
                col("start_date", "startDate", T::Integer, kNull), col("exp_day", "expDay", T::Integer, kNull),
                col("remind_day", "remindDay", T::Integer, kNull), col("ratio", "ratio", T::Real, kNull),
                col("is_manual_remind", "isManualRemind", T::Integer, kNull)}),
      "uid"};
  return s;
}
const std::vector<const TableSchema*>& allSchemaEntities() {
  // Holds pointers to the shared schemas, so the first call builds all those not yet built. A new
  // table must be added here as well as given its own function.
  static const std::vector<const TableSchema*> all{&delTab(), &recipeTagLink(), &other(),      &recipe(),
                                                   &plan(),   &planCondition(), &experience(), &userDb(),
                                                   &tag(),    &delRecipe(),     &inventory()};
  return all;
}
}  // namespace Db
