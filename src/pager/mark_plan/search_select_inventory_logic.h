#pragma once

#include "controller/inventory_controller.h"
#include "controller/plan_controller.h"
#include "controller/recipe_controller.h"
#include "data/info/inventory_info.h"
#include "data/settings/settings_enums.h"
#include "view/model/value_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include <functional>

// One chip of the drawer's pantry filter: a pantry item (or all of them together), how many
// recipes its search found, the text searched, and whether a remembered plan covers it.
struct SearchShowInventoryInfo : InventoryInfo {
  bool isAll = false;
  int recipeCount = 0;
  QString query;
  bool inUse = false;
  // Tells this chip from every other one ever built: a chip chosen before a rebuild is not
  // the chip of the same item after it.
  int chipId = 0;

  static SearchShowInventoryInfo info(const InventoryInfo& item, int count);
  static SearchShowInventoryInfo allTag(int count, const QString& query);
  // "全部" for the all chip, else the name.
  [[nodiscard]] QString showName() const;
  // "全部" for the all chip, else the name followed by the amount.
  [[nodiscard]] QString nameAndWidget() const;
};

namespace search_select_inventory {
// The plan uses kept beyond the newest: a new use drops the oldest while more than this many
// are held, so at most kKeptUses + 1 stay.
constexpr qsizetype kKeptUses = 100;
// The stored plan-use list. Text that is not a JSON array reads as empty; an element that is
// not an object, or whose "n" or "r" is not text, is skipped and the others are kept.
[[nodiscard]] QList<CacheInventoryUseInfo> decodePlanUses(const QString& text);
}  // namespace search_select_inventory

// The chips (uid, name, label, count, isAll, inUse, chipId) as the drawer reads them.
class InventoryChipModel : public ValueListModel<SearchShowInventoryInfo> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a SearchSelectInventoryLogic makes its model")
public:
  explicit InventoryChipModel(QObject* parent = nullptr);
};

// The drawer's pantry filter for a session: the pantry items it was given, a chip per item with
// its recipe count, and the plans made from it while it is a pick, so that the chips of planned
// items carry a mark. The filter and the remembered plans survive restarts in the user's store.
class SearchSelectInventoryLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the session makes it")
  // Inputs.
  Q_PROPERTY(InventoryController* pantry READ pantry WRITE setPantry NOTIFY inputsChanged)
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY inputsChanged)
  // Outputs.
  Q_PROPERTY(InventoryChipModel* chips READ chips CONSTANT)
  // 0 nothing loaded yet, 1 loading, 2 loaded.
  Q_PROPERTY(int loadState READ loadState NOTIFY listChanged)
  // The filter is all pantry items / a pick.
  Q_PROPERTY(bool usesAll READ usesAll NOTIFY listChanged)
  Q_PROPERTY(bool picked READ picked NOTIFY listChanged)
  // The drawer shows the filter only while the stored item list is not empty.
  Q_PROPERTY(bool hasItems READ hasItems NOTIFY listChanged)
public:
  enum class LoadState { noInit, loading, loadOk };

  // Where the filter is kept for the user (the session's settings; tests keep it in memory).
  struct Store {
    std::function<SearchSelectInventoryType()> type;
    std::function<void(SearchSelectInventoryType)> setType;
    std::function<QStringList()> uids;
    std::function<void(const QStringList&)> setUids;
    std::function<QList<CacheInventoryUseInfo>()> planUses;
    std::function<void(const QList<CacheInventoryUseInfo>&)> setPlanUses;
  };
  // A store in memory, for tests and for a session without settings.
  static Store memoryStore();

  explicit SearchSelectInventoryLogic(QObject* parent = nullptr);

  [[nodiscard]] InventoryController* pantry() const { return m_pantry; }
  void setPantry(InventoryController* pantry);
  [[nodiscard]] RecipeController* recipes() const { return m_recipes; }
  void setRecipes(RecipeController* recipes);
  void setStore(Store store) { m_store = std::move(store); }

  [[nodiscard]] InventoryChipModel* chips() { return &m_chips; }
  [[nodiscard]] const QList<SearchShowInventoryInfo>& chipList() const { return m_chips.rows(); }
  [[nodiscard]] int loadState() const { return int(m_loadState); }
  [[nodiscard]] SearchSelectInventoryType filterType();
  [[nodiscard]] bool usesAll() { return filterType() == SearchSelectInventoryType::all; }
  [[nodiscard]] bool picked() { return filterType() == SearchSelectInventoryType::select; }
  [[nodiscard]] bool hasItems() const {
    if (m_loadState != LoadState::noInit) return !m_uids.isEmpty();
    return m_store.uids && !m_store.uids().isEmpty();
  }
  [[nodiscard]] const QStringList& uidList() const { return m_uids; }
  [[nodiscard]] const QList<CacheInventoryUseInfo>& planUses() const { return m_uses; }
  // The chip of that id, or none.
  [[nodiscard]] const SearchShowInventoryInfo* chip(int chipId) const;

  // A new filter over those items: the previous one and its plan uses go, the chips are built
  // and the all chip is opened.
  void reload(const QStringList& uids, SearchSelectInventoryType type);
  // No filter.
  void clear();
  // Once a session: the stored filter's chips again, none opened.
  Q_INVOKABLE void initLoad();
  void updateIsUse();
  // The remembered plans whose name holds the text or whose recipe uses it, oldest first.
  [[nodiscard]] QList<CacheInventoryUseInfo> getCacheList(const QString& text);
  // Their names as the picker's header labels them (the recipe's name when a use has none).
  [[nodiscard]] Q_INVOKABLE QStringList usedPlanNames(const QString& text);
  // The chip's count after a new search for its text.
  void setChipCount(int chipId, int count);

  void addPlanUse(const QString& recipeId, const QString& name);
  void removePlanUse(const QString& recipeId, const QString& name);
  void renamePlanUse(const QString& oldName, const QString& newName);

Q_SIGNALS:
  void inputsChanged();
  // The chips, their marks or the filter changed: views showing the filter draw again.
  void listChanged();
  // A new filter has loaded: its all chip is to be opened.
  void openChip(int chipId);

private:
  void load(const QStringList& uids, bool open);
  // Plan uses count only while a pick is the filter.
  [[nodiscard]] bool recordsUses();
  void storeUsesAndMark();
  void setFilterType(SearchSelectInventoryType type);

  QPointer<InventoryController> m_pantry;
  QPointer<RecipeController> m_recipes;
  Store m_store;
  InventoryChipModel m_chips;
  LoadState m_loadState = LoadState::noInit;
  std::optional<SearchSelectInventoryType> m_type;
  QStringList m_uids;
  QList<CacheInventoryUseInfo> m_uses;
};
