#pragma once

#include "data/info/recipe_info.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

class IShareRecipeStore;

// The save of recipes from an opened recipe file into the user's collection, for the pages
// that show an open file: made once by the window's services and handed as a typed input
// (`saver: CookFileSaver`), so a page reaches neither the session's folders nor its picture
// store itself. What a save does is CBFileHelp::saveCookFileRecipes's.
class CookFileSaver : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // The number of pictures skipped; throws as the save does. recipes stays the caller's
  // until the task ends.
  QCoro::Task<int> save(QList<RecipeInfo>& recipes, QString pictureFolder, std::shared_ptr<IShareRecipeStore> store,
                        std::function<void(int done)> progress) const;
};
