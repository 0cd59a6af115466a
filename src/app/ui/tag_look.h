#pragma once

#include <QJSEngine>
#include <QObject>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

// The two display preferences of tag views, for QML: whether chips show their recipe count,
// and whether a parent tag's name stands on a line of its own above its children.
class TagLook : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool showCount READ showCount NOTIFY changed)
  Q_PROPERTY(bool groupSingle READ groupSingle NOTIFY changed)
public:
  static TagLook* instance();
  static TagLook* create(QQmlEngine*, QJSEngine*) {
    TagLook* look = instance();
    QJSEngine::setObjectOwnership(look, QJSEngine::CppOwnership);
    return look;
  }

  // Both default to true while the preferences are not there (tests, early start).
  [[nodiscard]] bool showCount() const;
  [[nodiscard]] bool groupSingle() const;
  // After either preference was written: the views read them again.
  void reread();

Q_SIGNALS:
  void changed();

private:
  // Not default-constructible from outside: the toolkit then makes its singleton through
  // create (with an inherited public constructor it made one object per engine, which no
  // reread reached, so the settings did not take effect until a restart).
  TagLook() = default;
};
