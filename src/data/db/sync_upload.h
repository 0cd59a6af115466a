#pragma once

#include "data/db/daos.h"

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
// Builds the set in one transaction, so no write can land between two table reads.
SyncUploadSet build(MyDatabase& db);
// The largest usn over the eight synced tables and the tombstone table.
qint64 localMaxUsn(MyDatabase& db);
}  // namespace SyncUpload
