#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

// A short text that stays as it is while shown (a button's caption, a fixed chip's name, a
// field's hint), drawn as one picture. A Text lays its text out again at each change of its
// size and of the items around it, and a colour emoji's glyph is decoded from its PNG at each
// layout. The picture, and the text's measures, are made once per text, font, colour, width
// and pixel ratio and shared by every item that shows the same, whichever page made it.
class TextPicture : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
  // Broken into lines within the item's width (at word boundaries, else anywhere); otherwise
  // one line, cut with an ellipsis when the item is narrower than the text.
  Q_PROPERTY(bool wrap READ wrap WRITE setWrap NOTIFY wrapChanged)
  // Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight: where each line stands in the width.
  Q_PROPERTY(int horizontalAlignment READ horizontalAlignment WRITE setHorizontalAlignment NOTIFY alignmentChanged)
  // The text as drawn, when it had to be cut (for the checks that no text of a page is cut).
  Q_PROPERTY(QStringList elidedTexts READ elidedTexts NOTIFY laidOut)
  Q_PROPERTY(int lineCount READ lineCount NOTIFY laidOut)
public:
  explicit TextPicture(QQuickItem* parent = nullptr);

  [[nodiscard]] QString text() const { return m_text; }
  void setText(const QString& text);
  [[nodiscard]] QFont font() const { return m_font; }
  void setFont(const QFont& font);
  [[nodiscard]] QColor color() const { return m_color; }
  void setColor(const QColor& color);
  [[nodiscard]] bool wrap() const { return m_wrap; }
  void setWrap(bool wrap);
  [[nodiscard]] int horizontalAlignment() const { return m_align; }
  void setHorizontalAlignment(int align);
  [[nodiscard]] QStringList elidedTexts() const;
  [[nodiscard]] int lineCount() const { return m_lineCount; }

  // How many pictures and measures are kept for all items (for tests).
  static int keptPictures();

signals:
  void textChanged();
  void fontChanged();
  void colorChanged();
  void wrapChanged();
  void alignmentChanged();
  void laidOut();

protected:
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& data) override;
  void updatePolish() override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;

private:
  void measure();
  void invalidate();

  QString m_text;
  QFont m_font;
  QColor m_color{Qt::black};
  bool m_wrap = false;
  int m_align = Qt::AlignLeft;
  int m_lineCount = 0;
  bool m_elided = false;
  QImage m_picture;
  bool m_pictureChanged = false;
};
