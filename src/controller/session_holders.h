#pragma once

#include "controller/buy_todo_controller.h"
#include "controller/inventory_controller.h"
#include "controller/meal_time_controller.h"
#include "controller/plan_condition_controller.h"
#include "controller/plan_controller.h"
#include "controller/recipe_controller.h"
#include "controller/tag_controller.h"
#include "controller/tag_dialog_logic.h"

#include <QObject>

// The seven state holders of one session, built over one context and wired to each other;
// a session switch drops this object and builds a new one.
class SessionHolders : public QObject {
  Q_OBJECT
public:
  explicit SessionHolders(HolderContext context, QObject* parent = nullptr);

  // Loads every holder in the activation order: tags, recipes, plan conditions, plans,
  // shopping list, meal times, pantry.
  void loadAll();

  TagController tags;
  RecipeController recipes;
  PlanConditionController planConditions;
  MealTimeController mealTimes;
  PlanController plans;
  BuyTodoController buyTodo;
  InventoryController inventory;
  TagDialogLogic tagDialogs;
};
