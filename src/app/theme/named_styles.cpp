/*
 * Derives the colours, button styles and text styles of the interface from the scheme in m_s. Many
 * colour methods branch on isDef(), because the default theme uses hand-picked values where seeded
 * themes mix or fade roles. Button styles start from geometry() and withMin(), then receive a
 * StateColor per part, which resolve() later turns into a colour for the widget's current state.
 * Text styles start from base() and override weight, colour or strike-out. Several styles build on
 * another one, so a change to that one reaches them too.
 */
#include "app/theme/named_styles.h"

#include <algorithm>
#include <cmath>

using R = ColorRole;

// The order of the tests sets which state wins, and an empty result means that the style names no
// colour.
std::optional<QRgb> StateColor::resolve(bool isFocused, bool pressed, bool disabled) const {
  switch (rule) {
  case StateRule::unset: return std::nullopt;
  case StateRule::fixed: return normal;
  case StateRule::pressedDim:
    // Focus without a press comes before the disabled test, so a control both focused and disabled
    // gets the focus colour. A press overrides focus and dims.
    if (isFocused && !pressed) return focused;
    if (pressed || disabled) return dimmed;
    return normal;
  case StateRule::disabledDim:
    // Here focus or a press beats disabled, the reverse of how pressedDim treats a press.
    if (isFocused || pressed) return normal;
    if (disabled) return dimmed;
    return normal;
  }
  return std::nullopt;
}

namespace ColorOps {
// Replaces the alpha and does not multiply it, so whatever transparency c had is lost.
QRgb withAlpha(QRgb c, int alpha) { return qRgba(qRed(c), qGreen(c), qBlue(c), alpha); }
// Rounds to the nearest step: 0.45 gives 114.75 and so alpha 115.
QRgb withOpacity(QRgb c, double opacity) { return withAlpha(c, static_cast<int>(std::lround(opacity * 255.0))); }
// Flattens c onto the surface and returns an opaque colour; the surface's own alpha is ignored. A
// channel of 200 at alpha 51 over 100 gives 200 × 0.2 + 100 × 0.8 = 120.
QRgb blendOver(QRgb c, QRgb surface) {
  const double a = qAlpha(c) / 255.0;
  const auto ch = [a](int fg, int bg) { return static_cast<int>(std::lround(fg * a + bg * (1.0 - a))); };
  return qRgb(ch(qRed(c), qRed(surface)), ch(qGreen(c), qGreen(surface)), ch(qBlue(c), qBlue(surface)));
}
}  // namespace ColorOps

using ColorOps::withAlpha;
using ColorOps::withOpacity;

// Black holds only for light schemes; dark ones get white. The alphas need not match either:
// black54 is 0x8A (54%) on light but 0xB3 (70%) on dark, and black87 is fully opaque on dark.
QRgb NamedStyles::black38() const { return m_s.dark ? 0x62FFFFFF : 0x61000000; }
QRgb NamedStyles::black54() const { return m_s.dark ? 0xB3FFFFFF : 0x8A000000; }
QRgb NamedStyles::black87() const { return m_s.dark ? 0xFFFFFFFF : 0xDD000000; }

// Tints the surface with primary, more strongly at higher levels. Level 1 uses 0.05 and level 5
// uses 0.14; the clamp treats 0 as 1 and 9 as 5, keeping the index inside the table.
QRgb NamedStyles::surfaceLevel(int level) const {
  static constexpr double kOpacity[] = {0.05, 0.08, 0.11, 0.12, 0.14};
  if (isDef()) return 0xFFFEFEFE;
  return ColorOps::blendOver(withOpacity(m_s[R::primary], kOpacity[std::clamp(level, 1, 5) - 1]), m_s[R::surface]);
}

// A transparent colour and an empty result are different answers: the first names a tint that
// shows nothing, the second names none.
std::optional<QRgb> NamedStyles::dialogSurfaceTintColor() const {
  return isDef() ? std::optional<QRgb>(0x00000000) : std::nullopt;
}

// Must branch in the same way as cardButtonOnBackground(), or the two colours would come from
// different role pairs.
QRgb NamedStyles::cardButtonBackground() const { return isDef() ? m_s[R::tertiary] : m_s[R::secondary]; }
QRgb NamedStyles::cardButtonOnBackground() const { return isDef() ? m_s[R::onTertiary] : m_s[R::onSecondary]; }
// The default light outlineVariant already carries its own alpha, so it passes unchanged. Seeded
// ones are opaque and are faded here to about 50% on dark or 30% on light.
QRgb NamedStyles::cardSlideColor() const {
  if (isDef()) return m_s[R::outlineVariant];
  return withAlpha(m_s[R::outlineVariant], m_s.dark ? 127 : 76);
}
QRgb NamedStyles::foodGroupColor() const { return isDef() ? 0xFFF5F5F5 : surface2(); }
QRgb NamedStyles::baseOnClickBackground() const { return isDef() ? 0xFF212121 : m_s[R::onSurface]; }
QRgb NamedStyles::imageClick() const { return isDef() ? 0xFFF5F5F5 : surface4(); }
// A finished item fades its icon to alpha 102 and, in the method below, its background to 51, so
// the icon remains the stronger of the two.
QRgb NamedStyles::buyTodoButtonIcon(bool done) const {
  return done ? withOpacity(m_s[R::onSecondaryContainer], 0.4) : m_s[R::onSecondaryContainer];
}
QRgb NamedStyles::buyTodoButtonBackground(bool done) const {
  return done ? withOpacity(m_s[R::secondaryContainer], 0.2) : m_s[R::secondaryContainer];
}
QRgb NamedStyles::sonTagIcon(bool selected) const {
  return selected ? m_s[R::onPrimary] : m_s[R::onSecondaryContainer];
}
QRgb NamedStyles::sonTagBackground(bool selected) const {
  return selected ? m_s[R::primary] : m_s[R::secondaryContainer];
}
// The warning yellow is no scheme role, so it needs a value for each brightness. States without a
// case of their own fall to secondary.
QRgb NamedStyles::inventoryBackground(InventoryState state) const {
  switch (state) {
  case InventoryState::expired: return m_s[R::error];
  case InventoryState::expiring: return m_s.dark ? 0xFFFFF59D : 0xFFF9A825;
  default: return m_s[R::secondary];
  }
}
QRgb NamedStyles::planHistoryCardColor(bool pastDay) const {
  if (isDef()) return pastDay ? 0xFFF5F5F5 : surface1();
  return pastDay ? surface1() : surface2();
}
// In the default theme a past day differs only by its card colour; elsewhere the text is softened
// as well.
QRgb NamedStyles::planHistoryCardTextColor(bool pastDay) const {
  if (isDef()) return m_s[R::onSurface];
  return pastDay ? m_s[R::onSurfaceVariant] : m_s[R::onSurface];
}

namespace {
// An empty optional leaves the property unset, which is not the same as 0 or false: elevation 0
// asks for a flat button, nullopt asks for nothing.
ButtonStyle geometry(std::optional<EdgeInsets> padding, std::optional<double> radius, std::optional<double> elevation,
                     std::optional<bool> shrinkWrap) {
  ButtonStyle b;
  b.padding = padding;
  b.radius = radius;
  b.elevation = elevation;
  b.shrinkWrap = shrinkWrap;
  return b;
}
// Works on its own copy, so calls can be nested and the style passed in is not altered.
ButtonStyle withMin(ButtonStyle b, double w, double h) {
  b.minWidth = w;
  b.minHeight = h;
  return b;
}
}  // namespace

ButtonStyle NamedStyles::schemeActivityButtonStyle() const {
  ButtonStyle b = geometry(EdgeInsets::symmetric(12, 16), 10, 0, false);
  b.background = StateColor::pressedDim(m_s[R::primary], std::nullopt);
  b.foreground = b.icon = StateColor::pressedDim(m_s[R::onPrimary], std::nullopt);
  return b;
}
// Takes its colours from the smaller button and changes only the padding and radius.
ButtonStyle NamedStyles::activityBigButtonStyle() const {
  ButtonStyle b = schemeActivityButtonStyle();
  b.padding = EdgeInsets::symmetric(16, 20);
  b.radius = 12;
  return b;
}
// Sets no icon colour, unlike the scheme button, so that part stays as ButtonStyle initialises it.
ButtonStyle NamedStyles::activityCancelBigButtonStyle() const {
  ButtonStyle b = geometry(EdgeInsets::symmetric(16, 20), 12, 0, false);
  b.background = StateColor::pressedDim(m_s[R::surfaceContainerHighest], std::nullopt);
  b.foreground = StateColor::pressedDim(m_s[R::onSurfaceVariant], std::nullopt);
  return b;
}
ButtonStyle NamedStyles::normalButtonStyle() const {
  ButtonStyle b = geometry(EdgeInsets::symmetric(12, 16), 10, std::nullopt, true);
  b.foreground = b.icon = StateColor::pressedDim(m_s[R::primary], m_s[R::onSurface], black38());
  return b;
}
// On light schemes the border is black at 0x1F, about 12%, and not a role, so it does not follow
// the seed.
ButtonStyle NamedStyles::outlineButtonStyle() const {
  ButtonStyle b = normalButtonStyle();
  b.borderWidth = 1;
  b.borderColor = m_s.dark ? m_s[R::outline] : 0x1F000000;
  return b;
}
ButtonStyle NamedStyles::smallButtonStyle() const { return withMin({}, 48, 32); }
// Minimums of 0 are set explicitly, so this style states that it has no lower size limit.
ButtonStyle NamedStyles::schemeMiniButtonStyle() const {
  return withMin(geometry(EdgeInsets::symmetric(8, 4), std::nullopt, std::nullopt, std::nullopt), 0, 0);
}
ButtonStyle NamedStyles::iconButtonStyle() const {
  return withMin(geometry(std::nullopt, 10, std::nullopt, true), 48, 48);
}
ButtonStyle NamedStyles::iconButtonHeight24Style() const {
  return withMin(geometry(std::nullopt, 10, std::nullopt, true), 24, 24);
}

ButtonStyle NamedStyles::activityButtonStyle() const {
  ButtonStyle b = geometry(std::nullopt, 10, std::nullopt, std::nullopt);
  b.background = StateColor::fixed(m_s[R::onPrimary]);
  b.foreground = b.icon = StateColor::pressedDim(m_s[R::primary], black38());
  return b;
}
ButtonStyle NamedStyles::activityTextButtonStyle() const {
  ButtonStyle b;
  b.foreground = b.icon = StateColor::pressedDim(m_s[R::primary], black38());
  return b;
}
// The two card colours are swapped on purpose of use: the button's background takes
// cardButtonOnBackground() and its content takes cardButtonBackground(), which inverts the button
// against a card. Alpha 137 is about 54%.
ButtonStyle NamedStyles::cardButtonStyle() const {
  ButtonStyle b = withMin(geometry(EdgeInsets::all(8), 10, 0, std::nullopt), 52, 52);
  b.background = StateColor::disabledDim(cardButtonOnBackground(), withAlpha(cardButtonOnBackground(), 137));
  b.foreground = b.icon = StateColor::fixed(cardButtonBackground());
  return b;
}
// Shares its geometry and colours with cardButtonStyle(), but the fixed rule gives one background
// for all states, disabled included.
ButtonStyle NamedStyles::normalElevatedButtonStyle() const {
  ButtonStyle b = withMin(geometry(EdgeInsets::all(8), 10, 0, std::nullopt), 52, 52);
  b.background = StateColor::fixed(cardButtonOnBackground());
  b.foreground = b.icon = StateColor::fixed(cardButtonBackground());
  return b;
}
ButtonStyle NamedStyles::normalElevatedButtonStyleBig() const {
  ButtonStyle b = normalElevatedButtonStyle();
  b.padding = EdgeInsets::all(12);
  return b;
}
ButtonStyle NamedStyles::baseClickButtonStyle() const {
  ButtonStyle b = withMin(geometry(EdgeInsets::all(0), 10, 0, std::nullopt), 52, 52);
  b.background = StateColor::fixed(foodGroupColor());
  b.foreground = b.icon = StateColor::fixed(baseOnClickBackground());
  return b;
}
ButtonStyle NamedStyles::delTextButtonStyle() const {
  ButtonStyle b = geometry(EdgeInsets::symmetric(12, 16), std::nullopt, std::nullopt, std::nullopt);
  b.foreground = b.icon = StateColor::pressedDim(m_s[R::error], withAlpha(m_s[R::error], 137));
  return b;
}
// Adds a background to the plain delete button; 137 matches the alpha used for its text, so both
// fade alike.
ButtonStyle NamedStyles::delTextButtonStyleAndBackground() const {
  ButtonStyle b = delTextButtonStyle();
  b.background = StateColor::pressedDim(m_s[R::onError], withAlpha(m_s[R::onError], 137));
  return b;
}
ButtonStyle NamedStyles::miniButtonStyle() const {
  return withMin(geometry(EdgeInsets::symmetric(8, 6), std::nullopt, std::nullopt, std::nullopt), 48, 48);
}
ButtonStyle NamedStyles::miniButtonNoPaddingStyle() const {
  return withMin(geometry(EdgeInsets::symmetric(4, 2), std::nullopt, std::nullopt, std::nullopt), 48, 48);
}
// Differs from miniButtonNoPaddingStyle() only in setting shrinkWrap, which is left unset there.
ButtonStyle NamedStyles::miniButtonShrinkWrapStyle() const {
  return withMin(geometry(EdgeInsets::symmetric(4, 2), std::nullopt, std::nullopt, true), 48, 48);
}
ButtonStyle NamedStyles::editAddFoodButtonStyle() const {
  ButtonStyle b = miniButtonStyle();
  b.borderWidth = 1;
  b.borderColor = m_s[R::outlineVariant];
  return b;
}
ButtonStyle NamedStyles::selectTagOutlinedButtonStyle() const {
  ButtonStyle b = geometry(EdgeInsets::symmetric(8, 6), 6, 0, true);
  b.background = StateColor::fixed(m_s[R::primary]);
  return b;
}
ButtonStyle NamedStyles::noSelectTagOutlinedButtonStyle() const {
  ButtonStyle b = geometry(EdgeInsets::symmetric(8, 6), 6, 0, true);
  // A transparent colour still counts as set: resolve() returns it, where an unset rule would
  // return nothing.
  b.background = StateColor::fixed(0x00000000);
  return b;
}
ButtonStyle NamedStyles::selectPaddingTagOutlinedButtonStyle() const {
  ButtonStyle b = geometry(EdgeInsets::all(16), 10, 0, std::nullopt);
  b.background = StateColor::fixed(m_s[R::primary]);
  b.alignStart = true;
  return b;
}
// Leaves the background unset, while the selected variant fills it with primary.
ButtonStyle NamedStyles::noSelectPaddingTagOutlinedButtonStyle() const {
  ButtonStyle b = geometry(EdgeInsets::all(16), 6, 0, std::nullopt);
  b.alignStart = true;
  return b;
}
ButtonStyle NamedStyles::customTagOutlinedButtonStyle(bool selected, bool padding) const {
  // Without padding this still passes a default EdgeInsets and not nullopt, so the padding counts
  // as set.
  ButtonStyle b = geometry(padding ? EdgeInsets{8, 6, 8, 6} : EdgeInsets{}, 6, 0, true);
  b.background = StateColor::fixed(sonTagBackground(selected));
  b.foreground = b.icon = StateColor::fixed(sonTagIcon(selected));
  return b;
}
ButtonStyle NamedStyles::customTagButtonStyleMax(bool selected) const {
  ButtonStyle b = geometry(std::nullopt, 10, 0, true);
  b.foreground = b.icon = StateColor::fixed(selected ? m_s[R::primary] : m_s[R::onSecondaryContainer]);
  // Selection shows in the border as well as the text: 2 wide in primary, against 1 wide in the
  // card slide colour.
  b.borderWidth = selected ? 2 : 1;
  b.borderColor = selected ? m_s[R::primary] : cardSlideColor();
  return b;
}
ButtonStyle NamedStyles::customTagButtonStyleMax1(bool selected) const {
  ButtonStyle b = customTagButtonStyleMax(selected);
  // Hides the border by colour and leaves its width at 1, so the width is the same as in
  // customTagButtonStyleMax().
  if (!selected) b.borderColor = 0x00000000;
  return b;
}
ButtonStyle NamedStyles::customButTodoButtonStyle(bool done) const {
  ButtonStyle b = withMin(geometry(EdgeInsets{12, 16, 0, 16}, 6, 0, true), 48, 48);
  b.background = StateColor::fixed(buyTodoButtonBackground(done));
  b.foreground = b.icon = StateColor::fixed(buyTodoButtonIcon(done));
  return b;
}
// Only useUp changes this button, borrowing the faded look of a finished item. Expired and
// expiring look like any other state here; inventoryBackground() is what tells them apart.
ButtonStyle NamedStyles::inventoryButtonStyle(InventoryState state) const {
  ButtonStyle b = withMin(geometry(EdgeInsets::all(0), 6, 0, true), 48, 48);
  const bool usedUp = state == InventoryState::useUp;
  b.background = StateColor::fixed(buyTodoButtonBackground(usedUp));
  b.foreground = b.icon = StateColor::fixed(buyTodoButtonIcon(usedUp));
  return b;
}

// The theme's text styles all draw in on-surface.
TextStyle NamedStyles::base(const TypeScale::Style& s) const { return {s.size, s.weight, m_s[R::onSurface]}; }
TextStyle NamedStyles::slenderTitle() const {
  TextStyle t = base(TypeScale::titleLarge);
  t.color = withOpacity(m_s[R::onSurface], 0.83);
  return t;
}
TextStyle NamedStyles::specialTitle() const {
  TextStyle t = base(TypeScale::headlineMedium);
  t.weight = 300;
  return t;
}
TextStyle NamedStyles::subTip() const {
  TextStyle t = base(TypeScale::bodyMedium);
  t.color = withOpacity(m_s[R::onSurface], 0.45);
  return t;
}
TextStyle NamedStyles::listTitleTextDisabledStyle() const {
  TextStyle t = base(TypeScale::bodyLarge);
  t.color = withOpacity(m_s[R::onSurface], 0.30);
  return t;
}
TextStyle NamedStyles::listTrailingTextBigStyle() const {
  TextStyle t = base(TypeScale::titleMedium);
  t.color = m_s[R::onSurfaceVariant];
  return t;
}
TextStyle NamedStyles::listTrailingTextBigDisabledStyle() const {
  TextStyle t = base(TypeScale::titleMedium);
  // withOpacity replaces the alpha, so in the default light scheme the role's 0xBB gives way to
  // about 30% and the two are not multiplied.
  t.color = withOpacity(m_s[R::onSurfaceVariant], 0.30);
  return t;
}
TextStyle NamedStyles::foodTextTheme() const {
  TextStyle t = base(TypeScale::bodyLarge);
  t.weight = 500;
  return t;
}
TextStyle NamedStyles::foodGroupTextTheme() const {
  TextStyle t = base(TypeScale::bodyLarge);
  t.weight = 700;
  return t;
}
TextStyle NamedStyles::proportionTextStyle() const {
  TextStyle t = base(TypeScale::bodyLarge);
  t.weight = 500;
  t.color = withOpacity(m_s[R::onSurface], 0.54);
  return t;
}
TextStyle NamedStyles::groupBtnTextStyle() const { return base(TypeScale::labelMedium); }
TextStyle NamedStyles::buyTodoSingleFoodItemName() const { return base(TypeScale::titleMedium); }
// The colour is faint whether or not the item is done, so only the strike-out marks it. The son
// item's variant below changes both, from 0.54 to 0.30.
TextStyle NamedStyles::buyTodoSingleFoodItemProportion(bool done) const {
  TextStyle t = base(TypeScale::titleMedium);
  t.color = withOpacity(m_s[R::onSurface], 0.30);
  t.strikeOut = done;
  return t;
}
TextStyle NamedStyles::buyTodoSonFoodItemProportion(bool done) const {
  TextStyle t = base(TypeScale::titleSmall);
  t.color = withOpacity(m_s[R::onSurface], done ? 0.30 : 0.54);
  t.strikeOut = done;
  return t;
}
TextStyle NamedStyles::buyTodoRecipeName(bool done) const {
  // Size and weight are written out here, so changes to TypeScale do not reach this style.
  return {14, 400, withOpacity(m_s[R::onSurface], 0.54), done, false};
}
