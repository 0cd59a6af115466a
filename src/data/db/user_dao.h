#pragma once

#include "data/db/table_access.h"

// The account row of the user's own database: identity, sign-in data and sync counters.
// The token is protected on every whole-row write and unprotected on read; a token still in
// the clear is rewritten protected on its first read.
class UserDao {
public:
  explicit UserDao(MyDatabase& db) : m_db(db), m_table(db) {}

  qint64 addBean(const UserTableData& user);
  std::optional<UserTableData> queryBean(qint64 id);
  // Replaces the whole row of the user's id; nothing when there is none.
  void updateBean(const UserTableData& user);
  // is_syncing always; each other counter only when given.
  void updateSyncState(qint64 id, bool isSyncing, std::optional<qint64> lastSyncTime = std::nullopt,
                       std::optional<qint64> lastSyncUsn = std::nullopt,
                       std::optional<qint64> localMaxUsn = std::nullopt,
                       std::optional<qint64> serverMaxUsn = std::nullopt);
  void updateLocalMaxUsn(qint64 id, qint64 value);

private:
  static UserTableData protectedRow(const UserTableData& row);

  MyDatabase& m_db;
  TableAccess<UserTableData> m_table;
};
