#pragma once

#include <QtQml/qqmlregistration.h>
#include <QFont>
#include <QObject>

// The app root's settings: the text scale every page gets (the system's unless the user
// chose a size of their own).
class AppRootLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(double textScale READ textScale NOTIFY changed)
public:
  using QObject::QObject;
  // 1 with the system text size, else the chosen factor.
  [[nodiscard]] double textScale() const;
  // The base font at the text scale.
  Q_INVOKABLE QFont scaledFont(const QFont& base) const;
  // The settings changed: read them again.
  Q_INVOKABLE void reload() { Q_EMIT changed(); }

Q_SIGNALS:
  void changed();
};
