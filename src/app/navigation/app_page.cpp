/*
 * Ties route names and screens to QML addresses inside the module's resources, and wraps the opens
 * that several screens share. A named open reaches the navigator, which looks the name up here
 * with find() and pushes the address it gets back. The helpers for the guide skip the table and
 * pass an address directly. Nothing is stored: the table and the argument maps are built anew on
 * each call.
 */
#include "app/navigation/app_page.h"

#include "app/navigation/navigator.h"
#include "base/util/url_launcher.h"

using namespace Qt::StringLiterals;

// The path is appended as it is, so it must not start with a slash: "pager/doc/AppDocPager.qml"
// gives "qrc:/qt/qml/Savorlark/pager/doc/AppDocPager.qml".
QUrl AppPage::modulePage(const QString& path) { return QUrl(u"qrc:/qt/qml/Savorlark/"_s + path); }

QUrl AppPage::comingSoonPage() { return modulePage(u"pager/fallback/ComingSoonPage.qml"_s); }

QUrl AppPage::recipeDetailsPage() { return modulePage(u"pager/details/DetailsPage.qml"_s); }

QVariantMap AppPage::recipeDetailsArguments(const QString& recipeId) { return {{u"recipeId"_s, recipeId}}; }

QUrl AppPage::signInPage() { return modulePage(u"pager/login/HomeLoginPage.qml"_s); }

QUrl AppPage::feedbackPage() { return modulePage(u"pager/start/FeedBackPager.qml"_s); }

QUrl AppPage::appDocPage() { return modulePage(u"pager/doc/AppDocPager.qml"_s); }

int AppPage::openAppDoc(Navigator& navigator, const QString& docType) {
  // An empty docType falls back to the "normal" section. The page gets docType as a property of
  // its own, and the result is the route id, or 0 when the page cannot be made.
  return navigator.openPage(appDocPage(), {{u"docType"_s, docType.isEmpty() ? u"normal"_s : docType}});
}

int AppPage::openBuyTodoPager(Navigator& navigator, bool isEdit) {
  // Opened by name, so isEdit reaches the page inside routeArguments, not as a property of its
  // own.
  return navigator.open(u"/buy_todo"_s, {{u"isEdit"_s, isEdit}});
}

QList<AppPage::RoutePage> AppPage::pages() {
  return {
      {u"/splash"_s, modulePage(u"pager/start/StartPager.qml"_s), Transition::Default, true},
      // The developer hub (root mode: a long press on the My tab's settings row).
      {u"/dev"_s, modulePage(u"pager/dev/DevPage.qml"_s), Transition::Default, true},
      {u"/main"_s, modulePage(u"pager/main/MainPager.qml"_s), Transition::Fade, true},
      {u"/edit_recipe"_s, modulePage(u"pager/edit_recipe/EditRecipePage.qml"_s), Transition::Default, true},
      {u"/update"_s, modulePage(u"pager/my/UpdatePager.qml"_s), Transition::Default, true},
      {u"/webview"_s, modulePage(u"pager/web_view/WebViewPager.qml"_s), Transition::Default, true},
      {u"/about"_s, modulePage(u"pager/my/AboutPager.qml"_s), Transition::Default, true},
      {u"/help_word"_s, modulePage(u"pager/help/HelpWordSegmentPager.qml"_s), Transition::Default, true},
      // The home cards' settings pages and the starred recipes' page.
      {u"/set_home_card"_s, modulePage(u"pager/home_card/SetHomeCardPager.qml"_s), Transition::Default, true},
      {u"/set_plan_card"_s, modulePage(u"pager/home_card/SetPlanCardPager.qml"_s), Transition::Default, true},
      {u"/set_todo_card"_s, modulePage(u"pager/home_card/SetTodoCardPager.qml"_s), Transition::Default, true},
      {u"/todo_recipe"_s, modulePage(u"pager/home_card/TodoRecipePager.qml"_s), Transition::Default, true},
      // The plan list ("edit": opened in edit mode) and one day's sort page ("planTimeUtc",
      // optional "mealTimeName").
      {u"/plan_list"_s, modulePage(u"pager/plan/PlanPage.qml"_s), Transition::Default, true},
      {u"/plan_sort"_s, modulePage(u"pager/plan/PlanSortPage.qml"_s), Transition::Default, true},
      // The cooking view of a planned meal ("uid", "planTimeUtc", "mealTimeName").
      {u"/plan_details"_s, modulePage(u"pager/plan_details/PlanDetailsPage.qml"_s), Transition::Default, true},
      // The pictures that cannot sync.
      {u"/image_repair"_s, modulePage(u"pager/image_repair/ImageRepairPage.qml"_s), Transition::Default, true},
      {u"/meal_time"_s, modulePage(u"pager/meal_time/MealTimePage.qml"_s), Transition::Default, true},
      // The shopping list ("isEdit": opened in edit mode).
      {u"/buy_todo"_s, modulePage(u"pager/buy_todo/BuyTodoPager.qml"_s), Transition::Default, true},
      // Planned recipes to the shopping list.
      {u"/recipe_add_to_todo"_s, modulePage(u"pager/recipe_add_to_todo/RecipeAddToTodoPage.qml"_s), Transition::Default, true},
  };
}

std::optional<AppPage::RoutePage> AppPage::find(const QString& name) {
  // Names are compared exactly, and the first match wins. The list is a temporary of this call,
  // which is why a copy is returned and not a pointer into it.
  for (const auto& page : pages()) {
    if (page.name == name) return page;
  }
  return std::nullopt;
}

QVariantMap AppPage::editRecipeParameters(int mode, const QString& analyticsActionId, const QString& analyticsMethod) {
  // The mode travels as text: mode 2 becomes "PagerTyp" = "2", so a reader must parse it.
  QVariantMap parameters{{u"PagerTyp"_s, QString::number(mode)}};
  if (!analyticsActionId.isEmpty()) parameters.insert(u"analytics_action_id"_s, analyticsActionId);
  if (!analyticsMethod.isEmpty()) parameters.insert(u"analytics_method"_s, analyticsMethod);
  return parameters;
}

QCoro::Task<QVariant> AppPage::openEditRecipe(Navigator& navigator, int mode, const QVariant& recipeInfo,
                                              const QString& analyticsActionId, const QString& analyticsMethod) {
  QVariantMap arguments = editRecipeParameters(mode, analyticsActionId, analyticsMethod);
  // An invalid variant, the default, leaves the key out altogether instead of storing an empty
  // value under it.
  if (recipeInfo.isValid()) arguments.insert(u"recipeInfo"_s, recipeInfo);
  // The page is pushed before pushNamed() returns, so the local map need not outlive this call. A
  // failed push throws from here, not from the task.
  return navigator.pushNamed(u"/edit_recipe"_s, arguments);
}

bool AppPage::openWebView(const std::optional<QString>& address) {
  // A missing and an empty address both end here, before the launcher is asked.
  if (!address || address->isEmpty()) return false;
  return IUrlLauncher::get()->openLink(address);
}
