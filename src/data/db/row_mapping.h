#pragma once
// The table, row and companion pattern, generic over the row structs: each row type names
// its table and lists its fields (member pointers) in column order; conversions to column
// values, from result rows, to JSON and to text are derived from that list.

#include "base/json/json_util.h"
#include "data/db/db_error.h"
#include "data/db/db_rows.h"
#include "data/db/table_schema.h"

#include <QHash>

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>

#include <tuple>
#include <type_traits>

template <typename Row> struct RowSchema;  // specialised per row type below

#define SL_ROW_SCHEMA(ROW, TABLE, ...)                                      \
  template <> struct RowSchema<ROW> {                                       \
    static constexpr const char* kName = #ROW;                              \
    static const TableSchema& table() { return Db::TABLE(); }               \
    static constexpr auto fields() { return std::make_tuple(__VA_ARGS__); } \
  };

SL_ROW_SCHEMA(DelTableData, delTab, &DelTableData::uid, &DelTableData::usn, &DelTableData::updateTime,
              &DelTableData::type, &DelTableData::delUid)
SL_ROW_SCHEMA(RecipeTagLinkTableData, recipeTagLink, &RecipeTagLinkTableData::uid, &RecipeTagLinkTableData::usn,
              &RecipeTagLinkTableData::updateTime, &RecipeTagLinkTableData::recipeId, &RecipeTagLinkTableData::tagId)
SL_ROW_SCHEMA(OtherTableData, other, &OtherTableData::uid, &OtherTableData::usn, &OtherTableData::updateTime,
              &OtherTableData::status, &OtherTableData::content)
SL_ROW_SCHEMA(RecipeTableData, recipe, &RecipeTableData::uid, &RecipeTableData::usn, &RecipeTableData::updateTime,
              &RecipeTableData::recipeName, &RecipeTableData::recipeNamePinyin, &RecipeTableData::coverUri,
              &RecipeTableData::recipeDescription, &RecipeTableData::people, &RecipeTableData::stepText,
              &RecipeTableData::fuzzySearch, &RecipeTableData::stepType, &RecipeTableData::foodListJson,
              &RecipeTableData::originUri, &RecipeTableData::origin, &RecipeTableData::todoTime,
              &RecipeTableData::createTime, &RecipeTableData::lastCheckTime)
SL_ROW_SCHEMA(PlanTableData, plan, &PlanTableData::uid, &PlanTableData::usn, &PlanTableData::updateTime,
              &PlanTableData::index, &PlanTableData::planTimeUtc, &PlanTableData::type, &PlanTableData::note,
              &PlanTableData::image, &PlanTableData::voice, &PlanTableData::mealTimeName, &PlanTableData::recipeName,
              &PlanTableData::recipeId, &PlanTableData::weight)
SL_ROW_SCHEMA(PlanConditionTableData, planCondition, &PlanConditionTableData::uid, &PlanConditionTableData::usn,
              &PlanConditionTableData::updateTime, &PlanConditionTableData::index, &PlanConditionTableData::expression,
              &PlanConditionTableData::isOpen, &PlanConditionTableData::isRepeat, &PlanConditionTableData::isAutoName,
              &PlanConditionTableData::mealTimeName, &PlanConditionTableData::name, &PlanConditionTableData::count,
              &PlanConditionTableData::combineType)
SL_ROW_SCHEMA(ExperienceTableData, experience, &ExperienceTableData::uid, &ExperienceTableData::usn,
              &ExperienceTableData::updateTime, &ExperienceTableData::content, &ExperienceTableData::imageUris,
              &ExperienceTableData::voicePath, &ExperienceTableData::voiceText, &ExperienceTableData::recipeId,
              &ExperienceTableData::createTime)
SL_ROW_SCHEMA(UserTableData, userDb, &UserTableData::id, &UserTableData::uid, &UserTableData::name,
              &UserTableData::avatar, &UserTableData::oauthListJson, &UserTableData::token, &UserTableData::isSyncing,
              &UserTableData::lastSyncTime, &UserTableData::lastSyncUsn, &UserTableData::localMaxUsn,
              &UserTableData::serverMaxUsn)
SL_ROW_SCHEMA(TagTableData, tag, &TagTableData::uid, &TagTableData::usn, &TagTableData::updateTime,
              &TagTableData::index, &TagTableData::tagName, &TagTableData::parentId, &TagTableData::level)
SL_ROW_SCHEMA(DelRecipeTableData, delRecipe, &DelRecipeTableData::recipeName, &DelRecipeTableData::recipeNamePinyin,
              &DelRecipeTableData::coverUri, &DelRecipeTableData::recipeDescription, &DelRecipeTableData::people,
              &DelRecipeTableData::stepText, &DelRecipeTableData::fuzzySearch, &DelRecipeTableData::stepType,
              &DelRecipeTableData::foodListJson, &DelRecipeTableData::originUri, &DelRecipeTableData::origin,
              &DelRecipeTableData::todoTime, &DelRecipeTableData::createTime, &DelRecipeTableData::lastCheckTime,
              &DelRecipeTableData::uid, &DelRecipeTableData::usn, &DelRecipeTableData::updateTime,
              &DelRecipeTableData::deleteTime, &DelRecipeTableData::json)
SL_ROW_SCHEMA(InventoryTableData, inventory, &InventoryTableData::uid, &InventoryTableData::usn,
              &InventoryTableData::updateTime, &InventoryTableData::index, &InventoryTableData::name,
              &InventoryTableData::weight, &InventoryTableData::unit, &InventoryTableData::group,
              &InventoryTableData::remark, &InventoryTableData::startDate, &InventoryTableData::expDay,
              &InventoryTableData::remindDay, &InventoryTableData::ratio, &InventoryTableData::isManualRemind)
#undef SL_ROW_SCHEMA

// One result row by column name, as a joined query gives it ("prefix.column" keys).
using SqlRow = QHash<QString, SqlValue>;

namespace RowMap {
namespace detail {
template <typename T> struct IsOptional : std::false_type {};
template <typename T> struct IsOptional<std::optional<T>> : std::true_type {};

[[noreturn]] void nullInNotNull(const ColumnDef& def);
[[noreturn]] void wrongKind(const ColumnDef& def);
QString textOf(const SqlValue& v, const ColumnDef& def);
qint64 intOf(const SqlValue& v, const ColumnDef& def);
double realOf(const SqlValue& v, const ColumnDef& def);

template <typename T> T fromSql(const SqlValue& v, const ColumnDef& def) {
  if constexpr (IsOptional<T>::value) {
    if (Sql::isNull(v)) return std::nullopt;
    return fromSql<typename T::value_type>(v, def);
  } else {
    if (Sql::isNull(v)) nullInNotNull(def);
    if constexpr (std::is_same_v<T, QString>)
      return textOf(v, def);
    else if constexpr (std::is_same_v<T, double>)
      return realOf(v, def);
    else if constexpr (std::is_same_v<T, MicroTime>)
      return MicroTime::fromSeconds(intOf(v, def));
    else
      return static_cast<T>(intOf(v, def));
  }
}

template <typename T> void putJson(OrderedJson& obj, const char* key, const T& v) {
  if constexpr (IsOptional<T>::value) {
    if (v)
      putJson(obj, key, *v);
    else
      obj[key] = nullptr;
  } else if constexpr (std::is_same_v<T, QString>) {
    obj[key] = v.toStdString();
  } else if constexpr (std::is_same_v<T, MicroTime>) {
    obj[key] = v.toWireMs();
  } else {
    obj[key] = v;
  }
}

template <typename T> QString textForm(const T& v) {
  if constexpr (IsOptional<T>::value) {
    return v ? textForm(*v) : QStringLiteral("null");
  } else if constexpr (std::is_same_v<T, QString>) {
    return v;
  } else if constexpr (std::is_same_v<T, MicroTime>) {
    return v.toLocalDateTime().toString(Qt::ISODateWithMs);
  } else {
    return QString::number(v);
  }
}

template <typename Row, typename Fn> void forEachField(Fn&& fn) {
  const auto& cols = RowSchema<Row>::table().columns;
  std::size_t i = 0;
  std::apply([&](auto... member) { ((fn(member, cols[i]), ++i), ...); }, RowSchema<Row>::fields());
}
}  // namespace detail

// Column values for a write; with nullToAbsent a null nullable field is left out.
template <typename Row> ColumnValues toColumns(const Row& row, bool nullToAbsent = false) {
  ColumnValues out;
  out.reserve(RowSchema<Row>::table().columns.size());
  detail::forEachField<Row>([&](auto member, const ColumnDef& def) {
    SqlValue v = Sql::value(row.*member);
    if (nullToAbsent && Sql::isNull(v) && def.nullable) return;
    out.emplace_back(&def, std::move(v));
  });
  return out;
}

// Reads a row from a statement whose result columns are the table's, in column order,
// starting at `first`. A NULL in a NOT NULL column fails the read.
template <typename Row> Row fromStatement(SQLite::Statement& st, int first = 0) {
  Row row;
  int i = first;
  detail::forEachField<Row>([&](auto member, const ColumnDef& def) {
    using T = std::remove_cvref_t<decltype(row.*member)>;
    row.*member = detail::fromSql<T>(Sql::read(st.getColumn(i++)), def);
  });
  return row;
}

// Reads a row from a result row by column names ("prefix.name" when a prefix is given).
template <typename Row> Row map(const SqlRow& data, const QString& tablePrefix = {}) {
  Row row;
  detail::forEachField<Row>([&](auto member, const ColumnDef& def) {
    using T = std::remove_cvref_t<decltype(row.*member)>;
    const QString key = tablePrefix.isEmpty() ? QString::fromLatin1(def.name)
                                              : tablePrefix + QLatin1Char('.') + QString::fromLatin1(def.name);
    row.*member = detail::fromSql<T>(data.value(key), def);
  });
  return row;
}

// Field names in column order; times as Unix milliseconds; every key present; secret
// columns masked so a token never reaches a log or the database browser.
template <typename Row> OrderedJson toJson(const Row& row) {
  OrderedJson obj = OrderedJson::object();
  detail::forEachField<Row>([&](auto member, const ColumnDef& def) {
    if (def.secret)
      obj[def.field] = "***";
    else
      detail::putJson(obj, def.field, row.*member);
  });
  return obj;
}

// "RecipeTableData(uid: …, usn: …, …)"; secret columns (the token) masked.
template <typename Row> QString toString(const Row& row) {
  QString out = QString::fromLatin1(RowSchema<Row>::kName) + QLatin1Char('(');
  bool first = true;
  detail::forEachField<Row>([&](auto member, const ColumnDef& def) {
    if (!first) out += QStringLiteral(", ");
    first = false;
    out += QString::fromLatin1(def.field) + QStringLiteral(": ") +
           (def.secret ? QStringLiteral("***") : detail::textForm(row.*member));
  });
  return out + QLatin1Char(')');
}

// The column of a field, found by member pointer.
template <typename Row, typename T> const ColumnDef& columnOf(T Row::*member) {
  const ColumnDef* found = nullptr;
  detail::forEachField<Row>([&](auto m, const ColumnDef& def) {
    if constexpr (std::is_same_v<decltype(m), T Row::*>)
      if (m == member) found = &def;
  });
  return *found;
}

// The column name of a field, and the same quoted for a statement: statements name their
// columns through the mapping, never by a literal.
template <typename Row, typename T> const char* columnName(T Row::*member) { return columnOf(member).name; }
template <typename Row, typename T> QString quotedColumn(T Row::*member) { return Sql::quoted(columnOf(member).name); }

// Some fields of a row type, for a SELECT of just their columns in this order: the column
// list comes from the mapping and each value is read as the whole-row reader reads it.
template <typename Row, auto... Members> struct Projection {
  static constexpr int kSize = sizeof...(Members);

  // The quoted column names in projection order.
  static const QString& columnList() {
    static const QString list = [] {
      QString out;
      ((out += (out.isEmpty() ? QString() : QStringLiteral(", ")) + quotedColumn(Members)), ...);
      return out;
    }();
    return list;
  }
  // The place of a field in the projection.
  template <auto Member> static constexpr int indexOf() {
    int i = 0;
    int found = -1;
    ((same<Member, Members>() ? void(found = i) : void(), ++i), ...);
    return found;
  }
  // Sets the projected fields of `row` from the result columns starting at `first`; the
  // other fields keep their values.
  static void read(SQLite::Statement& st, Row& row, int first = 0) {
    int i = first;
    (readOne<Members>(st, row, i++), ...);
  }

private:
  template <auto A, auto B> static constexpr bool same() {
    if constexpr (std::is_same_v<decltype(A), decltype(B)>)
      return A == B;
    else
      return false;
  }
  template <auto Member> static void readOne(SQLite::Statement& st, Row& row, int i) {
    using T = std::remove_cvref_t<decltype(row.*Member)>;
    static const ColumnDef& def = columnOf(Member);
    row.*Member = detail::fromSql<T>(Sql::read(st.getColumn(i)), def);
  }
};
}  // namespace RowMap

// The table class of a row type: its columns, key, name, insert check and row reader.
template <typename Row> class SqlTable {
public:
  [[nodiscard]] const TableSchema& schema() const { return RowSchema<Row>::table(); }
  [[nodiscard]] const std::vector<ColumnDef>& columns() const { return schema().columns; }
  [[nodiscard]] const ColumnDef& primaryKey() const { return *schema().column(schema().primaryKey); }
  [[nodiscard]] QString aliasedName() const { return schema().aliasedName(); }
  void validateIntegrity(const Row& row, bool isInserting) const {
    schema().validateIntegrity(RowMap::toColumns(row, true), isInserting);
  }
  [[nodiscard]] Row map(const SqlRow& data, const QString& tablePrefix = {}) const {
    return RowMap::map<Row>(data, tablePrefix);
  }
};

// A partial row for an insert or update: each column absent or present (a present value
// may be NULL where the column allows it), plus the row id.
template <typename Row> class TableCompanion {
public:
  template <typename T, typename V> TableCompanion& set(T Row::*member, const V& value) {
    const ColumnDef& def = RowMap::columnOf(member);
    for (auto& [d, v] : m_values)
      if (d == &def) {
        v = Sql::value(T(value));
        return *this;
      }
    m_values.emplace_back(&def, Sql::value(T(value)));
    return *this;
  }
  TableCompanion& setRowid(std::optional<qint64> rowid) {
    m_rowid = rowid;
    return *this;
  }
  [[nodiscard]] bool isPresent(const char* column) const {
    for (const auto& [d, v] : m_values)
      if (std::strcmp(d->name, column) == 0) return true;
    return false;
  }
  // Only the present values, in column order.
  [[nodiscard]] ColumnValues toColumns() const {
    ColumnValues out;
    for (const auto& def : RowSchema<Row>::table().columns)
      for (const auto& [d, v] : m_values)
        if (d == &def) out.emplace_back(d, v);
    return out;
  }
  // A copy in which every value present in `changes` replaces the old one.
  [[nodiscard]] TableCompanion copyWith(const TableCompanion& changes) const {
    TableCompanion out = *this;
    for (const auto& [d, v] : changes.m_values) {
      bool replaced = false;
      for (auto& [od, ov] : out.m_values)
        if (od == d) {
          ov = v;
          replaced = true;
        }
      if (!replaced) out.m_values.emplace_back(d, v);
    }
    if (changes.m_rowid) out.m_rowid = changes.m_rowid;
    return out;
  }
  [[nodiscard]] QString toString() const;
  [[nodiscard]] std::optional<qint64> rowid() const { return m_rowid; }

private:
  ColumnValues m_values;
  std::optional<qint64> m_rowid;
};

using DelTableTable = SqlTable<DelTableData>;
using RecipeTagLinkTableTable = SqlTable<RecipeTagLinkTableData>;
using OtherTableTable = SqlTable<OtherTableData>;
using RecipeTableTable = SqlTable<RecipeTableData>;
using PlanTableTable = SqlTable<PlanTableData>;
using PlanConditionTableTable = SqlTable<PlanConditionTableData>;
using ExperienceTableTable = SqlTable<ExperienceTableData>;
using UserTableTable = SqlTable<UserTableData>;
using TagTableTable = SqlTable<TagTableData>;
using DelRecipeTableTable = SqlTable<DelRecipeTableData>;
using InventoryTableTable = SqlTable<InventoryTableData>;

using RecipeTableCompanion = TableCompanion<RecipeTableData>;
using PlanTableCompanion = TableCompanion<PlanTableData>;
using ExperienceTableCompanion = TableCompanion<ExperienceTableData>;
using UserTableCompanion = TableCompanion<UserTableData>;
using DelTableCompanion = TableCompanion<DelTableData>;

template <typename Row> QString TableCompanion<Row>::toString() const {
  QString out =
      QString::fromLatin1(RowSchema<Row>::kName).replace(QStringLiteral("Data"), QStringLiteral("Companion")) +
      QLatin1Char('(');
  for (const auto& def : RowSchema<Row>::table().columns) {
    out += QString::fromLatin1(def.field) + QStringLiteral(": ");
    bool present = false;
    for (const auto& [d, v] : m_values)
      if (d == &def) {
        present = true;
        if (const auto* s = std::get_if<QString>(&v))
          out += *s;
        else if (const auto* i = std::get_if<qint64>(&v))
          out += QString::number(*i);
        else if (const auto* r = std::get_if<double>(&v))
          out += QString::number(*r);
        else
          out += QStringLiteral("null");
      }
    if (!present) out += QStringLiteral("absent");
    out += QStringLiteral(", ");
  }
  return out + QStringLiteral("rowid: ") + (m_rowid ? QString::number(*m_rowid) : QStringLiteral("absent")) +
         QLatin1Char(')');
}
