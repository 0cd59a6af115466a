#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QHash>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <memory>
#include <vector>

// One line of text, not wrapped, as a picture draws it: its glyph runs placed from the line's
// top left, its natural width, height and ascent (a line taking a fallback font, a CJK one, is
// taller than the font's own). Design metrics as a text item of the controls lays it out.
struct ShapedLine {
  QList<QGlyphRun> runs;
  qreal width = 0;
  qreal height = 0;
  qreal ascent = 0;
};

namespace text_lines_detail {
// A text in a font, as its shaped line is kept by: the font compared as a value (a key text
// made anew at each look-up was a fifth of what measuring and drawing cost).
struct Key {
  QFont font;
  QString text;
  bool designMetrics;
  friend bool operator==(const Key& a, const Key& b) {
    return a.designMetrics == b.designMetrics && a.text == b.text && a.font == b.font;
  }
  friend size_t qHash(const Key& k, size_t seed = 0) { return qHashMulti(seed, k.font, k.text, k.designMetrics); }
};
}  // namespace text_lines_detail

// The line of a text in a font, shaped once and kept: lists draw the same names again and
// again (a row handed to another day, a tab made again), and shaping them was most of what
// their pictures cost. The kept lines are shared by the pictures, which lay out their texts on
// the GUI thread (the cache has no lock); it is emptied once it holds 8,192.
inline std::shared_ptr<const ShapedLine> shapedLine(const QString& text, const QFont& font, bool designMetrics = true) {
  using text_lines_detail::Key;
  static QHash<Key, std::shared_ptr<const ShapedLine>> kept;
  Key key{font, text, designMetrics};
  if (const auto found = kept.constFind(key); found != kept.cend()) return *found;
  QTextLayout layout(text, font);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  option.setUseDesignMetrics(designMetrics);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  auto out = std::make_shared<ShapedLine>();
  if (line.isValid()) {
    line.setLineWidth(1e6);
    line.setPosition(QPointF(0, 0));
    out->width = line.naturalTextWidth();
    out->height = line.height();
    out->ascent = line.ascent();
  }
  layout.endLayout();
  if (line.isValid()) {
    out->runs = layout.glyphRuns();
  } else {
    const QFontMetricsF metrics(font);
    out->height = metrics.height();
    out->ascent = metrics.ascent();
  }
  if (kept.size() >= 8192) kept.clear();
  kept.insert(std::move(key), out);
  return out;
}

// A text laid out as a text item with wrapping and a line limit lays it out, for a picture
// that draws it: up to maxLines lines of the width, the last one elided at the right when text
// is left over (one line without wrapping when maxLines is 1).
class TextLines {
public:
  TextLines(const QString& text, const QFont& font, qreal width, int maxLines) : m_wrapped(text, font) {
    if (text.isEmpty() || width <= 0) return;
    QTextOption option;
    option.setWrapMode(maxLines > 1 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    m_wrapped.setTextOption(option);
    m_wrapped.setCacheEnabled(true);
    qsizetype cutAt = -1;
    m_wrapped.beginLayout();
    for (QTextLine line = m_wrapped.createLine(); line.isValid(); line = m_wrapped.createLine()) {
      line.setLineWidth(width);
      const bool last = static_cast<int>(m_kept.size()) + 1 == maxLines;
      const bool textLeft = line.textStart() + line.textLength() < text.size();
      if (last && (textLeft || line.naturalTextWidth() > width)) {
        cutAt = line.textStart();
        break;
      }
      line.setPosition(QPointF(0, m_height));
      m_height += line.height();
      m_kept.push_back(line.lineNumber());
      m_shown << text.mid(line.textStart(), line.textLength()).trimmed();
      if (last) break;
    }
    m_wrapped.endLayout();
    if (cutAt < 0) return;
    const QString elided = QFontMetricsF(font).elidedText(text.mid(cutAt), Qt::ElideRight, width);
    m_elided = std::make_unique<QTextLayout>(elided, font);
    QTextOption oneLine;
    oneLine.setWrapMode(QTextOption::NoWrap);
    m_elided->setTextOption(oneLine);
    m_elided->beginLayout();
    QTextLine line = m_elided->createLine();
    if (line.isValid()) {
      // A line has its height once it is laid out to a width.
      line.setLineWidth(width);
      line.setPosition(QPointF(0, m_height));
      m_height += line.height();
    }
    m_elided->endLayout();
    m_shown << elided;
  }
  [[nodiscard]] qreal height() const { return m_height; }
  [[nodiscard]] const QStringList& shown() const { return m_shown; }
  // Glyph run by glyph run, as the scene graph draws a text item's lines: the same pixels.
  void draw(QPainter& painter, QPointF at) const {
    for (const int number : m_kept) drawLine(painter, at, m_wrapped.lineAt(number));
    if (m_elided && m_elided->lineCount() > 0) drawLine(painter, at, m_elided->lineAt(0));
  }

private:
  static void drawLine(QPainter& painter, QPointF at, const QTextLine& line) {
    const QList<QGlyphRun> runs = line.glyphRuns();
    for (const QGlyphRun& run : runs) painter.drawGlyphRun(at, run);
  }

  QTextLayout m_wrapped;
  std::vector<int> m_kept;
  std::unique_ptr<QTextLayout> m_elided;
  QStringList m_shown;
  qreal m_height = 0;
};
