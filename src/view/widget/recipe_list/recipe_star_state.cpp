#include "recipe_star_state.h"

void RecipeStarState::setRecipeId(const QString& id) {
  if (m_recipeId == id) return;
  m_recipeId = id;
  update();
  Q_EMIT starredChanged();
}

void RecipeStarState::setIsStarred(bool value) {
  if (m_isStarred == value) return;
  m_isStarred = value;
  update();
  Q_EMIT starredChanged();
}

void RecipeStarState::setRecipes(RecipeController* recipes) {
  if (m_recipes == recipes) return;
  if (m_recipes) disconnect(m_recipes, nullptr, this, nullptr);
  m_recipes = recipes;
  if (recipes) {
    connect(recipes, &RecipeController::recipeTodoStateChanged, this, [this](const QString& recipeId) {
      if (recipeId == m_recipeId) follow();
    });
    connect(recipes, &QObject::destroyed, this, &RecipeStarState::follow);
  }
  update();
  Q_EMIT starredChanged();
}

void RecipeStarState::follow() {
  const bool before = m_starred;
  update();
  if (before != m_starred) Q_EMIT starredChanged();
}

void RecipeStarState::update() {
  // A search hit that is no recipe (no uid) never follows the holder.
  m_starred = m_recipes && !m_recipeId.isEmpty() ? m_recipes->isRecipeStarred(m_recipeId, m_isStarred) : m_isStarred;
}
