#pragma once

#include <QImage>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// The start picture of the bootstrap screen and the splash page, fitted into the item and
// centred. It reads its PNG with libpng alone: an Image of a file makes Qt Quick load every
// picture-format plug-in and the libraries under them first, and the first frame would wait
// for that.
class StartPicture : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
public:
  explicit StartPicture(QQuickItem* parent = nullptr);
  // The picture, read once; null when it cannot be read.
  static const QImage& picture();

protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
};
