#pragma once

#include "data/info/recipe_info.h"
#include "functionality/share/i_share_recipe_store.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>


// The save of recipes from an opened recipe file into the user's collection, for the pages
// that show an open file: made once by the window's services and handed as a typed input
// (`saver: CookFileSaver`), so a page reaches neither the session's folders nor its picture
// store itself. What a save does is CBFileHelp::saveCookFileRecipes's.
class CookFileSaver : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // The pictures skipped and the recipes held already; throws as the save does. recipes stays the caller's
  // until the task ends.
  QCoro::Task<CookFileSaved> save(QList<RecipeInfo>& recipes, QString pictureFolder, std::shared_ptr<IShareRecipeStore> store,
                        std::function<void(int done)> progress) const;
};
