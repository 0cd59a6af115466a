#include "data/db/sync_upload.h"

#include <algorithm>

SyncUploadSet SyncUpload::build(MyDatabase& db) {
  return db.transaction([&] {
    SyncUploadSet set;
    set.recipes = db.recipeDao().queryNeedSyncData();
    set.experiences = db.experienceDao().queryNeedSyncData();
    set.recipeTagLinks = db.recipeTagLinkTableDao().queryNeedSyncData();
    set.tags = db.tagDao().queryNeedSyncData();
    set.inventories = db.inventoryDao().queryNeedSyncData();
    set.planConditions = db.planConditionDao().queryNeedSyncData();
    set.plans = db.planDao().queryNeedSyncData();
    set.others = db.otherDao().queryNeedSyncData();
    for (const DelType kind : {DelType::recipe, DelType::tag, DelType::planCondition, DelType::plan,
                               DelType::recipeTagLink, DelType::experience, DelType::inventory})
      set.deletions[kind] = db.delDao().getDelList(kind);
    return set;
  });
}

qint64 SyncUpload::localMaxUsn(MyDatabase& db) {
  return std::max({db.recipeDao().queryMaxUsn(), db.tagDao().queryMaxUsn(), db.inventoryDao().queryMaxUsn(),
                   db.planDao().queryMaxUsn(), db.planConditionDao().queryMaxUsn(), db.experienceDao().queryMaxUsn(),
                   db.recipeTagLinkTableDao().queryMaxUsn(), db.otherDao().queryMaxUsn(), db.delDao().queryMaxUsn()});
}
