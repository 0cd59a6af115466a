/*
 * Builds the editor's starting state from route arguments, returning none when the page type or
 * the recipe to edit is unusable. The analytics arguments are optional: an empty action id or an
 * unknown method is dropped and the state is still made. fromRoute does not call fillAbsentLists,
 * so the lists may be absent until that is done.
 */
#include "pager/edit_recipe/edit_recipe_state.h"

#include "app/analytics/product_analytics_event.h"

using namespace Qt::StringLiterals;

std::optional<QString> EditRecipeState::knownCaptureMethod(const QString& name) {
  if (name.isEmpty() || !AnalyticsEnum::isMember(u"RecipeCaptureMethod"_s, name)) return std::nullopt;
  return name;
}

std::optional<EditRecipeState> EditRecipeState::fromRoute(const QVariantMap& arguments) {
  bool ok = false;
  // Reading through text accepts a number or a numeric string; a missing argument turns into an
  // empty string and fails the parse.
  const int type = arguments.value(u"PagerTyp"_s).toString().toInt(&ok);
  if (!ok || (type != 0 && type != 1)) return std::nullopt;
  EditRecipeState state;
  state.pagerType = type == 0 ? PagerType::create : PagerType::edit;
  if (state.pagerType == PagerType::edit) {
    const QVariant given = arguments.value(u"recipeInfo"_s);
    if (!given.canConvert<RecipeInfo>()) return std::nullopt;
    state.recipeInfo = given.value<RecipeInfo>();
    if (state.recipeInfo.uid.isEmpty()) return std::nullopt;
  }
  const QString actionId = arguments.value(u"analytics_action_id"_s).toString();
  if (!actionId.isEmpty()) state.analyticsActionId = actionId;
  state.captureMethod = knownCaptureMethod(arguments.value(u"analytics_method"_s).toString());
  return state;
}

void EditRecipeState::fillAbsentLists() {
  if (!recipeInfo.foodList) recipeInfo.foodList = QList<FoodInfo>();
  if (!recipeInfo.stepList) recipeInfo.stepList = QList<StepInfo>();
}
