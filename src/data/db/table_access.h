#pragma once

#include "data/db/my_database.h"
#include "data/db/row_mapping.h"

#include <QStringList>

#include <SQLiteCpp/Exception.h>

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

// The statements that every table needs, built from the table's constants with every value
// bound: insert, atomic upsert, whole-row replace, partial update, select, delete, max usn.
template <typename Row> class TableAccess {
public:
  explicit TableAccess(MyDatabase& db) : m_db(db) {}

  static const TableSchema& schema() { return RowSchema<Row>::table(); }
  static QString name() { return Sql::quoted(schema().name); }
  static QString keyIs() { return Sql::quoted(schema().primaryKey) + QStringLiteral(" = ?"); }

  // Inserts the whole row; gives the row id. Nullable columns of this schema have no
  // default, so writing their NULLs equals leaving them out.
  qint64 insert(const Row& row) {
    const ColumnValues values = RowMap::toColumns(row, false);
    schema().validateIntegrity(values, true);
    static const QString sql = QStringLiteral("INSERT INTO ") + name() + QStringLiteral(" (") + schema().columnList() +
                               QStringLiteral(") VALUES (") + marks() + QLatin1Char(')');
    run(sql, valuesOf(values));
    return m_db.connection().getLastInsertRowid();
  }

  qint64 insertValues(const ColumnValues& values) {
    schema().validateIntegrity(values, true);
    QString cols, marks;
    for (const auto& [def, v] : values) {
      if (!cols.isEmpty()) {
        cols += QStringLiteral(", ");
        marks += QStringLiteral(", ");
      }
      cols += Sql::quoted(def->name);
      marks += QLatin1Char('?');
    }
    run(QStringLiteral("INSERT INTO ") + name() + QStringLiteral(" (") + cols + QStringLiteral(") VALUES (") + marks +
            QLatin1Char(')'),
        valuesOf(values));
    return m_db.connection().getLastInsertRowid();
  }

  // Inserts the row, or replaces every column of the row with the same key, in one statement.
  void upsert(const Row& row) {
    const ColumnValues values = RowMap::toColumns(row, false);
    schema().validateIntegrity(values, true);
    run(upsertSql(), values);
  }

  // A row's values for `upsertEncoded`, checked and with its texts in UTF-8: made on any
  // thread, so that a first sync's thousands of rows are made ready on the compute pool and
  // only written on the database's thread.
  using EncodedValue = std::variant<std::monostate, qint64, double, std::string>;
  using EncodedRow = std::vector<EncodedValue>;
  static EncodedRow encodeForUpsert(const Row& row) {
    const ColumnValues values = RowMap::toColumns(row, false);
    schema().validateIntegrity(values, true);
    EncodedRow out;
    out.reserve(values.size());
    for (const auto& [def, v] : values) {
      if (const auto* i = std::get_if<qint64>(&v))
        out.emplace_back(*i);
      else if (const auto* d = std::get_if<double>(&v))
        out.emplace_back(*d);
      else if (const auto* t = std::get_if<QString>(&v))
        out.emplace_back(t->toStdString());
      else
        out.emplace_back(std::monostate{});
    }
    return out;
  }
  // `upsert` of a row made ready by `encodeForUpsert`.
  void upsertEncoded(const EncodedRow& row) {
    auto st = upsertStatement();
    upsertEncoded(st, row);
  }
  // The upsert statement held for writing many rows in a row (a first sync's thousands), so
  // that each row only binds and steps.
  StatementHandle upsertStatement() { return m_db.prepare(upsertSql()); }
  static void upsertEncoded(StatementHandle& st, const EncodedRow& row) {
    try {
      int i = 1;
      for (const auto& v : row) {
        if (const auto* n = std::get_if<qint64>(&v))
          st->bind(i, static_cast<int64_t>(*n));
        else if (const auto* d = std::get_if<double>(&v))
          st->bind(i, *d);
        else if (const auto* t = std::get_if<std::string>(&v))
          st->bindNoCopy(i, *t);  // the text outlives the statement's run
        else
          st->bind(i);
        ++i;
      }
      st->exec();
      st->reset();
    } catch (const SQLite::Exception& e) {
      throw DatabaseError(e.what(), e.getErrorCode());
    }
  }

  // Writes every column of the row found by its key; gives the number of rows changed.
  int replace(const Row& row, const SqlValue& key) {
    ColumnValues values = RowMap::toColumns(row, false);
    schema().validateIntegrity(values, false);
    return update(values, keyIs(), {key});
  }

  // UPDATE of the given columns for the rows matching `where` (built from constants).
  int update(const ColumnValues& values, const QString& where, const std::vector<SqlValue>& binds) {
    if (values.empty()) return 0;
    schema().validateIntegrity(values, false);
    QString sets;
    std::vector<SqlValue> all;
    for (const auto& [def, v] : values) {
      if (!sets.isEmpty()) sets += QStringLiteral(", ");
      sets += Sql::quoted(def->name) + QStringLiteral(" = ?");
      all.push_back(v);
    }
    all.insert(all.end(), binds.begin(), binds.end());
    return run(QStringLiteral("UPDATE ") + name() + QStringLiteral(" SET ") + sets + QStringLiteral(" WHERE ") + where,
               all);
  }

  // Rows matching `where` (none: every row), in `orderBy` order (default: table order).
  std::vector<Row> select(const QString& where = {}, const std::vector<SqlValue>& binds = {},
                          const QString& orderBy = QStringLiteral("rowid")) {
    QString sql = QStringLiteral("SELECT ") + schema().columnList() + QStringLiteral(" FROM ") + name();
    if (!where.isEmpty()) sql += QStringLiteral(" WHERE ") + where;
    if (!orderBy.isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy;
    std::vector<Row> rows;
    try {
      auto st = m_db.prepare(sql);
      bindAll(*st, binds);
      while (st->executeStep()) rows.push_back(RowMap::fromStatement<Row>(*st));
    } catch (const SQLite::Exception& e) {
      throw DatabaseError(e.what(), e.getErrorCode());
    }
    return rows;
  }

  // A key among many: the keys are bound as one JSON array (keyArray), so any number fits.
  static QString keyIn() { return Sql::quoted(schema().primaryKey) + QStringLiteral(" IN (SELECT value FROM json_each(?))"); }
  static SqlValue keyArray(const QStringList& keys) {
    nlohmann::json array = nlohmann::json::array();
    for (const auto& key : keys) array.push_back(key.toStdString());
    return SqlValue(QString::fromStdString(array.dump()));
  }

  std::optional<Row> selectByKey(const SqlValue& key) {
    auto rows = select(keyIs(), {key}, {});
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
  }

  // The rows with the given keys, in rowid order, in one statement (keys not stored are left out).
  std::vector<Row> selectByKeys(const QStringList& keys) {
    if (keys.isEmpty()) return {};
    return select(keyIn(), {keyArray(keys)});
  }

  // Gives the rows with the given keys one stamp in one statement.
  void restamp(const QStringList& keys, qint64 usn, const MicroTime& updateTime) {
    run(QStringLiteral("UPDATE OR FAIL ") + name() + QStringLiteral(" SET ") + RowMap::quotedColumn(&Row::usn) +
            QStringLiteral(" = ?, ") + RowMap::quotedColumn(&Row::updateTime) + QStringLiteral(" = ? WHERE ") + keyIn(),
        {SqlValue(usn), Sql::value(updateTime), keyArray(keys)});
  }

  // Gives every row with a usn strictly between the two bounds one stamp, in one pass over
  // the table (a row found by its key costs an index search each); with rowids, only over the
  // rows in that rowid range.
  // Both stamp writes are OR FAIL: a multi-row UPDATE that may abort on a constraint keeps a
  // statement journal, a copy of every page it changes (in a temporary file past 64 KB), to
  // undo itself alone. Two non-null integers break no constraint of these tables, and any other
  // failure rolls the whole transaction back.
  void restampBetween(qint64 aboveUsn, qint64 belowUsn, qint64 usn, const MicroTime& updateTime,
                      std::optional<std::pair<qint64, qint64>> rowids = std::nullopt) {
    const QString usnColumn = RowMap::quotedColumn(&Row::usn);
    QString sql = QStringLiteral("UPDATE OR FAIL ") + name() + QStringLiteral(" SET ") + usnColumn +
                  QStringLiteral(" = ?, ") + RowMap::quotedColumn(&Row::updateTime) + QStringLiteral(" = ? WHERE ") +
                  usnColumn + QStringLiteral(" > ? AND ") + usnColumn + QStringLiteral(" < ?");
    std::vector<SqlValue> binds{SqlValue(usn), Sql::value(updateTime), SqlValue(aboveUsn), SqlValue(belowUsn)};
    if (rowids) {
      sql += QStringLiteral(" AND rowid BETWEEN ? AND ?");
      binds.emplace_back(rowids->first);
      binds.emplace_back(rowids->second);
    }
    run(sql, binds);
  }

  int remove(const QString& where, const std::vector<SqlValue>& binds) {
    return run(QStringLiteral("DELETE FROM ") + name() + QStringLiteral(" WHERE ") + where, binds);
  }

  // The largest usn of the table, 0 when it has no rows.
  qint64 maxUsn() {
    return scalar(QStringLiteral("SELECT COALESCE(MAX(") + RowMap::quotedColumn(&Row::usn) +
                      QStringLiteral("), 0) FROM ") + name(),
                  {});
  }
  qint64 count() { return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + name(), {}); }

  qint64 scalar(const QString& sql, const std::vector<SqlValue>& binds) {
    try {
      auto st = m_db.prepare(sql);
      bindAll(*st, binds);
      if (!st->executeStep()) return 0;
      return st->getColumn(0).getInt64();
    } catch (const SQLite::Exception& e) {
      throw DatabaseError(e.what(), e.getErrorCode());
    }
  }

  // Runs a statement without results; gives the number of rows changed.
  int run(const QString& sql, const std::vector<SqlValue>& binds) {
    try {
      auto st = m_db.prepare(sql);
      bindAll(*st, binds);
      return st->exec();
    } catch (const SQLite::Exception& e) {
      throw DatabaseError(e.what(), e.getErrorCode());
    }
  }
  int run(const std::string& sql, const ColumnValues& values) {
    try {
      auto st = m_db.prepare(sql);
      int i = 1;
      for (const auto& [def, v] : values) Sql::bind(*st, i++, v);
      return st->exec();
    } catch (const SQLite::Exception& e) {
      throw DatabaseError(e.what(), e.getErrorCode());
    }
  }

  static void bindAll(SQLite::Statement& st, const std::vector<SqlValue>& binds) {
    int i = 1;
    for (const auto& v : binds) Sql::bind(st, i++, v);
  }

  MyDatabase& db() { return m_db; }

  // In UTF-8: a first sync runs it once per row.
  static const std::string& upsertSql() {
    static const std::string sql = []() -> std::string {
      QString sets;
      for (const auto& def : schema().columns) {
        if (std::strcmp(def.name, schema().primaryKey) == 0) continue;
        if (!sets.isEmpty()) sets += QStringLiteral(", ");
        sets += Sql::quoted(def.name) + QStringLiteral(" = excluded.") + Sql::quoted(def.name);
      }
      const QString text = QStringLiteral("INSERT INTO ") + name() + QStringLiteral(" (") + schema().columnList() +
                           QStringLiteral(") VALUES (") + marks() + QStringLiteral(") ON CONFLICT (") +
                           Sql::quoted(schema().primaryKey) + QStringLiteral(") DO UPDATE SET ") + sets;
      return text.toStdString();
    }();
    return sql;
  }

private:
  static QString marks() {
    QString m;
    for (std::size_t i = 0; i < schema().columns.size(); ++i) m += i ? QStringLiteral(", ?") : QStringLiteral("?");
    return m;
  }
  static std::vector<SqlValue> valuesOf(const ColumnValues& values) {
    std::vector<SqlValue> out;
    out.reserve(values.size());
    for (const auto& [def, v] : values) out.push_back(v);
    return out;
  }

  MyDatabase& m_db;
};
