#pragma once

#include "view/services/page_input.h"

#include "controller/plan_controller.h"
#include "pager/mark_plan/mark_plan_page_logic.h"
#include "pager/mark_plan/named_debounce.h"
#include "pager/mark_plan/search_select_inventory_logic.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include <optional>

// The plan tab's search drawer for a session: the one search text that the drawer's field and
// the narrow bottom bar share, its settling and the search it starts, and the chips' choices.
// What the picker shows is the plan tab logic's.
class SearchDrawController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the session makes it")
  // Inputs.
  Q_PROPERTY(MarkPlanPageLogic* markPlan READ markPlan WRITE setMarkPlan NOTIFY inputsChanged)
  Q_PROPERTY(PlanController* plans READ plans WRITE setPlans NOTIFY inputsChanged)
  Q_PROPERTY(SearchSelectInventoryLogic* inventory READ inventory WRITE setInventory NOTIFY inputsChanged)
  Q_PROPERTY(InventoryController* pantry READ pantry WRITE setPantry NOTIFY inputsChanged)
  Q_PROPERTY(Navigator* navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
  // The field's text; every change settles before it searches.
  Q_PROPERTY(QString searchText READ searchText WRITE searchOnChange NOTIFY searchTextChanged)
  // Outputs.
  Q_PROPERTY(bool searching READ searching NOTIFY stateChanged)
  Q_PROPERTY(bool clearButton READ clearButton NOTIFY stateChanged)
  Q_PROPERTY(bool inInput READ inInput NOTIFY stateChanged)
public:
  static constexpr int kSearchSettleMs = 50;
  static constexpr int kTypingMs = 200;

  explicit SearchDrawController(QObject* parent = nullptr);

  [[nodiscard]] MarkPlanPageLogic* markPlan() const { return m_markPlan; }
  void setMarkPlan(MarkPlanPageLogic* markPlan);
  [[nodiscard]] PlanController* plans() const { return m_plans; }
  void setPlans(PlanController* plans);
  [[nodiscard]] SearchSelectInventoryLogic* inventory() const { return m_inventory; }
  void setInventory(SearchSelectInventoryLogic* inventory);
  [[nodiscard]] InventoryController* pantry() const { return m_pantry; }
  void setPantry(InventoryController* pantry);
  SAVORLARK_PAGE_INPUT(Navigator, navigator, setNavigator)
  // The search (the plan holder's unless a test sets one).
  void setSearch(std::function<QList<SearchRecipeInfo>(const QString&)> search) { m_search = std::move(search); }
  [[nodiscard]] NamedDebounce& debounce() { return m_debounce; }

  [[nodiscard]] const QString& searchText() const { return m_searchText; }
  [[nodiscard]] bool searching() const { return m_searching; }
  [[nodiscard]] bool clearButton() const { return m_clearButton; }
  [[nodiscard]] bool inInput() const { return m_inInput; }

  // A change of the field: typing for 200 ms, and the text that stands 50 ms after the last
  // change is handled.
  Q_INVOKABLE void searchOnChange(const QString& text);
  // The field's submit: the active search only scrolls to the top; another text searches.
  Q_INVOKABLE void onSearchEditingComplete();
  // The clear button: all recipes, the drawer kept open.
  Q_INVOKABLE void searchClear();
  // All recipes; the drawer closes unless keepOpen.
  Q_INVOKABLE void onAllClick(bool keepOpen = false);
  Q_INVOKABLE void onAllRandomClick();
  Q_INVOKABLE void onTodoClick();
  Q_INVOKABLE void tagClick(const QString& tagUid);
  Q_INVOKABLE void onAllInventoryClick();
  void search(const QString& text);

  // The pantry filter. The use-pantry chip: every item not used up, or off again.
  Q_INVOKABLE void onUseInventoryClick();
  // The pick-from-pantry chip: the pantry's pick page, or off again while a pick is the filter.
  Q_INVOKABLE void onSelectInventoryClick();
  // The pantry's pick page hands its pick over: the pick becomes the filter.
  Q_INVOKABLE void reloadSelectInventory(const QStringList& uids);
  // A chip of the filter: the recipes for its text; the chosen chip again, all recipes.
  Q_INVOKABLE void tagInventoryOnClick(int chipId);
  [[nodiscard]] Q_INVOKABLE bool isSelectInventory(int chipId) const;
  // The pantry's expiring items become the filter and the plan tab shows their recipes.
  Q_INVOKABLE void expiringListSearch();

Q_SIGNALS:
  void inputsChanged();
  void searchTextChanged();
  void stateChanged();
  // The drawer closes when it lies over the page.
  void closeDrawer();
  // The drawer's field drops the keyboard / takes it back.
  void unfocusField();
  void focusField();
  // The main window switches to the plan tab.
  void planTabWanted();

private:
  void searchOnChange1();
  void setState(bool searching, bool clearButton);

  QPointer<MarkPlanPageLogic> m_markPlan;
  QPointer<PlanController> m_plans;
  QPointer<SearchSelectInventoryLogic> m_inventory;
  QPointer<InventoryController> m_pantry;
  QPointer<Navigator> m_navigator;
  std::function<QList<SearchRecipeInfo>(const QString&)> m_search;
  NamedDebounce m_debounce;
  QString m_searchText;
  std::optional<QString> m_lastSearched;
  bool m_searching = false;
  bool m_clearButton = false;
  bool m_inInput = false;
};
