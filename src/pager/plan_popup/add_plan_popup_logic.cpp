/*
 * Turns typed text into picker rows, and a picked row into a second logic object that asks for the
 * day and meal time. Each change of text replaces the rows; picking one builds a PlanAddRequest
 * and keeps the new object in m_datePop until the search is reset.
 */
#include "pager/plan_popup/add_plan_popup_logic.h"

using namespace Qt::StringLiterals;

AddPlanPopupLogic::AddPlanPopupLogic(PlanController* plans, MealTimeController* mealTimes, RecipeController* recipes,
                                     PlanAddMemory memory, QObject* parent)
    : QObject(parent), m_plans(plans), m_mealTimes(mealTimes), m_recipes(recipes), m_memory(std::move(memory)) {}

void AddPlanPopupLogic::onChange(const QString& text) {
  if (text == m_searchText) return;
  m_searchText = text;
  Q_EMIT searchTextChanged();
  if (text.isEmpty() || !m_plans) {
    m_hits.setRows({});
    return;
  }
  const QList<SearchRecipeInfo> found = m_plans->searchPlanRecipeByText(text);
  // Only the hits of the text the field still holds are shown.
  if (text != m_searchText) return;
  QList<PlanPickerRow> rows;
  for (const SearchRecipeInfo& hit : found) rows << PlanPickerRow::ofHit(hit);
  m_hits.setRows(std::move(rows));
}

void AddPlanPopupLogic::selectRecipe(int index) {
  if (index < 0 || index >= m_hits.rows().size()) return;
  const PlanPickerRow& hit = m_hits.rows().at(index);
  PlanAddRequest request;
  request.mode = PlanModifyActivity::add;
  request.name = hit.name;
  // A hit without a row leaves recipeId unset, so it is planned by name alone with weight 1, and
  // the note choice can be offered for it.
  const QString id = hit.row ? hit.row->id : QString();
  if (!id.isEmpty()) request.recipeId = id;
  // A recipe no longer there plans with factor 1.
  request.weight = m_recipes && !id.isEmpty() ? m_recipes->planPeopleDouble(id) : 1.0;
  request.noteOption = true;
  request.analyticsSource = u"plan"_s;
  m_chosenName = hit.name;
  m_datePop = std::make_unique<PlanAddDatePopLogic>(m_plans.data(), m_mealTimes.data(), std::move(request), m_memory);
  Q_EMIT chosenChanged();
}

// The text is cleared directly, not through onChange, so the rows have to be emptied here too.
// searchTextChanged goes out only if there was text, chosenChanged on every call.
void AddPlanPopupLogic::reselectPlan() {
  m_chosenName.clear();
  m_datePop.reset();
  if (!m_searchText.isEmpty()) {
    m_searchText.clear();
    Q_EMIT searchTextChanged();
  }
  m_hits.setRows({});
  Q_EMIT chosenChanged();
}
