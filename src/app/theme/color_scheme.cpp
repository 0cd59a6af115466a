/*
 * Builds the table of role colours for a theme from a single colour. The seed is split into hue
 * and chroma, which give six tonal palettes, and each role then reads one palette at a tone that
 * depends on brightness. forThemeColor chooses between the hand-written light table and this
 * derivation, and ColorSwatch::of takes its preview from the same derivation. The work is
 * stateless, so equal input gives an equal scheme.
 */
#include "app/theme/color_scheme.h"

#include "app/theme/hct.h"

#include <algorithm>

namespace {

struct CorePalette {
  Hct::TonalPalette primary, secondary, tertiary, neutral, neutralVariant, error;

  static CorePalette of(QRgb seed) {
    const Hct::Color c = Hct::fromArgb(seed);
    // The entries follow the member order, primary to error. Primary keeps a vivid seed's chroma
    // but has a floor: a greyish seed of chroma 5 gets 48, one of 70 stays at 70. The others take
    // fixed chromas, and error ignores the seed's hue altogether. The tertiary hue may pass 360,
    // as 330 + 60 = 390 does; toArgb wraps it to 30.
    return {{c.hue, std::max(48.0, c.chroma)},
            {c.hue, 16.0},
            {c.hue + 60.0, 24.0},
            {c.hue, 4.0},
            {c.hue, 8.0},
            {25.0, 84.0}};
  }
};

}  // namespace

const char* ColorScheme::roleName(ColorRole r) {
  // Indexed by the enum's value, so the names must stay in the order of ColorRole. The assert
  // below catches a missing or extra name but not two swapped ones.
  static constexpr const char* kNames[] = {"primary",
                                           "onPrimary",
                                           "primaryContainer",
                                           "onPrimaryContainer",
                                           "secondary",
                                           "onSecondary",
                                           "secondaryContainer",
                                           "onSecondaryContainer",
                                           "tertiary",
                                           "onTertiary",
                                           "tertiaryContainer",
                                           "onTertiaryContainer",
                                           "error",
                                           "onError",
                                           "errorContainer",
                                           "onErrorContainer",
                                           "surface",
                                           "onSurface",
                                           "surfaceContainerHighest",
                                           "onSurfaceVariant",
                                           "outline",
                                           "outlineVariant",
                                           "shadow",
                                           "scrim",
                                           "inverseSurface",
                                           "onInverseSurface",
                                           "inversePrimary",
                                           "surfaceTint",
                                           "background",
                                           "onBackground"};
  static_assert(std::size(kNames) == static_cast<std::size_t>(ColorRole::count));
  // r must be a real role; ColorRole::count would index one past the last name.
  return kNames[static_cast<std::size_t>(r)];
}

ColorScheme ColorScheme::defaultLight() {
  using R = ColorRole;
  ColorScheme s;
  s.dark = false;
  // Must stay equal to kDefaultThemeColor, because isDefTheme() compares this role and nothing
  // else.
  s[R::primary] = 0xFFFB8C00;
  s[R::onPrimary] = 0xFFF0F0F0;
  s[R::primaryContainer] = 0xFFFFEDE4;
  s[R::onPrimaryContainer] = 0xFF212121;
  s[R::secondary] = 0xFF212121;
  s[R::onSecondary] = 0xFFF5F5F5;
  s[R::secondaryContainer] = 0xFFF4F4F4;
  s[R::onSecondaryContainer] = 0xFF311300;
  s[R::tertiary] = 0xFF212121;
  s[R::onTertiary] = 0xFFF5F5F5;
  s[R::tertiaryContainer] = 0xFFE5E6AD;
  s[R::onTertiaryContainer] = 0xFF1C1D00;
  s[R::error] = 0xFFBA1A1A;
  s[R::onError] = 0xFFFFFFFF;
  s[R::errorContainer] = 0xFFFFDAD6;
  s[R::onErrorContainer] = 0xFF410002;
  s[R::surface] = 0xFFFEFEFE;
  s[R::onSurface] = 0xFF252525;
  s[R::surfaceContainerHighest] = 0xFFF5F5F5;
  // Translucent, unlike a seeded scheme's opaque value: alpha 0xBB is 187 of 255, about 73%.
  // outlineVariant below has 0x29, about 16%.
  s[R::onSurfaceVariant] = 0xBB201A17;
  s[R::outline] = 0xFF84746A;
  s[R::outlineVariant] = 0x29D7C3B7;
  s[R::shadow] = 0xFF000000;
  s[R::scrim] = 0xFF000000;
  s[R::inverseSurface] = 0xFF362F2B;
  s[R::onInverseSurface] = 0xFFFBEEE8;
  s[R::inversePrimary] = 0xFFFFB786;
  s[R::surfaceTint] = 0xFF964900;
  s[R::background] = 0xFFFCFCFC;
  s[R::onBackground] = 0xFF201A17;
  return s;
}

ColorScheme ColorScheme::fromSeed(QRgb seed, bool dark) {
  using R = ColorRole;
  const CorePalette p = CorePalette::of(seed);
  // Accent tones: role, on-role, container, on-container.
  const double a[4] = {dark ? 80.0 : 40.0, dark ? 20.0 : 100.0, dark ? 30.0 : 90.0, dark ? 90.0 : 10.0};
  // Keeps the four tones of an accent family in step. In a light scheme primary gets tone 40 with
  // text at 100, and its container 90 with text at 10. The scheme is a parameter because s is
  // declared only after the lambda.
  const auto accents = [&](const Hct::TonalPalette& pal, R role, R on, R container, R onContainer, ColorScheme& s) {
    s[role] = pal.tone(a[0]);
    s[on] = pal.tone(a[1]);
    s[container] = pal.tone(a[2]);
    s[onContainer] = pal.tone(a[3]);
  };
  ColorScheme s;
  s.dark = dark;
  accents(p.primary, R::primary, R::onPrimary, R::primaryContainer, R::onPrimaryContainer, s);
  accents(p.secondary, R::secondary, R::onSecondary, R::secondaryContainer, R::onSecondaryContainer, s);
  accents(p.tertiary, R::tertiary, R::onTertiary, R::tertiaryContainer, R::onTertiaryContainer, s);
  accents(p.error, R::error, R::onError, R::errorContainer, R::onErrorContainer, s);
  s[R::surface] = p.neutral.tone(dark ? 10 : 99);
  s[R::onSurface] = p.neutral.tone(dark ? 90 : 10);
  // Copies of roles set just above, so these two lines must come after them.
  s[R::background] = s[R::surface];
  s[R::onBackground] = s[R::onSurface];
  s[R::surfaceContainerHighest] = p.neutral.tone(dark ? 22 : 90);
  s[R::onSurfaceVariant] = p.neutralVariant.tone(dark ? 80 : 30);
  s[R::outline] = p.neutralVariant.tone(dark ? 60 : 50);
  s[R::outlineVariant] = p.neutralVariant.tone(dark ? 30 : 80);
  s[R::shadow] = p.neutral.tone(0);
  s[R::scrim] = p.neutral.tone(0);
  s[R::inverseSurface] = p.neutral.tone(dark ? 90 : 20);
  s[R::onInverseSurface] = p.neutral.tone(dark ? 20 : 95);
  // Borrows the primary accent tone of the opposite brightness: 40 is what a light scheme uses for
  // primary, 80 what a dark one uses.
  s[R::inversePrimary] = p.primary.tone(dark ? 40 : 80);
  s[R::surfaceTint] = s[R::primary];
  return s;
}

ColorScheme ColorScheme::forThemeColor(QRgb themeColor, bool dark) {
  // The comparison covers all 32 bits, so the same colour with another alpha is treated as an
  // ordinary seed.
  if (themeColor == kDefaultThemeColor) return dark ? fromSeed(kDefaultDarkSeed, true) : defaultLight();
  ColorScheme s = fromSeed(themeColor, dark);
  // fromSeed keeps no palette, so it is built again from the same seed to replace the container's
  // tone 90. A dark scheme keeps its tone 30.
  if (!dark) s[ColorRole::primaryContainer] = CorePalette::of(themeColor).primary.tone(95);
  return s;
}

ColorSwatch ColorSwatch::of(QRgb colour, bool darkTheme) {
  // Here the swatch does not come from a seeded scheme; the light value equals the surface of
  // defaultLight().
  if (colour == ColorScheme::kDefaultThemeColor) return {darkTheme ? 0xFF201A17u : 0xFFFEFEFEu, colour};
  // Works out a whole scheme to read one role: tone 80 of the primary palette under a light theme,
  // 40 under a dark one.
  return {ColorScheme::fromSeed(colour, darkTheme)[ColorRole::inversePrimary], colour};
}
