/*
 * Draws one picture in a scene graph image node. The picture is decoded at the first request and
 * shared by all items; the node and its texture are made at an item's first paint and afterwards
 * only given a new rectangle.
 */
#include "start_picture.h"

#include <QFile>
#include <QQuickWindow>
#include <QSGImageNode>

#include <png.h>

using namespace Qt::StringLiterals;

// Without this flag the scene graph does not call updatePaintNode().
StartPicture::StartPicture(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

const QImage& StartPicture::picture() {
  static const QImage image = [] {
    // Read by libpng itself, which the toolkit's own PNG reading has loaded already: a
    // QImageReader, even told the format, first reads the description of every picture-format
    // plug-in from disk.
    QFile file(u":/qt/qml/Savorlark/assets/start_icon.png"_s);
    if (!file.open(QIODevice::ReadOnly)) return QImage();
    const QByteArray bytes = file.readAll();
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.constData(), size_t(bytes.size()))) return QImage();
    png.format = PNG_FORMAT_RGBA;
    QImage decoded(int(png.width), int(png.height), QImage::Format_RGBA8888);
    if (decoded.isNull() ||
        !png_image_finish_read(&png, nullptr, decoded.bits(), png_int_32(decoded.bytesPerLine()), nullptr)) {
      // When the QImage could not be allocated, the final read did not run, and the reader's state
      // must be released here.
      png_image_free(&png);
      return QImage();
    }
    return decoded;
  }();
  return image;
}

QSGNode* StartPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<QSGImageNode*>(old);
  const QImage& image = picture();
  if (image.isNull() || width() <= 0 || height() <= 0) {
    // Returning null does not delete the old node, so it is deleted here.
    delete node;
    return nullptr;
  }
  if (!node) {
    node = window()->createImageNode();
    node->setTexture(window()->createTextureFromImage(image));
    node->setOwnsTexture(true);
    node->setFiltering(QSGTexture::Linear);
  }
  // A 100x100 picture in a 300x200 item becomes 200x200 and starts at (50, 0).
  const QSizeF shown = QSizeF(image.size()).scaled(size(), Qt::KeepAspectRatio);
  node->setRect(QRectF(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown));
  return node;
}

void StartPicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) update();
}
