#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

// A dashed rule: floor(width / (2 × dashWidth)) dashes spread from the start to the end.
// Drawn as one picture: a list of ingredient lines has a rule under each, and a rectangle per
// dash made thousands of items and scene nodes on one page.
class DashLine : public QQuickPaintedItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(qreal dashWidth READ dashWidth WRITE setDashWidth NOTIFY dashChanged)
  Q_PROPERTY(qreal dashHeight READ dashHeight WRITE setDashHeight NOTIFY dashChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY dashChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
  explicit DashLine(QQuickItem* parent = nullptr);

  [[nodiscard]] qreal dashWidth() const { return m_dashWidth; }
  void setDashWidth(qreal width);
  [[nodiscard]] qreal dashHeight() const { return m_dashHeight; }
  void setDashHeight(qreal height);
  [[nodiscard]] QColor color() const { return m_color; }
  void setColor(const QColor& color);
  [[nodiscard]] int count() const;

  void paint(QPainter* painter) override;

Q_SIGNALS:
  void dashChanged();
  void countChanged();

protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
  qreal m_dashWidth = 4;
  qreal m_dashHeight = 1;
  QColor m_color = Qt::black;
};
