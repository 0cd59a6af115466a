/*
 * Builds the holders over one context, then links them by pointer in the constructor body, when
 * all members exist.
 */
#include "controller/session_holders.h"

SessionHolders::SessionHolders(HolderContext context, QObject* parent)
    : QObject(parent),
      tags(context),
      recipes(context),
      planConditions(context),
      mealTimes(context),
      plans(context),
      buyTodo(context),
      inventory(context),
      tagDialogs(tags, recipes) {
  tags.setRecipeController(&recipes);
  recipes.setTagController(&tags);
  planConditions.setTagController(&tags);
  planConditions.setMealTimeController(&mealTimes);
  mealTimes.setPlanController(&plans);
  plans.setMealTimeController(&mealTimes);
  plans.setRecipeController(&recipes);
  plans.setInventoryController(&inventory);
  buyTodo.setRecipeController(&recipes);
  buyTodo.setInventoryController(&inventory);
}

// The body runs before members are destroyed, so directly connected slots can still read the
// holders.
SessionHolders::~SessionHolders() { Q_EMIT ending(); }

// Plans load before meal times here, unlike the order of construction.
void SessionHolders::loadAll() {
  forEachHolder([](auto& holder) { holder.load(); });
}
