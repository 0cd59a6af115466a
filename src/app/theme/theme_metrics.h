#pragma once

#include <QtGlobal>

#include <optional>

// Layout metrics and window-size tests; pure functions of the window and insets.
namespace BaseTheme {
// The bottom safe-area inset + 18, at least 48.
double bottomAppBarHeight(double bottomInset);
// The window width, at most 600.
double baseMaxContentWidth(double windowWidth);
// An icon size (the number in its name) scaled by the text scale in force.
inline double iconSize(double n, double textScale) { return n * textScale; }
}  // namespace BaseTheme

namespace AppTheme {
inline constexpr bool kIsShowDesktopDialog = true;  // sheets are centred dialogs everywhere
inline bool isBigScreenModel(double windowWidth) { return windowWidth > 720; }
inline bool isBigScreenModelC720(double mediaWidth) { return mediaWidth > 720; }
inline bool isBigScreenModelC800(double mediaWidth) { return mediaWidth > 800; }
inline bool isMarkPlanBigScreenModel(double windowWidth) { return windowWidth > 800; }
inline double miniRecipeImageSize(double windowWidth) { return windowWidth > 720 ? 80 : 64; }
double navigationRailWidthLeft(double leftInset);
double navigationRailWidthSum(double leftInset, double mediaWidth);
// The text scale below the root: the user's step when the system scale is switched off,
// else the platform's (Linux has none: 1.0).
double textScale(bool isSystemTextScaleFactor, double userFactor, double platformScale = 1.0);
// The size of a symbol icon: the given size or 24 scaled, limited to 10..48 when clamped.
double symbolIconSize(std::optional<double> size, double textScale, bool clamp = true);
}  // namespace AppTheme

// The dense-script type scale (sizes before the text scale; weights as CSS numbers).
namespace TypeScale {
struct Style {
  double size;
  int weight;
};
inline constexpr Style displayLarge{96, 100}, displayMedium{60, 100}, displaySmall{48, 400};
inline constexpr Style headlineLarge{40, 400}, headlineMedium{34, 400}, headlineSmall{24, 400};
inline constexpr Style titleLarge{21, 500}, titleMedium{17, 400}, titleSmall{15, 500};
inline constexpr Style bodyLarge{15, 500}, bodyMedium{15, 400}, bodySmall{13, 400};
// The dense typography has no medium label; the navigation labels fall back to 11.
inline constexpr Style labelLarge{15, 500}, labelMedium{11, 400}, labelSmall{11, 400};
}  // namespace TypeScale

// The round underline of the selected tab: its rectangles for a tab rectangle.
struct RoundTabIndicator {
  struct Rect {
    double left, top, right, bottom;
    bool operator==(const Rect&) const = default;
  };
  struct Insets {
    double left = 0, top = 0, right = 0, bottom = 0;
  };
  double width = 3;  // border side width w
  quint32 color = 0xFF000000;
  Insets insets{0, 0, 0, 4};
  bool gradient = true;  // the theme's primary-to-primary gradient: a solid bar

  [[nodiscard]] double radius() const { return width / 2; }
  // Full width, w high, resting on the bottom of the inset rectangle (right-to-left swaps
  // the left and right insets).
  [[nodiscard]] Rect indicatorRect(const Rect& tab, bool rightToLeft = false) const;
  // Without a gradient: the line from (left, y) to (right, y) with round caps.
  [[nodiscard]] Rect strokeLine(const Rect& tab, bool rightToLeft = false) const;
  // With a gradient: the filled bar, rounded by radius().
  [[nodiscard]] Rect bar(const Rect& tab, bool rightToLeft = false) const;
  // Half-way between two indicators: interpolated side and insets, never a gradient.
  [[nodiscard]] static RoundTabIndicator lerp(const RoundTabIndicator& a, const RoundTabIndicator& b, double t);
};
