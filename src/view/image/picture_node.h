#pragma once

#include <QImage>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <memory>

// The scene node of an item that draws itself as one picture at the window's pixel ratio:
// made once and kept in its place in the scene, its texture replaced only when the picture
// changed (`changed` is then cleared); none for a null picture.
inline QSGNode* pictureNode(QQuickWindow* window, QSGNode* old, const QImage& picture, bool& changed) {
  auto* node = static_cast<QSGImageNode*>(old);
  if (picture.isNull()) {
    delete node;
    return nullptr;
  }
  if (!node) {
    node = window->createImageNode();
    // Drawn at the window's pixel ratio, one to one: no filtering.
    node->setFiltering(QSGTexture::Nearest);
    changed = true;
  }
  if (changed) {
    std::unique_ptr<QSGTexture> previous(node->texture());
    node->setOwnsTexture(false);
    // A picture without alpha is drawn without blending.
    node->setTexture(window->createTextureFromImage(
        picture, picture.hasAlphaChannel() ? QQuickWindow::CreateTextureOptions() : QQuickWindow::TextureIsOpaque));
    node->setOwnsTexture(true);
    node->setRect(QRectF(QPointF(0, 0), QSizeF(picture.size()) / picture.devicePixelRatio()));
    changed = false;
  }
  return node;
}
