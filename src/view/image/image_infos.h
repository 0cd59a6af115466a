#pragma once

#include "app/image/my_image_info.h"

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QVariant>

// Makes picture descriptors in QML (a negative size means none).
class ImageInfos : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
public:
  using QObject::QObject;
  Q_INVOKABLE MyImageInfo create(const QString& path, qreal width = -1) const;
  Q_INVOKABLE MyImageInfo userImage(const QString& path, qreal width = -1, qreal height = -1, qreal radius = -1) const;
  // A user picture shown as a cover whose failure shows the error glyph on the ground colour.
  Q_INVOKABLE MyImageInfo userCover(const QString& path, qreal width, qreal height, const QColor& ground) const;
  Q_INVOKABLE MyImageInfo cbImage(const QString& path, qreal width = -1, qreal height = -1, qreal radius = -1) const;
  Q_INVOKABLE MyImageInfo svg(const QString& path, qreal width, qreal height, const QColor& color = {}) const;
  Q_INVOKABLE MyImageInfo assets(const QString& path, qreal width = -1, qreal height = -1) const;
  Q_INVOKABLE MyImageInfo icon(int codePoint, qreal size, const QColor& color = {}) const;
  // The picture of an icon code point, tinted; empty for an unknown one.
  Q_INVOKABLE QString iconSource(int codePoint, const QColor& color, qreal size) const;
  // Whether the picture at a descriptor's address could not be read the last time it was
  // served (it showed the error glyph); the view asks once its image is ready.
  Q_INVOKABLE bool failed(const QString& source) const;
  // The address to ask for when the user loads a failed picture again (attempt 1, 2, …).
  Q_INVOKABLE QString attempt(const QString& source, int attempt) const;
};
