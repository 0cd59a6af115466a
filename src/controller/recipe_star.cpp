/*
 * Takes one clock reading for a star, or nullopt to clear it, and both stores and returns that
 * value.
 */
#include "controller/recipe_star.h"

#include "controller/recipe_controller.h"

std::optional<MicroTime> starRecipe(RecipeController& recipes, const QString& recipeId, bool starred) {
  const std::optional<MicroTime> time = starred ? std::optional(MicroTime::now()) : std::nullopt;
  recipes.updateRecipeTodo(recipeId, time);
  return time;
}
