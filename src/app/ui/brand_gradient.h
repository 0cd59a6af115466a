#pragma once

#include <QColor>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// A linear gradient across the item from its top left corner (`topLeftColor`) to its bottom
// right one (`bottomRightColor`), each colour constant along the lines at right angles to that
// diagonal: the brand background of the bootstrap screen and the splash page. Drawn as what
// each renderer draws fast: the software renderer paints it straight into the window with one
// untransformed gradient fill (a Rectangle's gradient turned onto the diagonal goes through the
// painter's transformed, anti-aliased path, about 4 ms of a 1100 by 760 first frame); the other
// renderers draw two triangles whose corner colours the graphics card interpolates, which is
// exact for a linear gradient.
class BrandGradient : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QColor topLeftColor READ topLeftColor WRITE setTopLeftColor NOTIFY colorsChanged)
  Q_PROPERTY(QColor bottomRightColor READ bottomRightColor WRITE setBottomRightColor NOTIFY colorsChanged)
public:
  explicit BrandGradient(QQuickItem* parent = nullptr);

  [[nodiscard]] QColor topLeftColor() const { return m_topLeft; }
  void setTopLeftColor(const QColor& color);
  [[nodiscard]] QColor bottomRightColor() const { return m_bottomRight; }
  void setBottomRightColor(const QColor& color);

Q_SIGNALS:
  void colorsChanged();

protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
  QColor m_topLeft;
  QColor m_bottomRight;
};
