#pragma once

#include <QtQml/qqmlregistration.h>
#include <QKeySequence>
#include <QObject>
#include <QStringList>

// The window's keyboard shortcuts as the platform spells them: a standard key's own
// sequences, and the usual one where the platform's key scheme has none for it.
class DesktopKeys : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
public:
  using QObject::QObject;
  // For a Shortcut's `sequences`: each sequence once (a sequence twice on one shortcut would
  // be ambiguous and never fire).
  Q_INVOKABLE static QStringList of(int standardKey, const QString& usual = {});
  // The first of them as the platform writes it, for tooltips and menus ("" when none).
  Q_INVOKABLE static QString text(int standardKey, const QString& usual = {});
};
