/*
 * Answers two tag display settings from KVData, and answers true to both while no KVData is
 * registered.
 */
#include "view/widget/tag/tag_look.h"

#include "base/service/service_registry.h"
#include "data/settings/kv_data.h"

TagLook* TagLook::instance() {
  // Made at the first call and never deleted.
  static TagLook* const look = new TagLook;
  return look;
}

bool TagLook::showCount() const {
  return !ServiceRegistry::global().isRegistered<KVData>() || KVData::instance().isShowTagRecipeCount();
}

bool TagLook::groupSingle() const {
  return !ServiceRegistry::global().isRegistered<KVData>() || KVData::instance().isTagGroupSingle();
}
