#pragma once

#include "data/db/my_database.h"

#include <QList>
#include <QPair>
#include <QString>

#include <vector>

// Keeps local writes made during a sync exchange sendable: the rows of the eight synced
// tables with a usn above the request's are noted before the answer is written, and
// afterwards those still unchanged are lifted above the server's new highest usn.
namespace SyncRestamp {
struct Pending {
  // Per table (in a fixed order): uid and usn of each row found.
  std::vector<QList<QPair<QString, qint64>>> tables;
  [[nodiscard]] bool empty() const;
  // A row of one of the tables to lift as well (it must go up again), or to leave as it is now
  // (what was noted of it gave way to a received row).
  template <typename Row> void add(const QString& uid, qint64 usn);
  template <typename Row> void forget(const QString& uid);
  bool operator==(const Pending&) const = default;
};
Pending collect(MyDatabase& db, qint64 aboveUsn);
// Rows still at their noted usn and not above serverMaxUsn get serverMaxUsn + 1.
void raise(MyDatabase& db, const Pending& pending, qint64 serverMaxUsn);
}  // namespace SyncRestamp
