/*
 * Draws one elided line of text into an image and shows it as a single textured scene graph node.
 * Setters, size changes and window changes end in redraw, which only asks for a polish;
 * updatePolish then draws the image and calls update, and updatePaintNode turns the image into a
 * node. m_picture and m_pictureChanged carry the result from the polish step to the paint step.
 * The implicit height is kept apart from the drawing, as it depends on the text, font and top
 * padding but not on the width.
 */
#include "recipe_name_picture.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>

#include <cmath>

RecipeNamePicture::RecipeNamePicture(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents);
  updateImplicitHeight();
}

void RecipeNamePicture::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  Q_EMIT textChanged();
  updateImplicitHeight();
  redraw();
}

void RecipeNamePicture::setFont(const QFont& font) {
  if (font == m_font) return;
  m_font = font;
  Q_EMIT fontChanged();
  updateImplicitHeight();
  redraw();
}

void RecipeNamePicture::setColor(const QColor& color) {
  if (color == m_color) return;
  m_color = color;
  Q_EMIT colorChanged();
  redraw();
}

void RecipeNamePicture::setTopPadding(qreal padding) {
  if (qFuzzyCompare(padding, m_topPadding)) return;
  m_topPadding = padding;
  Q_EMIT paddingChanged();
  updateImplicitHeight();
  redraw();
}

// No new implicit height here: left padding only moves the text and narrows the room it is elided
// to.
void RecipeNamePicture::setLeftPadding(qreal padding) {
  if (qFuzzyCompare(padding, m_leftPadding)) return;
  m_leftPadding = padding;
  Q_EMIT paddingChanged();
  redraw();
}

void RecipeNamePicture::setGround(const QColor& ground) {
  if (ground == m_ground) return;
  m_ground = ground;
  Q_EMIT groundChanged();
  redraw();
}

namespace {
// One unwrapped line of text in the font, laid out as a text item lays it out: its height and
// baseline take in every font the text falls back to (a Chinese name is higher than a Latin one).
struct OneLine {
  OneLine(const QString& text, const QFont& font) : layout(text, font) {
    // Without the cache QTextLayout drops most of its layout data at endLayout and has to work it
    // out again to draw.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    line = layout.createLine();
    if (line.isValid()) line.setPosition(QPointF(0, 0));
    layout.endLayout();
  }
  [[nodiscard]] qreal height() const { return line.isValid() ? line.height() : QFontMetricsF(layout.font()).height(); }
  QTextLayout layout;
  // Refers into the data of layout, so it must not be used once that layout is gone.
  QTextLine line;
};
}  // namespace

void RecipeNamePicture::updateImplicitHeight() {
  // Rounded up so the lowest part of a line is not cut off: padding 2 and a line of 18.3 give 2 +
  // 19 = 21.
  setImplicitHeight(m_topPadding + std::ceil(OneLine(m_text, m_font).height()));
}

// Polishing runs once before the next frame, so text, font and colour set together cost one
// drawing instead of three.
void RecipeNamePicture::redraw() { polish(); }

void RecipeNamePicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) redraw();
}

void RecipeNamePicture::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  // A window of another pixel ratio needs the picture drawn at its ratio.
  if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) redraw();
}

void RecipeNamePicture::updatePolish() {
  const QFontMetricsF metrics(m_font);
  const QString shown = metrics.elidedText(m_text, Qt::ElideRight, width() - m_leftPadding);
  const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  // Rounded up to whole device pixels: a width of 100.5 at ratio 1.5 is 150.75, so 151 pixels.
  const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
  QImage picture;
  if (!shown.isEmpty() && !pixels.isEmpty()) {
    // Only a fully opaque ground is painted in; one with alpha 254 is left out and the picture
    // stays transparent around the text.
    const bool opaque = m_ground.alpha() == 255;
    picture = QImage(pixels, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    // A new QImage holds uninitialised pixels, so it is filled in both cases.
    picture.fill(opaque ? m_ground : QColor(Qt::transparent));
    QPainter painter(&picture);
    painter.setPen(m_color);
    OneLine(shown, m_font).layout.draw(&painter, QPointF(m_leftPadding, m_topPadding));
  }
  m_picture = picture;
  m_pictureChanged = true;
  m_shown = shown;
  Q_EMIT pictureChanged();
  update();
}

QSGNode* RecipeNamePicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<QSGImageNode*>(old);
  // A new picture gets a new node, whose texture goes with it.
  if (node && (m_pictureChanged || m_picture.isNull())) {
    // An item that returns null or another node has to delete the old one itself.
    delete node;
    node = nullptr;
  }
  m_pictureChanged = false;
  if (m_picture.isNull()) return nullptr;
  if (!node) {
    node = window()->createImageNode();
    node->setTexture(window()->createTextureFromImage(m_picture));
    node->setOwnsTexture(true);
    // Drawn at the window's pixel ratio, one to one: no filtering.
    node->setFiltering(QSGTexture::Nearest);
    // Sized from the picture and not from the item, to stay one to one after the rounding: 151
    // pixels at ratio 1.5 cover 100.67, not 100.5.
    node->setRect(QRectF(QPointF(0, 0), QSizeF(m_picture.size()) / m_picture.devicePixelRatio()));
  }
  return node;
}
