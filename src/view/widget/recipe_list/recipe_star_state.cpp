#include "recipe_star_state.h"

#include "base/service/service_registry.h"
#include "controller/recipe_controller.h"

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

void RecipeStarState::refreshedWith(const QString& id) {
  if (m_recipeId.isEmpty() || id != RecipeController::todoStateId(m_recipeId)) return;
  const bool before = m_starred;
  update();
  if (before != m_starred) Q_EMIT starredChanged();
}

void RecipeStarState::update() {
  // A search hit that is no recipe (no uid) never follows the holder.
  std::shared_ptr<RecipeController> controller;
  if (!m_recipeId.isEmpty()) {
    try {
      controller = ServiceRegistry::global().find<RecipeController>();
    } catch (const std::exception&) {
      // No holder yet (no signed-in user): the star known when the list was loaded serves.
    }
  }
  m_starred = controller ? controller->isRecipeStarred(m_recipeId, m_isStarred) : m_isStarred;
}
