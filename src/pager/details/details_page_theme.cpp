/*
 * Derives the page's measures from the window size and its insets. The constructor fixes the width
 * class and base paddings once, and the other methods compute from those stored values on each
 * call, so a new size or new insets need a new object.
 */
#include "pager/details/details_page_theme.h"

#include "app/theme/theme_metrics.h"

#include <algorithm>

DetailsPageTheme::DetailsPageTheme(double width, double height, DetailsInsets window)
    : m_width(width),
      m_height(height),
      m_sizeType(sizeTypeOf(width)),
      m_window{std::max(0.0, window.left), std::max(0.0, window.top), std::max(0.0, window.right),
               std::max(0.0, window.bottom)} {
  const auto [h, v] = getBasePadding(width);
  m_basePaddingH = h;
  m_basePaddingV = v;
}

DetailsPageSizeType DetailsPageTheme::sizeTypeOf(double width) {
  if (width < 720) return DetailsPageSizeType::size1Mobile;
  if (width < 800) return DetailsPageSizeType::size2PadH;
  return DetailsPageSizeType::size3PadW;
}

std::pair<double, double> DetailsPageTheme::getBasePadding(double width) {
  return width < 800 ? std::pair{24.0, 24.0} : std::pair{36.0, 24.0};
}

// Only compares and recomputes nothing; a change of the insets alone gives false.
bool DetailsPageTheme::update(double width, double height) const { return width != m_width || height != m_height; }

double DetailsPageTheme::planIndicatorLeftPadding() const { return std::max(0.0, m_window.left - 16); }

// The right inset is already part of slideLeftBarWidth. A normal page in a 1600 wide window
// without insets gets 1500 - 48 = 1452.
double DetailsPageTheme::contentWidth(DetailsPageType type) const {
  double w = std::min(m_width, kMaxContentWidth);
  if (isWide()) {
    if (type == DetailsPageType::planCooking) w -= planIndicatorLeftPadding() + kPlanIndicatorWidth;
    else if (isCookFileType(type)) w -= m_window.right;
    else w -= slideLeftBarWidth();
  } else {
    w -= m_window.right;
  }
  return w - m_window.left;
}

double DetailsPageTheme::foodWidth(DetailsPageType type) const {
  const double content = contentWidth(type);
  if (isNarrow()) return content;
  // The lower bound wins over the 500 cap. It is 324 with the middle class's padding of 24 and 306
  // with the wide padding of 36: a content width of 700 gives 267.4, raised to 324 in the middle
  // class.
  return std::max(std::min(content * 0.382, 500.0), 360 - 1.5 * m_basePaddingH);
}

DetailsInsets DetailsPageTheme::pagerPadding(DetailsPageType type) const {
  // An embedded plan page drops its top padding in the middle class too, where the other types
  // keep at least 16.
  const bool noTop = type == DetailsPageType::planCooking ? !isWide() : isNarrow();
  return {isWide() ? 0 : m_window.left, noTop ? 0 : std::max(m_window.top, 16.0), m_window.right,
          isWide() ? m_window.bottom : 0};
}

double DetailsPageTheme::titleTextSize() const {
  return isNarrow() ? TypeScale::displaySmall.size : TypeScale::displayMedium.size;
}

double DetailsPageTheme::subHeadTextSize() const {
  return isNarrow() ? TypeScale::titleLarge.size : TypeScale::headlineSmall.size;
}

double DetailsPageTheme::bodyTextSize() const { return TypeScale::bodyLarge.size + (isNarrow() ? 0 : 2); }

double DetailsPageTheme::foodTextSize() const { return TypeScale::bodyLarge.size + (isNarrow() ? 0 : 2); }
