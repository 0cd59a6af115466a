/*
 * Draws a text into an image once and shows that image as the item's content. Changes to text,
 * font, wrap or width go through measure, which sets the implicit size and line count; a polish
 * then finds or paints the picture, and updatePaintNode hands it to the scene graph. Natural
 * widths, layouts and pictures are kept in caches shared by the items, keyed by what they depend
 * on, so a new input that alters the result must also join the matching key.
 */
#include "text_picture.h"

#include "view/image/picture_node.h"

#include <QCache>
#include <QFontMetricsF>
#include <QPainter>
#include <QQuickWindow>
#include <QTextLayout>

#include <cmath>

namespace {

// A text laid out at a width: its lines and the size they take.
struct Layout {
  QStringList lines;
  QSizeF size;
  bool elided = false;
};

QString fontKey(const QFont& font) { return font.key(); }

// The pictures and layouts of every item, by what they show: a handful of captions a page,
// shared across the pages and the times a page is opened.
QCache<QString, Layout>& layouts() {
  static QCache<QString, Layout> cache(512);
  // Each layout is inserted at the default cost of 1, so the limit is 512 layouts.
  return cache;
}
QCache<QString, QImage>& pictures() {
  // In kilobytes.
  static QCache<QString, QImage> cache(4096);
  return cache;
}
QCache<QString, qreal>& naturalWidths() {
  static QCache<QString, qreal> cache(512);
  return cache;
}

qreal naturalWidth(const QString& text, const QFont& font) {
  const QString key = text + u'\x1f' + fontKey(font);
  if (const qreal* width = naturalWidths().object(key)) return *width;
  // Each line of a text with line breaks stands on its own.
  qreal width = 0;
  const QFontMetricsF metrics(font);
  for (const QString& line : text.split(u'\n')) width = std::max(width, metrics.horizontalAdvance(line));
  // Rounded up so that an item given its own implicit width still fits its text: 57.3 becomes 58,
  // and a width of 58 passes the natural <= width test in layOut.
  width = std::ceil(width);
  naturalWidths().insert(key, new qreal(width));
  return width;
}

// The lines of the text within a width: broken at word boundaries, else anywhere, when wrapped;
// else each line cut with an ellipsis to the width. A width of 0 or less: the natural lines.
Layout layOut(const QString& text, const QFont& font, bool wrap, qreal width) {
  Layout out;
  const QFontMetricsF metrics(font);
  const qreal natural = naturalWidth(text, font);
  // When the widest line fits, no line needs a cut or a wrap, and the text is split at its line
  // breaks alone.
  const bool free = width <= 0 || natural <= width;
  for (const QString& paragraph : text.split(u'\n')) {
    if (free) {
      out.lines << paragraph;
      continue;
    }
    if (!wrap) {
      const QString cut = metrics.elidedText(paragraph, Qt::ElideRight, width);
      // One shortened line marks the whole text as elided; wrapped text never sets this.
      out.elided = out.elided || cut != paragraph;
      out.lines << cut;
      continue;
    }
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width);
      // Trimmed because a wrapped line's range can include the space it was broken at, which would
      // shift centred or right-aligned text.
      out.lines << paragraph.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
  }
  qreal widest = 0;
  for (const QString& line : out.lines) widest = std::max(widest, metrics.horizontalAdvance(line));
  // Wrapped or cut text reports its widest resulting line, not the full width offered. The height
  // is rounded up after the multiplication: three lines of 17.6 give 53.
  out.size = QSizeF(free ? natural : std::min(width, std::ceil(widest)),
                    std::ceil(metrics.height() * out.lines.size()));
  return out;
}

}  // namespace

TextPicture::TextPicture(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

int TextPicture::keptPictures() { return pictures().size(); }

void TextPicture::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  invalidate();
  emit textChanged();
}

void TextPicture::setFont(const QFont& font) {
  if (font == m_font) return;
  m_font = font;
  invalidate();
  emit fontChanged();
}

void TextPicture::setColor(const QColor& color) {
  if (color == m_color) return;
  m_color = color;
  // Colour does not affect the layout, so a repaint is enough and measure is not run.
  polish();
  emit colorChanged();
}

void TextPicture::setWrap(bool wrap) {
  if (wrap == m_wrap) return;
  m_wrap = wrap;
  invalidate();
  emit wrapChanged();
}

void TextPicture::setHorizontalAlignment(int align) {
  if (align == m_align) return;
  m_align = align;
  polish();
  emit alignmentChanged();
}

QStringList TextPicture::elidedTexts() const { return m_elided ? QStringList{m_text} : QStringList(); }

void TextPicture::invalidate() {
  measure();
  polish();
}

// The implicit size: the text on its natural lines, and the height its lines take in the
// given width once it has one.
void TextPicture::measure() {
  const qreal natural = m_text.isEmpty() ? 0 : naturalWidth(m_text, m_font);
  setImplicitWidth(natural);
  // widthValid is true for a width set explicitly. A width that merely follows the implicit width
  // is no limit, and 0 stands for the natural lines.
  const qreal at = widthValid() ? width() : 0;
  const QString key = m_text + u'\x1f' + fontKey(m_font) + u'\x1f' + QString::number(m_wrap) + u'\x1f' +
                      QString::number(at);
  const Layout* layout = layouts().object(key);
  if (!layout) {
    layout = new Layout(layOut(m_text, m_font, m_wrap, at));
    // The cache owns the layout from here on. The pointer stays good for the reads below because
    // nothing else is inserted before them.
    layouts().insert(key, const_cast<Layout*>(layout));
  }
  const bool elided = layout->elided;
  const int lines = m_text.isEmpty() ? 0 : int(layout->lines.size());
  // An empty text has zero lines but keeps the height of one, so the item does not collapse.
  setImplicitHeight(m_text.isEmpty() ? QFontMetricsF(m_font).height() : layout->size.height());
  if (lines != m_lineCount || elided != m_elided) {
    m_lineCount = lines;
    m_elided = elided;
    emit laidOut();
  }
}

void TextPicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() == oldGeometry.size()) return;
  // Lines depend on the width, not the height. This also ends the loop through setImplicitHeight
  // in measure, whose height change comes back here with the width unchanged.
  if (newGeometry.width() != oldGeometry.width()) measure();
  polish();
}

void TextPicture::itemChange(ItemChange change, const ItemChangeData& data) {
  QQuickItem::itemChange(change, data);
  // The picture is painted for one pixel ratio, and another screen or window may bring a different
  // one.
  if (change == ItemDevicePixelRatioHasChanged || change == ItemSceneChange) polish();
}

void TextPicture::updatePolish() {
  QQuickWindow* win = window();
  const qreal dpr = win ? win->effectiveDevicePixelRatio() : 1.0;
  const QSizeF size(std::ceil(width()), std::ceil(height()));
  QImage picture;
  if (!m_text.isEmpty() && size.width() > 0 && size.height() > 0) {
    const qreal at = widthValid() ? width() : 0;
    const QString key = m_text + u'\x1f' + fontKey(m_font) + u'\x1f' + QString::number(m_wrap) + u'\x1f' +
                        QString::number(at) + u'\x1f' + QString::number(m_color.rgba(), 16) + u'\x1f' +
                        QString::number(m_align) + u'\x1f' + QString::number(size.width()) + u'x' +
                        QString::number(size.height()) + u'@' + QString::number(dpr);
    if (const QImage* kept = pictures().object(key)) {
      picture = *kept;
    } else {
      // The first four fields of the picture's key (text, font, wrap, width) are the key measure
      // stored the layout under, so both must be built alike. The layout may have been dropped
      // since, and is then made again.
      const Layout* layout = layouts().object(key.section(u'\x1f', 0, 3));
      const Layout made = layout ? *layout : layOut(m_text, m_font, m_wrap, at);
      // Sized in device pixels: 100 x 20 at a ratio of 2 gives 200 x 40. With the ratio set on the
      // image, the painting below stays in item units.
      picture = QImage((size * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
      picture.setDevicePixelRatio(dpr);
      picture.fill(Qt::transparent);
      QPainter painter(&picture);
      painter.setRenderHint(QPainter::TextAntialiasing);
      painter.setFont(m_font);
      painter.setPen(m_color);
      const QFontMetricsF metrics(m_font);
      // The lines stand in the middle of the item's height, as a Text's do when centred.
      qreal y = std::max(0.0, (size.height() - metrics.height() * made.lines.size()) / 2);
      for (const QString& line : made.lines) {
        const qreal w = metrics.horizontalAdvance(line);
        qreal x = 0;
        if (m_align & Qt::AlignHCenter) x = (size.width() - w) / 2;
        else if (m_align & Qt::AlignRight) x = size.width() - w;
        // drawText takes the baseline, hence the ascent. A line wider than the item starts at 0,
        // so its beginning stays visible.
        painter.drawText(QPointF(std::max(0.0, x), y + metrics.ascent()), line);
        y += metrics.height();
      }
      painter.end();
      // Cost in kilobytes, plus one so that a tiny picture still counts: 200 x 40 at 4 bytes is
      // 32000 bytes, a cost of 32. A picture above the cache's limit is deleted at once, but the
      // local copy shares its pixels and remains usable.
      pictures().insert(key, new QImage(picture), int(picture.sizeInBytes() / 1024) + 1);
    }
  }
  // A picture taken from the cache keeps its cacheKey, so a polish that ends at the same one asks
  // for no new frame.
  if (picture.cacheKey() == m_picture.cacheKey() && picture.isNull() == m_picture.isNull()) return;
  m_picture = picture;
  m_pictureChanged = true;
  update();
}

QSGNode* TextPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  return pictureNode(window(), old, m_picture, m_pictureChanged);
}
