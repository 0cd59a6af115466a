#pragma once

#include "base/service/service_interface.h"
#include "data/info/recipe_file_info_v1.h"
#include "data/info/recipe_info.h"

#include <QList>

// The screens that show what an opened recipe file holds; each task completes when the page
// closes. Pictures "img\name" of the page are read from pictureFolder + "/" + name.
class ICookFilePages : public ServiceInterface<ICookFilePages> {
public:
  virtual ~ICookFilePages() = default;
  // One recipe: the detail page for a recipe read from a file, under a fresh page id.
  virtual QCoro::Task<void> openSingleCookFile(RecipeInfo recipe, QString pageId, QString pictureFolder) = 0;
  // Several recipes: the recipe-file list page.
  virtual QCoro::Task<void> openCookFileList(QList<RecipeFileInfoV1> recipes, QString pictureFolder) = 0;
};
