#include "pager/mark_plan/plan_tab_routes.h"

#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"

using namespace Qt::StringLiterals;

namespace plan_tab_routes {

void openRecipe(Navigator* navigator, const QString& recipeId) {
  if (!navigator || recipeId.isEmpty()) return;
  navigator->openPage(AppPage::recipeDetailsPage(), AppPage::recipeDetailsArguments(recipeId));
}

void openComingSoon(Navigator* navigator, const QString& routeName, const QVariantMap& arguments) {
  if (!navigator) return;
  navigator->openPage(AppPage::comingSoonPage(), {{u"routeName"_s, routeName}, {u"routeArguments"_s, arguments}});
}

}  // namespace plan_tab_routes
