#pragma once

#include "data/settings/settings_enums.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

// The preferences the state holders read and write, behind one small interface so a
// session's holders can be built over fakes in tests.
class IHolderSettings {
public:
  virtual ~IHolderSettings() = default;
  [[nodiscard]] virtual RecipeListSortType recipeListSortType() const = 0;
  [[nodiscard]] virtual bool isBuyTodoTypeFood() const = 0;
  virtual void setIsBuyTodoTypeFood(bool value) = 0;
  // The number of days the home plan card shows; 0 means all.
  [[nodiscard]] virtual qint64 homePlanMaxCount() const = 0;
  virtual void switchOffClearBuyTodoTip() = 0;
  virtual void switchOffDoneBuyTodoTip() = 0;
  [[nodiscard]] virtual TodoDelAddInventoryType todoDelAddInventoryType() const = 0;
  [[nodiscard]] virtual bool isUseUpOpen() const = 0;
  virtual void setIsUseUpOpen(bool value) = 0;
  [[nodiscard]] virtual bool isExpiredOpen() const = 0;
  virtual void setIsExpiredOpen(bool value) = 0;
  [[nodiscard]] virtual bool isExpiringOpen() const = 0;
  virtual void setIsExpiringOpen(bool value) = 0;
  // The pantry sheet's "连续输入" switch.
  [[nodiscard]] virtual bool isContinuity() const = 0;
  virtual void setIsContinuity(bool value) = 0;
  // The home recipe list: the layout, the card width of its grid and the tag last chosen.
  [[nodiscard]] virtual RecipeListShowType recipeListShowType() const = 0;
  [[nodiscard]] virtual double homeGridRecipeSize() const = 0;
  // The list-style pop-up's writes; a stored card width of 0 means unset, and the size class
  // then gives the width.
  virtual void setRecipeListShowType(RecipeListShowType type) = 0;
  virtual void setRecipeListSortType(RecipeListSortType type) = 0;
  virtual void setHomeGridRecipeSize(double width) = 0;
  [[nodiscard]] virtual GridItemSize recipeListSizeType() const = 0;
  [[nodiscard]] virtual std::optional<QString> homeSelectTag() const = 0;
  virtual void setHomeSelectTag(const std::optional<QString>& uid) = 0;
  // The search page's recent searches, newest first.
  [[nodiscard]] virtual QStringList searchHistory() const = 0;
  virtual void saveSearchHistory(const QString& word) = 0;
  virtual void clearSearchHistory() = 0;
  // The hidden root mode of the developer screens; never switched off from the pages.
  virtual void switchOnRootMode() = 0;
  // The condition editor offers the match mode and nested rules.
  [[nodiscard]] virtual bool isAdvancedForAutomation() const = 0;
};

// The program's settings: the device preferences and the per-user key-value box.
class StoredHolderSettings : public IHolderSettings {
public:
  [[nodiscard]] RecipeListSortType recipeListSortType() const override;
  [[nodiscard]] bool isBuyTodoTypeFood() const override;
  void setIsBuyTodoTypeFood(bool value) override;
  [[nodiscard]] qint64 homePlanMaxCount() const override;
  void switchOffClearBuyTodoTip() override;
  void switchOffDoneBuyTodoTip() override;
  [[nodiscard]] TodoDelAddInventoryType todoDelAddInventoryType() const override;
  [[nodiscard]] bool isUseUpOpen() const override;
  void setIsUseUpOpen(bool value) override;
  [[nodiscard]] bool isExpiredOpen() const override;
  void setIsExpiredOpen(bool value) override;
  [[nodiscard]] bool isExpiringOpen() const override;
  void setIsExpiringOpen(bool value) override;
  [[nodiscard]] bool isContinuity() const override;
  void setIsContinuity(bool value) override;
  [[nodiscard]] RecipeListShowType recipeListShowType() const override;
  [[nodiscard]] double homeGridRecipeSize() const override;
  void setRecipeListShowType(RecipeListShowType type) override;
  void setRecipeListSortType(RecipeListSortType type) override;
  void setHomeGridRecipeSize(double width) override;
  [[nodiscard]] GridItemSize recipeListSizeType() const override;
  [[nodiscard]] std::optional<QString> homeSelectTag() const override;
  void setHomeSelectTag(const std::optional<QString>& uid) override;
  [[nodiscard]] QStringList searchHistory() const override;
  void saveSearchHistory(const QString& word) override;
  void clearSearchHistory() override;
  void switchOnRootMode() override;
  [[nodiscard]] bool isAdvancedForAutomation() const override;
};

// Settings held in memory (tests, benchmarks), with the stored defaults.
class MemoryHolderSettings : public IHolderSettings {
public:
  RecipeListSortType sortType = RecipeListSortType::crateTime;
  bool typeFood = true;
  qint64 planMaxCount = 7;
  bool clearTip = true;
  bool doneTip = true;
  TodoDelAddInventoryType delAddInventory = TodoDelAddInventoryType::mach;
  bool useUpOpen = false;
  bool expiredOpen = false;
  bool expiringOpen = false;

  [[nodiscard]] RecipeListSortType recipeListSortType() const override { return sortType; }
  [[nodiscard]] bool isBuyTodoTypeFood() const override { return typeFood; }
  void setIsBuyTodoTypeFood(bool value) override { typeFood = value; }
  [[nodiscard]] qint64 homePlanMaxCount() const override { return planMaxCount; }
  void switchOffClearBuyTodoTip() override { clearTip = false; }
  void switchOffDoneBuyTodoTip() override { doneTip = false; }
  [[nodiscard]] TodoDelAddInventoryType todoDelAddInventoryType() const override { return delAddInventory; }
  [[nodiscard]] bool isUseUpOpen() const override { return useUpOpen; }
  void setIsUseUpOpen(bool value) override { useUpOpen = value; }
  [[nodiscard]] bool isExpiredOpen() const override { return expiredOpen; }
  void setIsExpiredOpen(bool value) override { expiredOpen = value; }
  [[nodiscard]] bool isExpiringOpen() const override { return expiringOpen; }
  void setIsExpiringOpen(bool value) override { expiringOpen = value; }
  bool continuity = false;
  [[nodiscard]] bool isContinuity() const override { return continuity; }
  void setIsContinuity(bool value) override { continuity = value; }
  RecipeListShowType showType = RecipeListShowType::grid;
  double gridRecipeSize = 0;
  std::optional<QString> selectTag;
  // Kept as stored: at most 7 words, newest first.
  QStringList history;
  [[nodiscard]] RecipeListShowType recipeListShowType() const override { return showType; }
  [[nodiscard]] double homeGridRecipeSize() const override { return gridRecipeSize; }
  GridItemSize sizeType = GridItemSize::medium;
  void setRecipeListShowType(RecipeListShowType type) override { showType = type; }
  void setRecipeListSortType(RecipeListSortType type) override { sortType = type; }
  void setHomeGridRecipeSize(double width) override { gridRecipeSize = width; }
  [[nodiscard]] GridItemSize recipeListSizeType() const override { return sizeType; }
  [[nodiscard]] std::optional<QString> homeSelectTag() const override { return selectTag; }
  void setHomeSelectTag(const std::optional<QString>& uid) override { selectTag = uid; }
  [[nodiscard]] QStringList searchHistory() const override { return history; }
  void saveSearchHistory(const QString& word) override {
    history.removeAll(word);
    history.prepend(word);
    while (history.size() > 7) history.removeLast();
  }
  void clearSearchHistory() override { history.clear(); }
  bool advancedAutomation = false;
  [[nodiscard]] bool isAdvancedForAutomation() const override { return advancedAutomation; }
  bool rootMode = false;
  void switchOnRootMode() override { rootMode = true; }
};
