#include "pager/mark_plan/plan_day_picture.h"

#include "view/image/picture_node.h"
#include "view/image/text_lines.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

// A text wrapped at word boundaries (else anywhere) to a width, at most maxLines lines (0: no
// limit), the last one elided at the right when text is left over, as a text item with
// wrapping and a line limit shows it.
struct PlanDayWrapped {
  std::vector<PlanDayLine> lines;
  QStringList shown;
  bool elided = false;
  qreal height = 0;
};

// A meal's names as one text of a line each, laid out once: a day handed to a row laid out
// each name on its own (about 10 µs a name, most of a new day's frame) and took every name's
// glyphs out, though only the lines in sight are drawn. The glyphs are kept with the layout
// and taken out as a band of lines is drawn.
struct PlanMealLines {
  struct Line {
    qreal top = 0;
    qreal height = 0;
    int start = 0;
    int length = 0;
  };
  QTextLayout layout;
  std::vector<Line> lines;
  qreal height = 0;
};

namespace {

QTextOption optionOf(QTextOption::WrapMode wrap) {
  QTextOption option;
  option.setWrapMode(wrap);
  option.setUseDesignMetrics(true);
  return option;
}

PlanDayLine lineOf(const QTextLine& line, qreal top) {
  PlanDayLine out;
  out.width = line.naturalTextWidth();
  out.height = line.height();
  out.ascent = line.ascent();
  // Each run's glyphs are placed on the layout's baseline; move them to the line's top.
  for (QGlyphRun run : line.glyphRuns()) {
    QList<QPointF> positions = run.positions();
    for (QPointF& p : positions) p.ry() -= top;
    run.setPositions(positions);
    out.runs << run;
  }
  return out;
}

// The entries' names and the meal times come again and again (a tab opened again, a row
// scrolled back): each is shaped once per font (see shapedLine).
std::shared_ptr<const PlanDayLine> shaped(const QString& text, const QFont& font) { return shapedLine(text, font); }

// A text cut to fit a width with an ellipsis after it, as a text item cuts it: laid out with
// the design metrics, as many characters kept as leave room for the ellipsis.
QString cutToFit(const QString& text, const QFont& font, qreal width) {
  const QString ellipsis(QChar(0x2026));
  const qreal room = width - shaped(ellipsis, font)->width;
  QTextLayout layout(text, font);
  layout.setTextOption(optionOf(QTextOption::NoWrap));
  layout.beginLayout();
  QTextLine line = layout.createLine();
  int kept = 0;
  if (line.isValid()) {
    line.setLineWidth(1e6);
    // Whole characters (grapheme clusters) only; the last position's next is itself.
    for (int at = layout.nextCursorPosition(0); at > kept; at = layout.nextCursorPosition(at)) {
      if (line.cursorToX(at) > room + 0.01) break;
      kept = at;
    }
  }
  layout.endLayout();
  return text.left(kept) + ellipsis;
}

// One line, shortened with an ellipsis to the width when wider; `shown` is what is drawn.
std::shared_ptr<const PlanDayLine> elidedLine(const QString& text, const QFont& font, qreal width, QString* shown) {
  auto line = shaped(text, font);
  if (line->width <= width + 0.01 || width <= 0) {
    *shown = text;
    return line;
  }
  *shown = cutToFit(text, font, width);
  return shaped(*shown, font);
}

std::shared_ptr<const PlanDayWrapped> wrap(const QString& text, const QFont& font, qreal width, int maxLines) {
  auto out = std::make_shared<PlanDayWrapped>();
  if (text.isEmpty()) {
    out->height = shaped(QString(), font)->height;
    return out;
  }
  QTextLayout layout(text, font);
  layout.setTextOption(optionOf(QTextOption::WrapAtWordBoundaryOrAnywhere));
  // Past the line limit: the last line's text and the next one's, cut to the width.
  QString cut;
  layout.beginLayout();
  qreal top = 0;
  std::vector<QTextLine> kept;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(std::max<qreal>(0, width));
    line.setPosition(QPointF(0, top));
    if (maxLines > 0 && int(kept.size()) == maxLines) {
      const QTextLine& last = kept.back();
      cut = text.mid(last.textStart(), last.textLength() + line.textLength());
      break;
    }
    top += line.height();
    kept.push_back(line);
  }
  layout.endLayout();
  if (!cut.isEmpty()) {
    top -= kept.back().height();
    kept.pop_back();
  }
  for (const QTextLine& line : kept) {
    out->lines.push_back(lineOf(line, line.y()));
    out->shown << text.mid(line.textStart(), line.textLength()).trimmed();
  }
  out->height = top;
  if (!cut.isEmpty()) {
    const QString shown = cutToFit(cut, font, width);
    auto line = shaped(shown, font);
    out->lines.push_back(*line);
    out->shown << shown;
    out->height += line->height;
    out->elided = true;
  }
  return out;
}

void drawRuns(QPainter& painter, const PlanDayLine& line, QPointF at) {
  for (const QGlyphRun& run : line.runs) painter.drawGlyphRun(at, run);
}

// The lines of a meal's names, each as a line of its own would be laid out (the same glyphs,
// heights and places), kept per font and names for the days shown again (up to 128 meals,
// more than the calendar's 28 days show).
std::shared_ptr<const PlanMealLines> laidOutNames(const QStringList& names, const QFont& font) {
  static QHash<text_lines_detail::Key, std::shared_ptr<const PlanMealLines>> kept;
  QString text;
  for (qsizetype i = 0; i < names.size(); ++i) {
    if (i > 0) text += QChar(QChar::LineSeparator);
    text += names.at(i);
  }
  text_lines_detail::Key key{font, text, true};
  if (const auto found = kept.constFind(key); found != kept.cend()) return *found;
  auto out = std::make_shared<PlanMealLines>();
  // A name's own line breaks would split it over lines of the names after it.
  QString laid = text;
  int start = 0;
  for (const QString& name : names) {
    for (int i = 0; i < name.size(); ++i) {
      const QChar c = name.at(i);
      if (c == QChar(QChar::LineSeparator) || c == QChar(QChar::ParagraphSeparator)) laid[start + i] = u' ';
    }
    out->lines.push_back({0, 0, start, int(name.size())});
    start += int(name.size()) + 1;
  }
  out->layout.setText(laid);
  out->layout.setFont(font);
  out->layout.setTextOption(optionOf(QTextOption::NoWrap));
  out->layout.setCacheEnabled(true);
  out->layout.beginLayout();
  qreal top = 0;
  for (PlanMealLines::Line& entry : out->lines) {
    QTextLine line = out->layout.createLine();
    entry.top = top;
    if (line.isValid()) {
      line.setLineWidth(1e6);
      line.setPosition(QPointF(0, top));
      entry.height = line.height();
    } else {
      entry.height = QFontMetricsF(font).height();
    }
    top += entry.height;
  }
  out->layout.endLayout();
  out->height = top;
  if (kept.size() >= 128) kept.clear();
  kept.insert(std::move(key), out);
  return out;
}

}  // namespace

PlanDayPicture::PlanDayPicture(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

PlanDayPicture::~PlanDayPicture() = default;

const PlanDayLook& PlanDayPicture::lookOr() const {
  static const PlanDayLook plain;
  return m_look ? *m_look : plain;
}

void PlanDayPicture::setLook(PlanDayLook* look) {
  if (look == m_look) return;
  disconnect(m_lookConnection);
  m_look = look;
  if (look) m_lookConnection = connect(look, &PlanDayLook::changed, this, &PlanDayPicture::changed);
  Q_EMIT lookChanged();
  changed();
}

void PlanDayPicture::setDateText(const QString& text) {
  if (text == m_dateText) return;
  m_dateText = text;
  Q_EMIT dateTextChanged();
  changed();
}

void PlanDayPicture::setSelected(bool selected) {
  if (selected == m_selected) return;
  m_selected = selected;
  Q_EMIT selectedChanged();
  changed();
}

void PlanDayPicture::setEmpty(bool empty) {
  if (empty == m_empty) return;
  m_empty = empty;
  Q_EMIT emptyChanged();
  changed();
}

void PlanDayPicture::setBlocks(const QVariantList& blocks) {
  if (blocks == m_blocks) return;
  m_blocks = blocks;
  Q_EMIT blocksChanged();
  changed();
}

void PlanDayPicture::setTextWidth(qreal width) {
  if (qFuzzyCompare(width, m_textWidth)) return;
  m_textWidth = width;
  Q_EMIT textWidthChanged();
  changed();
}

void PlanDayPicture::componentComplete() {
  QQuickItem::componentComplete();
  m_complete = true;
  changed();
}

// Laid out at once: the row takes its height from the picture as it is made or handed on,
// and the view places the rows by it. Drawn before the next frame.
void PlanDayPicture::changed() {
  if (!m_complete) return;
  measure();
  m_redrawAll = true;
  polish();
}

void PlanDayPicture::measure() {
  const PlanDayLook& look = lookOr();
  const qreal w = m_textWidth;
  // The date breaks before the day's name where it can ("12/28" over "(Morgen)").
  QFont dateFont = look.m_dateFont;
  dateFont.setBold(m_selected);
  QString date = m_dateText;
  date.replace(u'(', u"\u200B("_s);
  m_dateLines = wrap(date, dateFont, w - (m_selected ? 24 : 0), 0);
  // Each text's box is as tall as its lines, in whole pixels, as a text item's.
  m_dateHeight = std::ceil(m_dateLines->height);
  m_headHeight = std::max<qreal>(m_dateHeight, 24);
  // Centred on the head, on a whole pixel.
  m_dateTop = std::round((m_headHeight - m_dateHeight) / 2);

  m_blockList.clear();
  qreal y = m_headHeight + 2;
  QVariantList notes;
  for (const QVariant& value : std::as_const(m_blocks)) {
    const QVariantMap map = value.toMap();
    const QString kind = map.value(u"kind"_s).toString();
    Block block;
    block.uid = map.value(u"uid"_s).toString();
    block.top = y;
    if (kind == u"meal"_s) {
      block.meal = true;
      block.title = map.value(u"title"_s).toString();
      block.titleLine = elidedLine(block.title, look.m_titleFont, w, &block.titleShown);
      block.linesTop = std::ceil(block.titleLine->height) + 1;
      const QStringList uids = map.value(u"uids"_s).toStringList();
      const QStringList names = map.value(u"lines"_s).toString().split(u'\n');
      const QVariantList gone = map.value(u"gone"_s).toList();
      block.lines = laidOutNames(names, look.m_lineFont);
      for (qsizetype i = 0; i < names.size(); ++i) {
        Entry entry;
        entry.uid = uids.value(i);
        entry.name = names.at(i);
        entry.gone = i < gone.size() && gone.at(i).toBool();
        entry.top = block.lines->lines.at(i).top;
        block.entries.push_back(std::move(entry));
      }
      block.linesHeight = std::ceil(block.lines->height);
      block.height = block.linesTop + block.linesHeight;
    } else if (kind == u"note"_s) {
      block.meal = false;
      block.text = map.value(u"text"_s).toString();
      block.images = map.value(u"images"_s).toStringList();
      block.mark = shaped(u"📝"_s, look.m_noteMarkFont);
      block.textLines = wrap(block.text, look.m_noteFont, w - 24, 2);
      block.rowHeight = std::max(std::ceil(block.mark->height), std::ceil(block.textLines->height));
      block.height = block.rowHeight + (block.images.isEmpty() ? 0 : 1 + 36);
      notes << QVariantMap{{u"uid"_s, block.uid},
                           {u"y"_s, block.top},
                           {u"textX"_s, block.mark->width + 4},
                           {u"textWidth"_s, w - 24},
                           {u"text"_s, block.text},
                           {u"imagesY"_s, block.top + block.rowHeight + 1},
                           {u"images"_s, block.images}};
    } else {
      continue;
    }
    y += block.height + 2;
    m_blockList.push_back(std::move(block));
  }
  qreal height = 0;
  if (m_empty) {
    m_noPlanLine = shaped(look.m_noPlanText, look.m_noPlanFont);
    height = m_headHeight + 2 + std::ceil(m_noPlanLine->height);
  } else {
    // A day of a voice entry alone shows its date only.
    m_noPlanLine.reset();
    height = (m_blockList.empty() ? m_headHeight : m_blockList.back().top + m_blockList.back().height) + 10;
  }
  setImplicitHeight(height);
  if (notes != m_notes) {
    m_notes = notes;
    Q_EMIT notesChanged();
  }
  Q_EMIT measured();
}

void PlanDayPicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) {
    m_redrawAll = true;
    polish();
  }
}

void PlanDayPicture::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  // A window of another pixel ratio needs the picture drawn at its ratio; a row shown again
  // after it was hidden draws what it was given meanwhile.
  if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
    m_redrawAll = true;
    polish();
  } else if (change == ItemVisibleHasChanged && value.boolValue) {
    polish();
  }
}

void PlanDayPicture::setSightTop(qreal top) {
  if (qFuzzyCompare(top, m_sightTop)) return;
  m_sightTop = top;
  Q_EMIT sightChanged();
  if (!drawnCovers(wanted(ratio()))) polish();
}

void PlanDayPicture::setSightHeight(qreal height) {
  if (qFuzzyCompare(height, m_sightHeight)) return;
  m_sightHeight = height;
  Q_EMIT sightChanged();
  if (!drawnCovers(wanted(ratio()))) polish();
}

qreal PlanDayPicture::ratio() const { return window() ? window()->effectiveDevicePixelRatio() : 1.0; }

std::pair<qreal, qreal> PlanDayPicture::wanted(qreal ratio) const {
  const qreal h = height();
  if (m_sightHeight < 0) return {0, h};
  // A little beyond the sight, so that a scroll step mostly finds its lines drawn; from a
  // whole pixel of the window, so that a band's pixels are those of the day drawn whole.
  const qreal margin = m_sightHeight / 4;
  const qreal top = std::floor(std::clamp(m_sightTop - margin, 0.0, h) * ratio) / ratio;
  const qreal bottom = std::clamp(m_sightTop + m_sightHeight + margin, 0.0, h);
  return {top, std::max(top, bottom)};
}

bool PlanDayPicture::drawnCovers(std::pair<qreal, qreal> band) const {
  // A picture far taller than its band (drawn whole before the row had its sight) is not kept.
  return !m_redrawAll && !m_picture.isNull() && band.first >= m_drawnTop && band.second <= m_drawnBottom &&
         m_drawnBottom - m_drawnTop <= 2 * (band.second - band.first) + 1;
}

// A tall day (a hundred entries and more) is drawn as far as it is in sight: a picture of the
// band around the sight, moved with it as the view scrolls. What the last band drew of the new
// one is copied over, the rest drawn. The band's memory is the picture before the last (its
// texture given up by then): a picture of the day's whole height, made, filled and (its texture
// sharing it) copied whole at each step, was most of a new day's frame after its names.
void PlanDayPicture::updatePolish() {
  const PlanDayLook& look = lookOr();
  const qreal ratio = this->ratio();
  const auto [top, bottom] = wanted(ratio);
  if (drawnCovers({top, bottom}) && qFuzzyCompare(m_picture.devicePixelRatio(), ratio)) return;
  const int pixelWidth = static_cast<int>(std::ceil(width() * ratio));
  const int topRow = static_cast<int>(std::lround(top * ratio));
  const int bottomRow = static_cast<int>(std::ceil(bottom * ratio));
  if (pixelWidth <= 0 || bottomRow <= topRow) {
    m_picture = {};
    m_spare = {};
    m_drawnTop = m_drawnBottom = 0;
    m_pictureChanged = true;
    update();
    return;
  }
  const QSize pixels(pixelWidth, bottomRow - topRow);
  const QColor fill = m_selected ? look.m_selectedFill : look.m_fill;
  QImage next;
  if (m_spare.size() == pixels && m_spare.isDetached()) next = std::move(m_spare);
  else next = QImage(pixels, QImage::Format_RGB32);
  m_spare = {};
  // Drawn in the window's pixels, the band's top row at the picture's first: an item's
  // translation by a fraction (a band's top at a ratio of 1.25) put some glyphs a pixel off.
  next.setDevicePixelRatio(1);

  // The rows of the last band the new one holds: copied, not drawn again. The rest is drawn
  // by whole rows of pixels, clipped to them: a clip at a fraction of a pixel (a band's top at
  // a ratio of 1.25) left its row drawn otherwise than the day drawn whole.
  std::vector<std::pair<int, int>> parts;
  const int oldTopRow = static_cast<int>(std::lround(m_drawnTop * ratio));
  const int oldBottomRow = oldTopRow + m_picture.height();
  const bool keep = !m_redrawAll && !m_picture.isNull() && m_picture.width() == pixelWidth &&
                    qFuzzyCompare(m_picture.devicePixelRatio(), ratio) && m_picture.format() == next.format();
  const int fromRow = std::max(topRow, oldTopRow);
  const int toRow = std::min(bottomRow, oldBottomRow);
  const bool copied = keep && toRow > fromRow;
  if (copied) {
    const qsizetype stride = next.bytesPerLine();
    std::memcpy(next.bits() + (fromRow - topRow) * stride, m_picture.constBits() + (fromRow - oldTopRow) * stride,
                size_t(toRow - fromRow) * size_t(stride));
    if (fromRow > topRow) parts.emplace_back(topRow, fromRow);
    if (toRow < bottomRow) parts.emplace_back(toRow, bottomRow);
  } else {
    next.fill(fill);
    parts.emplace_back(topRow, bottomRow);
  }

  QPainter painter(&next);
  painter.setRenderHint(QPainter::Antialiasing);
  for (const auto& [from, to] : parts) {
    // In the picture's pixels, then in the item's coordinates from the band's top row.
    painter.resetTransform();
    const QRect rows(0, from - topRow, pixelWidth, to - from);
    painter.setClipRect(rows);
    if (copied) painter.fillRect(rows, fill);
    painter.setTransform(QTransform(ratio, 0, 0, ratio, 0, -topRow));
    draw(painter, from / ratio, to / ratio);
  }
  painter.end();
  next.setDevicePixelRatio(ratio);
  // The last picture's texture still shares it until the next frame gives the node this one.
  // A small day's picture is cheap to make again: not kept twice.
  m_spare = m_picture.sizeInBytes() >= 256 * 1024 ? std::move(m_picture) : QImage();
  m_picture = std::move(next);
  m_drawnTop = topRow / ratio;
  m_drawnBottom = bottomRow / ratio;
  m_redrawAll = false;
  m_pictureChanged = true;
  update();
}

void PlanDayPicture::draw(QPainter& painter, qreal from, qreal to) const {
  const PlanDayLook& look = lookOr();
  const auto meets = [&](qreal top, qreal height) { return top < to && top + height > from; };
  const QColor text = m_selected ? look.m_selectedTextColor : look.m_textColor;
  const QFontMetricsF lineMetrics(look.m_lineFont);
  const qreal strikeAt = lineMetrics.strikeOutPos();
  const qreal strikeWidth = std::max<qreal>(1, lineMetrics.lineWidth());
  painter.setPen(m_selected ? look.m_selectedDateColor : text);
  qreal y = m_dateTop;
  for (const PlanDayLine& line : m_dateLines->lines) {
    if (meets(y, line.height)) drawRuns(painter, line, QPointF(0, y));
    y += line.height;
  }
  if (m_noPlanLine) {
    painter.setPen(look.m_faintColor);
    drawRuns(painter, *m_noPlanLine, QPointF(0, m_headHeight + 2));
  }
  for (const Block& block : m_blockList) {
    if (!meets(block.top, block.height)) continue;
    if (block.meal) {
      painter.setPen(look.m_faintColor);
      if (meets(block.top, block.titleLine->height)) drawRuns(painter, *block.titleLine, QPointF(0, block.top));
      const QPointF linesAt(0, block.top + block.linesTop);
      const auto& lines = block.lines->lines;
      // The lines in the band, a run of them at a time that are drawn alike (a deleted
      // recipe's faint and struck through, the others in the text's colour).
      for (size_t i = 0; i < block.entries.size();) {
        if (!meets(linesAt.y() + lines[i].top, lines[i].height)) {
          ++i;
          continue;
        }
        const bool gone = block.entries[i].gone;
        size_t end = i + 1;
        while (end < block.entries.size() && block.entries[end].gone == gone &&
               meets(linesAt.y() + lines[end].top, lines[end].height))
          ++end;
        painter.setPen(gone ? look.m_faintColor : text);
        const int start = lines[i].start;
        const int length = lines[end - 1].start + lines[end - 1].length - start;
        if (length > 0)
          for (const QGlyphRun& run : block.lines->layout.glyphRuns(start, length)) painter.drawGlyphRun(linesAt, run);
        // Struck through as a text item strikes its line: once across, at the place the
        // text's font gives, whatever fonts its glyphs come from.
        for (size_t k = i; gone && k < end; ++k) {
          const QTextLine line = block.lines->layout.lineAt(int(k));
          const qreal ascent = line.isValid() ? line.ascent() : lineMetrics.ascent();
          const qreal strikeTop = linesAt.y() + lines[k].top + ascent - strikeAt;
          // A name's own width, trailing spaces with it (its line in the meal's text ends before them).
          const qreal width = shaped(block.entries[k].name, look.m_lineFont)->width;
          painter.fillRect(QRectF(0, strikeTop, width, strikeWidth), look.m_faintColor);
        }
        i = end;
      }
    } else {
      // The note's text is a label over the picture (see `notes`).
      painter.setPen(text);
      drawRuns(painter, *block.mark, QPointF(0, block.top));
    }
  }
}

QSGNode* PlanDayPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  const bool changed = m_pictureChanged;
  auto* node = static_cast<QSGImageNode*>(pictureNode(window(), old, m_picture, m_pictureChanged));
  // Where the band stands in the day.
  if (node && changed)
    node->setRect(QRectF(QPointF(0, m_drawnTop), QSizeF(m_picture.size()) / m_picture.devicePixelRatio()));
  return node;
}

QString PlanDayPicture::shownDate() const { return m_dateLines ? m_dateLines->shown.join(u' ') : QString(); }

QStringList PlanDayPicture::mealLines() const {
  QStringList out;
  for (const Block& block : m_blockList) {
    if (!block.meal) continue;
    QStringList names;
    for (const Entry& entry : block.entries) names << entry.name;
    out << names.join(u'\n');
  }
  return out;
}

QStringList PlanDayPicture::struckNames() const {
  QStringList out;
  for (const Block& block : m_blockList)
    for (const Entry& entry : block.entries)
      if (entry.gone) out << entry.name;
  return out;
}

QStringList PlanDayPicture::noteTexts() const {
  QStringList out;
  for (const Block& block : m_blockList)
    if (!block.meal) out << block.text;
  return out;
}

QStringList PlanDayPicture::elidedTexts() const {
  QStringList out;
  for (const Block& block : m_blockList) {
    if (block.meal && block.titleShown != block.title) out << block.title;
  }
  return out;
}

QVariant PlanDayPicture::entryAt(qreal x, qreal y) const {
  if (x < 0 || x >= m_textWidth) return {};
  for (const Block& block : m_blockList) {
    if (!block.meal || block.entries.empty()) continue;
    const qreal top = block.top + block.linesTop;
    if (y < top || y >= top + block.linesHeight) continue;
    const auto below = std::upper_bound(block.entries.begin(), block.entries.end(), y - top,
                                        [](qreal at, const Entry& entry) { return at < entry.top; });
    const Entry& entry = below == block.entries.begin() ? block.entries.front() : *(below - 1);
    return entry.uid;
  }
  return {};
}

QString PlanDayPicture::noteAt(qreal x, qreal y) const {
  if (x < 0 || x >= m_textWidth) return {};
  for (const Block& block : m_blockList)
    if (!block.meal && y >= block.top && y < block.top + block.rowHeight) return block.uid;
  return {};
}

QRectF PlanDayPicture::linesRect(int meal) const {
  int at = 0;
  for (const Block& block : m_blockList) {
    if (!block.meal) continue;
    if (at++ == meal) return {0, block.top + block.linesTop, m_textWidth, block.linesHeight};
  }
  return {};
}

QRectF PlanDayPicture::dateRect() const {
  return {0, m_dateTop, m_textWidth - (m_selected ? 24 : 0), m_dateHeight};
}
