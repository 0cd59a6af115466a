/*
 * Assembles the body of the sync data call from the user's stored usns and an upload set, which
 * the first overload builds and the second takes ready-made.
 */
#include "sync/sync_help.h"

#include "data/info/user_info.h"
#include "sync/sync_upload.h"

SyncReceiveInfo SyncHelp::createSyncReceiveInfo(const UserInfo& user, MyDatabase& db, bool allInventory) {
  // Not a pure read: the build stamps changed rows in the database in its own transaction.
  return createSyncReceiveInfo(user, SyncUpload::build(db), allInventory);
}

SyncReceiveInfo SyncHelp::createSyncReceiveInfo(const UserInfo& user, const SyncUploadSet& set, bool allInventory) {
  SyncReceiveInfo request;
  request.lastSyncUsn = user.lastSyncUsn;
  request.localMaxUsn = user.localMaxUsn;
  SyncReceiveDbInfo& d = request.data;
  d.recipeList = set.recipes;
  d.experienceList = set.experiences;
  d.recipeTagLinkList = set.recipeTagLinks;
  d.tagList = set.tags;
  d.inventoryList = set.inventories;
  d.planConditionList = set.planConditions;
  d.planList = set.plans;
  d.otherList = set.others;
  for (const DelType kind : {DelType::recipe, DelType::plan, DelType::experience, DelType::tag, DelType::inventory,
                             DelType::planCondition, DelType::recipeTagLink}) {
    const auto it = set.deletions.find(kind);
    // A kind without tombstones gets an empty list, not none, so its key still goes out as [].
    d.delList(kind) = it == set.deletions.end() ? QStringList() : it->second;
  }
  if (allInventory) d.allInventory = 1;
  return request;
}
