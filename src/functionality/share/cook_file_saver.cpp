/*
 * Passes a page's save on to CBFileHelp and returns its task directly; recipes travels by
 * reference, so the caller's list must outlive the task.
 */
#include "functionality/share/cook_file_saver.h"

#include "functionality/share/cb_file_help.h"

QCoro::Task<CookFileSaved> CookFileSaver::save(QList<RecipeInfo>& recipes, QString pictureFolder,
                                     std::shared_ptr<IShareRecipeStore> store,
                                     std::function<void(int done)> progress) const {
  return CBFileHelp::saveCookFileRecipes(recipes, std::move(pictureFolder), std::move(store), std::move(progress));
}
