#pragma once

#include "functionality/share/i_share_recipe_store.h"

#include <memory>

class RecipeController;

// Recipe files and exports over the session's recipe holder: what they store shows in every
// list at once. It holds the holder weakly, so it never keeps a signed-out session alive.
class HolderShareRecipeStore : public IShareRecipeStore {
public:
  explicit HolderShareRecipeStore(std::weak_ptr<RecipeController> recipes) : m_recipes(std::move(recipes)) {}
  QCoro::Task<void> insertRecipes(QList<RecipeInfo> recipes) override;
  [[nodiscard]] QStringList allRecipeIds() const override;
  QCoro::Task<QList<RecipeInfo>> getRecipes(QStringList uids) override;

private:
  std::shared_ptr<RecipeController> holder() const;
  std::weak_ptr<RecipeController> m_recipes;
};
