#pragma once

#include <QString>

#include <stdexcept>

// A failure of the local database (open, schema, statement or constraint).
class DatabaseError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
  explicit DatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}
  // With SQLite's result code, so a screen can say why a write failed (busy, read-only, full).
  // The system's error number behind it, where SQLite kept one (a full disk shows as an I/O
  // error whose number is ENOSPC).
  DatabaseError(const char* message, int sqliteCode, int systemErrno = 0)
      : std::runtime_error(message), m_sqliteCode(sqliteCode), m_systemErrno(systemErrno) {}
  // SQLite's primary result code; 0 when the failure was not SQLite's.
  [[nodiscard]] int sqliteCode() const { return m_sqliteCode & 0xff; }
  [[nodiscard]] int systemErrno() const { return m_systemErrno; }

private:
  int m_sqliteCode = 0;
  int m_systemErrno = 0;
};

// A write refused before any SQL ran: required columns missing or values of the wrong kind.
class InvalidDataError : public DatabaseError {
public:
  using DatabaseError::DatabaseError;
};

// A database file whose schema version this program does not know (newer, or negative and
// so not ours); it is not opened.
class DatabaseVersionError : public DatabaseError {
public:
  using DatabaseError::DatabaseError;
};

// A data access object was asked for while no user database is held.
class NoDatabaseError : public DatabaseError {
public:
  using DatabaseError::DatabaseError;
};
