#pragma once

#include "base/service/service_interface.h"
#include "data/info/recipe_info.h"

#include <QList>
#include <QStringList>

// What saving recipes of an opened file did besides storing them.
struct CookFileSaved {
  int skippedPictures = 0;  // pictures of the file that could not be read (left out)
  int alreadyHeld = 0;      // saved recipes the notebook held already (same uid, or same name and text)
};

// What recipe files and exports need of the session's recipe state holder.
class IShareRecipeStore : public ServiceInterface<IShareRecipeStore> {
public:
  virtual ~IShareRecipeStore() = default;
  // Stores new recipes as the user's "add recipe" does (stamped, shown first in the lists,
  // no tag links), all in one transaction: all of them or, when one fails, none. Storage
  // errors pass to the caller.
  virtual QCoro::Task<void> insertRecipes(QList<RecipeInfo> recipes) = 0;
  // The uids of all recipes in the holder's current order.
  [[nodiscard]] virtual QStringList allRecipeIds() const = 0;
  // The uids of the recipes whose name is exactly this one.
  [[nodiscard]] virtual QStringList recipeIdsNamed(const QString& name) const = 0;
  // The full recipes (with notes and tags) of the uids that load, in the given order.
  virtual QCoro::Task<QList<RecipeInfo>> getRecipes(QStringList uids) = 0;
};
