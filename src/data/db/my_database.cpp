#include "data/db/my_database.h"

#include "base/service/i_logger.h"
#include "data/db/db_error.h"
#include "data/db/db_reader.h"
#include "data/db/kept_map_vfs.h"
#include "data/db/regexp_function.h"

#include <QDir>
#include <QFileInfo>

#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Transaction.h>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

StatementHandle::~StatementHandle() {
  if (m_st && m_db) {
    --m_db->m_lent;
    m_db->giveBack(std::move(m_key), std::move(m_st));
  }
  if (m_db) m_db->m_readers->commitEnded();
}

SQLite::Database& MyDatabase::connection() {
  switch (m_state) {
  case State::Open: return *m_db;
  case State::Failed:
    if (m_failureIsVersion) throw DatabaseVersionError(m_failure);
    throw DatabaseError(m_failure.c_str(), m_failureCode, m_failureErrno);
  case State::Closed: throw DatabaseError("database_closed");
  case State::Made: break;
  }
  open();
  return *m_db;
}

namespace {
// SQLite counts every allocation under one process-wide lock by default; with a read split
// over several threads, the main thread's own statements queued behind that lock for tens of
// milliseconds. The count is only statistics. It can be turned off only before SQLite starts:
// where something opened a database first, it stays on.
void dropAllocationCount() {
  static const bool once = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)once;
}
}  // namespace

void MyDatabase::open() {
  dropAllocationCount();
  const bool inMemory = m_path == u":memory:"_s;
  try {
    if (!inMemory) {
      const QString folder = QFileInfo(m_path).absolutePath();
      if (!QDir().mkpath(folder)) throw DatabaseError(u"cannot create the database folder "_s + folder);
    }
    const int flags = m_options.readOnly ? SQLite::OPEN_READWRITE : SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE;
    // A file's connections keep their maps when another one writes (keptMapVfs).
    m_db = std::make_unique<SQLite::Database>(m_path.toStdString(), flags, 0,
                                              inMemory ? std::string() : std::string(keptMapVfs()));
    SqlFunctions::registerRegexp(m_db->getHandle());
    if (m_options.readOnly) {
      m_db->setBusyTimeout(5000);
      m_db->exec("PRAGMA mmap_size=" + std::to_string(kMapSize));
      // Pages are read through the map; a reader's cache holds little besides, and each of the
      // pool's readers would otherwise keep up to 2 MB of it for the program's life.
      m_db->exec("PRAGMA cache_size=" + std::to_string(kReaderCacheKiB));
      m_db->exec("PRAGMA query_only=1");
      m_state = State::Open;
      return;
    }
    // WAL lets a reader see a consistent file while a write is in progress.
    if (!inMemory) {
      m_db->exec("PRAGMA journal_mode=WAL");
      m_db->exec("PRAGMA synchronous=NORMAL");
      // Only this connection writes, and readers never hold it up in WAL mode; the wait is for
      // another process that has the file open (a copy tool, a second instance).
      m_db->setBusyTimeout(5000);
      // Searches and list loads scan whole tables: reading pages through a memory map saves
      // copying every page out of the system's file cache on each scan.
      m_db->exec("PRAGMA mmap_size=" + std::to_string(kMapSize));
      m_readers->watchCommits(m_db->getHandle());
    }
  } catch (const SQLite::Exception& e) {
    const int systemErrno = m_db ? sqlite3_system_errno(m_db->getHandle()) : 0;
    m_db.reset();
    throw DatabaseError(e.what(), e.getErrorCode(), systemErrno);
  } catch (...) {
    m_db.reset();
    throw;
  }
  try {
    migrate();
    m_state = State::Open;
  } catch (const std::exception& e) {
    // The schema step failed: this object stays unusable, with the same error every time.
    m_failure = e.what();
    m_failureIsVersion = dynamic_cast<const DatabaseVersionError*>(&e) != nullptr;
    // Kept so every later statement says why (a damaged file, a full disk), as the first did.
    if (const auto* sql = dynamic_cast<const SQLite::Exception*>(&e)) {
      m_failureCode = sql->getErrorCode();
      m_failureErrno = sqlite3_system_errno(m_db->getHandle());
    } else if (const auto* db = dynamic_cast<const DatabaseError*>(&e)) {
      m_failureCode = db->sqliteCode();
      m_failureErrno = db->systemErrno();
    }
    m_state = State::Failed;
    m_cache.clear();
    m_db.reset();
    ILogger::ifRegistered([&](ILogger& log) {
      log.warning(u"the database "_s + m_path + u" is not opened: "_s + QString::fromStdString(m_failure));
    });
    if (m_failureIsVersion) throw;
    throw DatabaseError(m_failure.c_str(), m_failureCode, m_failureErrno);
  }
}

void MyDatabase::migrate() {
  const int stored = m_db->execAndGet("PRAGMA user_version").getInt();
  if (stored == schemaVersion) return addIndexes();
  // A newer file is never rewritten: downgrading its mark would hide its newer tables.
  if (stored > schemaVersion)
    throw DatabaseVersionError(
        u"database_version_newer: the file has schema version %1, this program knows %2"_s.arg(stored).arg(
            schemaVersion));
  // No version of ours is negative: such a file was written by something else and is left
  // exactly as it is.
  if (stored < 0)
    throw DatabaseVersionError(
        QStringLiteral("database_version_unknown: the file has schema version %1, which this program never writes")
            .arg(stored));
  bool addedInventory = false;
  SQLite::Transaction tx(*m_db);
  if (stored == 0) {
    for (const auto* table : allSchemaEntities()) m_db->exec(table->createStatement().toStdString());
  } else if (stored == 1) {
    m_db->exec(Db::inventory().createStatement().toStdString());
    addedInventory = true;
  }
  m_db->exec("PRAGMA user_version = 2;");
  tx.commit();
  addIndexes();
  if (addedInventory && m_options.onInventoryTableAdded) {
    try {
      m_options.onInventoryTableAdded();
    } catch (const std::exception& e) {
      ILogger::ifRegistered(
          [&](ILogger& log) { log.warning(u"whole-pantry mark not saved: "_s + QString::fromUtf8(e.what())); });
    }
  }
}

void MyDatabase::addIndexes() {
  // Indexes beyond the tables' keys, for reads that would otherwise scan a whole table (the
  // search's tag pass finds links by tag; each deletion and each cleared tombstone finds its
  // tombstone by kind and uid). A version-2 file is the same file with or without them; one
  // that lacks them (written before, or by another program) gains them here, and a file that
  // has them opens without a write.
  static const char* const kIndexes[][2] = {
      {"recipe_tag_link_tag_id",
       R"(CREATE INDEX IF NOT EXISTS "recipe_tag_link_tag_id" ON "recipe_tag_link" ("tag_id"))"},
      {"del_tab_type_del_uid", R"(CREATE INDEX IF NOT EXISTS "del_tab_type_del_uid" ON "del_tab" ("type", "del_uid"))"},
  };
  // Only a speed-up: a file that cannot take one now (read-only, busy) still opens.
  try {
    SQLite::Statement exists(*m_db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
    for (const auto& [name, create] : kIndexes) {
      exists.reset();
      exists.bind(1, name);
      if (!exists.executeStep()) m_db->exec(create);
    }
  } catch (const SQLite::Exception& e) {
    ILogger::ifRegistered(
        [&](ILogger& log) { log.warning(u"database index not added: "_s + QString::fromUtf8(e.what())); });
  }
}

StatementHandle MyDatabase::prepare(const QString& sql) { return prepare(sql.toStdString()); }

void MyDatabase::followFileGrowth() {
  const quint64 done = m_options.fileGrowths->load(std::memory_order_relaxed);
  if (done == m_mappedAtGrowth || m_lent > 0 || m_txDepth > 0) return;
  m_mappedAtGrowth = done;
  // SQLite maps the file again, at its size now, whenever the limit changes; it keeps the
  // old map while a page of it is still in use, which no statement is now.
  sqlite3* handle = m_db->getHandle();
  for (sqlite3_int64 limit : {kMapSize - 4096, kMapSize})
    sqlite3_file_control(handle, "main", SQLITE_FCNTL_MMAP_SIZE, &limit);
}

StatementHandle MyDatabase::prepare(std::string key) {
  auto& db = connection();
  followFileGrowth();
  m_hasRead = true;
  auto it = m_cache.find(key);
  if (it != m_cache.end() && !it->second.empty()) {
    auto st = std::move(it->second.back());
    it->second.pop_back();
    ++m_lent;
    return StatementHandle(this, std::move(key), std::move(st));
  }
  try {
    auto st = std::make_unique<SQLite::Statement>(db, key);
    ++m_lent;
    return StatementHandle(this, std::move(key), std::move(st));
  } catch (const SQLite::Exception& e) {
    throw DatabaseError(e.what(), e.getErrorCode());
  }
}

void MyDatabase::giveBack(std::string key, std::unique_ptr<SQLite::Statement> st) {
  if (m_state != State::Open) return;
  try {
    st->reset();
    st->clearBindings();
  } catch (...) {
    return;
  }
  m_cache[std::move(key)].push_back(std::move(st));
}

void MyDatabase::exec(const QString& sql) {
  try {
    connection().exec(sql.toStdString());
  } catch (const SQLite::Exception& e) {
    m_readers->commitEnded();
    throw DatabaseError(e.what(), e.getErrorCode());
  }
  m_readers->commitEnded();
}

void MyDatabase::close() {
  m_readers->close();
  m_cache.clear();
  m_db.reset();
  m_state = State::Closed;
}

void MyDatabase::beginTransaction() {
  auto& db = connection();
  try {
    if (m_txDepth == 0)
      db.exec("BEGIN IMMEDIATE");
    else
      db.exec("SAVEPOINT sl_" + std::to_string(m_txDepth));
  } catch (const SQLite::Exception& e) {
    throw DatabaseError(e.what(), e.getErrorCode());
  }
  ++m_txDepth;
}

void MyDatabase::commitTransaction() {
  if (!m_db) throw DatabaseError("database_closed");
  // The depth drops only once the commit went through: a failed COMMIT is followed by the
  // caller's rollback, which lowers it exactly once.
  try {
    if (m_txDepth == 1)
      m_db->exec("COMMIT");
    else
      m_db->exec("RELEASE sl_" + std::to_string(m_txDepth - 1));
  } catch (const SQLite::Exception& e) {
    m_readers->commitEnded();
    throw DatabaseError(e.what(), e.getErrorCode());
  }
  m_readers->commitEnded();
  --m_txDepth;
}

void MyDatabase::rollbackTransaction() {
  if (m_txDepth == 0) return;
  --m_txDepth;
  if (!m_db) return;
  try {
    if (m_txDepth == 0) {
      m_db->exec("ROLLBACK");
    } else {
      const std::string name = "sl_" + std::to_string(m_txDepth);
      m_db->exec("ROLLBACK TO " + name);
      m_db->exec("RELEASE " + name);
    }
  } catch (const SQLite::Exception&) {
    // SQLite may have rolled back on its own already (for example after a full disk or a
    // failed COMMIT).
  }
  m_readers->commitEnded();
}
