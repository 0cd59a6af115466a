#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QString>
#include <QStringList>
#include <QTextLayout>

#include <memory>
#include <vector>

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
