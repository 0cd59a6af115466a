/*
 * Turns typing and chip taps in the search drawer into calls on the plan tab logic, which holds
 * the list being shown. Typed text goes through the named debounce to searchOnChange1, which
 * either searches or returns to the full list. Pantry choices take a longer path: they reload the
 * inventory filter, whose openChip signal comes back to tagInventoryOnClick, and that runs the
 * recipe search and hands over the result. The collaborators are held as QPointers and may be
 * absent, so they are tested before use.
 */
#include "pager/mark_plan/search_draw_controller.h"

#include "base/task/unhandled_task_error.h"
#include "pager/mark_plan/plan_tab_routes.h"

using namespace Qt::StringLiterals;

SearchDrawController::SearchDrawController(QObject* parent) : QObject(parent) {}

void SearchDrawController::setMarkPlan(MarkPlanPageLogic* markPlan) {
  if (markPlan == m_markPlan) return;
  m_markPlan = markPlan;
  Q_EMIT inputsChanged();
}

void SearchDrawController::setPlans(PlanController* plans) {
  if (plans == m_plans) return;
  m_plans = plans;
  Q_EMIT inputsChanged();
}

void SearchDrawController::setInventory(SearchSelectInventoryLogic* inventory) {
  if (inventory == m_inventory) return;
  // The old filter is disconnected while m_inventory still points to it; otherwise its openChip
  // would keep arriving with chip ids the new filter does not know.
  if (m_inventory) disconnect(m_inventory, nullptr, this, nullptr);
  m_inventory = inventory;
  // A new filter opens its all chip once its chips are there.
  if (inventory)
    connect(inventory, &SearchSelectInventoryLogic::openChip, this, &SearchDrawController::tagInventoryOnClick);
  Q_EMIT inputsChanged();
}

void SearchDrawController::setPantry(InventoryController* pantry) {
  if (pantry == m_pantry) return;
  m_pantry = pantry;
  Q_EMIT inputsChanged();
}

void SearchDrawController::setState(bool searching, bool clearButton) {
  if (searching == m_searching && clearButton == m_clearButton) return;
  m_searching = searching;
  m_clearButton = clearButton;
  Q_EMIT stateChanged();
}

void SearchDrawController::searchOnChange(const QString& text) {
  if (text == m_searchText) return;
  m_searchText = text;
  Q_EMIT searchTextChanged();
  if (!m_inInput) {
    m_inInput = true;
    Q_EMIT stateChanged();
  }
  // The two timers have separate names, so the search does not wait for the typing flag. With
  // changes at 0 and 30 ms, the text is handled at about 80 ms and inInput drops at about 230 ms.
  m_debounce.call(u"isInInput"_s, kTypingMs, [this] {
    m_inInput = false;
    Q_EMIT stateChanged();
  });
  m_debounce.call(u"search_input"_s, kSearchSettleMs, [this] { searchOnChange1(); });
}

void SearchDrawController::searchOnChange1() {
  if (!m_searchText.isEmpty()) {
    setState(true, true);
    search(m_searchText);
    return;
  }
  setState(false, false);
  // When the full list is already showing, an emptied field neither resets it nor asks for the
  // focus back.
  if (m_markPlan && m_markPlan->listType() == SearchListType::All) return;
  onAllClick(true);
  Q_EMIT focusField();
}

void SearchDrawController::search(const QString& text) {
  if (!m_markPlan) return;
  // The same text is skipped only while its results are still the list. Once another list type has
  // taken over, submitting that text searches again.
  if (m_lastSearched == text && m_markPlan->listType() == SearchListType::SEARCH) return;
  m_lastSearched = text;
  QList<SearchRecipeInfo> hits;
  if (m_search) hits = m_search(text);
  else if (m_plans) hits = m_plans->searchPlanRecipeByText(text);
  // A result for a text the field no longer holds is not shown: the newer text's search is.
  if (text != m_searchText) return;
  m_markPlan->showSearch(text, hits);
}

void SearchDrawController::onSearchEditingComplete() {
  if (m_markPlan && m_lastSearched == m_searchText && m_markPlan->listType() == SearchListType::SEARCH) {
    Q_EMIT m_markPlan->jumpToTop();
    return;
  }
  m_debounce.fire(u"search_input"_s);
  search(m_searchText);
  Q_EMIT unfocusField();
}

void SearchDrawController::searchClear() {
  Q_EMIT unfocusField();
  setState(false, false);
  m_lastSearched.reset();
  if (!m_searchText.isEmpty()) {
    // The text is emptied before the signal, so a field that writes the empty value back through
    // searchOnChange finds no change and starts no timers.
    m_searchText.clear();
    Q_EMIT searchTextChanged();
  }
  onAllClick(true);
}

void SearchDrawController::onAllClick(bool keepOpen) {
  if (m_markPlan) m_markPlan->initSearchInfo();
  if (!keepOpen) Q_EMIT closeDrawer();
}

void SearchDrawController::onAllRandomClick() {
  Q_EMIT unfocusField();
  if (m_markPlan) m_markPlan->onRandomSearchInfo();
  Q_EMIT closeDrawer();
}

void SearchDrawController::onTodoClick() {
  Q_EMIT unfocusField();
  if (m_markPlan) m_markPlan->onTodoClick();
  Q_EMIT closeDrawer();
}

void SearchDrawController::tagClick(const QString& tagUid) {
  Q_EMIT unfocusField();
  if (m_markPlan) m_markPlan->tagClick(tagUid);
  Q_EMIT closeDrawer();
}

void SearchDrawController::onAllInventoryClick() {
  Q_EMIT unfocusField();
  // The field keeps its text here, so the clear button keeps its state while searching goes off.
  setState(false, m_clearButton);
  if (m_markPlan) m_markPlan->onInventoryAll();
  Q_EMIT closeDrawer();
}

void SearchDrawController::onUseInventoryClick() {
  Q_EMIT unfocusField();
  if (m_markPlan) Q_EMIT m_markPlan->jumpToTop();
  Q_EMIT closeDrawer();
  if (!m_inventory) return;
  if (m_inventory->filterType() == SearchSelectInventoryType::all) {
    m_inventory->clear();
    onAllClick();
    return;
  }
  setState(false, m_clearButton);
  // Loading has to be shown before reload: reload emits openChip before it returns, and the
  // recipes that tagInventoryOnClick then shows would otherwise be replaced by the loading state.
  if (m_markPlan) m_markPlan->showInventoryLoading();
  m_inventory->reload(m_pantry ? m_pantry->allSearchUidList() : QStringList(), SearchSelectInventoryType::all);
}

void SearchDrawController::onSelectInventoryClick() {
  Q_EMIT unfocusField();
  if (m_markPlan) Q_EMIT m_markPlan->jumpToTop();
  if (m_inventory && m_inventory->filterType() == SearchSelectInventoryType::select) {
    m_inventory->clear();
    onAllClick();
    return;
  }
  // The lambda captures nothing and takes both pointers as parameters, because parameters are
  // copied into the coroutine frame while captures would die with the temporary lambda. self is
  // tested after the wait, since the controller may be gone once the page closes.
  runDetached([](QPointer<SearchDrawController> self, QPointer<Navigator> navigator) -> QCoro::Task<void> {
    auto picked = plan_tab_routes::pickFromPantry(navigator);
    co_await std::move(picked);
    // The pick (if any) is the filter by now: the drawer draws it.
    if (self && self->m_markPlan) Q_EMIT self->m_markPlan->resultChanged();
  }(this, m_navigator));
}

void SearchDrawController::reloadSelectInventory(const QStringList& uids) {
  if (m_inventory) m_inventory->reload(uids, SearchSelectInventoryType::select);
}

void SearchDrawController::tagInventoryOnClick(int chipId) {
  if (!m_inventory || !m_markPlan) return;
  if (isSelectInventory(chipId)) {
    onAllClick();
    return;
  }
  const SearchShowInventoryInfo* chip = m_inventory->chip(chipId);
  if (!chip) return;
  // These values are copied out because chip points into the model's rows, and setChipCount below
  // replaces those rows.
  const QString query = chip->query;
  const QString name = chip->showName();
  const bool all = chip->isAll;
  const QList<RecipeInfo> recipes =
      m_markPlan->recipes() ? m_markPlan->recipes()->searchRecipe(query, true) : QList<RecipeInfo>();
  m_inventory->setChipCount(chipId, int(recipes.size()));
  // Each card names the filter's foods that its recipe uses.
  QStringList foods;
  for (const SearchShowInventoryInfo& c : m_inventory->chipList())
    if (!c.isAll && c.name && !c.name->isEmpty()) foods << *c.name;
  m_markPlan->showInventoryRecipes(chipId, name, all ? QString() : query, recipes, foods);
  Q_EMIT closeDrawer();
}

bool SearchDrawController::isSelectInventory(int chipId) const {
  // Chip ids start at 1, so 0 never counts as chosen, even if chosenInventoryChip() returns 0 too.
  return m_markPlan && chipId != 0 && m_markPlan->chosenInventoryChip() == chipId;
}

void SearchDrawController::expiringListSearch() {
  Q_EMIT unfocusField();
  QStringList uids;
  if (m_pantry)
    for (const InventoryItem& item : m_pantry->expiringShowInfo().dataList) uids << item->uid;
  if (m_inventory) m_inventory->reload(uids, SearchSelectInventoryType::select);
  Q_EMIT planTabWanted();
}
