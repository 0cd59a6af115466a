#pragma once

#include "view/services/page_input.h"

#include "controller/buy_todo_controller.h"
#include "controller/inventory_controller.h"
#include "controller/sync_requests.h"
#include "pager/inventory/inventory_list_model.h"
#include "view/kit/dialog_kit.h"
#include "view/popup/inventory_item_handle.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

// The pantry page's state for one of its uses: the edit flag, the search text, whether the
// list selects, the marks and the selection actions. Each page has its own, so the tab and a
// pushed pick page never share a search. It follows the holder's own announcements.
class InventoryLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(InventoryController* pantry READ pantry WRITE setPantry NOTIFY pantryChanged REQUIRED)
  Q_PROPERTY(BuyTodoController* shopping READ shopping WRITE setShopping NOTIFY pantryChanged)
  // Where a refused write is told.
  Q_PROPERTY(DialogKit* dialogs MEMBER m_dialogs NOTIFY pantryChanged)
  // Where leaving the edit mode asks for a sync.
  Q_PROPERTY(SyncRequests* syncs MEMBER m_syncs NOTIFY pantryChanged)
  Q_PROPERTY(int pageType READ pageType WRITE setPageType NOTIFY stateChanged)
  Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY stateChanged)
  Q_PROPERTY(bool edit READ edit NOTIFY stateChanged)
  Q_PROPERTY(bool selecting READ selecting NOTIFY stateChanged)
  Q_PROPERTY(int selectCount READ selectCount NOTIFY listChanged)
  // The "加入采购" button of the pick page: some mark counts.
  Q_PROPERTY(bool hasBuyMark READ hasBuyMark NOTIFY listChanged)
  Q_PROPERTY(bool listIsNull READ listIsNull NOTIFY listChanged)
  Q_PROPERTY(int loadState READ loadState NOTIFY listChanged)
  Q_PROPERTY(InventoryListModel* model READ model CONSTANT)
public:
  explicit InventoryLogic(QObject* parent = nullptr);

  [[nodiscard]] InventoryController* pantry() const { return m_pantry; }
  void setPantry(InventoryController* pantry);
  SAVORLARK_PAGE_INPUT_TELLS(BuyTodoController, shopping, setShopping, pantryChanged)
  [[nodiscard]] int pageType() const { return int(m_pageType); }
  void setPageType(int type);
  [[nodiscard]] const QString& searchText() const { return m_searchText; }
  void setSearchText(const QString& text);
  [[nodiscard]] bool edit() const { return m_edit; }
  [[nodiscard]] bool selecting() const;
  [[nodiscard]] int selectCount() const;
  [[nodiscard]] bool hasBuyMark() const;
  [[nodiscard]] bool listIsNull() const { return !m_pantry || m_pantry->listIsNull(); }
  [[nodiscard]] int loadState() const { return m_pantry ? int(m_pantry->pagerState()) : 0; }
  [[nodiscard]] InventoryListModel* model() { return &m_model; }
  [[nodiscard]] InventoryListType listType() const { return listTypeOf(m_pageType); }

  // The marked items, sections in order (no group first), the last collected first.
  [[nodiscard]] QList<InventoryItem> selectList() const;

  Q_INVOKABLE void onEditClick();
  Q_INVOKABLE void toggleMark(const QString& uid);
  Q_INVOKABLE void toggleOpen(int sectionType, const QString& groupName, bool hasGroup);
  Q_INVOKABLE void allSelectOnClick(int sectionType, const QString& groupName, bool hasGroup);
  Q_INVOKABLE void setAllIsOpen(bool open);
  Q_INVOKABLE void setAllSelect(bool select);
  Q_INVOKABLE void allUnselect();
  // Gives the number of items put on the shopping list.
  Q_INVOKABLE int selectBuy();
  // The marked items' uids in selection order, for the plan drawer; the marks are cleared.
  Q_INVOKABLE QStringList selectPlan();
  // choice: the group picker's answer.
  Q_INVOKABLE void selectMove(const QVariant& choice);
  Q_INVOKABLE void selectUseUp();
  Q_INVOKABLE void delSelect();

  // The item menu.
  [[nodiscard]] Q_INVOKABLE QString itemName(const QString& uid) const;
  [[nodiscard]] Q_INVOKABLE InventoryItemHandle* itemHandle(const QString& uid) const;
  Q_INVOKABLE void deleteItem(const QString& uid);
  Q_INVOKABLE bool addItemToShopping(const QString& uid);
  Q_INVOKABLE void moveItem(const QString& uid, const QVariant& choice);
  // The head menu of a section: rename and delete are for group sections only.
  [[nodiscard]] Q_INVOKABLE QStringList headMenuItems(bool hasGroup) const;

Q_SIGNALS:
  void pantryChanged();
  void stateChanged();
  void listChanged();

private:
  void reload();
  void setEdit(bool on);
  InventoryShowInfo* findSection(int sectionType, const QString& groupName, bool hasGroup);

  // Runs a write of the pantry; a refused one is told and the list shows what is stored.
  template <typename Fn> bool store(Fn&& write);

  QPointer<InventoryController> m_pantry;
  QPointer<BuyTodoController> m_shopping;
  QPointer<DialogKit> m_dialogs;
  QPointer<SyncRequests> m_syncs;
  InventoryPageType m_pageType = InventoryPageType::inventoryPager;
  QString m_searchText;
  bool m_edit = false;
  InventoryListModel m_model;
};
