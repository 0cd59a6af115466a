#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include "view/widget/recipe_list/recipe_row_base.h"

// The texts of a home list row drawn as one picture: the name (one line, or two for
// RecipeRows.UpdateTime), for RecipeRows.TagAndUpdate the tag line (up to two lines) under it,
// and the time line, as one block centred in the item's height (a block within 8 of it or
// taller hangs from 8 below the top). A scrolling list hands its rows
// on at almost every step: as separate labels each hand-over laid out three texts, and each
// frame the software renderer drew their glyphs one by one; the picture is laid out and drawn
// once per content and then copied.
class HomeRowLines : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // The row whose texts it draws; followed in C++, so a hand-over makes no script values.
  Q_PROPERTY(RecipeRowBase* row READ row WRITE setRow NOTIFY rowChanged)
  // RecipeRows.ShowType: TagAndUpdate or UpdateTime.
  Q_PROPERTY(int showType READ showType WRITE setShowType NOTIFY lookChanged)
  // Any change draws the time line again ("7秒前" moves on).
  Q_PROPERTY(int clock READ clock WRITE setClock NOTIFY clockChanged)
  Q_PROPERTY(QFont nameFont READ nameFont WRITE setNameFont NOTIFY lookChanged)
  Q_PROPERTY(QFont tagFont READ tagFont WRITE setTagFont NOTIFY lookChanged)
  Q_PROPERTY(QFont timeFont READ timeFont WRITE setTimeFont NOTIFY lookChanged)
  Q_PROPERTY(QColor nameColor READ nameColor WRITE setNameColor NOTIFY lookChanged)
  Q_PROPERTY(QColor tagColor READ tagColor WRITE setTagColor NOTIFY lookChanged)
  Q_PROPERTY(QColor timeColor READ timeColor WRITE setTimeColor NOTIFY lookChanged)
  // What the picture shows, once drawn: the name's lines, the tag line's and the time line.
  Q_PROPERTY(QStringList nameLines READ nameLines NOTIFY pictureChanged)
  Q_PROPERTY(QStringList tagLines READ tagLines NOTIFY pictureChanged)
  Q_PROPERTY(QString timeText READ timeText NOTIFY pictureChanged)
  // The block's top in the item, once drawn.
  Q_PROPERTY(qreal blockTop READ blockTop NOTIFY pictureChanged)
public:
  explicit HomeRowLines(QQuickItem* parent = nullptr);

  [[nodiscard]] RecipeRowBase* row() const { return m_row; }
  void setRow(RecipeRowBase* row);
  [[nodiscard]] int showType() const { return m_showType; }
  void setShowType(int type);
  [[nodiscard]] int clock() const { return m_clock; }
  void setClock(int clock);
  [[nodiscard]] QFont nameFont() const { return m_nameFont; }
  void setNameFont(const QFont& font) { setLook(m_nameFont, font); }
  [[nodiscard]] QFont tagFont() const { return m_tagFont; }
  void setTagFont(const QFont& font) { setLook(m_tagFont, font); }
  [[nodiscard]] QFont timeFont() const { return m_timeFont; }
  void setTimeFont(const QFont& font) { setLook(m_timeFont, font); }
  [[nodiscard]] QColor nameColor() const { return m_nameColor; }
  void setNameColor(const QColor& color) { setLook(m_nameColor, color); }
  [[nodiscard]] QColor tagColor() const { return m_tagColor; }
  void setTagColor(const QColor& color) { setLook(m_tagColor, color); }
  [[nodiscard]] QColor timeColor() const { return m_timeColor; }
  void setTimeColor(const QColor& color) { setLook(m_timeColor, color); }
  [[nodiscard]] QStringList nameLines() const { return m_nameLines; }
  [[nodiscard]] QStringList tagLines() const { return m_tagLines; }
  [[nodiscard]] QString timeText() const { return m_timeText; }
  [[nodiscard]] qreal blockTop() const { return m_blockTop; }
  // The picture drawn last (null before the first or while there is nothing to draw); for tests.
  [[nodiscard]] QImage picture() const { return m_picture; }
  // How often the picture was drawn; for tests.
  [[nodiscard]] int draws() const { return m_draws; }

  // The gap under the name and the time line's padding above it.
  static constexpr qreal kNameGap = 6;
  static constexpr qreal kTimeTop = 2;

Q_SIGNALS:
  void rowChanged();
  void clockChanged();
  void lookChanged();
  void pictureChanged();

protected:
  void updatePolish() override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
  // The fraction of a pixel at which the row lies in its view.
  [[nodiscard]] QPointF rowFraction() const;
  template <typename T> void setLook(T& member, const T& value) {
    if (member == value) return;
    member = value;
    Q_EMIT lookChanged();
    polish();
  }

  QPointer<RecipeRowBase> m_row;
  int m_showType = 0;
  int m_clock = 0;
  QFont m_nameFont;
  QFont m_tagFont;
  QFont m_timeFont;
  QColor m_nameColor{Qt::black};
  QColor m_tagColor{Qt::black};
  QColor m_timeColor{Qt::darkGray};
  QStringList m_nameLines;
  QStringList m_tagLines;
  QString m_timeText;
  qreal m_blockTop = 0;
  QImage m_picture;
  // Where the picture lies in the item: from the whole pixel of the view above the block's top.
  qreal m_pictureTop = 0;
  bool m_pictureChanged = false;
  int m_draws = 0;
  QPointF m_fraction;
  QMetaObject::Connection m_rowMoved;
  QMetaObject::Connection m_rowMovedY;
};
