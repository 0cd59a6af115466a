#include "pager/mark_plan/search_draw_controller.h"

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
  if (m_markPlan && m_markPlan->listType() == SearchListType::All) return;
  onAllClick(true);
  Q_EMIT focusField();
}

void SearchDrawController::search(const QString& text) {
  if (!m_markPlan) return;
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
  setState(false, m_clearButton);
  if (m_markPlan) m_markPlan->onInventoryAll();
  Q_EMIT closeDrawer();
}
