#include "app/ui/tag_look.h"

#include "base/service/service_registry.h"
#include "data/settings/kv_data.h"

#include <stdexcept>

TagLook* TagLook::instance() {
  static TagLook* const look = new TagLook;
  return look;
}

namespace {

// The preference, or true while the preferences are not open yet (tests, early start).
bool preference(bool (KVData::*read)() const) {
  if (!ServiceRegistry::global().isRegistered<KVData>()) return true;
  try {
    return (KVData::instance().*read)();
  } catch (const std::logic_error&) {
    return true;
  }
}

}  // namespace

bool TagLook::showCount() const { return preference(&KVData::isShowTagRecipeCount); }

bool TagLook::groupSingle() const { return preference(&KVData::isTagGroupSingle); }

void TagLook::reread() { Q_EMIT changed(); }
