#pragma once

#include "base/json/json_util.h"
#include "data/info/home_card_info.h"
#include "data/info/update_info.h"
#include "data/settings/preference_file.h"
#include "data/settings/settings_enums.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Every device-wide preference with its key, fixed default and conversion, over the one
// PreferenceStore. Getters read memory and never write a default back; setters start the
// write and return (a read right after sees the new value).
class KVData {
public:
  static KVData& instance();
  KVData();

  // Wall-clock ms at the first use in this process; identifies the launch.
  [[nodiscard]] qint64 appSessionId() const { return m_appSessionId; }
  QCoro::Task<void> init();
  // For tests: a preference store over a given file.
  void initWith(std::shared_ptr<PreferenceFile> file);
  // Moves three old preferences into the global box once; box errors reach the caller.
  QCoro::Task<void> moveToNoSql();

  // Display and editing.
  [[nodiscard]] qint64 themeColor() const;
  void setThemeColor(qint64 v);
  [[nodiscard]] AppThemeMode customAppearance() const;
  void setCustomAppearance(AppThemeMode v);
  [[nodiscard]] bool isSystemTextScaleFactor() const;
  void setIsSystemTextScaleFactor(bool v);
  [[nodiscard]] qint64 textScaleFactorIndex() const;
  void setTextScaleFactorIndex(qint64 v);
  [[nodiscard]] double textScaleFactor() const;
  [[nodiscard]] bool isTagGroupSingle() const;
  void setIsTagGroupSingle(bool v);
  [[nodiscard]] bool isShowTagRecipeCount() const;
  void setIsShowTagRecipeCount(bool v);
  [[nodiscard]] bool isFoodDefOpenTextMod() const;
  void setIsFoodDefOpenTextMod(bool v);
  [[nodiscard]] bool isStepDefOpenTextMod() const;
  void setIsStepDefOpenTextMod(bool v);
  [[nodiscard]] bool isFoodSingleColumn() const;
  void setIsFoodSingleColumn(bool v);
  [[nodiscard]] bool isBuyTodoTypeFood() const;
  void setIsBuyTodoTypeFood(bool v);
  [[nodiscard]] RecipeListShowType recipeListShowType() const;
  void setRecipeListShowType(RecipeListShowType v);
  [[nodiscard]] RecipeListSortType recipeListSortType() const;
  void setRecipeListSortType(RecipeListSortType v);
  [[nodiscard]] GridItemSize recipeListSizeType() const;
  [[nodiscard]] GridItemSize markRecipeLiseItemSize() const;
  [[nodiscard]] ListOrder recipeListOrder() const;
  [[nodiscard]] bool isAdvancedForAutomation() const;
  void setIsMatchingMethodForAutomation(bool v);
  [[nodiscard]] bool isSearchAutoKeyboard() const;
  [[nodiscard]] bool isOpenWordKeyboard() const;
  void setIsOpenWordKeyboard(bool v);
  [[nodiscard]] WordSegmentLang getWordSegmentLang() const;
  [[nodiscard]] bool getIsLongSentence() const;
  [[nodiscard]] bool getIsSaveWechat() const;
  [[nodiscard]] bool isShowLike() const;
  [[nodiscard]] bool supDebug() const;
  void setSupDebug(bool v);
  [[nodiscard]] bool imageCompressionEnabled() const;
  void setImageCompressionEnabled(bool v);

  // Home page, update notices and first-use tips.
  [[nodiscard]] QList<HomeCardInfo> getHomeCardList() const;
  void setHomeCardList(const QList<HomeCardInfo>& list);
  [[nodiscard]] qint64 homeCardShowType() const;
  void setHomeCardShowType(qint64 v);
  [[nodiscard]] qint64 getHomePlanMax() const;
  void setHomePlanMax(qint64 code);
  // Days the home plan card shows for the stored code (0 = all days).
  [[nodiscard]] qint64 getHomePlanMaxCount() const;
  [[nodiscard]] qint64 showNoTagRecipeCount() const;
  void setShowNoTagRecipeCount(qint64 v);
  [[nodiscard]] bool isFirstTipClose() const;
  void setIsFirstTipClose(bool v);  // always stores false
  [[nodiscard]] qint64 saveCurrentVersion() const;
  void setSaveCurrentVersion(qint64 v);
  [[nodiscard]] qint64 lastVersion() const;
  void setLastVersion(qint64 v);
  [[nodiscard]] bool showUpdateOkCard() const;
  void setShowUpdateOkCard(bool v);
  [[nodiscard]] qint64 updateOkCardShownSessionId() const;
  void setUpdateOkCardShownSessionId(qint64 v);
  [[nodiscard]] qint64 updateOkCardShownDayKey() const;
  void setUpdateOkCardShownDayKey(qint64 v);
  void clearUpdateOkCardShownState();
  [[nodiscard]] qint64 lastNoUpdateCode() const;
  void lastNoUpdateText(qint64 code);
  [[nodiscard]] std::optional<UpdateInfo> forceUpdateInfo() const;
  void setForceUpdateInfo(const std::optional<UpdateInfo>& info);
  [[nodiscard]] qint64 forceUpdateCode() const;
  void setForceUpdateCode(qint64 v);

  // Sync, sign-in and version-1 hand-over.
  // The saved sign-in: the UserInfo JSON object, kept protected at rest.
  [[nodiscard]] std::optional<OrderedJson> loginUserJson() const;
  void setLoginUserJson(const std::optional<OrderedJson>& user);
  [[nodiscard]] bool spIsAutoSync() const;
  void setIsAutoSync(bool v);
  [[nodiscard]] qint64 leaveAppTime() const;
  void setLeaveAppTime(qint64 ms);
  [[nodiscard]] bool allInventory() const;
  void setAllInventory(bool v);
  [[nodiscard]] bool isMoveOk() const;
  void setIsMoveOk(bool v);  // always stores true
  [[nodiscard]] qint64 allowPrivacyTime() const;
  [[nodiscard]] qint64 updatePrivacyTime() const;
  [[nodiscard]] bool v1MigrationOk() const;
  void setV1MigrationOk(bool v);
  void setV1LocalLogin(bool v);  // always stores true
  [[nodiscard]] qint64 migrationUserId() const;
  void setMigrationUserId(qint64 v);
  void saveUserJson(const QString& json);
  [[nodiscard]] std::optional<QString> getV1UserText() const;
  // The version-1 user JSON object.
  [[nodiscard]] std::optional<OrderedJson> getV1UserInfo() const;
  [[nodiscard]] std::optional<QString> getBuyTodoJson() const;
  void saveBuyTodoJson(const QString& json);
  // The version-1 shopping list JSON object.
  [[nodiscard]] std::optional<OrderedJson> getBuyTodo() const;
  void saveLastSyncTime(qint64 ms);
  [[nodiscard]] QStringList getSearchHistory() const;
  void saveSearchHistory(const QString& word);
  void clearSearchHistory();
  // The folder a file dialog of that kind last picked from; empty when none.
  [[nodiscard]] QString fileDialogFolder(const QString& kind) const;
  void setFileDialogFolder(const QString& kind, const QString& folder);

private:
  [[nodiscard]] PreferenceStore& store() const;
  [[nodiscard]] bool boolOr(const QString& key, bool def) const;
  [[nodiscard]] qint64 intOr(const QString& key, qint64 def) const;

  qint64 m_appSessionId;
  std::unique_ptr<PreferenceStore> m_kvData;
};
