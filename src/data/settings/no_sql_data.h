#pragma once

#include "base/service/i_kv_data.h"
#include "data/info/inventory_info.h"
#include "data/settings/settings_enums.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Typed access to the app's box settings: window geometry, language, grid sizes, one-time
// tips and markers in the global box; page and filter state in the signed-in account's box
// (the global box while nobody is signed in). Nothing is cached. A QObject so that views
// can be handed it.
class NoSqlData : public QObject {
  Q_OBJECT
public:
  static NoSqlData& instance();
  static inline const QString kWindowSize = QStringLiteral("_windowSize");
  static inline const QString kWindowPosition = QStringLiteral("_windowPosition");

  // Where the program's parts this class reads come from; set by the composition root.
  struct Ports {
    // The signed-in account's id, none while nobody is signed in.
    std::function<std::optional<qint64>()> userId;
    // The item width of a recipe grid for a grid size and the available width.
    std::function<double(GridItemSize, double)> itemWidthFormType;
    // The width available to the home recipe grid.
    std::function<double()> homeContentWidth;
  };
  void setHooks(Ports hooks) { m_hooks = std::move(hooks); }

  // Global keys.
  QCoro::Task<void> setWindowSize(QSizeF size);
  [[nodiscard]] QCoro::Task<std::optional<QSizeF>> getWindowSize() const;
  QCoro::Task<void> setWindowPosition(QPointF offset);
  [[nodiscard]] QCoro::Task<std::optional<QPointF>> getWindowPosition() const;
  [[nodiscard]] std::optional<LanguageType> languageType() const;
  QCoro::Task<void> setLanguageType(std::optional<LanguageType> value);
  [[nodiscard]] bool isRoot() const;
  QCoro::Task<void> setIsRoot(bool value);  // always stores true
  [[nodiscard]] bool showNoTagRecipe() const;
  QCoro::Task<void> setShowNoTagRecipe(bool value);
  [[nodiscard]] bool isShowSearchTip() const;
  QCoro::Task<void> setIsShowSearchTip(bool value);  // always stores false
  [[nodiscard]] bool isShowClearBuyTodoTip() const;
  QCoro::Task<void> setIsShowClearBuyTodoTip(bool value);  // always stores false
  [[nodiscard]] bool isShowDoneBuyTodoTip() const;
  QCoro::Task<void> setIsShowDoneBuyTodoTip(bool value);  // always stores false
  [[nodiscard]] bool showTodoAddToInventoryTip() const;
  QCoro::Task<void> setShowTodoAddToInventoryTip(bool value);  // always stores false
  [[nodiscard]] bool showFoodTextModeTip() const;
  QCoro::Task<void> setShowFoodTextModeTip(bool value);  // always stores false
  [[nodiscard]] double markPlanGridRecipeSize() const;
  QCoro::Task<void> setMarkPlanGridRecipeSize(double value);
  [[nodiscard]] double getMarkPlanGridRecipeSize(double width) const;
  [[nodiscard]] double homeGridRecipeSize() const;
  QCoro::Task<void> setHomeGridRecipeSize(double value);
  QCoro::Task<void> setPinYinVersion(qint64 value);  // always stores 1
  [[nodiscard]] std::optional<QString> deviceId() const;

  // Per-user keys.
  [[nodiscard]] qint64 mainPagerIndex() const;
  QCoro::Task<void> setMainPagerIndex(qint64 value);
  [[nodiscard]] qint64 homePagerIndex() const;
  QCoro::Task<void> setHomePagerIndex(qint64 value);
  [[nodiscard]] std::optional<QString> homeSelectTag() const;
  QCoro::Task<void> setHomeSelectTag(std::optional<QString> value);
  [[nodiscard]] bool isExpiringOpen() const;
  QCoro::Task<void> setIsExpiringOpen(bool value);
  [[nodiscard]] bool isExpiredOpen() const;
  QCoro::Task<void> setIsExpiredOpen(bool value);
  [[nodiscard]] bool isUseUpOpen() const;
  QCoro::Task<void> setIsUseUpOpen(bool value);
  [[nodiscard]] bool isContinuity() const;
  QCoro::Task<void> setIsContinuity(bool value);
  [[nodiscard]] SearchSelectInventoryType searchSelectInventoryType() const;
  QCoro::Task<void> setSearchSelectInventoryType(SearchSelectInventoryType value);
  [[nodiscard]] QStringList searchSelectInventoryUidList() const;
  QCoro::Task<void> setSearchSelectInventoryUidList(const QStringList& value);
  // Kept as the JSON list of the records; a stored text that does not decode throws.
  [[nodiscard]] QList<CacheInventoryUseInfo> searchSelectInventoryPlanList() const;
  // The same list's stored text, for readers that skip damaged elements themselves.
  [[nodiscard]] QString searchSelectInventoryPlanText() const;
  QCoro::Task<void> setSearchSelectInventoryPlanList(const QList<CacheInventoryUseInfo>& list);
  [[nodiscard]] TodoDelAddInventoryType todoDelAddInventoryType() const;
  QCoro::Task<void> setTodoDelAddInventoryType(TodoDelAddInventoryType value);
  [[nodiscard]] std::optional<QString> lastSaveMealTime() const;
  QCoro::Task<void> setLastSaveMealTime(std::optional<QString> value);
  [[nodiscard]] std::optional<QDateTime> lastSaveDateTime() const;
  QCoro::Task<void> setLastSaveDateTime(std::optional<QDateTime> value);
  [[nodiscard]] std::optional<QDateTime> lastUserDateTime() const;
  QCoro::Task<void> setLastUserDateTime(std::optional<QDateTime> value);

private:
  [[nodiscard]] std::optional<qint64> currentUser() const;
  template <typename T> std::optional<T> global(const QString& key) const { return IKvData::instance()->getAs<T>(key); }
  template <typename T> std::optional<T> perUser(const QString& key) const {
    return IKvData::instance()->getAs<T>(key, currentUser());
  }
  QCoro::Task<void> putGlobal(QString key, QVariant value);
  QCoro::Task<void> putUser(QString key, QVariant value);

  Ports m_hooks;
};
