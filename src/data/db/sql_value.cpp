/*
 * Carries values between SqlValue and SQLite's storage classes in both directions, and builds the
 * quoted names and LIKE patterns that go into SQL text.
 */
#include "data/db/sql_value.h"

#include <SQLiteCpp/Column.h>
#include <sqlite3.h>

using namespace Qt::StringLiterals;

const char* ColumnDef::sqlType() const {
  switch (type) {
  case ColumnType::Text: return "TEXT";
  case ColumnType::Real: return "REAL";
  case ColumnType::Integer:
  case ColumnType::Time: return "INTEGER";
  }
  return "TEXT";
}

void Sql::bind(SQLite::Statement& st, int index, const SqlValue& v) {
  if (const auto* i = std::get_if<qint64>(&v)) {
    st.bind(index, static_cast<int64_t>(*i));
  } else if (const auto* d = std::get_if<double>(&v)) {
    st.bind(index, *d);
  } else if (const auto* s = std::get_if<QString>(&v)) {
    st.bind(index, s->toStdString());
  } else {
    // Only monostate is left: a bind without a value gives NULL.
    st.bind(index);
  }
}

SqlValue Sql::read(const SQLite::Column& c) {
  switch (c.getType()) {
  case SQLITE_INTEGER: return static_cast<qint64>(c.getInt64());
  case SQLITE_FLOAT: return c.getDouble();
  case SQLITE_TEXT:
  // The byte count ends the text, so an embedded NUL survives; a BLOB becomes a QString too, which
  // bind writes back as TEXT.
  case SQLITE_BLOB: return QString::fromUtf8(static_cast<const char*>(c.getBlob()), c.getBytes());
  default: return SqlValue{};
  }
}

QString Sql::quoted(const char* name) { return u"\""_s + QString::fromLatin1(name) + u"\""_s; }

QString Sql::likeEscape(const QString& text) {
  QString out;
  out.reserve(text.size() + 4);
  for (const QChar c : text) {
    if (c == u'\\' || c == u'%' || c == u'_') out += u'\\';
    out += c;
  }
  return out;
}

QString Sql::likeContains(const QString& text) { return u"%"_s + likeEscape(text) + u"%"_s; }
