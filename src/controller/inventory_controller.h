#pragma once

#include <utility>
#include "controller/holder_context.h"
#include "controller/holder_load.h"
#include "controller/pager_state.h"
#include "controller/row_list_model.h"
#include "controller/stored_whole_list.h"
#include "data/info/inventory_info.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct TodoFoodGroupInfo;
class InventoryDao;

// Held pantry items and groups; one object stands in its section and in its fixed view.
using InventoryItem = std::shared_ptr<InventoryInfo>;
using InventoryGroup = std::shared_ptr<InventoryGroupInfo>;

// The index of a pantry state as the screens choose colours by it.
int inventoryTypeIndex(InventoryType type);

// One pantry section (no group, or one group) or one fixed view (used up, expired, expiring).
struct InventoryShowInfo {
  QList<InventoryItem> dataList;
  InventoryGroup groupInfo;
  InventoryType type = InventoryType::normal;
  bool isSearch = false;

  [[nodiscard]] std::optional<QString> groupName() const { return groupInfo ? groupInfo->name : std::nullopt; }
  // Selection over the items the section shows (used-up items only in the used-up view).
  [[nodiscard]] bool isAllSelect() const;
  [[nodiscard]] bool isExitSelect() const;
  [[nodiscard]] qsizetype dataListNoUseUpCount() const;
  [[nodiscard]] bool shows(const InventoryInfo& item) const;
};

// One section's item names in its order, end to end in one text, and where each begins (one
// more entry: the text's end). A search word is looked for in the whole text at once, not in
// every item's name.
struct InventorySectionNames {
  QString text;
  QList<qsizetype> starts;
};

// The pantry state holder: items in sections by group, three fixed views by state, item
// and group edits through storage, and the shopping-to-pantry transfer.
class InventoryController : public QObject {
  Q_OBJECT
  Q_PROPERTY(HolderState::PagerState pagerState READ pagerState NOTIFY pagerStateChanged)
  Q_PROPERTY(RowListModel* sectionModel READ sectionModel CONSTANT)
  Q_PROPERTY(RowListModel* fixedViewModel READ fixedViewModel CONSTANT)
  Q_PROPERTY(RowListModel* groupModel READ groupModel CONSTANT)
public:
  static inline const QString TAG_InventoryList = QStringLiteral("TAG_InventoryList");
  static constexpr qsizetype kMaxGroupNameLength = 50;

  explicit InventoryController(HolderContext context, QObject* parent = nullptr);

  static QVariantMap toRow(const InventoryShowInfo& section);
  static QVariantMap toRow(const InventoryInfo& item);

  [[nodiscard]] PagerState pagerState() const { return m_pagerState; }
  [[nodiscard]] QList<InventoryShowInfo>& showList() {
    listsEdited();
    return m_showList;
  }
  [[nodiscard]] QList<InventoryGroup>& groupList() {
    listsEdited();
    return m_groupList;
  }
  [[nodiscard]] InventoryShowInfo& useUpShowInfo() {
    listsEdited();
    return m_useUp;
  }
  [[nodiscard]] InventoryShowInfo& expiredShowInfo() {
    listsEdited();
    return m_expired;
  }
  [[nodiscard]] InventoryShowInfo& expiringShowInfo() {
    listsEdited();
    return m_expiring;
  }
  // The same lists to read only (what the page's list builds its rows from).
  [[nodiscard]] const QList<InventoryShowInfo>& showList() const { return m_showList; }
  [[nodiscard]] const InventoryShowInfo& useUpShowInfo() const { return m_useUp; }
  [[nodiscard]] const InventoryShowInfo& expiredShowInfo() const { return m_expired; }
  [[nodiscard]] const InventoryShowInfo& expiringShowInfo() const { return m_expiring; }
  RowListModel* sectionModel() { return &m_sectionModel; }
  RowListModel* fixedViewModel() { return &m_fixedModel; }
  RowListModel* groupModel() { return &m_groupModel; }

  // --- loading and notifying ---
  // The items and the stored groups, read on the reader pool and swapped in here
  // (HolderLoad). An add or a group change reads them here first when they never came in,
  // so the groups are never stored without those held.
  Q_INVOKABLE void load() { m_load.load(); }
  QCoro::Task<void> reload() { return m_load.reload(); }
  [[nodiscard]] HolderLoadBase& loader() { return m_load; }
  void extraInventoryListLoad();
  Q_INVOKABLE void updateList();

  // --- queries ---
  [[nodiscard]] bool listDataNull() const;
  [[nodiscard]] bool listIsNull() const;
  [[nodiscard]] QStringList allSearchUidList() const;
  static QString searchText(const QList<InventoryItem>& items);
  [[nodiscard]] QList<InventoryItem> findInventoryName(const QString& text, bool contains = false) const;
  [[nodiscard]] bool hasItemNamed(const std::optional<QString>& name) const;
  [[nodiscard]] QList<std::pair<QString, qint64>> queryAllUnit() const;
  [[nodiscard]] std::optional<qint64> findAutoUpdateRemindDay(qint64 expDay) const;
  [[nodiscard]] QString getNewInventoryIndex(const std::optional<QString>& group) const;
  [[nodiscard]] bool groupIsExist(const std::optional<QString>& name) const;
  // The position of the first section of that group (none: the no-group section), or -1.
  [[nodiscard]] qsizetype groupNameShowInfo(const std::optional<QString>& name) const;
  // Every item edit writes through here, so it counts for a running load.
  InventoryDao& inventoryDao();
  // The held item of that uid, or null.
  [[nodiscard]] InventoryItem findByUid(const QString& uid) const;
  // The units recipes write for exactly this ingredient name, with how often each occurs.
  [[nodiscard]] QList<std::pair<QString, qint64>> recipeFoodUnits(const QString& name);
  [[nodiscard]] bool isContinuity() const;
  void setIsContinuity(bool on);

  // --- selection, expansion and search ---
  void serAllSelect(bool select);
  [[nodiscard]] bool isOpen(const InventoryShowInfo& section) const;
  void setOpen(InventoryShowInfo& section, bool open);
  void setAllIsOpen(bool open);
  // A head's open toggle: a fixed view by its setting, a group section by its group (saved).
  void toggleOpen(InventoryType type, const std::optional<QString>& group);
  void allSelectOnClick(InventoryShowInfo& section);
  static std::optional<InventoryShowInfo> filterShowInfo(const QString& text, const InventoryShowInfo& section);
  static QList<InventoryShowInfo> filterShowList(const QString& text, const QList<InventoryShowInfo>& sections);
  // The two filters over the held sections and the held fixed view of that type, the same
  // results, matched against the item names kept per section since the last change.
  [[nodiscard]] QList<InventoryShowInfo> filterHeldShowList(const QString& text) const;
  [[nodiscard]] std::optional<InventoryShowInfo> filterHeldView(const QString& text, InventoryType type) const;

  // --- item edits ---
  void addInventory(const InventoryItem& item, bool isSync = false,
                    const std::optional<QString>& analyticsSource = std::nullopt);
  void updateInventory(const InventoryItem& item, bool isSync = false);
  void del(const InventoryItem& item, bool isSync = false);
  void delList(const QList<InventoryItem>& items);
  void useUp(const InventoryItem& item);
  void useUpList(const QList<InventoryItem>& items);
  // group none is the picker's explicit "no group".
  void changeGroup(const InventoryItem& item, const std::optional<QString>& group);
  void changeListGroup(const QList<InventoryItem>& items, const std::optional<QString>& group);
  void moveToTop(const InventoryItem& item);
  void moveInventoryInfo(InventoryShowInfo& section, int from, int to);
  void resetStartDate(const InventoryItem& item);
  void updateRatio(const InventoryItem& item, double ratio);
  void addTodoFoodToInventory(const QList<TodoFoodGroupInfo>& rows);

  // --- groups ---
  Q_INVOKABLE void addInventoryGroup(const QString& name);
  void addInventoryGroupList(const QStringList& names);
  Q_INVOKABLE void addInventoryDefGroup();
  // The group dialogs by name (a name no group bears does nothing).
  Q_INVOKABLE void renameGroupNamed(const QString& oldName, const QString& newName);
  Q_INVOKABLE void delGroupNamed(const QString& name, bool deleteItems);
  [[nodiscard]] Q_INVOKABLE QStringList groupNames() const;
  // The checks of the add and rename dialogs; an empty text accepts.
  [[nodiscard]] Q_INVOKABLE QString checkAddGroupName(const QString& text) const;
  [[nodiscard]] Q_INVOKABLE QString checkRenameGroupName(const QString& text) const;
  [[nodiscard]] static QString delGroupMessage(const InventoryGroup& group);
  void renameGroup(const InventoryGroup& group, const QString& newName);
  void delGroup(const InventoryGroup& group, bool deleteItems);
  Q_INVOKABLE void moveGroupInfo(int from, int to);
  void updateGroupState(const InventoryGroup& group);
  void saveGroupToDatabase();

Q_SIGNALS:
  void pagerStateChanged();
  // The sections and fixed views were drawn again (the id TAG_InventoryList); pages over the
  // holder follow this rather than the refresh hub.
  void listsChanged();

private:
  // The held lists may have changed: a running load's snapshot is stale, the kept names too.
  void listsEdited();
  // Each held section's names, then the three views' (used up, expired, expiring).
  [[nodiscard]] const std::vector<InventorySectionNames>& itemNames() const;

  // What a load reads: the items in their order and the groups' stored text.
  struct Loaded {
    QList<InventoryInfo> items;
    std::optional<QString> groups;
  };
  void swapIn(const Loaded& loaded);
  void setPagerState(PagerState state);
  qsizetype sectionIndexFor(const std::optional<QString>& group) const;
  qsizetype sectionHolding(const InventoryItem& item) const;
  void storeResortedIfNeeded(InventoryShowInfo& section);
  void insertNew(const InventoryItem& item, bool isSync);
  void runInventoryAdd(const std::optional<QString>& source, const std::function<qint64()>& step);
  qint64 transfer(const QList<TodoFoodGroupInfo>& rows);
  void updateAndSaveGroupList();

  HolderContext m_ctx;
  PagerState m_pagerState = PagerState::loading;
  QList<InventoryShowInfo> m_showList;
  QList<InventoryGroup> m_groupList;
  InventoryShowInfo m_useUp{{}, nullptr, InventoryType::useUp, false};
  InventoryShowInfo m_expired{{}, nullptr, InventoryType::expired, false};
  InventoryShowInfo m_expiring{{}, nullptr, InventoryType::expiring, false};
  StoredWholeList<InventoryGroupInfo> m_storedGroups;
  RowListModel m_sectionModel;
  RowListModel m_fixedModel;
  RowListModel m_groupModel;
  HolderLoad<Loaded> m_load;
  mutable std::optional<std::vector<InventorySectionNames>> m_itemNames;
};
