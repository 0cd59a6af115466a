#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One line of a card's text, elided at the right, drawn once into a picture whenever it
// changes and shown as that picture. A scrolling grid then moves and draws one picture per
// card instead of laying its glyphs out again at every frame: the renderer draws clipped
// glyphs far slower than a picture, and a text item is more scene nodes to move. Its height
// follows the font as a one-line text's does.
class RecipeNamePicture : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  Q_PROPERTY(qreal topPadding READ topPadding WRITE setTopPadding NOTIFY paddingChanged)
  Q_PROPERTY(qreal leftPadding READ leftPadding WRITE setLeftPadding NOTIFY paddingChanged)
  // The colour behind the item, when it is known and opaque: the picture is then drawn on it
  // and is opaque itself, which the software renderer draws as a plain copy and lets hide
  // what lies under it. Transparent (the default): a picture with its own alpha.
  Q_PROPERTY(QColor ground READ ground WRITE setGround NOTIFY groundChanged)
  // The text as shown: elided to the width.
  Q_PROPERTY(QString shownText READ shownText NOTIFY pictureChanged)
public:
  explicit RecipeNamePicture(QQuickItem* parent = nullptr);

  [[nodiscard]] QString text() const { return m_text; }
  void setText(const QString& text);
  [[nodiscard]] QFont font() const { return m_font; }
  void setFont(const QFont& font);
  [[nodiscard]] QColor color() const { return m_color; }
  void setColor(const QColor& color);
  [[nodiscard]] qreal topPadding() const { return m_topPadding; }
  void setTopPadding(qreal padding);
  [[nodiscard]] qreal leftPadding() const { return m_leftPadding; }
  void setLeftPadding(qreal padding);
  [[nodiscard]] QColor ground() const { return m_ground; }
  void setGround(const QColor& ground);
  [[nodiscard]] QString shownText() const { return m_shown; }
  // The picture drawn last (null while there is nothing to show); for tests.
  [[nodiscard]] QImage picture() const { return m_picture; }

Q_SIGNALS:
  void textChanged();
  void fontChanged();
  void colorChanged();
  void paddingChanged();
  void groundChanged();
  void pictureChanged();

protected:
  void updatePolish() override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
  void redraw();
  void updateImplicitHeight();

  QString m_text;
  QFont m_font;
  QColor m_color{Qt::black};
  qreal m_topPadding = 0;
  qreal m_leftPadding = 0;
  QColor m_ground{Qt::transparent};
  QString m_shown;
  QImage m_picture;
  bool m_pictureChanged = false;
};
