#pragma once

#include <QString>

#include <exception>

// Why a write to the notebook or a file failed, as the user is told it.
namespace StorageFailure {

enum class Reason { busy, noPermission, diskFull, damaged, other };

// From SQLite's result code (DatabaseError, SQLite::Exception) or the system error of a
// FileSystemError; other for anything else.
Reason of(const std::exception& error);
// The reason in words: the notebook in use by another program, no permission to write, the
// disk full, the file damaged, or a storage error.
QString reasonText(const std::exception& error);

}  // namespace StorageFailure
