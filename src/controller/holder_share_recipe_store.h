#pragma once

#include "functionality/share/i_share_recipe_store.h"

#include <QPointer>

class RecipeController;

// Recipe files and exports over the session's recipe holder: what they store shows in every
// list at once. It follows the holder without owning it, so it never keeps a signed-out
// session alive.
class HolderShareRecipeStore : public IShareRecipeStore {
public:
  explicit HolderShareRecipeStore(RecipeController* recipes);
  QCoro::Task<void> insertRecipes(QList<RecipeInfo> recipes) override;
  [[nodiscard]] QStringList allRecipeIds() const override;
  [[nodiscard]] QStringList recipeIdsNamed(const QString& name) const override;
  QCoro::Task<QList<RecipeInfo>> getRecipes(QStringList uids) override;

private:
  RecipeController& holder() const;
  QPointer<RecipeController> m_recipes;
};
