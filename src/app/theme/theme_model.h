#pragma once

#include "app/theme/color_scheme.h"
#include "app/theme/desktop_appearance.h"
#include "app/theme/named_styles.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The theme settings as stored (read afresh at each rebuild).
struct ThemeSettings {
  QRgb themeColor = ColorScheme::kDefaultThemeColor;
  int customAppearance = 0;  // 1 light, 2 dark, anything else: follow the desktop
  bool isSystemTextScaleFactor = true;
  double textScaleFactor = 1.0;
  bool operator==(const ThemeSettings&) const = default;
};

// Both themes of the current settings, which of them is in force and the text scale: what
// the window root rebuilds from when "ThemeControllerTag" is refreshed.
class ThemeModel : public QObject {
  Q_OBJECT
public:
  static constexpr const char* kRefreshId = "ThemeControllerTag";
  using SettingsReader = std::function<ThemeSettings()>;

  // Without a reader the stored preferences are read (defaults until they are loaded).
  explicit ThemeModel(SettingsReader reader = {}, QObject* parent = nullptr);

  // Each scheme is worked out at its first read after a rebuild (a seed colour's scheme takes
  // about a millisecond, and start-up shows one of the two).
  [[nodiscard]] const ColorScheme& light() const { return scheme(m_light, false); }
  [[nodiscard]] const ColorScheme& dark() const { return scheme(m_dark, true); }
  [[nodiscard]] const ColorScheme& current() const { return isDark() ? dark() : light(); }
  [[nodiscard]] NamedStyles styles() const { return NamedStyles(current()); }
  [[nodiscard]] const ThemeSettings& settings() const { return m_settings; }
  [[nodiscard]] bool isDark() const;
  [[nodiscard]] bool systemDark() const { return m_systemDark; }
  [[nodiscard]] double textScale() const;

  // Reads the settings; the schemes follow them at their next read.
  void rebuild();
  // Only the text size changed: re-read the settings without rebuilding the schemes.
  void reloadTextScale();
  void setSystemDark(bool dark);
  // Follows the desktop's dark-mode setting from now on (once; no-op without a bus).
  void followDesktop();
  // Answers a refresh id; rebuilds on "ThemeControllerTag".
  void refreshedWith(const QString& id);
  // The stored preferences, with defaults while they are not loaded.
  static ThemeSettings readStored();

Q_SIGNALS:
  void themeChanged();
  void textScaleChanged();

private:
  SettingsReader m_reader;
  ThemeSettings m_settings;
  mutable std::optional<ColorScheme> m_light;
  mutable std::optional<ColorScheme> m_dark;
  bool m_systemDark = false;
  DesktopAppearance* m_desktop = nullptr;

  const ColorScheme& scheme(std::optional<ColorScheme>& kept, bool dark) const;
};
