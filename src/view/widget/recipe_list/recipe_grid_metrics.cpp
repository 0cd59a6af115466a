/*
 * Keeps a grid's layout in step with the widths, text scale and name fonts it is computed from.
 * Every setter runs recompute() when its value has changed, so the stored style matches the inputs
 * between calls.
 */
#include "recipe_grid_metrics.h"

#include "app/theme/theme_metrics.h"
#include "view/widget/recipe_list/changed_value.h"

#include <algorithm>

RecipeGridMetrics::RecipeGridMetrics(QObject* parent) : QObject(parent) {
  // The theme's name styles before the text scale, which recompute() applies.
  m_titleMedium.setPixelSize(static_cast<int>(TypeScale::titleMedium.size));
  m_titleMedium.setWeight(static_cast<QFont::Weight>(TypeScale::titleMedium.weight));
  m_titleSmall.setPixelSize(static_cast<int>(TypeScale::titleSmall.size));
  m_titleSmall.setWeight(static_cast<QFont::Weight>(TypeScale::titleSmall.weight));
  // Gives a usable layout before any setter is called.
  recompute();
}

using recipe_list::assignChanged;

void RecipeGridMetrics::setWidth(double value) {
  if (assignChanged(m_width, value)) recompute();
}
void RecipeGridMetrics::setItemWidth(double value) {
  if (assignChanged(m_itemWidth, value)) recompute();
}
void RecipeGridMetrics::setWindowWidth(double value) {
  if (assignChanged(m_windowWidth, value)) recompute();
}
void RecipeGridMetrics::setTextScale(double value) {
  if (assignChanged(m_textScale, value)) recompute();
}
void RecipeGridMetrics::setTitleMedium(const QFont& font) {
  if (assignChanged(m_titleMedium, font)) recompute();
}
void RecipeGridMetrics::setTitleSmall(const QFont& font) {
  if (assignChanged(m_titleSmall, font)) recompute();
}

bool RecipeGridMetrics::nameIsTitleMedium() const {
  // Asks with the picture height of the last layout, so the answer agrees with the font make()
  // measured.
  return TextImageGridItemStyle::nameIsTitleMedium(m_windowWidth, m_style.imageSize.height());
}

double RecipeGridMetrics::itemWidthFormType(int size, double width, double windowWidth) {
  // The size comes as a plain int; 7 becomes 2 and -1 becomes 0 before the cast.
  return RecipeGridListStyle::itemWidthFormType(static_cast<GridItemSize>(std::clamp(size, 0, 2)), width, windowWidth);
}

void RecipeGridMetrics::recompute() {
  // Sent while m_style still holds the old layout, so handlers that need the new one must wait for
  // layoutChanged.
  Q_EMIT inputsChanged();
  m_style = TextImageGridItemStyle::make(m_width, m_itemWidth, m_windowWidth, m_titleMedium, m_titleSmall, m_textScale);
  Q_EMIT layoutChanged();
}
