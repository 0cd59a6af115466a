#pragma once

#include <QRgb>

#include <array>
#include <cstddef>

// The colour roles of a theme.
enum class ColorRole : std::size_t {
  primary,
  onPrimary,
  primaryContainer,
  onPrimaryContainer,
  secondary,
  onSecondary,
  secondaryContainer,
  onSecondaryContainer,
  tertiary,
  onTertiary,
  tertiaryContainer,
  onTertiaryContainer,
  error,
  onError,
  errorContainer,
  onErrorContainer,
  surface,
  onSurface,
  surfaceContainerHighest,
  onSurfaceVariant,
  outline,
  outlineVariant,
  shadow,
  scrim,
  inverseSurface,
  onInverseSurface,
  inversePrimary,
  surfaceTint,
  background,
  onBackground,
  count
};

// One complete set of colour roles for one brightness.
struct ColorScheme {
  static constexpr QRgb kDefaultThemeColor = 0xFFFB8C00;
  // The seed of the default dark scheme.
  static constexpr QRgb kDefaultDarkSeed = 0xFF4CAF50;

  bool dark = false;
  std::array<QRgb, static_cast<std::size_t>(ColorRole::count)> roles{};

  [[nodiscard]] QRgb operator[](ColorRole r) const { return roles[static_cast<std::size_t>(r)]; }
  QRgb& operator[](ColorRole r) { return roles[static_cast<std::size_t>(r)]; }
  // The default theme is the fixed light scheme, told apart by its primary alone.
  [[nodiscard]] bool isDefTheme() const { return (*this)[ColorRole::primary] == kDefaultThemeColor; }
  bool operator==(const ColorScheme&) const = default;

  static const char* roleName(ColorRole r);
  static ColorScheme defaultLight();
  // The tonal-spot scheme of a seed colour for one brightness.
  static ColorScheme fromSeed(QRgb seed, bool dark);
  // The scheme the theme of a stored theme colour uses: the default light scheme, the
  // default dark one seeded from green, or both seeded from the colour; the seeded light
  // scheme takes a lighter primary container (tone 95).
  static ColorScheme forThemeColor(QRgb themeColor, bool dark);
};

// A colour choice of the theme-colour picker: the swatch's own colour and shade 500.
struct ColorSwatch {
  QRgb color = 0;
  QRgb shade500 = 0;
  // The swatch of a colour shown under a light or dark theme.
  static ColorSwatch of(QRgb colour, bool darkTheme);
};
