#pragma once

#include "data/db/row_mapping.h"
#include "data/db/table_schema.h"

#include <QString>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class DelDao;
class OtherDao;
class PlanDao;
class PlanConditionDao;
class RecipeDao;
class TagDao;
class UserDao;
class RecipeTagLinkTableDao;
class ExperienceDao;
class InventoryDao;

class MyDatabase;
class ReaderConnections;

// A prepared statement borrowed from the database's cache; it goes back, reset, when the
// handle ends, so the same text may be in use twice at once (nested reads).
class StatementHandle {
public:
  StatementHandle(MyDatabase* db, std::string key, std::unique_ptr<SQLite::Statement> st)
      : m_db(db), m_key(std::move(key)), m_st(std::move(st)) {}
  StatementHandle(StatementHandle&&) = default;
  StatementHandle(const StatementHandle&) = delete;
  StatementHandle& operator=(const StatementHandle&) = delete;
  StatementHandle& operator=(StatementHandle&&) = delete;
  ~StatementHandle();
  SQLite::Statement* operator->() { return m_st.get(); }
  SQLite::Statement& operator*() { return *m_st; }

private:
  MyDatabase* m_db;
  std::string m_key;
  std::unique_ptr<SQLite::Statement> m_st;
};

// The signed-in user's database file for one session: opens itself on the first statement,
// creates or upgrades the schema (version 2), and owns the data access objects.
class MyDatabase {
public:
  static constexpr int schemaVersion = 2;
  // How much of the file scans read through a memory map.
  static constexpr long long kMapSize = 1073741824;
  // A reader connection's page cache bound, negative: in KiB (SQLite's own default is -2000).
  static constexpr int kReaderCacheKiB = -256;
  enum class State { Made, Open, Failed, Closed };

  struct Options {
    // Called once after a version-1 file got the inventory table; the session uses it to
    // set the whole-pantry preference. A failure there is logged, not reported.
    std::function<void()> onInventoryTableAdded;
    // A reader of a file another connection opened and migrated: opened as it is, never
    // created or changed, and refusing any write (query_only).
    bool readOnly = false;
    // How often checkpoints have grown the file (ReaderConnections::fileGrowths); a writer
    // uses its own pool's count.
    std::shared_ptr<const std::atomic<quint64>> fileGrowths;
  };

  // Nothing touches the file until the first statement. ":memory:" gives a private
  // in-memory database (tests).
  explicit MyDatabase(QString path);
  MyDatabase(QString path, Options options);
  ~MyDatabase();
  MyDatabase(const MyDatabase&) = delete;
  MyDatabase& operator=(const MyDatabase&) = delete;

  [[nodiscard]] const QString& path() const { return m_path; }
  [[nodiscard]] State state() const { return m_state; }

  // The open connection; opens (and migrates) on first use. Throws DatabaseError.
  SQLite::Database& connection();
  // A cached prepared statement for this SQL text, parameters cleared.
  StatementHandle prepare(const QString& sql);
  // The same for SQL already in UTF-8 (statements run once per row keep theirs so).
  StatementHandle prepare(std::string sql);
  // Runs SQL without results.
  void exec(const QString& sql);
  // Closes the connection and the kept readers; a closed object is never opened again.
  void close();

  // The read-only connections of this file (ReadSnapshot, DbReader), kept until close so
  // their page maps stay warm for the next read; each is used by one thread at a time.
  const std::shared_ptr<ReaderConnections>& readers() { return m_readers; }

  // Runs fn in one transaction (a savepoint when nested): committed when fn returns,
  // rolled back when it throws (the exception goes on).
  template <typename Fn> decltype(auto) transaction(Fn&& fn) {
    beginTransaction();
    try {
      if constexpr (std::is_void_v<decltype(fn())>) {
        fn();
        commitTransaction();
      } else {
        decltype(auto) result = fn();
        commitTransaction();
        return result;
      }
    } catch (...) {
      rollbackTransaction();
      throw;
    }
  }
  [[nodiscard]] bool inTransaction() const { return m_txDepth > 0; }
  // Whether this connection has read the file since it was last grown by a checkpoint (its
  // next read maps nothing again).
  [[nodiscard]] bool mapIsCurrent() const {
    return m_hasRead && (!m_options.fileGrowths || m_options.fileGrowths->load() == m_mappedAtGrowth);
  }

  [[nodiscard]] static const std::vector<const TableSchema*>& allSchemaEntities() { return Db::allSchemaEntities(); }
  [[nodiscard]] static const std::vector<const TableSchema*>& allTables() { return Db::allSchemaEntities(); }

  // The table members: each table's columns, key, name, insert check and row reader.
  const SqlTable<DelTableData>& delTable() const { return table<DelTableData>(); }
  const SqlTable<RecipeTagLinkTableData>& recipeTagLinkTable() const { return table<RecipeTagLinkTableData>(); }
  const SqlTable<OtherTableData>& otherTable() const { return table<OtherTableData>(); }
  const SqlTable<RecipeTableData>& recipeTable() const { return table<RecipeTableData>(); }
  const SqlTable<PlanTableData>& planTable() const { return table<PlanTableData>(); }
  const SqlTable<PlanConditionTableData>& planConditionTable() const { return table<PlanConditionTableData>(); }
  const SqlTable<ExperienceTableData>& experienceTable() const { return table<ExperienceTableData>(); }
  const SqlTable<UserTableData>& userTable() const { return table<UserTableData>(); }
  const SqlTable<TagTableData>& tagTable() const { return table<TagTableData>(); }
  const SqlTable<DelRecipeTableData>& delRecipeTable() const { return table<DelRecipeTableData>(); }
  const SqlTable<InventoryTableData>& inventoryTable() const { return table<InventoryTableData>(); }

  DelDao& delDao();
  OtherDao& otherDao();
  PlanDao& planDao();
  PlanConditionDao& planConditionDao();
  RecipeDao& recipeDao();
  TagDao& tagDao();
  UserDao& userDao();
  RecipeTagLinkTableDao& recipeTagLinkTableDao();
  ExperienceDao& experienceDao();
  InventoryDao& inventoryDao();

private:
  friend class StatementHandle;
  template <typename Row> static const SqlTable<Row>& table() {
    static const SqlTable<Row> instance;
    return instance;
  }
  void open();
  void migrate();
  void addIndexes();
  void giveBack(std::string key, std::unique_ptr<SQLite::Statement> st);
  void followFileGrowth();
  void beginTransaction();
  void commitTransaction();
  void rollbackTransaction();

  QString m_path;
  Options m_options;
  State m_state = State::Made;
  std::string m_failure;
  bool m_failureIsVersion = false;
  int m_failureCode = 0;
  int m_failureErrno = 0;
  std::unique_ptr<SQLite::Database> m_db;
  std::unordered_map<std::string, std::vector<std::unique_ptr<SQLite::Statement>>> m_cache;
  int m_txDepth = 0;
  // Statements handed out and not given back: the file is mapped again only when none is.
  int m_lent = 0;
  quint64 m_mappedAtGrowth = 0;
  bool m_hasRead = false;
  std::shared_ptr<ReaderConnections> m_readers;

  struct Daos;
  std::unique_ptr<Daos> m_daos;
};
