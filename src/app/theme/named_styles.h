#pragma once

#include "app/theme/color_scheme.h"
#include "app/theme/theme_metrics.h"

#include <QRgb>

#include <optional>

// How a colour follows a control's state.
enum class StateRule { unset, fixed, pressedDim, disabledDim };

// A colour per control state (focused, pressed, disabled).
struct StateColor {
  StateRule rule = StateRule::unset;
  QRgb focused = 0;
  QRgb normal = 0;
  std::optional<QRgb> dimmed;  // none: the toolkit's own colour for that state

  static StateColor fixed(QRgb c) { return {StateRule::fixed, c, c, c}; }
  static StateColor pressedDim(QRgb n, std::optional<QRgb> d) { return {StateRule::pressedDim, n, n, d}; }
  static StateColor pressedDim(QRgb f, QRgb n, std::optional<QRgb> d) { return {StateRule::pressedDim, f, n, d}; }
  static StateColor disabledDim(QRgb n, QRgb d) { return {StateRule::disabledDim, n, n, d}; }
  // None: unset, or the toolkit's colour for a dimmed state without a colour of its own.
  [[nodiscard]] std::optional<QRgb> resolve(bool focused, bool pressed, bool disabled) const;
  bool operator==(const StateColor&) const = default;
};

struct EdgeInsets {
  double left = 0, top = 0, right = 0, bottom = 0;
  static EdgeInsets symmetric(double h, double v) { return {h, v, h, v}; }
  static EdgeInsets all(double a) { return {a, a, a, a}; }
  bool operator==(const EdgeInsets&) const = default;
};

// A button's look; unset fields take the toolkit's defaults.
struct ButtonStyle {
  StateColor background, foreground, icon;
  std::optional<double> elevation;
  std::optional<EdgeInsets> padding;
  std::optional<double> minWidth, minHeight;
  std::optional<double> borderWidth;
  std::optional<QRgb> borderColor;
  std::optional<double> radius;
  bool alignStart = false;         // content centred left
  std::optional<bool> shrinkWrap;  // false: padded tap target
  bool operator==(const ButtonStyle&) const = default;
};

// A text style as the kit uses it.
struct TextStyle {
  double size = 14;
  int weight = 400;
  std::optional<QRgb> color;
  bool strikeOut = false;
  bool underline = false;
  bool operator==(const TextStyle&) const = default;
};

// Colour operations of the named styles.
namespace ColorOps {
QRgb withOpacity(QRgb c, double opacity);  // alpha replaced, truncated to 8 bits
QRgb withAlpha(QRgb c, int alpha);
// The opaque result of drawing c (with its alpha) over the surface colour.
QRgb blendOver(QRgb c, QRgb surface);
}  // namespace ColorOps

// Pantry item state, in index order.
enum class InventoryState { normal, useUp, expired, expiring };

// The named colours, button and text styles of one colour scheme; each getter is a pure
// function of the scheme.
class NamedStyles {
public:
  explicit NamedStyles(ColorScheme scheme) : m_s(std::move(scheme)) {}
  [[nodiscard]] const ColorScheme& scheme() const { return m_s; }
  [[nodiscard]] QRgb role(ColorRole r) const { return m_s[r]; }

  // Base colours.
  [[nodiscard]] QRgb black38() const;
  [[nodiscard]] QRgb black54() const;
  [[nodiscard]] QRgb black87() const;
  // level 1..5
  [[nodiscard]] QRgb surfaceLevel(int level) const;
  [[nodiscard]] QRgb surface1() const { return surfaceLevel(1); }
  [[nodiscard]] QRgb surface2() const { return surfaceLevel(2); }
  [[nodiscard]] QRgb surface3() const { return surfaceLevel(3); }
  [[nodiscard]] QRgb surface4() const { return surfaceLevel(4); }
  [[nodiscard]] QRgb surface5() const { return surfaceLevel(5); }
  // Transparent in the default theme; none (the toolkit's tint) otherwise.
  [[nodiscard]] std::optional<QRgb> dialogSurfaceTintColor() const;

  // App colours.
  [[nodiscard]] QRgb cardButtonBackground() const;
  [[nodiscard]] QRgb cardButtonOnBackground() const;
  [[nodiscard]] QRgb cardSlideColor() const;
  [[nodiscard]] QRgb foodGroupColor() const;
  [[nodiscard]] QRgb baseOnClickBackground() const;
  [[nodiscard]] QRgb imageClick() const;
  [[nodiscard]] QRgb buyTodoButtonIcon(bool done) const;
  [[nodiscard]] QRgb buyTodoButtonBackground(bool done) const;
  [[nodiscard]] QRgb sonTagIcon(bool selected) const;
  [[nodiscard]] QRgb sonTagBackground(bool selected) const;
  [[nodiscard]] QRgb inventoryBackground(InventoryState state) const;
  [[nodiscard]] QRgb planHistoryCardColor(bool pastDay) const;
  [[nodiscard]] QRgb planHistoryCardTextColor(bool pastDay) const;

  // Scheme button styles.
  [[nodiscard]] ButtonStyle schemeActivityButtonStyle() const;
  [[nodiscard]] ButtonStyle activityBigButtonStyle() const;
  [[nodiscard]] ButtonStyle activityCancelBigButtonStyle() const;
  [[nodiscard]] ButtonStyle activityCancelMiniBigButtonStyle() const { return activityCancelBigButtonStyle(); }
  [[nodiscard]] ButtonStyle outlineButtonStyle() const;
  [[nodiscard]] ButtonStyle normalButtonStyle() const;
  [[nodiscard]] ButtonStyle smallButtonStyle() const;
  [[nodiscard]] ButtonStyle schemeMiniButtonStyle() const;
  [[nodiscard]] ButtonStyle iconButtonStyle() const;
  [[nodiscard]] ButtonStyle iconButtonHeight24Style() const;

  // Theme button styles.
  [[nodiscard]] ButtonStyle activityButtonStyle() const;
  [[nodiscard]] ButtonStyle activityTextButtonStyle() const;
  [[nodiscard]] ButtonStyle cardButtonStyle() const;
  [[nodiscard]] ButtonStyle normalElevatedButtonStyle() const;
  [[nodiscard]] ButtonStyle normalElevatedButtonStyleBig() const;
  [[nodiscard]] ButtonStyle baseClickButtonStyle() const;
  [[nodiscard]] ButtonStyle delTextButtonStyle() const;
  [[nodiscard]] ButtonStyle delTextButtonStyleAndBackground() const;
  [[nodiscard]] ButtonStyle miniButtonStyle() const;
  [[nodiscard]] ButtonStyle miniButtonNoPaddingStyle() const;
  [[nodiscard]] ButtonStyle miniButtonShrinkWrapStyle() const;
  [[nodiscard]] ButtonStyle editAddFoodButtonStyle() const;
  [[nodiscard]] ButtonStyle selectTagOutlinedButtonStyle() const;
  [[nodiscard]] ButtonStyle noSelectTagOutlinedButtonStyle() const;
  [[nodiscard]] ButtonStyle selectPaddingTagOutlinedButtonStyle() const;
  [[nodiscard]] ButtonStyle noSelectPaddingTagOutlinedButtonStyle() const;
  [[nodiscard]] ButtonStyle customTagOutlinedButtonStyle(bool selected, bool padding = true) const;
  [[nodiscard]] ButtonStyle customTagButtonStyleMax(bool selected) const;
  [[nodiscard]] ButtonStyle customTagButtonStyleMax1(bool selected) const;
  [[nodiscard]] ButtonStyle customButTodoButtonStyle(bool done) const;
  [[nodiscard]] ButtonStyle inventoryButtonStyle(InventoryState state) const;

  // Text styles (sizes before the text scale).
  [[nodiscard]] TextStyle base(const TypeScale::Style& s) const;
  [[nodiscard]] TextStyle slenderTitle() const;
  [[nodiscard]] TextStyle specialTitle() const;
  [[nodiscard]] TextStyle subTip() const;
  [[nodiscard]] TextStyle listTitleTextDisabledStyle() const;
  [[nodiscard]] TextStyle listTrailingTextBigStyle() const;
  [[nodiscard]] TextStyle listTrailingTextBigDisabledStyle() const;
  [[nodiscard]] TextStyle foodTextTheme() const;
  [[nodiscard]] TextStyle foodGroupTextTheme() const;
  [[nodiscard]] TextStyle proportionTextStyle() const;
  [[nodiscard]] TextStyle groupBtnTextStyle() const;
  [[nodiscard]] TextStyle buyTodoSingleFoodItemName() const;
  [[nodiscard]] TextStyle buyTodoSingleFoodItemProportion(bool done) const;
  [[nodiscard]] TextStyle buyTodoSonFoodItemProportion(bool done) const;
  [[nodiscard]] TextStyle buyTodoRecipeName(bool done) const;

private:
  [[nodiscard]] bool isDef() const { return m_s.isDefTheme(); }
  ColorScheme m_s;
};
