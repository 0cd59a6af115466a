/*
 * Tests whether a notebook opens and, if it does not, finds a backup and swaps it in. A failed
 * open becomes a reason, a detail text and a backup to offer. Restoring checks the backup by the
 * same rule as the search, renames the old file and its companions aside, then copies the backup
 * into the freed name. Moving comes before copying, so the old bytes are never overwritten.
 */
#include "data/db/notebook_check.h"

#include "base/file/safe_file_writer.h"
#include "base/service/i_logger.h"
#include "data/db/db_error.h"
#include "data/db/my_database.h"
#include "data/info/info_tr.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Exception.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace NotebookCheck {

std::optional<Problem> probe(MyDatabase& db, const QString& backupFolder) {
  try {
    // Asking for the connection is the whole test, since first use opens and migrates. Only a
    // DatabaseError becomes a Problem; other exceptions reach the caller.
    db.connection();
    return std::nullopt;
  } catch (const DatabaseError& e) {
    Problem problem{StorageFailure::of(e), QString::fromUtf8(e.what()), findBackup(backupFolder)};
    ILogger::ifRegistered([&](ILogger& log) {
      log.error(u"notebook_unreadable"_s, problem.detail + u" (backup: "_s +
                                              (problem.backup.isEmpty() ? u"none"_s : problem.backup) + u')');
    });
    return problem;
  }
}

QString reasonText(StorageFailure::Reason reason) {
  switch (reason) {
  case StorageFailure::Reason::damaged: return infoTr(u"文件已损坏"_s);
  case StorageFailure::Reason::noPermission: return infoTr(u"没有读写这个文件的权限"_s);
  case StorageFailure::Reason::diskFull: return infoTr(u"磁盘空间已满"_s);
  case StorageFailure::Reason::busy: return infoTr(u"笔记本正被另一个程序使用"_s);
  case StorageFailure::Reason::other: break;
  }
  return infoTr(u"存储出错"_s);
}

namespace {

// Whether the file is a whole notebook this program can open. Read as it lies on disk
// (immutable): nothing is created beside it and nothing in it changes.
bool isWholeNotebook(const QString& path) {
  try {
    QUrl uri = QUrl::fromLocalFile(path);
    // With immutable set, SQLite takes no locks and ignores a -wal beside the file, so the check
    // judges the same bytes that copyInto would take.
    uri.setQuery(u"immutable=1"_s);
    // Full encoding keeps a "#" or "?" in the path from ending it: "a#b.db" goes in as "a%23b.db".
    // OPEN_URI is needed for the query to be parsed at all.
    SQLite::Database db(uri.toString(QUrl::FullyEncoded).toStdString(), SQLite::OPEN_READONLY | SQLite::OPEN_URI);
    const int version = db.execAndGet("PRAGMA user_version").getInt();
    // A database that never had its version set reports 0, so an empty file is refused here
    // although quick_check would pass it. With schemaVersion 2, versions 1 and 2 are accepted.
    if (version <= 0 || version > MyDatabase::schemaVersion) return false;
    return db.execAndGet("PRAGMA quick_check").getString() == "ok";
  } catch (const SQLite::Exception&) {
    return false;
  }
}

const QStringList kCompanions{u"-wal"_s, u"-shm"_s, u"-journal"_s};

int moveFile(const QString& from, const QString& to) {
  return ::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0 ? 0 : errno;
}

void copyInto(const QString& from, const QString& to) {
  QFile source(from);
  if (!source.open(QIODevice::ReadOnly))
    throw FileSystemError(u"the backup cannot be read: "_s + source.errorString(), from, EIO);
  SafeFileWriter out(to);
  out.open();
  QByteArray chunk;
  while (!out.failed() && !source.atEnd()) {
    chunk = source.read(1 << 20);
    // An empty chunk is a failure only together with an error. Throwing here comes before commit,
    // so a half-read backup is not committed as the notebook.
    if (chunk.isEmpty() && source.error() != QFileDevice::NoError)
      throw FileSystemError(u"the backup cannot be read: "_s + source.errorString(), from, EIO);
    out.write(chunk);
  }
  out.commit();
  // A failed write merely ends the loop; this call turns it, or a failed commit, into an exception
  // for restore to act on.
  out.throwIfFailed();
}

}  // namespace

QString findBackup(const QString& folder) {
  if (folder.isEmpty()) return {};
  // QDir::Time sorts newest first, so the first file that passes is the answer and older ones are
  // not checked.
  const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Time);
  for (const QFileInfo& file : files) {
    const QString name = file.fileName();
    if (std::any_of(kCompanions.begin(), kCompanions.end(), [&](const QString& end) { return name.endsWith(end); }))
      continue;
    if (isWholeNotebook(file.absoluteFilePath())) return file.absoluteFilePath();
  }
  return {};
}

QString restore(const QString& notebookPath, const QString& backup) {
  // Checked before anything moves, so a refused backup leaves the notebook as it was.
  if (!isWholeNotebook(backup)) throw DatabaseError(u"the backup is not a readable notebook: "_s + backup);
  const QString kept = notebookPath + u".damaged-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s);
  // The file and its journals move aside together, so the kept copy stays as it was.
  std::vector<std::pair<QString, QString>> moved;
  const auto putBack = [&] {
    for (auto it = moved.rbegin(); it != moved.rend(); ++it) moveFile(it->second, it->first);
  };
  // The empty suffix stands for the notebook itself. The companions must leave too: SQLite pairs
  // them by name and would apply an old -wal to the new copy.
  QStringList names{QString()};
  names << kCompanions;
  for (const QString& end : names) {
    const QString from = notebookPath + end;
    if (!QFileInfo::exists(from)) continue;
    if (const int error = moveFile(from, kept + end)) {
      putBack();
      throw FileSystemError(u"the notebook cannot be moved aside"_s, from, error);
    }
    // Noted only after its rename succeeded, so putBack touches just the files that really moved.
    moved.emplace_back(from, kept + end);
  }
  try {
    copyInto(backup, notebookPath);
  } catch (...) {
    // The writer leaves nothing at the notebook's name when it fails.
    putBack();
    throw;
  }
  ILogger::ifRegistered(
      [&](ILogger& log) { log.info(u"notebook restored from "_s + backup + u"; the old file is kept as "_s + kept); });
  return kept;
}

}  // namespace NotebookCheck
