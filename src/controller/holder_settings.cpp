/*
 * Forwards every preference to one of two singletons, KVData or NoSqlData, and keeps no copy, so a
 * getter asks the store anew on each call. Writes to KVData are plain calls. Writes to NoSqlData
 * are tasks handed to runDetached, so those setters return without waiting and tell the caller
 * nothing about how the write ended.
 */
#include "controller/holder_settings.h"

#include "base/task/unhandled_task_error.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_data.h"

#include <stdexcept>

RecipeListSortType StoredHolderSettings::recipeListSortType() const { return KVData::instance().recipeListSortType(); }
bool StoredHolderSettings::isBuyTodoTypeFood() const { return KVData::instance().isBuyTodoTypeFood(); }
void StoredHolderSettings::setIsBuyTodoTypeFood(bool value) { KVData::instance().setIsBuyTodoTypeFood(value); }
qint64 StoredHolderSettings::homePlanMaxCount() const { return KVData::instance().getHomePlanMaxCount(); }
// One-way: it stores false, and the settings interface has no call that turns the tip on again.
void StoredHolderSettings::switchOffClearBuyTodoTip() {
  runDetached(NoSqlData::instance().setIsShowClearBuyTodoTip(false));
}
void StoredHolderSettings::switchOffDoneBuyTodoTip() {
  runDetached(NoSqlData::instance().setIsShowDoneBuyTodoTip(false));
}
TodoDelAddInventoryType StoredHolderSettings::todoDelAddInventoryType() const {
  return NoSqlData::instance().todoDelAddInventoryType();
}
bool StoredHolderSettings::isUseUpOpen() const { return NoSqlData::instance().isUseUpOpen(); }
// The write is started but not awaited, so code that needs the new value at once should use its
// own and not read it back.
void StoredHolderSettings::setIsUseUpOpen(bool value) { runDetached(NoSqlData::instance().setIsUseUpOpen(value)); }
bool StoredHolderSettings::isExpiredOpen() const { return NoSqlData::instance().isExpiredOpen(); }
void StoredHolderSettings::setIsExpiredOpen(bool value) { runDetached(NoSqlData::instance().setIsExpiredOpen(value)); }
bool StoredHolderSettings::isContinuity() const { return NoSqlData::instance().isContinuity(); }
void StoredHolderSettings::setIsContinuity(bool value) { runDetached(NoSqlData::instance().setIsContinuity(value)); }
bool StoredHolderSettings::isExpiringOpen() const { return NoSqlData::instance().isExpiringOpen(); }
void StoredHolderSettings::setIsExpiringOpen(bool value) {
  runDetached(NoSqlData::instance().setIsExpiringOpen(value));
}
RecipeListShowType StoredHolderSettings::recipeListShowType() const { return KVData::instance().recipeListShowType(); }
double StoredHolderSettings::homeGridRecipeSize() const {
  // Without a stored size its default needs the window's grid width, which the page has and
  // this may not: the page then takes the size class's width.
  try {
    // Only std::logic_error and its subclasses become 0; a std::runtime_error from the store still
    // reaches the caller.
    return NoSqlData::instance().homeGridRecipeSize();
  } catch (const std::logic_error&) {
    return 0;
  }
}
void StoredHolderSettings::setRecipeListShowType(RecipeListShowType type) {
  KVData::instance().setRecipeListShowType(type);
}
void StoredHolderSettings::setRecipeListSortType(RecipeListSortType type) {
  KVData::instance().setRecipeListSortType(type);
}
// The width is not clamped or checked here; 0 goes to the store like other values.
void StoredHolderSettings::setHomeGridRecipeSize(double width) {
  runDetached(NoSqlData::instance().setHomeGridRecipeSize(width));
}
GridItemSize StoredHolderSettings::recipeListSizeType() const { return KVData::instance().recipeListSizeType(); }
std::optional<QString> StoredHolderSettings::homeSelectTag() const { return NoSqlData::instance().homeSelectTag(); }
// An empty optional is passed on, not skipped, so clearing the choice also reaches the store.
void StoredHolderSettings::setHomeSelectTag(const std::optional<QString>& uid) {
  runDetached(NoSqlData::instance().setHomeSelectTag(uid));
}
QStringList StoredHolderSettings::searchHistory() const { return KVData::instance().getSearchHistory(); }
// The word goes on as given, without trimming or a test for empty text, so a caller that wants
// either must do it first.
void StoredHolderSettings::saveSearchHistory(const QString& word) { KVData::instance().saveSearchHistory(word); }
void StoredHolderSettings::clearSearchHistory() { KVData::instance().clearSearchHistory(); }
// Sends a fixed true, so a repeated call asks for the same state.
void StoredHolderSettings::switchOnRootMode() { runDetached(NoSqlData::instance().setIsRoot(true)); }

bool StoredHolderSettings::isAdvancedForAutomation() const { return KVData::instance().isAdvancedForAutomation(); }
