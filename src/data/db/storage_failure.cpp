/*
 * Sorts a caught exception into a few reasons and words each for the user. The exception's type
 * decides the path: SQLite result codes go through one shared mapping, system errors of file
 * operations are compared directly. Whatever fits nowhere ends as other, with a general message.
 */
#include "data/db/storage_failure.h"

#include "base/file/app_file_manager.h"
#include "base/file/safe_file_writer.h"
#include "data/db/db_error.h"
#include "data/info/info_tr.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace StorageFailure {
namespace {

Reason fromSqlite(int code, int systemErrno) {
  // Extended codes keep the primary code in the low byte: SQLITE_IOERR_WRITE, 778, masks to 10,
  // SQLITE_IOERR.
  switch (code & 0xff) {
  case SQLITE_BUSY:
  case SQLITE_LOCKED: return Reason::busy;
  case SQLITE_READONLY:
  case SQLITE_PERM:
  case SQLITE_CANTOPEN: return Reason::noPermission;
  case SQLITE_FULL: return Reason::diskFull;
  case SQLITE_CORRUPT:
  case SQLITE_NOTADB: return Reason::damaged;
  // The shared-memory file of a WAL notebook is grown at open: on a full disk that is an I/O
  // error, not SQLITE_FULL.
  case SQLITE_IOERR: return isDiskFullError(systemErrno) ? Reason::diskFull : Reason::other;
  default: return Reason::other;
  }
}

}  // namespace

Reason of(const std::exception& error) {
  if (const auto* db = dynamic_cast<const DatabaseError*>(&error)) return fromSqlite(db->sqliteCode(), db->systemErrno());
  // No system errno is read from this type, so 0 goes in its place.
  if (const auto* sql = dynamic_cast<const SQLite::Exception*>(&error)) return fromSqlite(sql->getErrorCode(), 0);
  if (const auto* file = dynamic_cast<const FileSystemError*>(&error)) {
    const int os = file->osErrorCode().value_or(0);
    if (isDiskFullError(os)) return Reason::diskFull;
    if (os == EACCES || os == EPERM || os == EROFS) return Reason::noPermission;
  }
  // Also reached by a FileSystemError whose system code fits neither test above.
  return Reason::other;
}

QString reasonText(const std::exception& error) {
  switch (of(error)) {
  case Reason::busy: return infoTr(u"笔记本正被另一个程序使用"_s);
  case Reason::noPermission: return infoTr(u"没有写入权限"_s);
  case Reason::diskFull: return infoTr(u"磁盘空间已满"_s);
  case Reason::damaged: return infoTr(u"笔记本文件已损坏"_s);
  case Reason::other: break;
  }
  return infoTr(u"存储出错"_s);
}

}  // namespace StorageFailure
