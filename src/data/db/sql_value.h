#pragma once

#include "base/time/micro_time.h"

#include <QString>

#include <SQLiteCpp/Statement.h>

#include <optional>
#include <utility>
#include <variant>
#include <vector>

// One stored SQLite value as the program sees it: NULL, integer, real or text.
using SqlValue = std::variant<std::monostate, qint64, double, QString>;

// The value kinds of the schema; a time is stored as whole Unix seconds in an INTEGER column.
enum class ColumnType { Text, Integer, Time, Real };

// One column of a table: SQL name, row field name, kind, NULL rule, default and constraint.
struct ColumnDef {
  const char* name;
  const char* field;
  ColumnType type;
  bool nullable;
  const char* defaultSql = nullptr;  // SQL literal, or none
  const char* constraint = nullptr;  // replaces the NULL / NOT NULL / DEFAULT part when set
  bool secret = false;               // masked in the text and JSON forms of a row

  [[nodiscard]] bool requiredAtInsert() const { return !nullable && !defaultSql; }
  [[nodiscard]] const char* sqlType() const;
};

// The column values of one write, in column order, each tagged with its column.
using ColumnValues = std::vector<std::pair<const ColumnDef*, SqlValue>>;

namespace Sql {
// Conversions between program values and stored values.
inline SqlValue value(const QString& v) { return v; }
inline SqlValue value(qint64 v) { return v; }
inline SqlValue value(int v) { return static_cast<qint64>(v); }
inline SqlValue value(double v) { return v; }
inline SqlValue value(const MicroTime& v) { return v.toRowSeconds(); }
template <typename T> SqlValue value(const std::optional<T>& v) { return v ? value(*v) : SqlValue{}; }

inline bool isNull(const SqlValue& v) { return std::holds_alternative<std::monostate>(v); }

// Binds a value to a 1-based parameter of a prepared statement.
void bind(SQLite::Statement& st, int index, const SqlValue& v);
// Reads one result column as a stored value.
SqlValue read(const SQLite::Column& c);

// A name quoted as an SQL identifier ("index" → "\"index\"").
QString quoted(const char* name);
// A LIKE pattern that matches the text literally inside "%…%"; use with ESCAPE '\'.
QString likeContains(const QString& text);
// Escapes %, _ and \ for a LIKE … ESCAPE '\' pattern.
QString likeEscape(const QString& text);
}  // namespace Sql
