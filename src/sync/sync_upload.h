#pragma once

#include "data/db/daos.h"
#include "data/db/read_parts.h"

#include <QCoroTask>

#include <functional>
#include <map>
#include <optional>
#include <vector>

class ReadSnapshot;

// Everything one sync request uploads: the changed rows of the eight synced tables (each
// carrying the request's usn) and the deleted uids of each tombstone kind.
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
  // The re-stamp time; unset, the clock's time at the first row that needs it.
  std::optional<MicroTime> at;
  // The signed-in session's values.
  static Stamp ofSession();
  // The same with the usn asked and the time read now, on this thread, so that any thread may
  // use them; a usn that cannot be given fails the build only where a row needs it.
  [[nodiscard]] Stamp fixedNow() const;
};

// The writes that give the stored rows of the tables that keep their stamp (kStampStored) the
// stamp they went up with, in short steps (a few rows written whole, or the stamp of a slice of
// rowids); the other tables are not written. Each step takes only rows still as the read found
// them (a usn above the last synced and below the request's): a row edited after the read
// keeps its edit and its newer usn, so it stays marked for the next sync.
struct WriteBack {
  std::vector<std::function<void(MyDatabase&)>> steps;
};
struct Read {
  SyncUploadSet set;
  WriteBack writeBack;
};

// Reads the set over the snapshot (the large tables in parts where the stamp allows it)
// without writing anything.
Read read(ReadSnapshot& snapshot, const Stamp& stamp, qint64 rowsPerPart = ReadParts::kRowsPerPart);
// Runs the steps in db's transactions of a few milliseconds each, giving the event loop a
// turn between them; stops once stillOpen says db is no longer the one to write.
QCoro::Task<void> writeInSlices(MyDatabase& db, WriteBack writeBack, std::function<bool()> stillOpen = {});

// Builds the set in one transaction on db, so no write can land between two table reads.
SyncUploadSet build(MyDatabase& db);
SyncUploadSet build(MyDatabase& db, const Stamp& stamp);
// The same with the rows a part of a large table's read holds at least (for tests).
SyncUploadSet build(MyDatabase& db, const Stamp& stamp, qint64 rowsPerPart);
// The same as the sync builds it: read on the reader pool (DbReader), which never holds the
// write lock, then written back on db's thread in short transactions (writeInSlices). A
// database without a file is read here, on its one connection.
QCoro::Task<SyncUploadSet> buildInBackground(MyDatabase& db, Stamp stamp, std::function<bool()> stillOpen = {});
// With the session's values.
QCoro::Task<SyncUploadSet> buildInBackground(MyDatabase& db);
// The largest usn over the eight synced tables and the tombstone table.
qint64 localMaxUsn(MyDatabase& db);
}  // namespace SyncUpload
