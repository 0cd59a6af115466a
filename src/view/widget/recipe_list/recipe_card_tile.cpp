#include "recipe_card_tile.h"

#include <QCache>
#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QPainter>
#include <QPixmap>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Kept lines: about two screens of tiles in each of a few grids.
constexpr int kKeptLines = 256;

QMutex g_cacheLock;
int g_layouts = 0;

QCache<QString, std::shared_ptr<const RecipeCardTile::Lines>>& keptLines() {
  static QCache<QString, std::shared_ptr<const RecipeCardTile::Lines>> cache(kKeptLines);
  return cache;
}

// The font a Label of the controls takes where nothing sets one: the style's family.
QFont labelFont(QQmlEngine* engine) {
  static QHash<QQmlEngine*, QFont> fonts;
  if (!engine) return {};
  const auto found = fonts.constFind(engine);
  if (found != fonts.cend()) return *found;
  QQmlComponent probe(engine);
  probe.setData("import QtQuick.Controls\nLabel {}\n", QUrl());
  std::unique_ptr<QObject> label(probe.create());
  const QFont font = label ? label->property("font").value<QFont>() : QFont();
  fonts.insert(engine, font);
  QObject::connect(engine, &QObject::destroyed, [engine] { fonts.remove(engine); });
  return font;
}

void addRuns(RecipeCardTile::Lines& out, const QTextLine& line) {
  out.runs += line.glyphRuns();
  out.naturalWidth = std::max(out.naturalWidth, line.naturalTextWidth());
}

// One line of text without wrapping, with a text item's (design) metrics.
struct Unwrapped {
  Unwrapped(const QString& text, const QFont& font) : layout(text, font) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    line = layout.createLine();
    layout.endLayout();
  }
  QTextLayout layout;
  QTextLine line;
};

// The start of a text that fits the width with an ellipsis after it, as a text item elides
// its last line: whole characters while their advances stay short of the width the ellipsis
// (at its hinted advance) leaves.
QString elideRight(const QString& text, const QFont& font, qreal width) {
  const QChar ellipsis(0x2026);
  const qreal room = width - QFontMetricsF(font).horizontalAdvance(ellipsis);
  if (room < 0) return {};
  const Unwrapped rest(text, font);
  if (!rest.line.isValid()) return QString(ellipsis);
  int pos = 0;
  int next = 0;
  do {
    pos = next;
    next = rest.layout.nextCursorPosition(pos);
  } while (next < text.size() && next > pos && rest.line.cursorToX(next) < room);
  return text.left(pos) + ellipsis;
}

// As a text item lays out a plain text with wrapping, a line limit and right eliding, its
// lines centred in the width; one line without wrapping when maxLines is 1.
RecipeCardTile::Lines layOut(const QString& text, const QFont& font, qreal width, int maxLines) {
  RecipeCardTile::Lines out;
  if (text.isEmpty() || width <= 0) return out;
  // A plain text's line breaks, as a text item takes them.
  QString shown = text;
  shown.replace(u'\n', QChar::LineSeparator);
  QTextOption option;
  option.setAlignment(Qt::AlignHCenter);
  option.setWrapMode(maxLines > 1 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  option.setUseDesignMetrics(true);
  QTextLayout wrapped(shown, font);
  wrapped.setTextOption(option);
  wrapped.setCacheEnabled(true);
  qsizetype cutAt = -1;
  qsizetype cutEnd = -1;
  bool byBreak = false;
  qreal ownWidth = 0;
  int kept = 0;
  wrapped.beginLayout();
  for (QTextLine line = wrapped.createLine(); line.isValid(); line = wrapped.createLine()) {
    line.setLineWidth(width);
    const bool last = kept + 1 == maxLines;
    const bool textLeft = line.textStart() + line.textLength() < shown.size();
    if (last && maxLines > 1 && textLeft) {
      cutAt = line.textStart();
      cutEnd = line.textStart() + line.textLength();
      // A wrapped line is elided with the next line's text after it; one that ends at a line
      // break has its last character made the ellipsis.
      byBreak = shown.at(cutEnd - 1) == QChar::LineSeparator;
      ownWidth = line.naturalTextWidth();
      if (!byBreak) {
        QTextLine after = wrapped.createLine();
        if (after.isValid()) {
          after.setLineWidth(width);
          cutEnd = after.textStart() + after.textLength();
        }
      }
      break;
    }
    line.setPosition(QPointF(0, out.height));
    out.height += line.height();
    ++kept;
    out.shown << shown.mid(line.textStart(), line.textLength()).trimmed();
    if (last) break;
  }
  wrapped.endLayout();
  for (int i = 0; i < kept; ++i) addRuns(out, wrapped.lineAt(i));
  if (cutAt < 0) return out;
  QString elided;
  if (byBreak) {
    elided = shown.mid(cutAt, cutEnd - cutAt);
    elided[elided.size() - 1] = QChar(0x2026);
    const QFontMetricsF metrics(font);
    if (metrics.horizontalAdvance(QChar(0x2026)) + ownWidth >= width)
      elided = metrics.elidedText(elided, Qt::ElideRight, width);
  } else {
    elided = elideRight(shown.mid(cutAt, cutEnd - cutAt), font, width);
  }
  QTextLayout last(elided, font);
  QTextOption oneLine = option;
  oneLine.setWrapMode(QTextOption::NoWrap);
  last.setTextOption(oneLine);
  last.beginLayout();
  QTextLine line = last.createLine();
  if (line.isValid()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, out.height));
    out.height += line.height();
  }
  last.endLayout();
  if (line.isValid()) addRuns(out, line);
  out.shown << elided;
  return out;
}

// The box as the software renderer draws a rounded rectangle: its corners are the quarters of
// an antialiased circle, the rest filled; on the ground, where it is opaque.
QImage boxPicture(QSize size, qreal ratio, const QColor& color, const QColor& ground, qreal wantedRadius) {
  struct Key {
    QSize size;
    qreal ratio;
    QRgb color;
    QRgb ground;
    qreal radius;
    bool operator==(const Key&) const = default;
  };
  static std::vector<std::pair<Key, QImage>> kept;
  const Key key{size, ratio, color.rgba(), ground.rgba(), wantedRadius};
  QMutexLocker lock(&g_cacheLock);
  for (auto it = kept.begin(); it != kept.end(); ++it) {
    if (it->first == key) {
      // The latest first.
      std::rotate(kept.begin(), it, it + 1);
      return kept.front().second;
    }
  }
  const QSize pixels(qRound(size.width() * ratio), qRound(size.height() * ratio));
  // On an opaque ground the picture has no alpha, so it is drawn as a plain copy.
  const bool opaque = ground.alpha() == 255 && color.alpha() == 255;
  QImage box(pixels, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  box.setDevicePixelRatio(ratio);
  box.fill(opaque ? ground : QColor(Qt::transparent));
  {
    QPainter painter(&box);
    const int w = size.width();
    const int h = size.height();
    const int radius = static_cast<int>(std::floor(std::min(std::min(w, h) * 0.5, wantedRadius)));
    if (radius > 0) {
      const int scaled = qRound(radius * ratio);
      QPixmap corner(scaled * 2, scaled * 2);
      corner.setDevicePixelRatio(ratio);
      corner.fill(Qt::transparent);
      {
        QPainter circle(&corner);
        circle.setRenderHint(QPainter::Antialiasing);
        circle.setCompositionMode(QPainter::CompositionMode_Source);
        circle.setPen(Qt::NoPen);
        circle.setBrush(color);
        circle.drawEllipse(QRectF(0, 0, radius * 2.0, radius * 2.0));
      }
      painter.drawPixmap(QRectF(0, 0, radius, radius), corner, QRectF(0, 0, scaled, scaled));
      painter.drawPixmap(QRectF(w - radius, 0, radius, radius), corner, QRectF(scaled, 0, scaled, scaled));
      painter.drawPixmap(QRectF(0, h - radius, radius, radius), corner, QRectF(0, scaled, scaled, scaled));
      painter.drawPixmap(QRectF(w - radius, h - radius, radius, radius), corner, QRectF(scaled, scaled, scaled, scaled));
      painter.fillRect(QRect(radius, 0, w - 2 * radius, h), color);
      painter.fillRect(QRect(0, radius, radius, h - 2 * radius), color);
      painter.fillRect(QRect(w - radius, radius, radius, h - 2 * radius), color);
    } else {
      painter.fillRect(QRect(0, 0, w, h), color);
    }
  }
  // A few sizes and looks at once (the grids shown, light and dark): each is some 150 KB.
  kept.insert(kept.begin(), {key, box});
  if (kept.size() > 4) kept.pop_back();
  return box;
}

// The software renderer's node: the box, then the texts' glyph runs, into the window's painter.
class TileNode : public QSGRenderNode {
public:
  explicit TileNode(QQuickWindow* window) : m_window(window) {}

  struct Look {
    QRectF rect;
    QImage box;
    std::shared_ptr<const RecipeCardTile::Lines> name;
    QPointF nameAt;
    QColor textColor;
    std::shared_ptr<const RecipeCardTile::Lines> sub;
    QPointF subAt;
    qreal subOpacity = 1;
    bool opaque = false;
    QColor color;
    QColor ground;
    qreal radius = 0;
    qreal ratio = 1;
  };
  void set(Look look) {
    m_look = std::move(look);
    markDirty(QSGNode::DirtyMaterial);
  }

  void render(const RenderState* state) override {
    auto* painter = static_cast<QPainter*>(
        m_window->rendererInterface()->getResource(m_window, QSGRendererInterface::PainterResource));
    if (!painter) return;
    // The clip is in window coordinates: it goes before the item's transform.
    painter->setTransform(QTransform());
    if (const QRegion* clip = state->clipRegion(); clip && !clip->isEmpty())
      painter->setClipRegion(*clip, Qt::IntersectClip);
    painter->setTransform(matrix()->toTransform());
    const qreal opacity = inheritedOpacity();
    painter->setOpacity(opacity);
    const QTransform transform = matrix()->toTransform();
    if (m_look.ratio == 1 && transform.type() <= QTransform::TxTranslate) {
      // As a rectangle lands on the pixels: its size rounded up, its corner rounded to the
      // nearest pixel where it lies in the window (a picture at a fractional place may be put
      // a pixel off, halves rounded the other way).
      const QPoint topLeft(qRound(transform.dx()), qRound(transform.dy()));
      const QSize size = m_look.rect.toAlignedRect().size();
      if (!size.isEmpty()) {
        painter->setTransform(QTransform());
        painter->drawImage(topLeft, boxPicture(size, 1, m_look.color, m_look.ground, m_look.radius));
        painter->setTransform(transform);
      }
    } else {
      painter->drawImage(QPointF(0, 0), m_look.box.isNull() ? boxPicture(m_look.rect.toAlignedRect().size(), 1, m_look.color,
                                                                         m_look.ground, m_look.radius)
                                                            : m_look.box);
    }
    painter->setBrush(QBrush());
    if (m_look.name) {
      painter->setPen(m_look.textColor);
      for (const QGlyphRun& run : m_look.name->runs) painter->drawGlyphRun(m_look.nameAt, run);
    }
    if (m_look.sub && !m_look.sub->runs.isEmpty()) {
      painter->setOpacity(opacity * m_look.subOpacity);
      painter->setPen(m_look.textColor);
      for (const QGlyphRun& run : m_look.sub->runs) painter->drawGlyphRun(m_look.subAt, run);
    }
  }
  [[nodiscard]] StateFlags changedStates() const override { return {}; }
  [[nodiscard]] RenderingFlags flags() const override {
    return m_look.opaque ? RenderingFlags(BoundedRectRendering | OpaqueRendering) : RenderingFlags(BoundedRectRendering);
  }
  [[nodiscard]] QRectF rect() const override { return m_look.rect; }

private:
  QQuickWindow* m_window;
  Look m_look;
};

}  // namespace

RecipeCardTile::RecipeCardTile(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

RecipeCardTile::~RecipeCardTile() = default;

void RecipeCardTile::classBegin() {
  QQuickItem::classBegin();
  // Before the owner's font settings are applied, which change this font.
  if (!m_fontSet) m_font = labelFont(qmlEngine(this));
  if (!m_subFontSet) m_subFont = m_font;
}

void RecipeCardTile::setText(const QString& text) {
  if (text == m_text) return;
  m_text = text;
  Q_EMIT textChanged();
  relayout();
}

void RecipeCardTile::setSubText(const QString& text) {
  if (text == m_subText) return;
  m_subText = text;
  Q_EMIT subTextChanged();
  relayout();
}

void RecipeCardTile::setFont(const QFont& font) {
  m_fontSet = true;
  setLook(m_font, font);
}

void RecipeCardTile::setSubFont(const QFont& font) {
  m_subFontSet = true;
  setLook(m_subFont, font);
}

void RecipeCardTile::setColor(const QColor& color) { setLook(m_color, color); }
void RecipeCardTile::setTextColor(const QColor& color) { setLook(m_textColor, color); }
void RecipeCardTile::setSubTextOpacity(qreal opacity) { setLook(m_subTextOpacity, opacity); }
void RecipeCardTile::setGround(const QColor& ground) { setLook(m_ground, ground); }
void RecipeCardTile::setRadius(qreal radius) { setLook(m_radius, radius); }
void RecipeCardTile::setPadding(qreal padding) { setLook(m_padding, padding); }
void RecipeCardTile::setSubPadding(qreal padding) { setLook(m_subPadding, padding); }
void RecipeCardTile::setMaximumLineCount(int count) { setLook(m_maxLines, std::max(1, count)); }

QStringList RecipeCardTile::shownLines() const { return m_name ? m_name->shown : QStringList(); }

QString RecipeCardTile::shownSubText() const { return m_sub ? m_sub->shown.join(u'\n') : QString(); }

void RecipeCardTile::relayout() {
  m_needsLayout = true;
  // Hidden (a card with a cover, or given back), it lays out when it shows again.
  if (isVisible()) polish();
}

std::shared_ptr<const RecipeCardTile::Lines> RecipeCardTile::linesFor(const QString& text, const QFont& font, qreal width,
                                                                      int maxLines) {
  const QString key = text + u'\x1f' + QString::number(width) + u'\x1f' + QString::number(maxLines) + u'\x1f' + font.key();
  {
    QMutexLocker lock(&g_cacheLock);
    if (auto* found = keptLines().object(key)) return *found;
  }
  auto lines = std::make_shared<const Lines>(layOut(text, font, width, maxLines));
  QMutexLocker lock(&g_cacheLock);
  ++g_layouts;
  keptLines().insert(key, new std::shared_ptr<const Lines>(lines));
  return lines;
}

int RecipeCardTile::layouts() {
  QMutexLocker lock(&g_cacheLock);
  return g_layouts;
}

void RecipeCardTile::clearCaches() {
  QMutexLocker lock(&g_cacheLock);
  keptLines().clear();
  g_layouts = 0;
}

void RecipeCardTile::updatePolish() {
  m_needsLayout = false;
  const qreal w = width();
  const qreal h = height();
  // The name fills the box less its padding, its lines centred in that height.
  const qreal nameWidth = w - 2 * m_padding;
  m_name = linesFor(m_text, m_font, nameWidth, m_maxLines);
  m_nameAt = QPointF(m_padding, m_padding + (h - 2 * m_padding - m_name->height) / 2);
  // The line under it lies on the bottom, as high as its line (rounded up, as an item's implicit
  // height is), centred by its natural width.
  const qreal subWidth = w - 2 * m_subPadding;
  m_sub = m_subText.isEmpty() ? nullptr : linesFor(m_subText, m_subFont, subWidth, 1);
  if (m_sub) {
    const qreal lineHeight = std::ceil(m_sub->height);
    m_subAt = QPointF(m_subPadding, h - m_subPadding - lineHeight);
  }
  // At one pixel per unit the node draws the box for the pixels it lands on (see TileNode).
  const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  if (m_painted && w > 0 && h > 0 && ratio != 1) {
    m_box = boxPicture(QRectF(0, 0, w, h).toAlignedRect().size(), ratio, m_color, m_ground, m_radius);
  } else {
    m_box = {};
  }
  m_changed = true;
  Q_EMIT laidOut();
  update();
}

QSGNode* RecipeCardTile::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  auto* node = static_cast<TileNode*>(old);
  if (!m_painted || width() <= 0 || height() <= 0) {
    delete node;
    return nullptr;
  }
  if (!node) {
    node = new TileNode(window());
    m_changed = true;
  }
  if (m_changed) {
    TileNode::Look look;
    // Whole pixels, as the box is drawn: a fractional rectangle's bounds would clip its last column.
    look.rect = QRectF(QRectF(0, 0, width(), height()).toAlignedRect());
    look.box = m_box;
    look.name = m_name;
    look.nameAt = m_nameAt;
    look.textColor = m_textColor;
    look.sub = m_sub;
    look.subAt = m_subAt;
    look.subOpacity = m_subTextOpacity;
    look.opaque = m_ground.alpha() == 255 && m_color.alpha() == 255;
    look.color = m_color;
    look.ground = m_ground;
    look.radius = m_radius;
    look.ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    node->set(std::move(look));
    m_changed = false;
  }
  return node;
}

void RecipeCardTile::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) relayout();
}

void RecipeCardTile::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  if (change == ItemSceneChange) updatePainted();
  if (change == ItemVisibleHasChanged && value.boolValue && m_needsLayout) polish();
  // A window of another pixel ratio needs the box drawn at its ratio.
  if (change == ItemDevicePixelRatioHasChanged) relayout();
}

void RecipeCardTile::updatePainted() {
  QQuickWindow* w = window();
  const bool painted = w && w->rendererInterface() &&
                       w->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
  if (painted == m_painted) return;
  m_painted = painted;
  Q_EMIT paintedChanged();
  relayout();
}
