#pragma once

#include "data/db/storage_failure.h"

#include <QString>

#include <optional>

class MyDatabase;

// Whether the signed-in user's notebook file can be read, and the way back from one that
// cannot: a copy in the user's backup folder. Nothing here writes to a notebook that failed
// to open; a restore moves it aside, under a new name, before the copy takes its place.
namespace NotebookCheck {

struct Problem {
  StorageFailure::Reason reason = StorageFailure::Reason::other;
  // SQLite's or the system's words, for the log.
  QString detail;
  // The newest readable notebook in the backup folder; empty when there is none.
  QString backup;
};

// Opens the notebook now (schema included); a failure gives why, with the backup to offer.
std::optional<Problem> probe(MyDatabase& db, const QString& backupFolder);
// Why the notebook did not open, in words ("文件已损坏", ...).
QString reasonText(StorageFailure::Reason reason);
// The newest file in the folder that is a whole notebook of a schema this program knows;
// empty when none is.
QString findBackup(const QString& folder);
// Puts a copy of backup in the notebook's place. The file there now, with its journal files,
// is kept beside it as "<name>.damaged-<time>"; on failure everything is put back and a
// FileSystemError (or DatabaseError) says why. Returns the kept file's path.
QString restore(const QString& notebookPath, const QString& backup);

}  // namespace NotebookCheck
