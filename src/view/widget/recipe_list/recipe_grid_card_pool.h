#pragma once

#include <QHash>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <vector>

class RecipeGridRow;
class RecipeGridSlot;

// The cards of a recipe grid, lent to its cells. Qt 6.4's GridView makes a new delegate for
// every cell that scrolls in (its reuseItems pools nothing), so a grid's delegate is a bare
// slot (RecipeGridSlot) that takes a card here when it is made and gives it back when it goes:
// the cards, the costly part, are made once per grid and shown again with other rows. A
// scrolling grid makes and drops a slot at almost every frame, so lending and giving back run
// no script.
//
// A card lies beside its cell on the stage (the view's content item), where the cell is, not
// inside it: the view takes a cell out of the window before the cell can give its card back,
// and a card taken out with it would lose its scene nodes and make them all again at its next
// cell. A card given back stays on the stage, hidden, and keeps the row's values it shows, so
// the next row changes them once.
class RecipeGridCardPool : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The item the cells lie in: the cards lie there too, over them (and over the highlight).
  // None: a pool lent to the grids of several sections, whose cards go to the item the slot
  // lies in as they are lent (a section scrolled in takes the cards of the rows gone by
  // instead of making its own).
  Q_PROPERTY(QQuickItem* stage READ stage WRITE setStage NOTIFY stageChanged)
  // What a card is made from, in the context it is declared in. Its root is an item with a
  // RecipeGridRow among its direct children, the row it shows, and signals clicked(point) and
  // longClicked(point) in window coordinates.
  Q_PROPERTY(QQmlComponent* card READ card WRITE setCard NOTIFY cardChanged)
  // Cards in a row: with fewer than that spare, two rows of spares are made once the program is
  // idle. A grid that scrolls makes the cells of a row before it lets the last ones go, and a
  // card made then is made in the middle of a scroll step. Each spare card holds its items and
  // scene nodes (about 100 KB); with one row of spares a brisk scroll made cards mid-step.
  Q_PROPERTY(int columns READ columns WRITE setColumns NOTIFY columnsChanged)
  // A cell's size, which its slot takes: the view's highlight takes the current cell's.
  Q_PROPERTY(qreal cellWidth READ cellWidth WRITE setCellWidth NOTIFY cellSizeChanged)
  Q_PROPERTY(qreal cellHeight READ cellHeight WRITE setCellHeight NOTIFY cellSizeChanged)
public:
  using QObject::QObject;

  [[nodiscard]] QQuickItem* stage() const { return m_stage; }
  void setStage(QQuickItem* stage);
  [[nodiscard]] QQmlComponent* card() const { return m_card; }
  void setCard(QQmlComponent* card);
  [[nodiscard]] int columns() const { return m_columns; }
  void setColumns(int columns);
  [[nodiscard]] qreal cellWidth() const { return m_cellWidth; }
  void setCellWidth(qreal width);
  [[nodiscard]] qreal cellHeight() const { return m_cellHeight; }
  void setCellHeight(qreal height);

  // A card shown where the slot is, with the slot's row; null when none can be made.
  QQuickItem* lend(RecipeGridSlot* slot);
  // The card goes back to the pool, hidden.
  void giveBack(QQuickItem* card);
  // The card shows another row (a slot's row changed).
  void showRow(QQuickItem* card, const QVariant& row);

Q_SIGNALS:
  void stageChanged();
  void cardChanged();
  void columnsChanged();
  void cellSizeChanged();
  void clicked(const QString& uid, QPointF windowPos);
  void longClicked(const QString& uid, QPointF windowPos);

private Q_SLOTS:
  void cardClicked(QPointF windowPos);
  void cardLongClicked(QPointF windowPos);

private:
  struct Card {
    RecipeGridRow* row = nullptr;
    QPointer<RecipeGridSlot> slot;
  };
  QQuickItem* make(QQuickItem* stage);
  void makeSpares();
  [[nodiscard]] QString uidOf(QObject* card) const;

  QPointer<QQuickItem> m_stage;
  // Where spares are made without a stage: where the last card was lent.
  QPointer<QQuickItem> m_lastStage;
  QPointer<QQmlComponent> m_card;
  int m_columns = 1;
  qreal m_cellWidth = 0;
  qreal m_cellHeight = 0;
  // Every card made (the pool owns them), with its row and the slot it is lent to.
  QHash<QQuickItem*, Card> m_cards;
  std::vector<QQuickItem*> m_free;
  bool m_sparesAsked = false;
  bool m_warned = false;
};

// A grid's delegate: only a place for its card, which lies beside it (see RecipeGridCardPool).
// Hidden, it is no scene node for the view to move.
class RecipeGridSlot : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(RecipeGridCardPool* pool READ pool WRITE setPool NOTIFY poolChanged)
  // The view's row object for the cell.
  Q_PROPERTY(QVariant model READ model WRITE setModel NOTIFY modelChanged REQUIRED)
  // The card lent to it, once it is complete.
  Q_PROPERTY(QQuickItem* card READ card NOTIFY cardChanged)
public:
  explicit RecipeGridSlot(QQuickItem* parent = nullptr);
  ~RecipeGridSlot() override;

  [[nodiscard]] RecipeGridCardPool* pool() const { return m_pool; }
  void setPool(RecipeGridCardPool* pool);
  [[nodiscard]] QVariant model() const { return m_model; }
  void setModel(const QVariant& model);
  [[nodiscard]] QQuickItem* card() const { return m_lent; }

Q_SIGNALS:
  void poolChanged();
  void modelChanged();
  void cardChanged();

protected:
  void componentComplete() override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
  void giveCardBack();

  QPointer<RecipeGridCardPool> m_pool;
  QVariant m_model;
  QPointer<QQuickItem> m_lent;
};
