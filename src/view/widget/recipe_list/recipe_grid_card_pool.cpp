/*
 * Lends ready-made cards to the slots of a grid, so a cell scrolling in mostly repositions and
 * refills an item instead of creating one. A slot asks for a card once it is complete and has both
 * a pool and a parent item; lend() takes a free card or makes one, and giveBack() hides it and
 * puts it on the free list. A card is either in m_free or has a slot in m_cards, and lending
 * relies on that. Clicks pass through the pool, which looks up the uid of the row shown.
 */
#include "recipe_grid_card_pool.h"

#include "view/widget/recipe_list/changed_value.h"
#include "view/widget/recipe_list/recipe_grid_row.h"

#include <QQmlContext>
#include <QQmlEngine>

#include <algorithm>

using recipe_list::assignChanged;

void RecipeGridCardPool::setStage(QQuickItem* stage) {
  if (m_stage == stage) return;
  m_stage = stage;
  // Lent and spare cards move alike. A null stage leaves them where they lie, and lend() moves
  // each one to its slot's parent when needed.
  if (stage)
    for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it) it.key()->setParentItem(stage);
  Q_EMIT stageChanged();
}

void RecipeGridCardPool::setCard(QQmlComponent* card) {
  if (m_card == card) return;
  m_card = card;
  Q_EMIT cardChanged();
}

void RecipeGridCardPool::setColumns(int columns) {
  // At least 1: with 0 the test in lend() could never pass and no spares would be made.
  if (!assignChanged(m_columns, std::max(1, columns))) return;
  Q_EMIT columnsChanged();
}

void RecipeGridCardPool::setCellWidth(qreal width) {
  if (!assignChanged(m_cellWidth, width)) return;
  for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
    if (it->slot) it->slot->setWidth(width);
  Q_EMIT cellSizeChanged();
}

void RecipeGridCardPool::setCellHeight(qreal height) {
  if (!assignChanged(m_cellHeight, height)) return;
  for (auto it = m_cards.cbegin(); it != m_cards.cend(); ++it)
    if (it->slot) it->slot->setHeight(height);
  Q_EMIT cellSizeChanged();
}

QQuickItem* RecipeGridCardPool::make(QQuickItem* stage) {
  if (!m_card || !stage) return nullptr;
  QQmlContext* context = m_card->creationContext() ? m_card->creationContext() : qmlContext(this);
  // The grid's context goes invalid while its page closes or its section is rebuilt; a spare
  // asked for just before is no longer needed, and no card can be made in it.
  if (!context || !context->isValid()) return nullptr;
  // Creation is split in two so that ownership, parent and the hidden state are in place before
  // completeCreate() finishes the card.
  QObject* object = m_card->beginCreate(context);
  auto* item = qobject_cast<QQuickItem*>(object);
  auto* row = item ? item->findChild<RecipeGridRow*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
  if (!row) {
    // A rejected object is completed before it is deleted, since the component can't begin another
    // creation while one is open.
    if (object) {
      m_card->completeCreate();
      delete object;
    }
    if (!m_warned) {
      m_warned = true;
      qWarning("RecipeGridCardPool: a card could not be made (an item holding a RecipeGridRow): %s",
               qUtf8Printable(m_card->errorString()));
    }
    return nullptr;
  }
  // Keeps the QML garbage collector off the card; its parent, the pool, deletes it.
  QQmlEngine::setObjectOwnership(item, QQmlEngine::CppOwnership);
  item->setParent(this);
  item->setParentItem(stage);
  // Over the view's highlight, as the cells are.
  item->setZ(1);
  item->setVisible(false);
  m_card->completeCreate();
  // The signals are declared in QML and have no C++ member to point to, hence the connection by
  // name.
  connect(item, SIGNAL(clicked(QPointF)), this, SLOT(cardClicked(QPointF)));
  connect(item, SIGNAL(longClicked(QPointF)), this, SLOT(cardLongClicked(QPointF)));
  m_cards.insert(item, Card{row, nullptr});
  return item;
}

QQuickItem* RecipeGridCardPool::lend(RecipeGridSlot* slot) {
  QQuickItem* stage = m_stage ? m_stage.data() : slot->parentItem();
  // A slot not yet in its grid is lent a card when it is put there.
  if (!stage) return nullptr;
  QQuickItem* card = nullptr;
  if (!m_free.empty()) {
    card = m_free.back();
    m_free.pop_back();
    // Moved within the window, a card keeps its scene nodes.
    if (card->parentItem() != stage) card->setParentItem(stage);
  } else {
    card = make(stage);
    if (!card) return nullptr;
  }
  m_lastStage = stage;
  Card& lent = m_cards[card];
  lent.slot = slot;
  slot->setSize({m_cellWidth, m_cellHeight});
  // Set by hand, because the slot stores the card only after lend() returns and its
  // geometryChange() can't place it yet.
  card->setPosition(slot->position());
  lent.row->setRow(slot->model());
  card->setVisible(true);
  // With 4 columns, 3 free cards or fewer ask for spares, and makeSpares() fills up to 8. The flag
  // keeps it to one queued call at a time.
  if (m_free.size() < static_cast<size_t>(m_columns) && !m_sparesAsked) {
    m_sparesAsked = true;
    QMetaObject::invokeMethod(this, &RecipeGridCardPool::makeSpares, Qt::QueuedConnection);
  }
  return card;
}

void RecipeGridCardPool::giveBack(QQuickItem* card) {
  const auto found = m_cards.find(card);
  // A card already given back is ignored; listed twice in m_free, it would be lent to two slots.
  if (found == m_cards.end() || !found->slot) return;
  found->slot = nullptr;
  card->setVisible(false);
  m_free.push_back(card);
}

void RecipeGridCardPool::showRow(QQuickItem* card, const QVariant& row) {
  const auto found = m_cards.constFind(card);
  if (found != m_cards.cend() && found->row) found->row->setRow(row);
}

void RecipeGridCardPool::makeSpares() {
  // Cleared first, so that after a failed make() below the next lend() can ask again.
  m_sparesAsked = false;
  while (m_free.size() < static_cast<size_t>(2 * m_columns)) {
    QQuickItem* card = make(m_stage ? m_stage.data() : m_lastStage.data());
    if (!card) return;
    m_free.push_back(card);
  }
}

QString RecipeGridCardPool::uidOf(QObject* card) const {
  const auto found = m_cards.constFind(qobject_cast<QQuickItem*>(card));
  return found != m_cards.cend() && found->row ? found->row->uid() : QString();
}

void RecipeGridCardPool::cardClicked(QPointF windowPos) { Q_EMIT clicked(uidOf(sender()), windowPos); }

void RecipeGridCardPool::cardLongClicked(QPointF windowPos) { Q_EMIT longClicked(uidOf(sender()), windowPos); }

RecipeGridSlot::RecipeGridSlot(QQuickItem* parent) : QQuickItem(parent) { setVisible(false); }

// The card must go back here: once the QObject destructor has cleared the pool's pointer to this
// slot, giveBack() would take the card for a free one.
RecipeGridSlot::~RecipeGridSlot() { giveCardBack(); }

void RecipeGridSlot::giveCardBack() {
  if (m_lent && m_pool) m_pool->giveBack(m_lent);
  m_lent = nullptr;
}

void RecipeGridSlot::setPool(RecipeGridCardPool* pool) {
  if (m_pool == pool) return;
  // Before m_pool changes, since the card belongs to the old pool.
  giveCardBack();
  m_pool = pool;
  if (isComponentComplete() && m_pool) m_lent = m_pool->lend(this);
  Q_EMIT poolChanged();
  Q_EMIT cardChanged();
}

void RecipeGridSlot::setModel(const QVariant& model) {
  if (m_model == model) return;
  m_model = model;
  if (m_lent && m_pool) m_pool->showRow(m_lent, m_model);
  Q_EMIT modelChanged();
}

void RecipeGridSlot::componentComplete() {
  QQuickItem::componentComplete();
  if (!m_pool || m_lent) return;
  m_lent = m_pool->lend(this);
  if (m_lent) Q_EMIT cardChanged();
}

void RecipeGridSlot::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change != ItemParentHasChanged) return;
  // The view takes a cell that goes out of the grid at once and deletes it later (a deferred
  // deletion, which waits for the event loop): the card goes back now, for the cells the same
  // scroll step makes.
  if (!value.item) {
    giveCardBack();
    Q_EMIT cardChanged();
  } else if (isComponentComplete() && m_pool && !m_lent) {
    m_lent = m_pool->lend(this);
    if (m_lent) Q_EMIT cardChanged();
  }
}

void RecipeGridSlot::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  // Slot and card lie in the same item, so the position carries over without mapping.
  if (m_lent && newGeometry.topLeft() != oldGeometry.topLeft()) m_lent->setPosition(newGeometry.topLeft());
}
