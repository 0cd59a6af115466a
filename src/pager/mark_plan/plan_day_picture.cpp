#include "pager/mark_plan/plan_day_picture.h"

#include "view/image/picture_node.h"
#include "view/image/text_lines.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QQuickWindow>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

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
      qreal lineTop = 0;
      for (qsizetype i = 0; i < names.size(); ++i) {
        Entry entry;
        entry.uid = uids.value(i);
        entry.name = names.at(i);
        entry.gone = i < gone.size() && gone.at(i).toBool();
        entry.line = shaped(entry.name, look.m_lineFont);
        entry.top = lineTop;
        lineTop += entry.line->height;
        block.entries.push_back(std::move(entry));
      }
      block.linesHeight = std::ceil(lineTop);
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
  if (!drawnCovers(wanted())) polish();
}

void PlanDayPicture::setSightHeight(qreal height) {
  if (qFuzzyCompare(height, m_sightHeight)) return;
  m_sightHeight = height;
  Q_EMIT sightChanged();
  if (!drawnCovers(wanted())) polish();
}

std::pair<qreal, qreal> PlanDayPicture::wanted() const {
  const qreal h = height();
  if (m_sightHeight < 0) return {0, h};
  // A little beyond the sight, so that a scroll step mostly finds its lines drawn.
  const qreal margin = m_sightHeight / 4;
  const qreal top = std::floor(std::clamp(m_sightTop - margin, 0.0, h));
  const qreal bottom = std::ceil(std::clamp(m_sightTop + m_sightHeight + margin, 0.0, h));
  return {top, std::max(top, bottom)};
}

bool PlanDayPicture::drawnCovers(std::pair<qreal, qreal> band) const {
  return !m_redrawAll && !m_picture.isNull() && band.first >= m_drawnTop && band.second <= m_drawnBottom;
}

void PlanDayPicture::updatePolish() {
  const PlanDayLook& look = lookOr();
  const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
  if (pixels.isEmpty()) {
    m_picture = {};
    m_pictureChanged = true;
    update();
    return;
  }
  const QColor fill = m_selected ? look.m_selectedFill : look.m_fill;
  const auto [top, bottom] = wanted();
  // A tall day (a hundred entries and more) is drawn as it comes into sight: a part of it at
  // a time, the rest as the view scrolls to it, so that a row scrolled in does not draw what
  // the view does not show yet.
  bool fresh = m_redrawAll || m_picture.size() != pixels || !qFuzzyCompare(m_picture.devicePixelRatio(), ratio) ||
               bottom < m_drawnTop || top > m_drawnBottom;
  std::vector<std::pair<qreal, qreal>> parts;
  if (fresh) {
    // The last picture's memory serves again unless its texture still shares it.
    if (m_picture.size() != pixels || !m_picture.isDetached()) m_picture = QImage(pixels, QImage::Format_RGB32);
    m_picture.setDevicePixelRatio(ratio);
    m_picture.fill(fill);
    parts.emplace_back(top, bottom);
    m_drawnTop = top;
    m_drawnBottom = bottom;
    m_redrawAll = false;
  } else {
    if (top < m_drawnTop) parts.emplace_back(top, m_drawnTop);
    if (bottom > m_drawnBottom) parts.emplace_back(m_drawnBottom, bottom);
    m_drawnTop = std::min(m_drawnTop, top);
    m_drawnBottom = std::max(m_drawnBottom, bottom);
    if (parts.empty()) return;
  }
  QPainter painter(&m_picture);
  painter.setRenderHint(QPainter::Antialiasing);
  for (const auto& [from, to] : parts) {
    if (to <= from) continue;
    const QRectF band(0, from, width(), to - from);
    painter.setClipRect(band);
    if (!fresh) painter.fillRect(band, fill);
    draw(painter, from, to);
  }
  painter.end();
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
      const qreal linesTop = block.top + block.linesTop;
      for (const Entry& entry : block.entries) {
        const QPointF at(0, linesTop + entry.top);
        if (!meets(at.y(), entry.line->height)) continue;
        painter.setPen(entry.gone ? look.m_faintColor : text);
        drawRuns(painter, *entry.line, at);
        // Struck through as a text item strikes its line: once across, at the place the
        // text's font gives, whatever fonts its glyphs come from.
        if (entry.gone) {
          const qreal strikeTop = at.y() + entry.line->ascent - strikeAt;
          painter.fillRect(QRectF(0, strikeTop, entry.line->width, strikeWidth), look.m_faintColor);
        }
      }
    } else {
      // The note's text is a label over the picture (see `notes`).
      painter.setPen(text);
      drawRuns(painter, *block.mark, QPointF(0, block.top));
    }
  }
}

QSGNode* PlanDayPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  return pictureNode(window(), old, m_picture, m_pictureChanged);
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
