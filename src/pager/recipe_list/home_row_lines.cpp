#include "pager/recipe_list/home_row_lines.h"

#include "view/image/picture_node.h"
#include "view/image/text_lines.h"
#include "view/widget/recipe_list/recipe_row_base.h"
#include "view/widget/recipe_list/recipe_rows.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>

#include <cmath>

namespace {
// A text item's height: its lines', or one line of its font while it is empty.
qreal linesHeight(const TextLines& lines, const QString& text, const QFont& font) {
  return text.isEmpty() ? std::ceil(QFontMetricsF(font).height()) : lines.height();
}
// The middle of a length as centring anchors place it: on a whole pixel for whole lengths.
qreal middle(qreal length) {
  return static_cast<int>(length) % 2 ? (length + 1) / 2 : length / 2;
}
}  // namespace

HomeRowLines::HomeRowLines(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

void HomeRowLines::setRow(RecipeRowBase* row) {
  if (row == m_row) return;
  if (m_row) disconnect(m_row, nullptr, this, nullptr);
  m_row = row;
  if (row) {
    connect(row, &RecipeRowBase::rowChanged, this, [this] { polish(); });
    connect(row, &QObject::destroyed, this, [this] { polish(); });
  }
  Q_EMIT rowChanged();
  polish();
}

void HomeRowLines::setShowType(int type) { setLook(m_showType, type); }

void HomeRowLines::setClock(int clock) {
  if (clock == m_clock) return;
  m_clock = clock;
  Q_EMIT clockChanged();
  polish();
}

void HomeRowLines::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) polish();
}

QPointF HomeRowLines::rowFraction() const {
  const QQuickItem* row = parentItem();
  const QPointF at = row ? QPointF(row->x() + x(), row->y() + y()) : position();
  return {at.x() - std::floor(at.x()), at.y() - std::floor(at.y())};
}

void HomeRowLines::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemParentHasChanged) {
    disconnect(m_rowMoved);
    disconnect(m_rowMovedY);
    // A row placed at another fraction of a pixel draws its lines again; a view moving its
    // content moves no row.
    if (QQuickItem* row = value.item) {
      const auto moved = [this] {
        if (rowFraction() != m_fraction) polish();
      };
      m_rowMoved = connect(row, &QQuickItem::xChanged, this, moved);
      m_rowMovedY = connect(row, &QQuickItem::yChanged, this, moved);
    }
  }
  // A window of another pixel ratio needs the picture drawn at its ratio.
  if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) polish();
}

void HomeRowLines::updatePolish() {
  const qreal w = width();
  const QString name = m_row ? m_row->nameShow() : QString();
  const bool withTags = m_showType == RecipeRows::TagAndUpdate;
  const QString tags = m_row && withTags ? m_row->tagBottomText() : QString();
  const QString time = m_row ? m_row->timeLine(m_showType) : QString();
  const TextLines nameLines(name, m_nameFont, w, m_showType == RecipeRows::UpdateTime ? 2 : 1);
  const TextLines tagLines(tags, m_tagFont, w, 2);
  const TextLines timeLines(time, m_timeFont, w, 1);
  const qreal nameHeight = linesHeight(nameLines, name, m_nameFont);
  // The tag line takes no room while it has nothing to show.
  const qreal tagHeight = tags.isEmpty() ? 0 : tagLines.height();
  const qreal timeHeight = kTimeTop + linesHeight(timeLines, time, m_timeFont);
  const qreal block = nameHeight + kNameGap + tagHeight + timeHeight;
  // As a column centred on the row: a block taller than the row's cover leaves 8 above and below.
  m_blockTop = middle(std::max(height(), block + 16)) - middle(block);
  // Labels at a fractional place have their glyphs rounded to the pixel from there: the
  // picture lies on the whole pixel of the row's place in its view and draws its lines at the
  // fraction, so that they round alike.
  m_fraction = rowFraction();
  m_pictureTop = std::floor(m_blockTop) - m_fraction.y();
  m_nameLines = nameLines.shown();
  m_tagLines = tagLines.shown();
  m_timeText = timeLines.shown().value(0);

  const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  const qreal shift = m_blockTop - m_pictureTop;
  const qreal left = m_fraction.x();
  const QSize pixels(static_cast<int>(std::ceil((w + left) * ratio)), static_cast<int>(std::ceil((block + shift) * ratio)));
  if (!m_row || pixels.isEmpty() || (name.isEmpty() && tags.isEmpty() && time.isEmpty())) {
    m_picture = {};
  } else {
    // The last picture's memory serves again unless its texture still shares it: painting
    // over a shared picture would first copy it.
    if (m_picture.size() != pixels || !m_picture.isDetached())
      m_picture = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(Qt::transparent);
    QPainter painter(&m_picture);
    painter.setPen(m_nameColor);
    nameLines.draw(painter, QPointF(left, shift));
    painter.setPen(m_tagColor);
    tagLines.draw(painter, QPointF(left, shift + nameHeight + kNameGap));
    painter.setPen(m_timeColor);
    timeLines.draw(painter, QPointF(left, shift + nameHeight + kNameGap + tagHeight + kTimeTop));
    ++m_draws;
  }
  m_pictureChanged = true;
  Q_EMIT pictureChanged();
  update();
}

QSGNode* HomeRowLines::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  QSGNode* node = pictureNode(window(), old, m_picture, m_pictureChanged);
  if (node) {
    auto* image = static_cast<QSGImageNode*>(node);
    image->setRect(QRectF(QPointF(-m_fraction.x(), m_pictureTop), QSizeF(m_picture.size()) / m_picture.devicePixelRatio()));
  }
  return node;
}
