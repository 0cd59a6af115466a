/*
 * Turns the contents of a recipe file into navigator routes. A single recipe goes to the detail
 * page with a map of arguments, while file entries are first converted to recipes and handed to
 * the list page in one variant. Both opens then wait for the pushed route to end and drop its
 * result.
 */
#include "app/navigation/app_cook_file_pages.h"

#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"

using namespace Qt::StringLiterals;

QUrl AppCookFilePages::listPage() { return AppPage::modulePage(u"pager/cb/CBRecipeListPage.qml"_s); }

QUrl AppCookFilePages::detailPage() { return AppPage::recipeDetailsPage(); }

QVariantMap AppCookFilePages::detailArguments(const RecipeInfo& recipe, const QString& pageId,
                                              const QString& pictureFolder, DetailMode mode) {
  return {{u"recipeId"_s, pageId},
          {u"cookFileRecipe"_s, QVariant::fromValue(recipe)},
          {u"mode"_s, mode == DetailMode::singleCookFile ? u"singleCookFile"_s : u"listCookFile"_s},
          {u"pictureFolder"_s, pictureFolder}};
}

QCoro::Task<void> AppCookFilePages::openSingleCookFile(RecipeInfo recipe, QString pageId, QString pictureFolder) {
  // Nothing suspends before this push, so the page is up when the caller gets the task.
  auto route =
      m_navigator.push(detailPage(), detailArguments(recipe, pageId, pictureFolder, DetailMode::singleCookFile));
  co_await std::move(route);
}

QCoro::Task<void> AppCookFilePages::openCookFileList(QList<RecipeFileInfoV1> entries, QString pictureFolder) {
  // Each entry becomes a new recipe when the page is made, all of them ticked.
  QList<RecipeInfo> recipes;
  // The entry order is kept in the recipes.
  recipes.reserve(entries.size());
  for (const auto& entry : entries) recipes << RecipeInfo::formRecipeFileInfoV1(entry);
  auto route = m_navigator.push(listPage(), {{u"cookFileRecipes"_s, QVariant::fromValue(recipes)},
                                             {u"pictureFolder"_s, pictureFolder}});
  co_await std::move(route);
}
