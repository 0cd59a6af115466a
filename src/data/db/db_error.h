#pragma once

#include <QString>

#include <stdexcept>

// A failure of the local database (open, schema, statement or constraint).
class DatabaseError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
  explicit DatabaseError(const QString& message) : std::runtime_error(message.toStdString()) {}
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
