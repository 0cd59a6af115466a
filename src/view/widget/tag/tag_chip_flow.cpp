#include "tag_chip_flow.h"

#include <QAbstractItemModel>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QStyleHints>
#include <QTextLayout>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

TagChipFlow::TagChipFlow(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents);
  setAcceptedMouseButtons(Qt::LeftButton | Qt::RightButton);
  setActiveFocusOnTab(true);
}

TagChipFlow::~TagChipFlow() = default;

void TagChipFlow::setModel(QAbstractItemModel* model) {
  if (m_model == model) return;
  if (m_model) disconnect(m_model, nullptr, this, nullptr);
  m_model = model;
  if (m_model) {
    // Any change reads the rows again: a few hundred names are measured in well under a
    // millisecond, and only the lines whose chips changed are drawn again.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &TagChipFlow::readModel);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &TagChipFlow::readModel);
    connect(m_model, &QAbstractItemModel::rowsMoved, this, &TagChipFlow::readModel);
    connect(m_model, &QAbstractItemModel::modelReset, this, &TagChipFlow::readModel);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &TagChipFlow::readModel);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &TagChipFlow::readModel);
  }
  readModel();
  Q_EMIT modelChanged();
}

void TagChipFlow::readModel() {
  const int before = count();
  m_chips.clear();
  m_uidRole = m_nameRole = -1;
  if (m_model) {
    const auto roles = m_model->roleNames();
    m_uidRole = roles.key("uid", -1);
    m_nameRole = roles.key("tagName", -1);
    const int rows = m_model->rowCount();
    m_chips.reserve(rows);
    for (int row = 0; row < rows; ++row) {
      const QModelIndex index = m_model->index(row, 0);
      m_chips.push_back({m_model->data(index, m_uidRole).toString(), m_model->data(index, m_nameRole).toString(), {}, {}, 0});
    }
  }
  if (m_current >= count()) setCurrentIndex(count() - 1);
  if (m_pressed >= count()) setPressed(-1);
  relayout();
  if (count() != before) Q_EMIT countChanged();
}

namespace {
struct FontText {
  QFont font;
  QString text;
  friend bool operator==(const FontText& a, const FontText& b) { return a.text == b.text && a.font == b.font; }
  friend size_t qHash(const FontText& k, size_t seed = 0) { return qHashMulti(seed, k.font, k.text); }
};
int g_namesShaped = 0;
int g_linesPainted = 0;

// The line pictures painted, kept for all flows by what they show and how: every plan tab
// opened paints the same lines of the same drawer again, and a tag passed in the tag view
// paints its chip's line chosen and then as before. Up to a few megabytes of pixels.
class KeptLines {
public:
  const QImage* find(const QString& key) const {
    const auto found = m_lines.constFind(key);
    return found == m_lines.cend() ? nullptr : &*found;
  }
  void keep(const QString& key, const QImage& picture) {
    const qsizetype bytes = picture.sizeInBytes();
    if (bytes > kBudget / 4) return;
    if (m_bytes + bytes > kBudget) {
      m_lines.clear();
      m_bytes = 0;
    }
    if (const QImage* was = find(key)) m_bytes -= was->sizeInBytes();
    m_lines.insert(key, picture);
    m_bytes += bytes;
  }

private:
  static constexpr qsizetype kBudget = 4 << 20;
  QHash<QString, QImage> m_lines;
  qsizetype m_bytes = 0;
};
KeptLines& keptLines() {
  static KeptLines kept;
  return kept;
}
}  // namespace

int TagChipFlow::namesShaped() { return g_namesShaped; }
int TagChipFlow::linesPainted() { return g_linesPainted; }

const TagChipFlow::Shaped& TagChipFlow::shaped(const QString& text) const {
  // Kept for all flows: each plan tab made has a new drawer with the same names, and the
  // model is read again at each change; shaping the names was most of what the chips cost.
  static QHash<FontText, Shaped> kept;
  const FontText key{m_font, text};
  if (const auto found = kept.constFind(key); found != kept.cend()) return *found;
  ++g_namesShaped;
  // Laid out as a text item lays out its line: the fallback fonts a name takes (CJK among
  // them) make its line taller than the font's own, and the chip with it.
  QTextLayout layout(text, m_font);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  Shaped s;
  if (line.isValid()) {
    line.setLineWidth(std::numeric_limits<qreal>::max() / 4);
    line.setPosition(QPointF(0, 0));
    s.width = line.naturalTextWidth();
    s.height = line.height();
    s.ascent = line.ascent();
  }
  layout.endLayout();
  if (line.isValid()) {
    s.runs = layout.glyphRuns();
  } else {
    const QFontMetricsF metrics(m_font);
    s.height = metrics.height();
    s.ascent = metrics.ascent();
  }
  if (kept.size() > 4096) kept.clear();
  return *kept.insert(key, std::move(s));
}

void TagChipFlow::relayout() {
  const qreal room = width();
  // A name wider than the flow is cut with an ellipsis.
  const qreal widest = std::max<qreal>(0, room - 2 * kSidePadding);
  const QFontMetricsF metrics(m_font);
  qreal x = 0;
  qreal y = 0;
  qreal lineHeight = 0;
  int line = 0;
  // The lines keep their pictures: one drawn again only when what it shows changed.
  std::vector<Line> before = std::move(m_lines);
  m_lines.clear();
  const auto endLine = [&] {
    m_lines.push_back(line < int(before.size()) ? std::move(before[line]) : Line{});
    m_lines.back().top = y;
    m_lines.back().height = lineHeight;
  };
  for (Chip& chip : m_chips) {
    const Shaped& m = shaped(chip.name);
    const bool cut = widest > 0 && m.width > widest;
    chip.shown = cut ? metrics.elidedText(chip.name, Qt::ElideRight, widest) : chip.name;
    chip.ascent = m.ascent;
    const qreal w = (cut ? widest : m.width) + 2 * kSidePadding;
    const qreal h = std::ceil(m.height) + 2 * kInset;
    if (x > 0 && x + w > room) {
      endLine();
      ++line;
      y += lineHeight + m_spacing;
      x = 0;
      lineHeight = 0;
    }
    chip.line = line;
    // Chips of one line stand at its top, as a flow of items puts them.
    chip.box = QRectF(x, y, w, h);
    chip.key = QString::number(x) + u':' + QString::number(w) + u':' + chip.shown + u':';
    lineHeight = std::max(lineHeight, h);
    x += w + m_spacing;
  }
  if (!m_chips.empty()) endLine();
  setImplicitWidth(room);
  setImplicitHeight(m_lines.empty() ? 0 : y + lineHeight);
  polish();
}

QString TagChipFlow::lookKey() const {
  QString key = m_font.key() + u'|' + m_textColor.name(QColor::HexArgb) + u'|' +
                m_selectedTextColor.name(QColor::HexArgb);
  for (const QmlButtonStyle* style : {&m_style, &m_selectedStyle}) {
    key += u'|' + QString::number(style->radius());
    for (const bool ring : {false, true})
      for (const bool pressed : {false, true})
        key += u':' + style->background(ring, pressed, false, Qt::transparent).name(QColor::HexArgb);
  }
  return key;
}

void TagChipFlow::restyle() {
  m_lookKey = lookKey();
  relayout();
  // Every line is drawn again in the new look.
  for (Line& l : m_lines) l.key.clear();
  Q_EMIT lookChanged();
}

void TagChipFlow::setSelectedUid(const QString& uid) {
  if (m_selected == uid) return;
  m_selected = uid;
  polish();
  Q_EMIT lookChanged();
}

void TagChipFlow::setFont(const QFont& font) {
  if (m_font == font) return;
  m_font = font;
  restyle();
}

void TagChipFlow::setStyle(const QmlButtonStyle& style) {
  if (m_style == style) return;
  m_style = style;
  restyle();
}

void TagChipFlow::setSelectedStyle(const QmlButtonStyle& style) {
  if (m_selectedStyle == style) return;
  m_selectedStyle = style;
  restyle();
}

void TagChipFlow::setTextColor(const QColor& colour) {
  if (m_textColor == colour) return;
  m_textColor = colour;
  restyle();
}

void TagChipFlow::setSelectedTextColor(const QColor& colour) {
  if (m_selectedTextColor == colour) return;
  m_selectedTextColor = colour;
  restyle();
}

void TagChipFlow::setSpacing(qreal spacing) {
  if (qFuzzyCompare(m_spacing, spacing)) return;
  m_spacing = spacing;
  relayout();
  Q_EMIT lookChanged();
}

void TagChipFlow::setCurrentIndex(int index) {
  index = std::clamp(index, -1, count() - 1);
  if (m_current == index) return;
  m_current = index;
  polish();
  Q_EMIT currentIndexChanged();
}

QRectF TagChipFlow::chipRect(int index) const {
  return index >= 0 && index < count() ? m_chips[index].box : QRectF();
}

QString TagChipFlow::chipName(int index) const { return index >= 0 && index < count() ? m_chips[index].shown : QString(); }

QString TagChipFlow::chipUid(int index) const { return index >= 0 && index < count() ? m_chips[index].uid : QString(); }

int TagChipFlow::indexAt(qreal x, qreal y) const {
  for (int i = 0; i < count(); ++i)
    if (m_chips[i].box.contains(QPointF(x, y))) return i;
  return -1;
}

int TagChipFlow::indexOfName(const QString& name) const {
  for (int i = 0; i < count(); ++i)
    if (m_chips[i].name == name) return i;
  return -1;
}

std::vector<QString> TagChipFlow::lineKeys() const {
  std::vector<QString> keys;
  keys.reserve(m_lines.size());
  for (const Line& l : m_lines) keys.push_back(QString::number(width()) + u':' + QString::number(l.height) + u'\n');
  for (int i = 0; i < count(); ++i) {
    const Chip& chip = m_chips[i];
    // What the chip shows: its place, its text and its state.
    keys[chip.line] += chip.key + QChar(u'0' + int(chip.uid == m_selected && !m_selected.isEmpty())) +
                       QChar(u'0' + int(i == m_pressed)) +
                       QChar(u'0' + int(i == m_current && m_keyboardRing && hasActiveFocus())) + u'\n';
  }
  return keys;
}

int TagChipFlow::nearestOnLine(int line, qreal x) const {
  int best = -1;
  qreal bestDistance = 0;
  for (int i = 0; i < count(); ++i) {
    if (m_chips[i].line != line) continue;
    const qreal distance = std::abs(m_chips[i].box.center().x() - x);
    if (best < 0 || distance < bestDistance) {
      best = i;
      bestDistance = distance;
    }
  }
  return best;
}

void TagChipFlow::drawLine(int line, Line& out) const {
  const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  const qreal top = out.top;
  const QSize pixels(std::max(1, int(std::ceil(width() * ratio))), std::max(1, int(std::ceil(out.height * ratio))));
  QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(ratio);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(m_font);
  for (int i = 0; i < count(); ++i) {
    const Chip& chip = m_chips[i];
    if (chip.line != line) continue;
    const bool chosen = chip.uid == m_selected && !m_selected.isEmpty();
    const QmlButtonStyle& style = chosen ? m_selectedStyle : m_style;
    const bool ring = i == m_current && m_keyboardRing && hasActiveFocus();
    const QColor fill = style.background(ring, i == m_pressed, false, Qt::transparent);
    const QRectF box(chip.box.x(), chip.box.y() - top + kInset, chip.box.width(), chip.box.height() - 2 * kInset);
    if (fill.alpha() > 0) {
      QPainterPath path;
      path.addRoundedRect(box, style.radius(), style.radius());
      painter.fillPath(path, fill);
    }
    painter.setPen(chosen ? m_selectedTextColor : m_textColor);
    // The runs the name was measured with, as a text item draws its line.
    const Shaped& text = shaped(chip.shown);
    const QPointF at(box.x() + kSidePadding, box.y() + chip.ascent - text.ascent);
    for (const QGlyphRun& run : text.runs) painter.drawGlyphRun(at, run);
  }
  painter.end();
  out.picture = std::move(picture);
  out.changed = true;
}

void TagChipFlow::updatePolish() {
  std::vector<QString> keys = lineKeys();
  if (m_lookKey.isEmpty()) m_lookKey = lookKey();
  const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  const QString look = m_lookKey + u'|' + QString::number(ratio) + u'\n';
  for (int line = 0; line < int(m_lines.size()); ++line) {
    Line& l = m_lines[line];
    if (keys[line] == l.key && !l.picture.isNull()) continue;
    l.key = std::move(keys[line]);
    const QString kept = look + l.key;
    if (const QImage* picture = keptLines().find(kept)) {
      l.picture = *picture;
      l.changed = true;
    } else {
      drawLine(line, l);
      ++g_linesPainted;
      keptLines().keep(kept, l.picture);
    }
    ++m_linesDrawn;
  }
  update();
}

QSGNode* TagChipFlow::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  QSGNode* root = old ? old : new QSGNode;
  // One image node per line drawn, in line order (a line not drawn yet waits for the polish
  // the change asked for).
  int drawn = 0;
  while (drawn < int(m_lines.size()) && !m_lines[drawn].picture.isNull()) ++drawn;
  while (root->childCount() > drawn) {
    QSGNode* last = root->lastChild();
    root->removeChildNode(last);
    delete last;
  }
  QSGNode* child = root->firstChild();
  for (int line = 0; line < drawn; ++line) {
    Line& l = m_lines[line];
    auto* node = static_cast<QSGImageNode*>(child);
    const bool made = !node;
    if (made) {
      node = window()->createImageNode();
      node->setFiltering(QSGTexture::Nearest);
      node->setOwnsTexture(true);
      l.changed = true;
    }
    if (l.changed) {
      node->setTexture(window()->createTextureFromImage(l.picture));
      l.changed = false;
    }
    node->setRect(QRectF(0, l.top, width(), l.height));
    // Added with its texture: the renderer reads it as the node joins the scene.
    if (made) root->appendChildNode(node);
    child = node->nextSibling();
  }
  return root;
}

void TagChipFlow::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (!qFuzzyCompare(newGeometry.width(), oldGeometry.width())) relayout();
}

void TagChipFlow::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  // A polish asked for out of a window is dropped: the lines are drawn once it has one.
  if (change == ItemSceneChange && value.window) polish();
}

void TagChipFlow::setPressed(int index) {
  if (m_pressed == index) return;
  m_pressed = index;
  polish();
}

void TagChipFlow::askMenu(int index, QPointF at) {
  if (index < 0 || index >= count()) return;
  Q_EMIT longClicked(m_chips[index].uid, mapToScene(at));
}

void TagChipFlow::mousePressEvent(QMouseEvent* event) {
  const int index = indexAt(event->position().x(), event->position().y());
  if (index < 0) {
    event->ignore();
    return;
  }
  // A pointer press takes no ring (as a button pressed with the pointer shows none).
  m_keyboardRing = false;
  if (event->button() == Qt::RightButton) {
    askMenu(index, event->position());
    event->accept();
    return;
  }
  m_pressAt = event->position();
  m_longPressed = false;
  setPressed(index);
  m_holdTimer.start(QGuiApplication::styleHints()->mousePressAndHoldInterval(), this);
  event->accept();
}

void TagChipFlow::mouseMoveEvent(QMouseEvent* event) {
  if (m_pressed < 0) return;
  // Off the chip pressed, it lets go (a button shows itself up again).
  if (!m_chips[m_pressed].box.contains(event->position())) {
    m_holdTimer.stop();
    setPressed(-1);
  }
}

void TagChipFlow::mouseReleaseEvent(QMouseEvent* event) {
  m_holdTimer.stop();
  const int pressed = m_pressed;
  setPressed(-1);
  if (pressed < 0 || m_longPressed || event->button() != Qt::LeftButton) return;
  if (m_chips[pressed].box.contains(event->position())) Q_EMIT clicked(m_chips[pressed].uid);
}

void TagChipFlow::mouseUngrabEvent() {
  m_holdTimer.stop();
  setPressed(-1);
}

void TagChipFlow::timerEvent(QTimerEvent* event) {
  if (event->timerId() != m_holdTimer.timerId()) return QQuickItem::timerEvent(event);
  m_holdTimer.stop();
  if (m_pressed < 0) return;
  m_longPressed = true;
  const int pressed = m_pressed;
  setPressed(-1);
  askMenu(pressed, m_pressAt);
}

void TagChipFlow::keyPressEvent(QKeyEvent* event) {
  if (count() == 0) return event->ignore();
  const int current = std::max(0, m_current);
  const auto moveTo = [this](int index) {
    m_keyboardRing = true;
    setCurrentIndex(index);
    polish();
  };
  switch (event->key()) {
    case Qt::Key_Right:
      moveTo(m_current < 0 ? 0 : std::min(count() - 1, current + 1));
      break;
    case Qt::Key_Left:
      moveTo(std::max(0, current - 1));
      break;
    case Qt::Key_Down:
    case Qt::Key_Up: {
      // The chip of the next (or last) line nearest under (or over) the current one.
      const Chip& from = m_chips[current];
      const int to = nearestOnLine(from.line + (event->key() == Qt::Key_Down ? 1 : -1), from.box.center().x());
      moveTo(to >= 0 ? to : current);
      break;
    }
    case Qt::Key_Home:
      moveTo(0);
      break;
    case Qt::Key_End:
      moveTo(count() - 1);
      break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (m_current < 0) {
        moveTo(0);
        break;
      }
      Q_EMIT clicked(m_chips[m_current].uid);
      break;
    case Qt::Key_Menu:
      askMenu(current, m_chips[current].box.center());
      break;
    case Qt::Key_F10:
      if (event->modifiers() & Qt::ShiftModifier) {
        askMenu(current, m_chips[current].box.center());
        break;
      }
      return event->ignore();
    default:
      return event->ignore();
  }
  event->accept();
}

void TagChipFlow::focusInEvent(QFocusEvent* event) {
  QQuickItem::focusInEvent(event);
  const bool byKeys = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                      event->reason() == Qt::ShortcutFocusReason;
  if (byKeys) {
    m_keyboardRing = true;
    if (m_current < 0 && count() > 0) setCurrentIndex(0);
  }
  polish();
}

void TagChipFlow::focusOutEvent(QFocusEvent* event) {
  QQuickItem::focusOutEvent(event);
  m_keyboardRing = false;
  polish();
}
