#pragma once

#include "view/services/page_input.h"
#include "controller/buy_todo_controller.h"
#include "pager/buy_todo/buy_todo_entry_model.h"
#include "pager/buy_todo/todo_food_group_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include "app/shell/main_shell_ports.h"
#include "base/service/telemetry.h"
#include "controller/inventory_controller.h"
#include "view/kit/dialog_kit.h"

class BuyTodoSheets;

// The shopping list page: the edit mode, the button states and the actions of its two
// views (by ingredient, by recipe). It follows the holder's own announcements; every change
// goes through the holder, which saves it.
class BuyTodoPagerLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(BuyTodoController* shopping READ shopping WRITE setShopping NOTIFY inputsChanged REQUIRED)
  // The pantry: the unit suggestions of the add sheet and the card's pantry amounts.
  Q_PROPERTY(InventoryController* pantry READ pantry WRITE setPantry NOTIFY inputsChanged)
  Q_PROPERTY(DialogKit* kit READ kit WRITE setKit NOTIFY inputsChanged)
  // The navigator.
  Q_PROPERTY(MainShellPorts* ports READ ports WRITE setPorts NOTIFY inputsChanged)
  // Where the page's view is recorded.
  Q_PROPERTY(Telemetry* telemetry READ telemetry WRITE setTelemetry NOTIFY inputsChanged)
  // Opened in edit mode: the page stays in it and offers no add or edit button.
  Q_PROPERTY(bool openedInEdit READ openedInEdit WRITE setOpenedInEdit NOTIFY editChanged)
  Q_PROPERTY(bool isEdit READ isEdit NOTIFY editChanged)
  Q_PROPERTY(bool isTypeFood READ isTypeFood NOTIFY listChanged)
  Q_PROPERTY(bool isExistDone READ isExistDone NOTIFY listChanged)
  Q_PROPERTY(bool isListEmpty READ isListEmpty NOTIFY listChanged)
  // The stored list could not be read: the page says so instead of showing it empty.
  Q_PROPERTY(bool hasError READ hasError NOTIFY listChanged)
  Q_PROPERTY(TodoFoodGroupModel* foodModel READ foodModel CONSTANT)
  Q_PROPERTY(BuyTodoEntryModel* entryModel READ entryModel CONSTANT)
  // The groups as plain rows, for the drag-to-sort list of edit mode.
  Q_PROPERTY(QVariantList groupList READ groupList NOTIFY listChanged)
public:
  explicit BuyTodoPagerLogic(QObject* parent = nullptr);
  ~BuyTodoPagerLogic() override;

  [[nodiscard]] BuyTodoController* shopping() const { return m_shopping; }
  void setShopping(BuyTodoController* shopping);
  [[nodiscard]] InventoryController* pantry() const { return m_pantry; }
  void setPantry(InventoryController* pantry);
  [[nodiscard]] DialogKit* kit() const { return m_kit; }
  void setKit(DialogKit* kit);
  SAVORLARK_PAGE_INPUT(MainShellPorts, ports, setPorts)
  SAVORLARK_PAGE_INPUT(Telemetry, telemetry, setTelemetry)
  [[nodiscard]] bool openedInEdit() const { return m_openedInEdit; }
  void setOpenedInEdit(bool on);
  [[nodiscard]] bool isEdit() const { return m_isEdit; }
  [[nodiscard]] bool isTypeFood() const { return m_shopping && m_shopping->isTypeFood(); }
  [[nodiscard]] bool isExistDone() const { return m_shopping && m_shopping->isExistDone(); }
  [[nodiscard]] bool isListEmpty() const { return !m_shopping || m_shopping->buyTodoInfoList().isEmpty(); }
  [[nodiscard]] bool hasError() const { return m_shopping && m_shopping->pagerState() == PagerState::error; }
  [[nodiscard]] TodoFoodGroupModel* foodModel() { return &m_foodModel; }
  [[nodiscard]] BuyTodoEntryModel* entryModel() { return &m_entryModel; }
  [[nodiscard]] QVariantList groupList() const;

  // --- the page's own controls ---
  Q_INVOKABLE void add();
  Q_INVOKABLE void toggleEdit();
  Q_INVOKABLE void clearAll();
  Q_INVOKABLE void clearDone();
  Q_INVOKABLE void share();
  // The first frame is drawn: the analytics view of the shopping surface.
  Q_INVOKABLE void viewed();

  // --- the by-ingredient rows, named by position ---
  Q_INVOKABLE void groupTapped(int position);
  Q_INVOKABLE void groupOpenToggled(int position);
  // The transfer sheet's cells select instead; nothing is saved.
  Q_INVOKABLE void groupSelectToggled(int position);
  Q_INVOKABLE void groupReordered(int from, int to);
  // The group menu's entries: "添加" (a new line of the name) and "修改" (the group sheet).
  [[nodiscard]] Q_INVOKABLE QString groupName(int position) const;
  Q_INVOKABLE void addToGroup(int position);
  Q_INVOKABLE void modifyGroup(int position);
  Q_INVOKABLE void memberTapped(qint64 key);

  // --- the by-recipe rows, named by line keys ---
  Q_INVOKABLE void lineTapped(qint64 key);
  Q_INVOKABLE void recipeTapped(qint64 key);
  Q_INVOKABLE void renameRecipe(qint64 key);
  // The edit sheet of one line (long press, right click, or a tap in edit mode).
  Q_INVOKABLE void editLine(qint64 key);

  // --- pages of other screens ---
  Q_INVOKABLE void openPager(bool edit);
  Q_INVOKABLE void openRecipeAddToTodo();
  Q_INVOKABLE void openPantryPick();
  // Bought groups to the pantry (the transfer sheet).
  Q_INVOKABLE void openTodoAddToInventory();

Q_SIGNALS:
  void inputsChanged();
  void editChanged();
  void listChanged();

protected:
  virtual void rebuild();
  BuyTodoSheets& sheets();

  QPointer<BuyTodoController> m_shopping;
  QPointer<InventoryController> m_pantry;

private:
  TodoFoodGroupInfo* groupAt(int position) const;
  // Runs a write of the list; a refused one is told on the kit and the list shows as stored.
  template <typename Fn> void store(Fn&& write);

  QPointer<DialogKit> m_kit;
  QPointer<MainShellPorts> m_ports;
  QPointer<Telemetry> m_telemetry;
  BuyTodoSheets* m_sheets = nullptr;
  bool m_openedInEdit = false;
  bool m_isEdit = false;
  bool m_viewed = false;
  TodoFoodGroupModel m_foodModel;
  BuyTodoEntryModel m_entryModel;
};

// The home shopping card: the page's row actions, the title row's delete button (acting only
// while done lines exist) and the menu by list state. Its rows are mapped when the card asks.
class BuyTodoCardLogic : public BuyTodoPagerLogic {
  Q_OBJECT
  QML_ELEMENT
  // Body rows: two groups per row by ingredient, one entry per row by recipe.
  Q_PROPERTY(int rowCount READ rowCount NOTIFY listChanged)
public:
  explicit BuyTodoCardLogic(QObject* parent = nullptr);

  [[nodiscard]] int rowCount() const { return m_shopping ? cardRowCount(*m_shopping) : 0; }
  static int cardRowCount(BuyTodoController& shopping);
  // By ingredient: the (one or two) group cells of a body row.
  [[nodiscard]] Q_INVOKABLE QVariantList cardCells(int row) const;
  // By recipe: the entry of a body row.
  [[nodiscard]] Q_INVOKABLE QVariantMap cardEntry(int row) const;
  [[nodiscard]] Q_INVOKABLE QStringList menuItems() const;
  Q_INVOKABLE void menuChosen(const QString& label);
  Q_INVOKABLE void deleteTapped();
  Q_INVOKABLE void deleteLongPressed();
};
