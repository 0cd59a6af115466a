#include "brand_gradient.h"

#include <QLinearGradient>
#include <QPainter>
#include <QQuickWindow>
#include <QSGGeometryNode>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QSGVertexColorMaterial>

namespace {

// The software renderer's node: one gradient fill into the window's painter.
class PaintedGradientNode : public QSGRenderNode {
public:
  explicit PaintedGradientNode(QQuickWindow* window) : m_window(window) {}

  void set(const QRectF& rect, const QColor& topLeft, const QColor& bottomRight) {
    m_rect = rect;
    m_topLeft = topLeft;
    m_bottomRight = bottomRight;
    markDirty(QSGNode::DirtyMaterial);
  }

  void render(const RenderState* state) override {
    auto* painter = static_cast<QPainter*>(
        m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
    if (!painter) return;
    // The clip is in window coordinates, so it goes before the item's transform.
    if (const QRegion* clip = state->clipRegion(); clip && !clip->isEmpty())
      painter->setClipRegion(*clip, Qt::ReplaceClip);
    painter->setTransform(matrix()->toTransform());
    painter->setOpacity(inheritedOpacity());
    // From corner to corner: a linear gradient keeps each colour on the lines at right angles
    // to the line between its two points.
    QLinearGradient gradient(m_rect.topLeft(), m_rect.bottomRight());
    gradient.setColorAt(0, m_topLeft);
    gradient.setColorAt(1, m_bottomRight);
    painter->fillRect(m_rect, gradient);
  }

  [[nodiscard]] RenderingFlags flags() const override {
    const bool opaque = m_topLeft.alpha() == 255 && m_bottomRight.alpha() == 255;
    return opaque ? RenderingFlags(BoundedRectRendering | OpaqueRendering) : RenderingFlags(BoundedRectRendering);
  }
  [[nodiscard]] QRectF rect() const override { return m_rect; }

private:
  QQuickWindow* m_window;
  QRectF m_rect;
  QColor m_topLeft;
  QColor m_bottomRight;
};

// The colour at a place t (0 at the top left corner, 1 at the bottom right one), premultiplied
// as the vertex colour material takes it.
void setVertex(QSGGeometry::ColoredPoint2D& vertex, QPointF at, const QColor& a, const QColor& b, double t) {
  const auto mix = [t](double from, double to) { return from + (to - from) * t; };
  const double alpha = mix(a.alphaF(), b.alphaF());
  const auto channel = [&](double from, double to) { return uchar(qBound(0.0, mix(from, to) * alpha * 255 + 0.5, 255.0)); };
  vertex.set(float(at.x()), float(at.y()), channel(a.redF(), b.redF()), channel(a.greenF(), b.greenF()),
             channel(a.blueF(), b.blueF()), uchar(qBound(0.0, alpha * 255 + 0.5, 255.0)));
}

// The other renderers' node: two triangles with the gradient's colours at the corners.
QSGGeometryNode* trianglesNode(QSGGeometryNode* node, const QRectF& rect, const QColor& a, const QColor& b) {
  if (!node) {
    node = new QSGGeometryNode;
    auto* geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 4);
    geometry->setDrawingMode(QSGGeometry::DrawTriangleStrip);
    node->setGeometry(geometry);
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGVertexColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
  }
  // A corner's place along the diagonal: its projection onto it.
  const double w = rect.width(), h = rect.height();
  const double squared = std::max(w * w + h * h, 1.0);
  QSGGeometry::ColoredPoint2D* v = node->geometry()->vertexDataAsColoredPoint2D();
  setVertex(v[0], rect.topLeft(), a, b, 0);
  setVertex(v[1], rect.topRight(), a, b, w * w / squared);
  setVertex(v[2], rect.bottomLeft(), a, b, h * h / squared);
  setVertex(v[3], rect.bottomRight(), a, b, 1);
  node->markDirty(QSGNode::DirtyGeometry);
  return node;
}

}  // namespace

BrandGradient::BrandGradient(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void BrandGradient::setTopLeftColor(const QColor& color) {
  if (color == m_topLeft) return;
  m_topLeft = color;
  Q_EMIT colorsChanged();
  update();
}

void BrandGradient::setBottomRightColor(const QColor& color) {
  if (color == m_bottomRight) return;
  m_bottomRight = color;
  Q_EMIT colorsChanged();
  update();
}

QSGNode* BrandGradient::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  if (width() <= 0 || height() <= 0) {
    delete old;
    return nullptr;
  }
  const QRectF rect = boundingRect();
  if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
    auto* node = static_cast<PaintedGradientNode*>(old);
    if (!node) node = new PaintedGradientNode(window());
    node->set(rect, m_topLeft, m_bottomRight);
    return node;
  }
  return trianglesNode(static_cast<QSGGeometryNode*>(old), rect, m_topLeft, m_bottomRight);
}

void BrandGradient::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) update();
}
