#pragma once

#include "data/info/meal_time_info.h"
#include "data/settings/settings_enums.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QStringList>

#include <optional>

// The plan tab's sizes and its meal-time menu: pure functions of the window, so the page and
// its tests share one rule.
namespace mark_plan_layout {

// Over 800 the drawer is docked beside the picker; at 800 and below it is an end drawer.
[[nodiscard]] bool isWide(double windowWidth);
// The calendar column's left inset: 16 wide, 12 narrow.
[[nodiscard]] double leftInset(double windowWidth);
// The calendar column: a tenth of the window, at least room for a date and a name, at most
// a fixed width.
[[nodiscard]] double planColumnWidth(double windowWidth, double textScale);
// The docked drawer: 31 % of the window within 210..400; 0 when narrow.
[[nodiscard]] double drawWidth(double windowWidth);
// What is left for the picker beside the rail, the column, the gaps and the drawer.
[[nodiscard]] double recipeListWidth(double windowWidth, double railWidth, double textScale);

// The picker's card width: a saved width counts only above 1; else the size setting's width
// for the picker's width.
[[nodiscard]] double pickerItemWidth(double savedWidth, GridItemSize size, double pickerWidth, double windowWidth);

// The size pop-up's slider: its column count for the current card width, and its maximum.
[[nodiscard]] int pickerColumns(double pickerWidth, double itemWidth, double windowWidth);
[[nodiscard]] int pickerMaxColumns(double pickerWidth, double windowWidth);
// The card width stored for a chosen column count: the width's share, so the count holds at
// the width of the change.
[[nodiscard]] double storedItemWidth(double pickerWidth, int columns);

// The meal-time menu's rows: every meal time in its order, shown or hidden; a name given twice
// is one row at its first place.
[[nodiscard]] QStringList mealTimeMenuEntries(const QList<MealTimeInfo>& mealTimes);
// Where the menu of rowCount rows opens for a tap: shifted left near the right edge, lifted
// when too little room is left below.
[[nodiscard]] QPointF menuLocation(const QPointF& tap, int rowCount, const QSizeF& window);
// The menu's head opens the recipe only for a recipe with an id.
[[nodiscard]] bool headOpensRecipe(const std::optional<QString>& recipeId);

}  // namespace mark_plan_layout
