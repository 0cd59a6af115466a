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
//
// This is the one list of holders: the registration and removal at sign-in, sign-out and a
// user switch, the activation order and the sync's reload targets all walk forEachHolder,
// so a new holder is a member here and a line there.
class SessionHolders : public QObject {
  Q_OBJECT
public:
  explicit SessionHolders(HolderContext context, QObject* parent = nullptr);
  // Tells the session's watchers first, while every holder is still alive.
  ~SessionHolders() override;

  // Every state holder in the activation order: tags, recipes, plan conditions, plans,
  // shopping list, meal times, pantry.
  template <typename F> void forEachHolder(F&& visit) {
    visit(tags);
    visit(recipes);
    visit(planConditions);
    visit(plans);
    visit(buyTodo);
    visit(mealTimes);
    visit(inventory);
  }
  // The holders and the session's tag dialog state: what the session hands to screens.
  template <typename F> void forEachObject(F&& visit) {
    forEachHolder(visit);
    visit(tagDialogs);
  }

  // Loads every holder in the activation order.
  void loadAll();

  TagController tags;
  RecipeController recipes;
  PlanConditionController planConditions;
  MealTimeController mealTimes;
  PlanController plans;
  BuyTodoController buyTodo;
  InventoryController inventory;
  TagDialogLogic tagDialogs;

Q_SIGNALS:
  // The set is going (sign-out or another user); nothing may keep pointers to its members.
  void ending();
};

// The key a holder is known by outside C++ types (the sync's reload flags): its class name.
template <typename T> QString holderKey() { return QString::fromLatin1(T::staticMetaObject.className()); }
