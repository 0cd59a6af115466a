#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

// The room the desktop window's own title area needs above interactive content: 12 on macOS
// (its traffic lights sit inside the window), none elsewhere. App bars grow by it.
class DesktopWindowChrome : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(qreal topInteractivePadding READ topInteractivePadding CONSTANT)
public:
  using QObject::QObject;
  static constexpr qreal topInteractivePaddingOf(bool macOs) { return macOs ? 12 : 0; }
  [[nodiscard]] static qreal topInteractivePadding() {
#ifdef Q_OS_MACOS
    return topInteractivePaddingOf(true);
#else
    return topInteractivePaddingOf(false);
#endif
  }
};
