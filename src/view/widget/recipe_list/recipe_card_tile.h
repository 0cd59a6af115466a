#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>

// The tile of a recipe card without a cover, drawn by the software renderer as ONE scene node:
// the rounded box, the name (wrapped to at most three lines, the last elided, centred in the
// box less its padding) and the line under it (one line at the bottom, centred), as a box and
// two labels draw them. As items that was a rectangle node and a glyph node for each text,
// each laid out again at every hand-over, and the renderer merged each node's dirty region
// into the frame's at every scroll step. The box is one picture for every tile of its size and
// colours; the texts' glyph runs are laid out once per text, width and font and kept in a
// small cache shared by the tiles, so a grid scrolled back lays out nothing again.
//
// Where the ground it lies on is known and opaque, the box's corners are drawn on it, so the
// node is opaque and hides what lies under it. Other renderers draw no node: the owner shows
// its own items instead while `painted` is false.
class RecipeCardTile : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
  Q_PROPERTY(QString subText READ subText WRITE setSubText NOTIFY subTextChanged)
  // The name's font; until set, the controls' label font (its family is the style's).
  Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY lookChanged)
  Q_PROPERTY(QFont subFont READ subFont WRITE setSubFont NOTIFY lookChanged)
  Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY lookChanged)
  Q_PROPERTY(QColor textColor READ textColor WRITE setTextColor NOTIFY lookChanged)
  Q_PROPERTY(qreal subTextOpacity READ subTextOpacity WRITE setSubTextOpacity NOTIFY lookChanged)
  Q_PROPERTY(QColor ground READ ground WRITE setGround NOTIFY lookChanged)
  Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY lookChanged)
  // The name's room: the box less this on each side.
  Q_PROPERTY(qreal padding READ padding WRITE setPadding NOTIFY lookChanged)
  // The line under the name: this far from the box's sides and bottom.
  Q_PROPERTY(qreal subPadding READ subPadding WRITE setSubPadding NOTIFY lookChanged)
  Q_PROPERTY(int maximumLineCount READ maximumLineCount WRITE setMaximumLineCount NOTIFY lookChanged)
  // Drawn by this item (the software renderer); false: the owner shows its own items.
  Q_PROPERTY(bool painted READ painted NOTIFY paintedChanged)
  // What is shown, once laid out: the name's lines and the line under it.
  Q_PROPERTY(QStringList shownLines READ shownLines NOTIFY laidOut)
  Q_PROPERTY(QString shownSubText READ shownSubText NOTIFY laidOut)
public:
  explicit RecipeCardTile(QQuickItem* parent = nullptr);
  ~RecipeCardTile() override;

  [[nodiscard]] QString text() const { return m_text; }
  void setText(const QString& text);
  [[nodiscard]] QString subText() const { return m_subText; }
  void setSubText(const QString& text);
  [[nodiscard]] QFont font() const { return m_font; }
  void setFont(const QFont& font);
  [[nodiscard]] QFont subFont() const { return m_subFont; }
  void setSubFont(const QFont& font);
  [[nodiscard]] QColor color() const { return m_color; }
  void setColor(const QColor& color);
  [[nodiscard]] QColor textColor() const { return m_textColor; }
  void setTextColor(const QColor& color);
  [[nodiscard]] qreal subTextOpacity() const { return m_subTextOpacity; }
  void setSubTextOpacity(qreal opacity);
  [[nodiscard]] QColor ground() const { return m_ground; }
  void setGround(const QColor& ground);
  [[nodiscard]] qreal radius() const { return m_radius; }
  void setRadius(qreal radius);
  [[nodiscard]] qreal padding() const { return m_padding; }
  void setPadding(qreal padding);
  [[nodiscard]] qreal subPadding() const { return m_subPadding; }
  void setSubPadding(qreal padding);
  [[nodiscard]] int maximumLineCount() const { return m_maxLines; }
  void setMaximumLineCount(int count);
  [[nodiscard]] bool painted() const { return m_painted; }
  [[nodiscard]] QStringList shownLines() const;
  [[nodiscard]] QString shownSubText() const;

  // Laid-out glyph runs of one text for a width: the lines a label with wrapping, a line limit
  // and right eliding shows, each centred in the width.
  struct Lines {
    QList<QGlyphRun> runs;
    QStringList shown;
    qreal height = 0;
    // The widest line's natural width (the line under the name is centred by it).
    qreal naturalWidth = 0;
  };
  // The lines of a text (kept per text, width, font and line limit; maxLines 1: no wrapping).
  static std::shared_ptr<const Lines> linesFor(const QString& text, const QFont& font, qreal width, int maxLines);
  // How often a text was laid out (not found kept); for tests.
  static int layouts();
  // The box picture's cache is emptied and the kept lines dropped; for tests.
  static void clearCaches();

Q_SIGNALS:
  void textChanged();
  void subTextChanged();
  void lookChanged();
  void paintedChanged();
  void laidOut();

protected:
  void classBegin() override;
  void updatePolish() override;
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
  void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
  void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
  template <typename T> void setLook(T& member, const T& value) {
    if (member == value) return;
    member = value;
    Q_EMIT lookChanged();
    relayout();
  }
  void relayout();
  void updatePainted();

  QString m_text;
  QString m_subText;
  QFont m_font;
  QFont m_subFont;
  bool m_fontSet = false;
  bool m_subFontSet = false;
  QColor m_color{Qt::lightGray};
  QColor m_textColor{Qt::black};
  qreal m_subTextOpacity = 1;
  QColor m_ground{Qt::transparent};
  qreal m_radius = 0;
  qreal m_padding = 0;
  qreal m_subPadding = 0;
  int m_maxLines = 3;
  bool m_painted = false;

  // What the node draws, laid out in the last polish.
  std::shared_ptr<const Lines> m_name;
  std::shared_ptr<const Lines> m_sub;
  QPointF m_nameAt;
  QPointF m_subAt;
  QImage m_box;
  bool m_changed = true;
  bool m_needsLayout = true;
};
