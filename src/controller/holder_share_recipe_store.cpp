#include "controller/holder_share_recipe_store.h"

#include "controller/recipe_controller.h"

#include <stdexcept>

std::shared_ptr<RecipeController> HolderShareRecipeStore::holder() const {
  auto recipes = m_recipes.lock();
  if (!recipes) throw std::runtime_error("the session's recipes are gone (signed out)");
  return recipes;
}

QCoro::Task<void> HolderShareRecipeStore::insertRecipes(QList<RecipeInfo> recipes) {
  holder()->insertRecipes(recipes);
  co_return;
}

QStringList HolderShareRecipeStore::allRecipeIds() const {
  QStringList ids;
  const auto recipes = m_recipes.lock();
  if (!recipes) return ids;
  ids.reserve(recipes->showRecipeList().size());
  for (const auto& row : recipes->showRecipeList()) ids << row->id;
  return ids;
}

QCoro::Task<QList<RecipeInfo>> HolderShareRecipeStore::getRecipes(QStringList uids) {
  co_return holder()->getRecipes(uids);
}
