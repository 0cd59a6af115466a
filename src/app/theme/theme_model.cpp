/*
 * Keeps the current theme settings and derives from them which scheme is in force and the text
 * scale. A rebuild reads the settings, drops both cached schemes and signals; the schemes are then
 * computed when a listener asks for them. Desktop dark-mode changes arrive through a separate path
 * and matter only while the settings leave the choice to the desktop.
 */
#include "app/theme/theme_model.h"

#include "app/theme/theme_metrics.h"
#include "data/settings/kv_data.h"

#include <QLatin1StringView>

ThemeModel::ThemeModel(SettingsReader reader, QObject* parent)
    : QObject(parent), m_reader(reader ? std::move(reader) : SettingsReader(&ThemeModel::readStored)) {
  rebuild();
}

ThemeSettings ThemeModel::readStored() {
  ThemeSettings s;
  try {
    const KVData& kv = KVData::instance();
    s.themeColor = static_cast<QRgb>(static_cast<quint32>(kv.themeColor()));
    const AppThemeMode mode = kv.customAppearance();
    // Folds the stored mode into the 1, 2 or 0 that isDark() tests.
    s.customAppearance = mode == AppThemeMode::light ? 1 : mode == AppThemeMode::dark ? 2 : 0;
    s.isSystemTextScaleFactor = kv.isSystemTextScaleFactor();
    s.textScaleFactor = kv.textScaleFactor();
  } catch (const std::exception&) {
    // The preferences are not loaded yet (first frame, tests): the defaults apply.
  }
  return s;
}

bool ThemeModel::isDark() const {
  if (m_settings.customAppearance == 1) return false;
  if (m_settings.customAppearance == 2) return true;
  return m_systemDark;
}

double ThemeModel::textScale() const {
  return AppTheme::textScale(m_settings.isSystemTextScaleFactor, m_settings.textScaleFactor);
}

void ThemeModel::rebuild() {
  m_settings = m_reader();
  // Both caches must be empty before the signals go out, or a listener would read the old colours.
  // References handed out earlier by light(), dark() or current() end here.
  m_light.reset();
  m_dark.reset();
  Q_EMIT themeChanged();
  Q_EMIT textScaleChanged();
}

const ColorScheme& ThemeModel::scheme(std::optional<ColorScheme>& kept, bool dark) const {
  if (!kept) kept = ColorScheme::forThemeColor(m_settings.themeColor, dark);
  return *kept;
}

void ThemeModel::reloadTextScale() {
  const ThemeSettings s = m_reader();
  if (s.isSystemTextScaleFactor == m_settings.isSystemTextScaleFactor &&
      s.textScaleFactor == m_settings.textScaleFactor)
    return;
  m_settings.isSystemTextScaleFactor = s.isSystemTextScaleFactor;
  m_settings.textScaleFactor = s.textScaleFactor;
  Q_EMIT textScaleChanged();
}

void ThemeModel::setSystemDark(bool dark) {
  if (dark == m_systemDark) return;
  // Compares the effective result, not the raw flag: with a forced light theme the new desktop
  // value is stored, but nothing is signalled.
  const bool before = isDark();
  m_systemDark = dark;
  if (before != isDark()) Q_EMIT themeChanged();
}

void ThemeModel::followDesktop() {
  if (m_desktop) return;
  m_desktop = new DesktopAppearance(this);
  // Connected before start(), so a value reported while starting is not missed.
  connect(m_desktop, &DesktopAppearance::darkChanged, this, &ThemeModel::setSystemDark);
  m_desktop->start();
}

void ThemeModel::refreshedWith(const QString& id) {
  if (id == QLatin1StringView(kRefreshId)) rebuild();
}
