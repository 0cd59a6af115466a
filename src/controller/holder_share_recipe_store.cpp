/*
 * Answers recipe queries and inserts straight from the session's recipe holder, with no storage of
 * its own. After the holder is destroyed, the two id queries return an empty list, while inserting
 * and fetching throw through holder().
 */
#include "controller/holder_share_recipe_store.h"

#include "controller/recipe_controller.h"

#include <stdexcept>

HolderShareRecipeStore::HolderShareRecipeStore(RecipeController* recipes) : m_recipes(recipes) {}

RecipeController& HolderShareRecipeStore::holder() const {
  if (!m_recipes) throw std::runtime_error("the session's recipes are gone (signed out)");
  return *m_recipes;
}

// A throw from holder() is kept in the task and reaches whoever awaits it, not the plain caller.
QCoro::Task<void> HolderShareRecipeStore::insertRecipes(QList<RecipeInfo> recipes) {
  holder().insertRecipes(recipes);
  co_return;
}

QStringList HolderShareRecipeStore::allRecipeIds() const {
  QStringList ids;
  if (!m_recipes) return ids;
  ids.reserve(m_recipes->showRecipeList().size());
  for (const auto& row : m_recipes->showRecipeList()) ids << row->id;
  return ids;
}

QStringList HolderShareRecipeStore::recipeIdsNamed(const QString& name) const {
  QStringList ids;
  if (!m_recipes) return ids;
  for (const auto& row : m_recipes->showRecipeList()) {
    if (row->name == name) ids << row->id;
  }
  return ids;
}

QCoro::Task<QList<RecipeInfo>> HolderShareRecipeStore::getRecipes(QStringList uids) {
  co_return holder().getRecipes(uids);
}
