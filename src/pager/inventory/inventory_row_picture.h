#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QQuickItem>
#include <QRectF>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <memory>
#include <vector>

class QTextLayout;

// A row of the pantry list's items (one or two) drawn as one opaque picture: each item's button
// in its state's colour (pressed or not), its name, its amount ("0" reads as the used-up word),
// its expiry line with its icon in the state's colour and its remark line with its icon, and the
// menu button's icon. A row of separate items made some forty objects and their bindings, and
// laid out its texts twice; the picture lays each text out once and is drawn again only when
// what it shows changes. What a user does with a row (taps, the menu, the keyboard, the made
// menu button) stays with the list's QML, which places its handles at `cellRect`.
class InventoryRowPicture : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  // The row's cells as the list model gives them (maps of name, second, remark, expiry, state).
  Q_PROPERTY(QVariantList cells READ cells WRITE setCells NOTIFY cellsChanged)
  // What every row draws with, read once by the list: nameSize, amountSize, expirySize,
  // remarkSize, textColors (plain, greyed), stateColors, fills and pressedFills by state,
  // iconColor, ground, moreIconSize, expiryIconBox, expiryIconSize, remarkIconBox,
  // remarkIconSize, usedUpText.
  Q_PROPERTY(QVariantMap look READ look WRITE setLook NOTIFY lookChanged)
  // The menu button's place is kept at each cell's end and its icon drawn there.
  Q_PROPERTY(bool showMore READ showMore WRITE setShowMore NOTIFY showMoreChanged)
  // The cell drawn pressed (-1: none).
  Q_PROPERTY(int pressedCell READ pressedCell WRITE setPressedCell NOTIFY pressedCellChanged)
  // Cells (bit 0 the first, bit 1 the second) whose menu button is a real control drawn by
  // itself: its icon is left out of the picture.
  Q_PROPERTY(int madeMore READ madeMore WRITE setMadeMore NOTIFY madeMoreChanged)
  // The texts drawn shortened with an ellipsis, as they read in full.
  Q_PROPERTY(QStringList elidedTexts READ elidedTexts NOTIFY laidOut)
  // Each cell's texts as drawn, top to bottom (for tests).
  Q_PROPERTY(QVariantList shownTexts READ shownTexts NOTIFY laidOut)
public:
  explicit InventoryRowPicture(QQuickItem* parent = nullptr);
  ~InventoryRowPicture() override;

  [[nodiscard]] QVariantList cells() const { return m_cells; }
  void setCells(const QVariantList& cells);
  [[nodiscard]] QVariantMap look() const { return m_look; }
  void setLook(const QVariantMap& look);
  [[nodiscard]] bool showMore() const { return m_showMore; }
  void setShowMore(bool show);
  [[nodiscard]] int pressedCell() const { return m_pressed; }
  void setPressedCell(int cell);
  [[nodiscard]] int madeMore() const { return m_madeMore; }
  void setMadeMore(int cells);
  [[nodiscard]] QStringList elidedTexts() const;
  [[nodiscard]] QVariantList shownTexts() const;

  // The cell under a point of the row (-1: none), its box (a cell's place, its button 4 in from
  // each side) and its menu button's box.
  Q_INVOKABLE int cellAt(qreal x, qreal y) const;
  Q_INVOKABLE QRectF cellRect(int cell) const;
  Q_INVOKABLE QRectF buttonRect(int cell) const;
  Q_INVOKABLE QRectF moreRect(int cell) const;
  // The picture drawn last (null before the first); for tests.
  [[nodiscard]] QImage picture() const { return m_picture; }

  // The row's padding above and below its cells.
  static constexpr qreal kPadding = 4;

Q_SIGNALS:
  void cellsChanged();
  void lookChanged();
  void showMoreChanged();
  void pressedCellChanged();
  void madeMoreChanged();
  void laidOut();

protected:
  void componentComplete() override;
  void updatePolish() override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
  struct Line;
  struct Cell;
  void relayout();
  void redraw() { polish(); }
  void drawCell(QPainter& painter, const Cell& cell, int at, qreal ratio) const;

  QVariantList m_cells;
  QVariantMap m_look;
  bool m_showMore = false;
  int m_pressed = -1;
  int m_madeMore = 0;
  std::vector<Cell> m_laidOut;
  QImage m_picture;
  bool m_pictureChanged = false;
  // Laid out once its first values are all in: each value set while the row is made would lay
  // its texts out again.
  bool m_complete = false;
};
