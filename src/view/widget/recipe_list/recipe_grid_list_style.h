#pragma once

#include "data/settings/settings_enums.h"

#include <QFont>
#include <QSizeF>
#include <QString>

// Size rules of a recipe grid: card width of a size class, the sensible column count for a
// width, and the conversions between column count and card width. windowWidth is the logical
// width of the whole window, which picks the wide (> 720) or narrow table.
struct RecipeGridListStyle {
  [[nodiscard]] static double recipeListSizeTypeSize(GridItemSize size, double windowWidth);
  [[nodiscard]] static double miniRecipeImageSize(double windowWidth);
  [[nodiscard]] static int columnMaxCount(double width, double windowWidth);
  [[nodiscard]] static int columnCountLimit(int count, double width, double windowWidth);
  [[nodiscard]] static double itemWidthFormType(GridItemSize size, double width, double windowWidth);
  [[nodiscard]] static int columnCountFormItemWidth(double width, double itemWidth, double windowWidth);
  [[nodiscard]] static QSizeF getImageSize(int count, double width);
};

// The measured layout of one grid build; every card of the build shares it.
struct TextImageGridItemStyle {
  int count = 1;
  QSizeF imageSize;
  double height = 0;
  double width = 0;
  double ratio = 1;

  // availableWidth: the grid's width less its padding; itemWidth: the wanted card width.
  // The name line is measured with the title-medium or title-small font (nameTextTheme)
  // scaled by textScale.
  [[nodiscard]] static TextImageGridItemStyle make(double availableWidth, double itemWidth, double windowWidth,
                                                   const QFont& titleMedium, const QFont& titleSmall,
                                                   double textScale = 1.0);
  // True when the name of a card with this picture height uses title-medium.
  [[nodiscard]] static bool nameIsTitleMedium(double windowWidth, double imageHeight);

  [[nodiscard]] QString toString() const;
};
