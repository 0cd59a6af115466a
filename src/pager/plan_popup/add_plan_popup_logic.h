#pragma once

#include "controller/recipe_controller.h"
#include "pager/mark_plan/plan_picker_model.h"
#include "pager/plan_popup/plan_add_date_pop_logic.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

#include <memory>

// The home plan card's quick add: a search over recipes, earlier plans and pantry names (the
// typed text itself offered too); a chosen hit goes on to the add-to-plan pop-up for its name.
// One per session, cleared at every opening.
class AddPlanPopupLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the session makes it")
  Q_PROPERTY(QString searchText READ searchText WRITE onChange NOTIFY searchTextChanged)
  Q_PROPERTY(PlanPickerModel* hits READ hits CONSTANT)
  Q_PROPERTY(QString chosenName READ chosenName NOTIFY chosenChanged)
  // The add-to-plan pop-up for the chosen hit; null while searching.
  Q_PROPERTY(PlanAddDatePopLogic* datePop READ datePop NOTIFY chosenChanged)
public:
  AddPlanPopupLogic(PlanController* plans, MealTimeController* mealTimes, RecipeController* recipes,
                    PlanAddMemory memory, QObject* parent = nullptr);

  [[nodiscard]] const QString& searchText() const { return m_searchText; }
  [[nodiscard]] PlanPickerModel* hits() { return &m_hits; }
  [[nodiscard]] QString chosenName() const { return m_chosenName; }
  [[nodiscard]] PlanAddDatePopLogic* datePop() const { return m_datePop.get(); }

  // The field changed: the hits of the new text (none for an empty one).
  Q_INVOKABLE void onChange(const QString& text);
  // A hit tapped: its name, recipe and servings factor go to the add-to-plan pop-up.
  Q_INVOKABLE void selectRecipe(int index);
  // Back to an empty search (every opening, and after an add).
  Q_INVOKABLE void reselectPlan();

Q_SIGNALS:
  void searchTextChanged();
  void chosenChanged();

private:
  QPointer<PlanController> m_plans;
  QPointer<MealTimeController> m_mealTimes;
  QPointer<RecipeController> m_recipes;
  PlanAddMemory m_memory;
  QString m_searchText;
  PlanPickerModel m_hits;
  QString m_chosenName;
  std::unique_ptr<PlanAddDatePopLogic> m_datePop;
};
