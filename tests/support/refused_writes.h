#pragma once

#include "data/db/my_database.h"

#include <SQLiteCpp/Database.h>

#include <QString>

#include <memory>

// Makes every write to a notebook file fail while it lives, as the user meets it: another
// program holding the file's write lock, or a file that cannot be written (the connection is
// set to refuse writes, since a test run as root could write a file marked read-only).
class RefusedWrites {
public:
  enum class Kind { locked, readOnly };

  RefusedWrites(MyDatabase& db, const QString& path, Kind kind) : m_db(db) {
    if (kind == Kind::locked) {
      // The program's wait for the lock would only slow the test down.
      m_db.exec(QStringLiteral("PRAGMA busy_timeout = 0"));
      m_other = std::make_unique<SQLite::Database>(path.toStdString(), SQLite::OPEN_READWRITE);
      m_other->exec("BEGIN EXCLUSIVE");
    } else {
      m_db.exec(QStringLiteral("PRAGMA query_only = ON"));
    }
  }
  ~RefusedWrites() {
    if (m_other) {
      m_other->exec("ROLLBACK");
      m_other.reset();
      m_db.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    } else {
      m_db.exec(QStringLiteral("PRAGMA query_only = OFF"));
    }
  }
  RefusedWrites(const RefusedWrites&) = delete;
  RefusedWrites& operator=(const RefusedWrites&) = delete;

private:
  MyDatabase& m_db;
  std::unique_ptr<SQLite::Database> m_other;
};
