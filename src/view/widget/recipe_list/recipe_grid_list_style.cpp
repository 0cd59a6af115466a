/*
 * Turns widths into a whole number of columns and the sizes of a card. A wanted card width only
 * picks the column count, by rounding; the columns then share the full width evenly, so the real
 * card is a little wider or narrower than asked. In make() each step feeds the next: the count
 * gives the picture size, the picture's height picks the name font, and that font's line height
 * completes the card's height.
 */
#include "recipe_grid_list_style.h"

#include "view/recipe_utils.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
// std::round takes halves away from zero, as the size rules want.
int roundCount(double value) { return static_cast<int>(std::round(value)); }
}  // namespace

double RecipeGridListStyle::recipeListSizeTypeSize(GridItemSize size, double windowWidth) {
  const bool wide = windowWidth > 720;
  switch (size) {
  case GridItemSize::small: return wide ? 150 : 96;
  case GridItemSize::medium: return wide ? 200 : 120;
  case GridItemSize::big: return wide ? 280 : 160;
  }
  // Reached only by a value outside the enum, which gets the medium size.
  return wide ? 200 : 120;
}

double RecipeGridListStyle::miniRecipeImageSize(double windowWidth) { return windowWidth > 720 ? 80 : 64; }

int RecipeGridListStyle::columnMaxCount(double width, double windowWidth) {
  return std::max(1, roundCount(width / miniRecipeImageSize(windowWidth)));
}

int RecipeGridListStyle::columnCountLimit(int count, double width, double windowWidth) {
  // columnMaxCount() is at least 1, so the result is too, however narrow the width.
  return std::min(std::max(count, 1), columnMaxCount(width, windowWidth));
}

double RecipeGridListStyle::itemWidthFormType(GridItemSize size, double width, double windowWidth) {
  // Medium cards in a width of 700 and a window of 800: 700 / 200 = 3.5 rounds to 4, below the
  // limit of 9, so each is 175 wide.
  return width / columnCountLimit(roundCount(width / recipeListSizeTypeSize(size, windowWidth)), width, windowWidth);
}

int RecipeGridListStyle::columnCountFormItemWidth(double width, double itemWidth, double windowWidth) {
  if (itemWidth <= 0) return columnMaxCount(width, windowWidth);
  return columnCountLimit(roundCount(width / itemWidth), width, windowWidth);
}

QSizeF RecipeGridListStyle::getImageSize(int count, double width) {
  // Four columns in 800 give a picture of 200 - 8 = 192 by 184.32. make() adds the same 8 back for
  // the card's width, so the two must change together.
  const double pictureWidth = width / std::max(count, 1) - 8;
  return {pictureWidth, 0.96 * pictureWidth};
}

bool TextImageGridItemStyle::nameIsTitleMedium(double windowWidth, double imageHeight) {
  // Both limits are exclusive: in a wide window a picture exactly 200 high still uses title-small.
  return windowWidth > 720 ? imageHeight > 200 : imageHeight > 120;
}

TextImageGridItemStyle TextImageGridItemStyle::make(double availableWidth, double itemWidth, double windowWidth,
                                                    const QFont& titleMedium, const QFont& titleSmall,
                                                    double textScale) {
  TextImageGridItemStyle style;
  // A card wider than twice the space would round to no column; one column is the sane answer.
  style.count = itemWidth > 0 ? std::max(1, roundCount(availableWidth / itemWidth)) : 1;
  style.imageSize = RecipeGridListStyle::getImageSize(style.count, availableWidth);
  const QFont& nameFont = nameIsTitleMedium(windowWidth, style.imageSize.height()) ? titleMedium : titleSmall;
  style.height = recipe_utils::digitLineHeight(nameFont, textScale) + style.imageSize.height() + 2 + 4;
  style.width = style.imageSize.width() + 8;
  style.ratio = style.height > 0 ? style.width / style.height : 1;
  return style;
}

QString TextImageGridItemStyle::toString() const {
  return u"TextImageGridItemStyle{height: "_s + QString::number(height) + u", width: "_s + QString::number(width) +
         u", count: "_s + QString::number(count) + u", ratio: "_s + QString::number(ratio) + u", imageSize: Size("_s +
         QString::number(imageSize.width()) + u", "_s + QString::number(imageSize.height()) + u")}"_s;
}
