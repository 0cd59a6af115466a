#include "controller/show_recipe_source.h"

#include "data/db/dao_factory.h"
#include "data/db/db_error.h"

QList<ShowRecipeInfo> DaoShowRecipeSource::allShowRecipes() {
  try {
    return DaoFactory::instance().recipeDao().queryAllShowRecipe();
  } catch (const NoDatabaseError&) {
    // Before sign-in (or between sessions) a list is simply empty.
    return {};
  }
}
