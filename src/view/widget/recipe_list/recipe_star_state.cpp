#include "recipe_star_state.h"

void RecipeStarState::setRecipeId(const QString& id) {
  if (m_recipeId == id) return;
  m_recipeId = id;
  Q_EMIT recipeIdChanged();
  follow();
}

void RecipeStarState::setIsStarred(bool value) {
  if (m_isStarred == value) return;
  m_isStarred = value;
  Q_EMIT isStarredChanged();
  follow();
}

void RecipeStarState::setRecipes(RecipeController* recipes) {
  if (m_recipes == recipes) return;
  if (m_recipes) disconnect(m_recipes, nullptr, this, nullptr);
  m_recipes = recipes;
  if (recipes) {
    connect(recipes, &RecipeController::recipeTodoStateChanged, this, [this](const QString& recipeId) {
      if (recipeId == m_recipeId) follow();
    });
    connect(recipes, &QObject::destroyed, this, [this] {
      // The holder goes before its QPointer clears: the star known when the list was loaded.
      m_recipes = nullptr;
      Q_EMIT recipesChanged();
      follow();
    });
  }
  Q_EMIT recipesChanged();
  follow();
}

void RecipeStarState::follow() {
  // A search hit that is no recipe (no uid) never follows the holder.
  const bool starred =
      m_recipes && !m_recipeId.isEmpty() ? m_recipes->isRecipeStarred(m_recipeId, m_isStarred) : m_isStarred;
  if (starred == m_starred) return;
  m_starred = starred;
  Q_EMIT starredChanged();
}
