/*
 * Turns the plan tab's requests for a recipe, a pantry pick or an unbuilt screen into navigator
 * pages, and does nothing without a navigator.
 */
#include "pager/mark_plan/plan_tab_routes.h"

#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"

using namespace Qt::StringLiterals;

namespace plan_tab_routes {

void openRecipe(Navigator* navigator, const QString& recipeId) {
  if (!navigator || recipeId.isEmpty()) return;
  navigator->openPage(AppPage::recipeDetailsPage(), AppPage::recipeDetailsArguments(recipeId));
}

QCoro::Task<void> pickFromPantry(Navigator* navigator) {
  if (!navigator) co_return;
  // The page's "selectToPlan" kind: its done button hands the pick to the drawer's filter.
  auto shown = navigator->push(AppPage::modulePage(u"pager/inventory/InventoryPage.qml"_s), {{u"pageType"_s, 2}});
  // The caller stays suspended until the page closes, so onSelectInventoryClick emits
  // resultChanged only after the pick has been handed over.
  co_await std::move(shown);
}

void openComingSoon(Navigator* navigator, const QString& routeName, const QVariantMap& arguments) {
  if (!navigator) return;
  navigator->openPage(AppPage::comingSoonPage(), {{u"routeName"_s, routeName}, {u"routeArguments"_s, arguments}});
}

}  // namespace plan_tab_routes
