#pragma once

#include "base/service/service_interface.h"
#include "data/info/show_recipe_info.h"

#include <QList>

// Where recipe lists get their display rows; pages read through it so their tests can hand
// in rows without a database.
class ShowRecipeSource : public ServiceInterface<ShowRecipeSource> {
public:
  virtual ~ShowRecipeSource() = default;
  // Every recipe, last opened first.
  [[nodiscard]] virtual QList<ShowRecipeInfo> allShowRecipes() = 0;
};

// The rows of the signed-in user's database; none while no database is held.
class DaoShowRecipeSource : public ShowRecipeSource {
public:
  [[nodiscard]] QList<ShowRecipeInfo> allShowRecipes() override;
};
