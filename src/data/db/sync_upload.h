#pragma once

#include "data/db/daos.h"

#include <QCoroTask>

#include <functional>
#include <map>

// Everything one sync request uploads: the changed rows of the eight synced tables (already
// re-stamped to the request's usn) and the deleted uids of each tombstone kind.
struct SyncUploadSet {
  QList<RecipeReceive> recipes;
  QList<ExperienceReceive> experiences;
  QList<RecipeTagLinkReceive> recipeTagLinks;
  QList<TagReceive> tags;
  QList<InventoryReceive> inventories;
  QList<PlanConditionReceive> planConditions;
  QList<PlanReceive> plans;
  QList<OtherReceive> others;
  std::map<DelType, QStringList> deletions;
};

namespace SyncUpload {
// What a build stamps with: the rows above lastSyncUsn are sent, and those below the next
// usn are first re-stamped to it (nextUsn is called at most once, at the first such row).
struct Stamp {
  qint64 lastSyncUsn = 0;
  std::function<qint64()> nextUsn;
  // nextUsn gives a fixed value and may be asked on any thread: the large tables may then be
  // read in parts at once.
  bool anyThread = false;
  // The signed-in session's values.
  static Stamp ofSession();
};

// Builds the set in one transaction, so no write can land between two table reads.
SyncUploadSet build(MyDatabase& db);
SyncUploadSet build(MyDatabase& db, const Stamp& stamp);
// The same with the rows a part of a large table's read holds at least (for tests).
SyncUploadSet build(MyDatabase& db, const Stamp& stamp, qint64 rowsPerPart);
// The same on a worker thread over a connection of its own to the database file, so a large
// upload never holds the main thread (the session's values are taken here first). A database
// without a file is built here, on its one connection.
QCoro::Task<SyncUploadSet> buildInBackground(MyDatabase& db);
// The largest usn over the eight synced tables and the tombstone table.
qint64 localMaxUsn(MyDatabase& db);
}  // namespace SyncUpload
