/*
 * Stores the account row and keeps its token protected in the table. Whole-row writes pass through
 * protectedRow, and queryBean turns the stored token back into plain text for the caller. The
 * sync-state updates write single columns and so never touch the token or need a protector.
 */
#include "data/db/user_dao.h"

#include "base/protection/data_protection.h"

using namespace Qt::StringLiterals;

// Works on a copy, so the caller's row keeps its plain token. The row must come in with the plain
// token, as protect is applied to whatever it holds.
UserTableData UserDao::protectedRow(const UserTableData& row) {
  // Never store the token in the clear: without a protector the write fails.
  if (!DataProtection::isRegistered()) throw DatabaseError("token_protection_unavailable");
  UserTableData out = row;
  out.token = DataProtection::instance()->protect(row.token);
  return out;
}

qint64 UserDao::addBean(const UserTableData& user) { return m_table.insert(protectedRow(user)); }

std::optional<UserTableData> UserDao::queryBean(qint64 id) {
  return m_db.transaction([&]() -> std::optional<UserTableData> {
    auto row = m_table.selectByKey(id);
    if (!row) return std::nullopt;
    if (!DataProtection::isRegistered()) return row;
    const auto protection = DataProtection::instance();
    const auto back = protection->read(row->token);
    // A token from before protection is stored protected at once, in the read's own
    // transaction; one that this key cannot open stays as stored and reads as none.
    if (back.wasClear && !back.text.isEmpty()) {
      // Only the token column is set, so the rest of the row stays as it is.
      UserTableCompanion c;
      c.set(&UserTableData::token, protection->protect(back.text));
      m_table.update(c.toColumns(), TableAccess<UserTableData>::keyIs(), {id});
    }
    row->token = back.text;
    return row;
  });
}

void UserDao::updateBean(const UserTableData& user) { m_table.replace(protectedRow(user), user.id); }

// An empty optional means "leave this column alone", so this method cannot reset a stored value to
// null. isSyncing is written on each call.
void UserDao::updateSyncState(qint64 id, bool isSyncing, std::optional<qint64> lastSyncTime,
                              std::optional<qint64> lastSyncUsn, std::optional<qint64> localMaxUsn,
                              std::optional<qint64> serverMaxUsn) {
  UserTableCompanion c;
  c.set(&UserTableData::isSyncing, qint64(isSyncing ? 1 : 0));
  if (lastSyncTime) c.set(&UserTableData::lastSyncTime, lastSyncTime);
  if (lastSyncUsn) c.set(&UserTableData::lastSyncUsn, *lastSyncUsn);
  if (localMaxUsn) c.set(&UserTableData::localMaxUsn, *localMaxUsn);
  if (serverMaxUsn) c.set(&UserTableData::serverMaxUsn, serverMaxUsn);
  m_table.update(c.toColumns(), TableAccess<UserTableData>::keyIs(), {id});
}

void UserDao::updateLocalMaxUsn(qint64 id, qint64 value) {
  UserTableCompanion c;
  c.set(&UserTableData::localMaxUsn, value);
  m_table.update(c.toColumns(), TableAccess<UserTableData>::keyIs(), {id});
}
