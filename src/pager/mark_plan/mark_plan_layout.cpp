/*
 * Computes the plan page's widths, picker columns and menu position from the window's numbers,
 * without keeping any state. The column and drawer widths come first, and recipeListWidth() takes
 * them off the window to get what the picker may use.
 */
#include "pager/mark_plan/mark_plan_layout.h"

#include "app/theme/theme_metrics.h"
#include "view/widget/recipe_list/recipe_grid_list_style.h"

#include <algorithm>

namespace mark_plan_layout {

bool isWide(double windowWidth) { return AppTheme::isMarkPlanBigScreenModel(windowWidth); }

double leftInset(double windowWidth) { return isWide(windowWidth) ? 16 : 12; }

double planColumnWidth(double windowWidth, double textScale) {
  const double inset = leftInset(windowWidth);
  // The cap is applied last and wins. At width 1000 and scale 1 the inset is 16, so max(100, 132)
  // gives 132, under the cap of 160; at scale 2 the minimum would be 192 and the cap cuts it to
  // 160. std::clamp would not allow a minimum above its maximum.
  return std::min(std::max(0.1 * windowWidth, inset + 56 + 60 * textScale), inset + 144);
}

double drawWidth(double windowWidth) {
  return isWide(windowWidth) ? std::clamp(0.31 * windowWidth, 210.0, 400.0) : 0;
}

double recipeListWidth(double windowWidth, double railWidth, double textScale) {
  // Width 1000, rail 80, scale 1: 1000 - 80 - 132 - 8 - 310 leaves 470.
  return windowWidth - railWidth - planColumnWidth(windowWidth, textScale) - 8 - (isWide(windowWidth) ? 0 : 8) -
         drawWidth(windowWidth);
}

double pickerItemWidth(double savedWidth, GridItemSize size, double pickerWidth, double windowWidth) {
  if (savedWidth > 1) return savedWidth;
  return RecipeGridListStyle::itemWidthFormType(size, pickerWidth, windowWidth);
}

int pickerColumns(double pickerWidth, double itemWidth, double windowWidth) {
  return RecipeGridListStyle::columnCountFormItemWidth(pickerWidth, itemWidth, windowWidth);
}

int pickerMaxColumns(double pickerWidth, double windowWidth) {
  return RecipeGridListStyle::columnMaxCount(pickerWidth, windowWidth);
}

// A count of 0 or less is taken as 1, which avoids a division by zero.
double storedItemWidth(double pickerWidth, int columns) { return pickerWidth / std::max(columns, 1); }

QStringList mealTimeMenuEntries(const QList<MealTimeInfo>& mealTimes) {
  QStringList names;
  for (const MealTimeInfo& meal : mealTimes)
    if (!names.contains(meal.planMealTimeName)) names << meal.planMealTimeName;
  return names;
}

QPointF menuLocation(const QPointF& tap, int rowCount, const QSizeF& window) {
  double x = tap.x();
  if (window.width() - x < 140) x -= 140;
  double y = tap.y();
  const double menuHeight = rowCount * 40.0 + 36;
  // Five rows need 236; a tap at y 700 in a window 800 high leaves 100, less than 286, so the menu
  // opens at 514.
  if (window.height() - y < menuHeight + 50) y = window.height() - menuHeight - 50;
  return {x, y};
}

bool headOpensRecipe(const std::optional<QString>& recipeId) { return recipeId && !recipeId->isEmpty(); }

}  // namespace mark_plan_layout
