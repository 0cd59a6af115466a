/*
 * Works out layout sizes from window widths and insets, and the geometry of the selected tab's
 * underline. The indicator's methods build on one another: the tab shrinks by its insets, a strip
 * is cut from the bottom, and the stroke and bar are both derived from that strip. Nothing here
 * keeps state.
 */
#include "app/theme/theme_metrics.h"

#include <QColor>

#include <algorithm>

namespace BaseTheme {
double bottomAppBarHeight(double bottomInset) { return std::max(48.0, bottomInset + 18); }
double baseMaxContentWidth(double windowWidth) { return std::min(windowWidth, 600.0); }
}  // namespace BaseTheme

namespace AppTheme {
double navigationRailWidthLeft(double leftInset) { return std::max(0.0, leftInset - 10); }
double navigationRailWidthSum(double leftInset, double mediaWidth) {
  // The bound is exclusive: at 800 the rail takes 0, while at 900 with a left inset of 30 it takes
  // 20 + 90 = 110.
  return isBigScreenModelC800(mediaWidth) ? navigationRailWidthLeft(leftInset) + 90 : 0;
}
double textScale(bool isSystemTextScaleFactor, double userFactor, double platformScale) {
  return isSystemTextScaleFactor ? platformScale : userFactor;
}
double symbolIconSize(std::optional<double> size, double textScale, bool clamp) {
  // Only the default of 24 follows the text scale; a size passed in is used as it is. At scale 2.5
  // the default becomes 60, which the clamp brings down to 48.
  const double s = size.value_or(24 * textScale);
  return clamp ? std::clamp(s, 10.0, 48.0) : s;
}
}  // namespace AppTheme

RoundTabIndicator::Rect RoundTabIndicator::indicatorRect(const Rect& tab, bool rightToLeft) const {
  const double l = rightToLeft ? insets.right : insets.left;
  const double r = rightToLeft ? insets.left : insets.right;
  const Rect in{tab.left + l, tab.top + insets.top, tab.right - r, tab.bottom - insets.bottom};
  return {in.left, in.bottom - width, in.right, in.bottom};
}

RoundTabIndicator::Rect RoundTabIndicator::strokeLine(const Rect& tab, bool rightToLeft) const {
  const Rect i = indicatorRect(tab, rightToLeft);
  // Half the width is taken off so that a pen centred on the line stays inside the strip. With the
  // default width and insets, a 100 by 48 tab gives the strip 41 to 44 and a line at y 42.5 from x
  // 1.5 to 98.5.
  const double h = width / 2;
  const Rect r{i.left + h, i.top + h, i.right - h, i.bottom - h};
  return {r.left, r.bottom, r.right, r.bottom};
}

RoundTabIndicator::Rect RoundTabIndicator::bar(const Rect& tab, bool rightToLeft) const {
  const Rect i = indicatorRect(tab, rightToLeft);
  const double h = width / 2;
  const Rect r{i.left + h, i.top + h, i.right - h, i.bottom - h};
  // For the same 100 by 48 tab the bar runs from x 3 to 97 and from y 39.5 to 42.5.
  return {r.left + h, r.bottom - width, r.right - h, r.bottom};
}

RoundTabIndicator RoundTabIndicator::lerp(const RoundTabIndicator& a, const RoundTabIndicator& b, double t) {
  const auto mix = [t](double x, double y) { return x + (y - x) * t; };
  const QColor ca = QColor::fromRgba(a.color), cb = QColor::fromRgba(b.color);
  RoundTabIndicator out;
  out.width = mix(a.width, b.width);
  // Mixed per channel as fractions, alpha included, then packed back to 8 bits each.
  out.color = QColor::fromRgbF(
                  static_cast<float>(mix(ca.redF(), cb.redF())), static_cast<float>(mix(ca.greenF(), cb.greenF())),
                  static_cast<float>(mix(ca.blueF(), cb.blueF())), static_cast<float>(mix(ca.alphaF(), cb.alphaF())))
                  .rgba();
  out.insets = {mix(a.insets.left, b.insets.left), mix(a.insets.top, b.insets.top), mix(a.insets.right, b.insets.right),
                mix(a.insets.bottom, b.insets.bottom)};
  out.gradient = false;
  return out;
}
