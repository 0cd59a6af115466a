/*
 * Builds tombstones for deleted rows and names the sync list for each kind; a tombstone has a uid
 * of its own, while delUid points at the deleted row.
 */
#include "data/info/del_info.h"

#include "data/info/sync_net_info.h"

DelInfo DelInfo::create(DelType type, const QString& delUid) {
  const SyncNetInfo base = SyncNetInfo::fresh();
  return {base.uid, base.usn, static_cast<qint64>(type), base.updateTime, delUid};
}

const char* DelInfo::syncListKey(DelType type) {
  switch (type) {
  case DelType::recipe: return "recipeDel";
  case DelType::tag: return "tagDel";
  case DelType::planCondition: return "planConditionDel";
  case DelType::plan: return "planDel";
  case DelType::recipeTagLink: return "recipeTagLinkDel";
  case DelType::experience: return "experienceDel";
  case DelType::inventory: return "inventoryDel";
  }
  // Reached only by a value that is none of the enumerators.
  return "";
}
