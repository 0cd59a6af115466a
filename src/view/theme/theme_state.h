#pragma once

#include "app/theme/named_styles.h"
#include "app/theme/theme_model.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QJSEngine>
#include <QObject>
#include <QQmlEngine>
#include <QVariantMap>

#include <functional>
#include <optional>

// A button style for QML: colours per state and the geometry of the style.
class QmlButtonStyle {
  Q_GADGET
  QML_VALUE_TYPE(buttonStyle)
  Q_PROPERTY(bool hasBackground READ hasBackground)
  Q_PROPERTY(qreal paddingLeft READ paddingLeft)
  Q_PROPERTY(qreal paddingTop READ paddingTop)
  Q_PROPERTY(qreal paddingRight READ paddingRight)
  Q_PROPERTY(qreal paddingBottom READ paddingBottom)
  Q_PROPERTY(qreal radius READ radius)
  Q_PROPERTY(qreal minWidth READ minWidth)
  Q_PROPERTY(qreal minHeight READ minHeight)
  Q_PROPERTY(qreal borderWidth READ borderWidth)
  Q_PROPERTY(QColor borderColor READ borderColor)
  Q_PROPERTY(qreal elevation READ elevation)
  Q_PROPERTY(bool shrinkWrap READ shrinkWrap)
  Q_PROPERTY(bool alignStart READ alignStart)
public:
  QmlButtonStyle() = default;
  explicit QmlButtonStyle(ButtonStyle s) : m_s(std::move(s)) {}
  // The colour for a state, or the fallback (the control's own colour) when the style
  // leaves it to the toolkit.
  Q_INVOKABLE QColor background(bool focused, bool pressed, bool disabled, const QColor& fallback) const;
  Q_INVOKABLE QColor foreground(bool focused, bool pressed, bool disabled, const QColor& fallback) const;
  [[nodiscard]] bool hasBackground() const { return m_s.background.rule != StateRule::unset; }
  [[nodiscard]] qreal paddingLeft() const { return m_s.padding ? m_s.padding->left : 12; }
  [[nodiscard]] qreal paddingTop() const { return m_s.padding ? m_s.padding->top : 8; }
  [[nodiscard]] qreal paddingRight() const { return m_s.padding ? m_s.padding->right : 12; }
  [[nodiscard]] qreal paddingBottom() const { return m_s.padding ? m_s.padding->bottom : 8; }
  [[nodiscard]] qreal radius() const { return m_s.radius.value_or(20); }
  [[nodiscard]] qreal minWidth() const { return m_s.minWidth.value_or(64); }
  [[nodiscard]] qreal minHeight() const { return m_s.minHeight.value_or(40); }
  [[nodiscard]] qreal borderWidth() const { return m_s.borderWidth.value_or(0); }
  [[nodiscard]] QColor borderColor() const;
  [[nodiscard]] qreal elevation() const { return m_s.elevation.value_or(0); }
  [[nodiscard]] bool shrinkWrap() const { return m_s.shrinkWrap.value_or(false); }
  [[nodiscard]] bool alignStart() const { return m_s.alignStart; }
  [[nodiscard]] const ButtonStyle& style() const { return m_s; }
  bool operator==(const QmlButtonStyle& o) const { return m_s == o.m_s; }

private:
  ButtonStyle m_s;
};

// The theme in force for QML: colour roles of both schemes, the named styles, the type
// scale and icon sizes at the text scale, and the width tests. One per engine.
class ThemeState : public QObject {
  Q_OBJECT
  QML_NAMED_ELEMENT(Theme)
  QML_SINGLETON
  Q_PROPERTY(bool isDark READ isDark NOTIFY themeChanged)
  Q_PROPERTY(bool isDefTheme READ isDefTheme NOTIFY themeChanged)
  Q_PROPERTY(QColor themeColor READ themeColor NOTIFY themeChanged)
  Q_PROPERTY(QJSValue colors READ colorsScript NOTIFY themeChanged)
  Q_PROPERTY(QJSValue light READ lightScript NOTIFY themeChanged)
  Q_PROPERTY(QJSValue dark READ darkScript NOTIFY themeChanged)
  Q_PROPERTY(QJSValue styles READ stylesScript NOTIFY themeChanged)
  Q_PROPERTY(QJSValue buttons READ buttonsScript NOTIFY themeChanged)
  Q_PROPERTY(QJSValue text READ textScript NOTIFY sizesChanged)
  Q_PROPERTY(QJSValue icon READ iconScript NOTIFY sizesChanged)
  Q_PROPERTY(qreal textScale READ textScale NOTIFY sizesChanged)
  // Changes with every theme change: parameterised styles pass it along so that their
  // bindings follow the theme (Theme.button(name, arg, flag, Theme.revision)).
  Q_PROPERTY(int revision READ revision NOTIFY themeChanged)
  Q_PROPERTY(int appearanceOverride READ appearanceOverride WRITE setAppearanceOverride NOTIFY themeChanged)
public:
  // Over the root's theme model, which outlives every engine.
  // engine: the one whose scripts read the maps (see colorsScript).
  explicit ThemeState(ThemeModel& model, QJSEngine* engine = nullptr, QObject* parent = nullptr);
  // Over the theme model handed to the engine (QmlServices); null when none was.
  static ThemeState* create(QQmlEngine* engine, QJSEngine*);

  [[nodiscard]] bool isDark() const;
  [[nodiscard]] bool isDefTheme() const { return scheme().isDefTheme(); }
  [[nodiscard]] QColor themeColor() const { return QColor::fromRgba(m_model.settings().themeColor); }
  // The maps are made at their first read after a change and kept: every binding that reads
  // Theme.colors.x reads the whole map.
  [[nodiscard]] QVariantMap colors() const;
  [[nodiscard]] QVariantMap light() const;
  [[nodiscard]] QVariantMap dark() const;
  [[nodiscard]] QVariantMap styles() const;
  [[nodiscard]] QVariantMap buttons() const;
  [[nodiscard]] QVariantMap text() const;
  [[nodiscard]] QVariantMap icon() const;
  // The same maps as script objects, made once per change: a map property is made into a new
  // script object of all its entries at every read, and every binding that reads
  // Theme.colors.x reads it.
  [[nodiscard]] QJSValue colorsScript() const;
  [[nodiscard]] QJSValue lightScript() const;
  [[nodiscard]] QJSValue darkScript() const;
  [[nodiscard]] QJSValue stylesScript() const;
  [[nodiscard]] QJSValue buttonsScript() const;
  [[nodiscard]] QJSValue textScript() const;
  [[nodiscard]] QJSValue iconScript() const;
  [[nodiscard]] qreal textScale() const { return m_model.textScale(); }
  [[nodiscard]] int appearanceOverride() const { return m_override; }
  // -1 none; 1 light, 2 dark: the gallery's preview of the other brightness.
  void setAppearanceOverride(int mode);
  [[nodiscard]] ThemeModel& model() { return m_model; }
  // The scheme in force (the override's, in the gallery's preview).
  [[nodiscard]] const ColorScheme& scheme() const;

  Q_INVOKABLE void refreshedWith(const QString& id) { m_model.refreshedWith(id); }
  Q_INVOKABLE void reloadTextScale() { m_model.reloadTextScale(); }
  Q_INVOKABLE bool isBigScreenModel(qreal windowWidth) const;
  Q_INVOKABLE bool isBigScreenModelC800(qreal width) const;
  Q_INVOKABLE qreal miniRecipeImageSize(qreal windowWidth) const;
  Q_INVOKABLE qreal bottomAppBarHeight(qreal bottomInset) const;
  Q_INVOKABLE qreal baseMaxContentWidth(qreal windowWidth) const;
  Q_INVOKABLE qreal navigationRailWidthSum(qreal leftInset, qreal mediaWidth) const;
  // Size < 0: none (24 scaled); limited to 10..48.
  Q_INVOKABLE qreal symbolIconSize(qreal size = -1) const;
  // The picker's swatch: {color, shade500}.
  Q_INVOKABLE QVariantMap colorSwatch(const QColor& colour) const;
  // Named colours with a parameter: buyTodoButtonIcon(done), sonTagIcon(selected), …
  Q_INVOKABLE QColor styleColor(const QString& name, const QVariant& arg = {}, int revision = 0) const;
  Q_INVOKABLE QmlButtonStyle button(const QString& name, const QVariant& arg = {}, bool flag = true,
                                    int revision = 0) const;
  [[nodiscard]] int revision() const { return m_revision; }

Q_SIGNALS:
  void themeChanged();
  void sizesChanged();

private:
  static QVariantMap rolesOf(const ColorScheme& s);
  struct Kept {
    std::optional<QVariantMap> map;
    std::optional<QJSValue> script;
  };
  static QVariantMap kept(Kept& slot, const std::function<QVariantMap()>& make);
  QJSValue scripted(Kept& slot, const std::function<QVariantMap()>& make) const;
  QVariantMap makeStyles() const;
  QVariantMap makeButtons() const;
  QVariantMap makeText() const;
  QVariantMap makeIcon() const;
  // Emptied before the signal that tells of their change, so no binding reads an old map.
  struct ThemeMaps {
    Kept colors, light, dark, styles, buttons;
  };
  struct SizeMaps {
    Kept text, icon;
  };
  mutable ThemeMaps m_themeMaps;
  mutable SizeMaps m_sizeMaps;
  ThemeModel& m_model;
  QJSEngine* m_engine = nullptr;
  int m_override = -1;
  int m_revision = 0;
};
