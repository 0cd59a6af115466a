#include "start_picture.h"

#include <QImageReader>
#include <QQuickWindow>
#include <QSGImageNode>

using namespace Qt::StringLiterals;

StartPicture::StartPicture(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

const QImage& StartPicture::picture() {
  static const QImage image = [] {
    // The format named and no guessing: guessing asks every plug-in first.
    QImageReader reader(u":/qt/qml/Savorlark/assets/start_icon.png"_s, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
  }();
  return image;
}

QSGNode* StartPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<QSGImageNode*>(old);
  const QImage& image = picture();
  if (image.isNull() || width() <= 0 || height() <= 0) {
    delete node;
    return nullptr;
  }
  if (!node) {
    node = window()->createImageNode();
    node->setTexture(window()->createTextureFromImage(image));
    node->setOwnsTexture(true);
    node->setFiltering(QSGTexture::Linear);
  }
  const QSizeF shown = QSizeF(image.size()).scaled(size(), Qt::KeepAspectRatio);
  node->setRect(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown));
  return node;
}

void StartPicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) update();
}
