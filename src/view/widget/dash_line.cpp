/*
 * Paints a row of equal dashes across the item's width in a single paint call. The setters and a
 * change of width announce what they altered and ask for a repaint, and paint takes its number of
 * dashes from count().
 */
#include "view/widget/dash_line.h"

#include <QPainter>

#include <cmath>

DashLine::DashLine(QQuickItem* parent) : QQuickPaintedItem(parent) {
  setImplicitHeight(m_dashHeight);
  setOpaquePainting(false);
}

void DashLine::setDashWidth(qreal width) {
  if (qFuzzyCompare(width, m_dashWidth)) return;
  m_dashWidth = width;
  Q_EMIT dashChanged();
  Q_EMIT countChanged();
  update();
}

void DashLine::setDashHeight(qreal height) {
  if (qFuzzyCompare(height, m_dashHeight)) return;
  m_dashHeight = height;
  setImplicitHeight(height);
  Q_EMIT dashChanged();
  update();
}

void DashLine::setColor(const QColor& color) {
  if (color == m_color) return;
  m_color = color;
  Q_EMIT dashChanged();
  update();
}

int DashLine::count() const {
  if (m_dashWidth <= 0 || width() <= 0) return 0;
  return int(std::floor(width() / (2 * m_dashWidth)));
}

void DashLine::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.width() != oldGeometry.width()) {
    Q_EMIT countChanged();
    update();
  }
}

void DashLine::paint(QPainter* painter) {
  const int n = count();
  for (int i = 0; i < n; ++i) {
    // The first dash starts at 0 and the last one ends at the right edge: width 40 with dashes 4
    // wide gives 5 dashes, starting 9 apart. A single dash stays at 0, which also avoids a
    // division by zero.
    const qreal x = n > 1 ? i * (width() - m_dashWidth) / (n - 1) : 0;
    painter->fillRect(QRectF(x, 0, m_dashWidth, m_dashHeight), m_color);
  }
}
