#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>

// Turns a stored picture reference into what an Image loads: http(s) addresses as they are,
// "local_" names only inside the user's picture folder; anything else loads nothing.
class PictureRefs : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
public:
  using QObject::QObject;
  Q_INVOKABLE static QUrl url(const QString& reference);
};
