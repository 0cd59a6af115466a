#include "recipe_grid_metrics.h"
#include <algorithm>

RecipeGridMetrics::RecipeGridMetrics(QObject* parent) : QObject(parent) {
  // Until the theme hands its styles in: Material's title sizes.
  m_titleMedium.setPixelSize(16);
  m_titleMedium.setWeight(QFont::Medium);
  m_titleSmall.setPixelSize(14);
  m_titleSmall.setWeight(QFont::Medium);
  recompute();
}

namespace {
template <typename T> bool assign(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}
}  // namespace

void RecipeGridMetrics::setWidth(double value) {
  if (assign(m_width, value)) recompute();
}
void RecipeGridMetrics::setItemWidth(double value) {
  if (assign(m_itemWidth, value)) recompute();
}
void RecipeGridMetrics::setWindowWidth(double value) {
  if (assign(m_windowWidth, value)) recompute();
}
void RecipeGridMetrics::setTextScale(double value) {
  if (assign(m_textScale, value)) recompute();
}
void RecipeGridMetrics::setTitleMedium(const QFont& font) {
  if (assign(m_titleMedium, font)) recompute();
}
void RecipeGridMetrics::setTitleSmall(const QFont& font) {
  if (assign(m_titleSmall, font)) recompute();
}

bool RecipeGridMetrics::nameIsTitleMedium() const {
  return TextImageGridItemStyle::nameIsTitleMedium(m_windowWidth, m_style.imageSize.height());
}

double RecipeGridMetrics::itemWidthFormType(int size, double width, double windowWidth) {
  return RecipeGridListStyle::itemWidthFormType(static_cast<GridItemSize>(std::clamp(size, 0, 2)), width, windowWidth);
}

void RecipeGridMetrics::recompute() {
  Q_EMIT inputsChanged();
  m_style = TextImageGridItemStyle::make(m_width, m_itemWidth, m_windowWidth, m_titleMedium, m_titleSmall, m_textScale);
  Q_EMIT layoutChanged();
}
