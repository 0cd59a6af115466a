#pragma once

#include "functionality/share/i_cook_file_pages.h"

// Shows what an opened recipe file holds. Until the recipe-file detail and list screens are
// built, each opens the coming-soon page under its route name and completes when it closes.
class StandInCookFilePages : public ICookFilePages {
public:
  static inline const QString kSingleRoute = QStringLiteral("/cook_file_detail");
  static inline const QString kListRoute = QStringLiteral("/cook_file_list");

  QCoro::Task<void> openSingleCookFile(RecipeInfo recipe, QString pageId, QString pictureFolder) override;
  QCoro::Task<void> openCookFileList(QList<RecipeFileInfoV1> recipes, QString pictureFolder) override;
};
