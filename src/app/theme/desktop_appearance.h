#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QVariant>

// The desktop's light/dark preference from the settings portal
// ("org.freedesktop.appearance" "color-scheme"); light when unknown or absent.
class DesktopAppearance : public QObject {
  Q_OBJECT
public:
  explicit DesktopAppearance(QObject* parent = nullptr);

  // Reads the value once and follows the portal's change signal; without a session bus it
  // stays light.
  void start();
  [[nodiscard]] bool isDark() const { return m_dark; }
  // 1 means dark; 0 (no preference), 2 (light), a missing value or another type mean light.
  // The value may arrive wrapped in one or two D-Bus variants.
  static bool isDarkValue(const QVariant& value);

Q_SIGNALS:
  void darkChanged(bool dark);

private Q_SLOTS:
  void onSettingChanged(const QString& ns, const QString& key, const QDBusVariant& value);

private:
  void setDark(bool dark);
  bool m_dark = false;
};
