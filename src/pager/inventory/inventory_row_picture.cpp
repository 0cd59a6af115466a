/*
 * Draws the cells of one pantry row into a single image, so that a row needs no separate text and
 * icon items. The setters store the input; relayout measures the texts into m_laidOut and sets the
 * implicit height, updatePolish paints that layout into m_picture, and updatePaintNode hands the
 * picture to the scene graph. Hit testing, button places and the text queries read the same
 * m_laidOut, so they describe the last layout. Changes that move nothing, such as a pressed cell,
 * skip the measuring and just redraw.
 */
#include "inventory_row_picture.h"

#include "app/image/image_decode.h"
#include "app/image/my_image_info.h"
#include "app/theme/app_icons.h"
#include "view/image/picture_node.h"
#include "view/image/savorlark_image_provider.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGTexture>
#include <QTextLayout>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kMoreBox = 48;  // the style's tool button size, the menu button's place
constexpr int kExpiredIcon = 59973;
constexpr int kExpiringIcon = 59974;
constexpr int kRemarkIcon = 60110;
constexpr int kMoreIcon = 0xE5D4;

// The size is kept at 1 or more because QFont does not accept a pixel size of zero, which is what
// a look without that entry gives. A size of 13.6 becomes 14.
QFont fontOf(qreal pixelSize, QFont::Weight weight = QFont::Normal) {
  QFont font;
  // A text item's pixel size is the whole number nearest to the theme's size.
  font.setPixelSize(std::max(1, static_cast<int>(std::lround(pixelSize))));
  font.setWeight(weight);
  return font;
}

// The fallback covers both a list that is too short and an entry that is no valid colour.
QColor colorAt(const QVariantList& list, int at, const QColor& otherwise) {
  if (at < 0 || at >= list.size()) return otherwise;
  const QColor color = list.at(at).value<QColor>();
  return color.isValid() ? color : otherwise;
}

// An icon as the app's icon items show it: its svg asset tinted, decoded through the picture
// provider's own path at the shown size. Few icons and colours are drawn, each decoded once.
QImage iconPicture(int codePoint, qreal size, const QColor& color, qreal ratio) {
  static QHash<QString, QImage> decoded;
  const QString asset = AppIcons::assetFor(codePoint);
  if (asset.isEmpty() || size <= 0) return {};
  // The size in device pixels: an icon of 20 at a ratio of 1.5 is decoded at 30 by 30.
  const QSize pixels = (QSizeF(size, size) * ratio).toSize();
  // The colour is part of the key with its alpha, since the faded remark icon and a full one of
  // the same colour are different pictures.
  const QString key = asset + u'|' + color.name(QColor::HexArgb) + u'|' + QString::number(pixels.width());
  const auto kept = decoded.constFind(key);
  if (kept != decoded.cend()) return *kept;
  MyImageInfo info;
  info.path = asset;
  info.type = MyImageInfo::ImageType::svg;
  info.width = size;
  info.height = size;
  info.color = color;
  QImage image;
  const QString prefix = u"image://savorlark/"_s;
  // An image provider's id is the source without its scheme and provider name, so the prefix is
  // cut off before parsing.
  const QString source = info.source();
  if (const auto request = ImageDecode::parseId(source.mid(prefix.size())))
    image = SavorlarkImageProvider::decodeLocalShown(*request, pixels);
  if (!image.isNull() && image.size() != pixels)
    image = image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  // With the ratio set, the painter draws the image at its logical size and not at its pixel size.
  image.setDevicePixelRatio(ratio);
  // A plain limit on memory: once more than 64 pictures are kept, they are all dropped before the
  // next one goes in. A failed decode is kept too, as a null image, and is not tried again until
  // then.
  if (decoded.size() > 64) decoded.clear();
  decoded.insert(key, image);
  return image;
}

}  // namespace

// One text line as a text item lays it out: its natural width and height, shortened with an
// ellipsis at the right when a width is given and it does not fit.
struct InventoryRowPicture::Line {
  QString text;
  QString shown;
  // Shared because a QTextLayout cannot be copied, while a Line can. It stays null in a default
  // Line, which is how empty() tells a line that was never set from one with empty text.
  std::shared_ptr<QTextLayout> layout;
  qreal width = 0;
  qreal height = 0;
  bool elided = false;

  Line() = default;
  Line(const QString& full, const QFont& font, qreal maxWidth) : text(full), shown(full) {
    layout = make(full, font);
    QTextLine line = layout->lineAt(0);
    width = line.naturalTextWidth();
    height = line.height();
    // A negative maxWidth means no limit. The small margin keeps a text that fits exactly from
    // being shortened through rounding.
    if (maxWidth >= 0 && width > maxWidth + 0.01) {
      shown = QFontMetricsF(font).elidedText(full, Qt::ElideRight, maxWidth);
      elided = true;
      layout = make(shown, font);
      // The shortened text is measured anew, and capped because the layout's width may differ
      // slightly from the font metrics that chose the cut.
      width = std::min(maxWidth, layout->lineAt(0).naturalTextWidth());
    }
  }
  static std::shared_ptr<QTextLayout> make(const QString& text, const QFont& font) {
    auto layout = std::make_shared<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout->setTextOption(option);
    // Keeps the shaped glyphs with the layout, so repeated draws do not shape the text again.
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    if (line.isValid()) line.setPosition(QPointF(0, 0));
    layout->endLayout();
    return layout;
  }
  [[nodiscard]] bool empty() const { return !layout; }
};

// One cell laid out: its lines, the icons beside the expiry and remark lines, its heights.
struct InventoryRowPicture::Cell {
  Line name;
  Line amount;
  Line expiry;
  Line remark;
  int state = 0;
  bool greyed = false;
  // textsHeight is the sum of the lines, contentHeight makes room for the menu button as well, and
  // bodyHeight adds the padding and the minimum of the coloured box.
  qreal textsHeight = 0;
  qreal contentHeight = 0;
  qreal bodyHeight = 0;
  qreal expiryRow = 0;
  qreal remarkRow = 0;
};

// Without this flag the scene graph does not call updatePaintNode.
InventoryRowPicture::InventoryRowPicture(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

// Defined here, where Cell and Line are complete types.
InventoryRowPicture::~InventoryRowPicture() = default;

void InventoryRowPicture::setCells(const QVariantList& cells) {
  if (cells == m_cells) return;
  m_cells = cells;
  Q_EMIT cellsChanged();
  relayout();
}

void InventoryRowPicture::setLook(const QVariantMap& look) {
  if (look == m_look) return;
  m_look = look;
  Q_EMIT lookChanged();
  relayout();
}

void InventoryRowPicture::setShowMore(bool show) {
  if (show == m_showMore) return;
  m_showMore = show;
  Q_EMIT showMoreChanged();
  relayout();
}

// Pressing changes the fill colour and no measure, so a redraw is enough.
void InventoryRowPicture::setPressedCell(int cell) {
  if (cell == m_pressed) return;
  m_pressed = cell;
  Q_EMIT pressedCellChanged();
  redraw();
}

// A bit mask, one bit per cell: 2 means that the menu icon of cell 1 is not painted.
void InventoryRowPicture::setMadeMore(int cells) {
  if (cells == m_madeMore) return;
  m_madeMore = cells;
  Q_EMIT madeMoreChanged();
  redraw();
}

// Each cell takes half the width, even when the row holds one cell, and has its own height. At a
// width of 360, cell 1 starts at 180 and is 180 wide.
QRectF InventoryRowPicture::cellRect(int cell) const {
  if (cell < 0 || cell >= static_cast<int>(m_laidOut.size())) return {};
  const qreal cellWidth = width() / 2;
  return {cell * cellWidth, kPadding, cellWidth, m_laidOut[cell].bodyHeight + 8};
}

// The coloured box lies 4 inside its cell, so a cell 180 wide has a box of 172. A null rectangle
// is passed on as it is, since shrinking it would give negative sizes.
QRectF InventoryRowPicture::buttonRect(int cell) const {
  const QRectF box = cellRect(cell);
  return box.isNull() ? box : box.adjusted(4, 4, -4, -4);
}

// The button sits at the right edge of the box, centred in the content height. The result is null
// for an unknown cell or while the button is off.
QRectF InventoryRowPicture::moreRect(int cell) const {
  const QRectF body = buttonRect(cell);
  if (body.isNull() || !m_showMore) return {};
  const Cell& c = m_laidOut[cell];
  const qreal contentTop = body.top() + std::round((c.bodyHeight - c.contentHeight) / 2);
  return {body.right() - kMoreBox, contentTop + std::round((c.contentHeight - kMoreBox) / 2), kMoreBox, kMoreBox};
}

// On the edge that both cells share, cell 0 wins, because the rectangle test includes its borders.
// A point below the shorter of two cells hits nothing.
int InventoryRowPicture::cellAt(qreal x, qreal y) const {
  for (int i = 0; i < static_cast<int>(m_laidOut.size()); ++i)
    if (cellRect(i).contains(QPointF(x, y))) return i;
  return -1;
}

// Gives the full texts of the shortened lines, not the cut ones.
QStringList InventoryRowPicture::elidedTexts() const {
  QStringList out;
  for (const Cell& c : m_laidOut)
    for (const Line* line : {&c.name, &c.amount, &c.expiry, &c.remark})
      if (line->elided) out << line->text;
  return out;
}

// One list of texts per cell. The name is present even when empty; the other lines are there only
// if the cell has them.
QVariantList InventoryRowPicture::shownTexts() const {
  QVariantList out;
  for (const Cell& c : m_laidOut) {
    QStringList texts;
    for (const Line* line : {&c.name, &c.amount, &c.expiry, &c.remark})
      if (!line->empty()) texts << line->shown;
    out << texts;
  }
  return out;
}

void InventoryRowPicture::componentComplete() {
  QQuickItem::componentComplete();
  m_complete = true;
  // The setters' calls of relayout did nothing until now, so the first layout is made once, with
  // the initial properties in place.
  relayout();
}

// Measures the cells from scratch and replaces m_laidOut. It has to run again whenever the cells,
// the look, the menu button or the width change.
void InventoryRowPicture::relayout() {
  if (!m_complete) return;
  const qreal bodyWidth = width() / 2 - 8;
  // The name's and the lines' widths as the cell's text block gives them.
  const qreal lineWidth = std::max<qreal>(100, bodyWidth - 80);
  const QFont nameFont = fontOf(m_look.value(u"nameSize"_s).toReal(), QFont::Medium);
  const QFont amountFont = fontOf(m_look.value(u"amountSize"_s).toReal());
  const QFont expiryFont = fontOf(m_look.value(u"expirySize"_s).toReal());
  const QFont remarkFont = fontOf(m_look.value(u"remarkSize"_s).toReal());
  const qreal expiryBox = m_look.value(u"expiryIconBox"_s).toReal();
  const qreal remarkBox = m_look.value(u"remarkIconBox"_s).toReal();
  const QString usedUp = m_look.value(u"usedUpText"_s).toString();
  m_laidOut.clear();
  qreal rowHeight = 0;
  for (const QVariant& value : std::as_const(m_cells)) {
    const QVariantMap map = value.toMap();
    Cell c;
    c.state = map.value(u"state"_s).toInt();
    // State 1 is the used-up state, which takes the second text colour when drawn.
    c.greyed = c.state == 1;
    c.name = Line(map.value(u"name"_s).toString(), nameFont, lineWidth);
    c.textsHeight = c.name.height;
    const QString amount = map.value(u"second"_s).toString();
    if (!amount.isEmpty()) {
      // An amount of "0" is shown as the look's used-up text. The limit of -1 means this line is
      // never shortened.
      c.amount = Line(amount == u"0"_s ? usedUp : amount, amountFont, -1);
      c.textsHeight += c.amount.height;
    }
    const QString expiry = map.value(u"expiry"_s).toString();
    if (!expiry.isEmpty()) {
      // The expiry and remark lines get 16 less than the name, as an icon stands before them.
      c.expiry = Line(expiry, expiryFont, lineWidth - 16);
      c.expiryRow = std::max(expiryBox, c.expiry.height);
      c.textsHeight += c.expiryRow;
    }
    const QString remark = map.value(u"remark"_s).toString();
    if (!remark.isEmpty()) {
      c.remark = Line(remark, remarkFont, lineWidth - 16);
      c.remarkRow = std::max(remarkBox, c.remark.height);
      c.textsHeight += c.remarkRow;
    }
    c.contentHeight = std::max(c.textsHeight, m_showMore ? kMoreBox : 0);
    // Texts 30 high give 46 with the padding and are raised to 56. With the menu button the
    // content is at least 48, so the box is at least 64.
    c.bodyHeight = std::max<qreal>(56, c.contentHeight + 16);
    rowHeight = std::max(rowHeight, c.bodyHeight + 8);
    m_laidOut.push_back(std::move(c));
  }
  // The row is as high as its tallest cell plus the padding above and below. A height that follows
  // from this comes back through geometryChange, which then redraws without measuring again.
  setImplicitHeight(rowHeight + 2 * kPadding);
  Q_EMIT laidOut();
  redraw();
}

// The width decides where texts are cut, so it needs a new layout; a changed height alone needs
// just a picture of the new size.
void InventoryRowPicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.width() != oldGeometry.width()) relayout();
  else if (newGeometry.size() != oldGeometry.size()) redraw();
}

void InventoryRowPicture::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  // A window of another pixel ratio needs the picture drawn at its ratio.
  if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) redraw();
}

// Paints one cell in logical coordinates from the measures relayout made. The ratio is needed for
// the icons alone, which are decoded at device pixels.
void InventoryRowPicture::drawCell(QPainter& painter, const Cell& c, int at, qreal ratio) const {
  const QRectF body = buttonRect(at);
  const QColor fill = colorAt((m_pressed == at ? m_look.value(u"pressedFills"_s) : m_look.value(u"fills"_s)).toList(),
                              c.state, Qt::lightGray);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(body, 12, 12);

  const QColor text = colorAt(m_look.value(u"textColors"_s).toList(), c.greyed ? 1 : 0, Qt::black);
  // Keeps 38 percent of the text's own alpha: 255 becomes 97.
  const QColor faded(text.red(), text.green(), text.blue(), std::lround(text.alpha() * 0.38));
  const QColor stateColor = colorAt(m_look.value(u"stateColors"_s).toList(), c.state, text);
  const qreal contentTop = body.top() + std::round((c.bodyHeight - c.contentHeight) / 2);
  const qreal left = body.left() + 12;
  // The text block is centred beside the button: texts 30 high in a content of 48 start 9 lower.
  // Rounding keeps the offsets whole.
  qreal y = contentTop + std::round((c.contentHeight - c.textsHeight) / 2);
  painter.setPen(text);
  c.name.layout->draw(&painter, QPointF(left, y));
  y += c.name.height;
  if (!c.amount.empty()) {
    c.amount.layout->draw(&painter, QPointF(left, y));
    y += c.amount.height;
  }
  // An icon line: the icon's box and the text, each centred in the line's height.
  const auto iconLine = [&](const Line& line, qreal rowHeight, qreal box, qreal iconSize, int icon, const QColor& color) {
    const qreal boxTop = y + std::round((rowHeight - box) / 2);
    const QImage picture = iconPicture(icon, iconSize, color, ratio);
    if (!picture.isNull())
      painter.drawImage(QPointF(left + std::round((box - iconSize) / 2), boxTop + std::round((box - iconSize) / 2)),
                        picture);
    painter.setPen(color);
    line.layout->draw(&painter, QPointF(left + box + 2, y + std::round((rowHeight - line.height) / 2)));
    // Moves y on, so a remark lands below the expiry line when there is one and takes its place
    // when there is none.
    y += rowHeight;
  };
  if (!c.expiry.empty())
    iconLine(c.expiry, c.expiryRow, m_look.value(u"expiryIconBox"_s).toReal(),
             m_look.value(u"expiryIconSize"_s).toReal(), c.state == 2 ? kExpiredIcon : kExpiringIcon, stateColor);
  if (!c.remark.empty())
    iconLine(c.remark, c.remarkRow, m_look.value(u"remarkIconBox"_s).toReal(),
             m_look.value(u"remarkIconSize"_s).toReal(), kRemarkIcon, faded);

  // The icon is left out for a cell whose bit is set in m_madeMore.
  if (m_showMore && !(m_madeMore & (1 << at))) {
    const QRectF more = moreRect(at);
    const qreal size = m_look.value(u"moreIconSize"_s).toReal();
    const QImage icon = iconPicture(kMoreIcon, size, m_look.value(u"iconColor"_s).value<QColor>(), ratio);
    if (!icon.isNull())
      painter.drawImage(QPointF(more.left() + std::round((more.width() - size) / 2),
                                more.top() + std::round((more.height() - size) / 2)),
                        icon);
  }
}

// Paints the whole row anew at the window's pixel ratio, or at 1 while the item has no window.
void InventoryRowPicture::updatePolish() {
  const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  // Rounded up so that the last partial pixel is covered: 180.5 at a ratio of 1.5 is 270.75 and
  // becomes 271.
  const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
  if (pixels.isEmpty()) {
    // An item without width or height drops its picture.
    m_picture = {};
  } else {
    const QColor ground = m_look.value(u"ground"_s).value<QColor>();
    const bool opaque = ground.isValid() && ground.alpha() == 255;
    // A fully opaque ground lets the picture go without an alpha channel; otherwise it stays
    // transparent around the boxes.
    const QImage::Format format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    // The last picture's memory serves again unless its texture still shares it.
    if (m_picture.size() != pixels || m_picture.format() != format || !m_picture.isDetached())
      m_picture = QImage(pixels, format);
    m_picture.setDevicePixelRatio(ratio);
    // Needed each time, because a new image has undefined pixels and a reused one still holds the
    // last drawing.
    m_picture.fill(opaque ? ground : QColor(Qt::transparent));
    QPainter painter(&m_picture);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < static_cast<int>(m_laidOut.size()); ++i) drawCell(painter, m_laidOut[i], i, ratio);
  }
  // The flag tells updatePaintNode that the pixels are new, and update() makes the scene graph
  // call it.
  m_pictureChanged = true;
  update();
}

// Qt calls this on the render thread while the GUI thread is blocked, so m_picture can be read
// here without a lock.
QSGNode* InventoryRowPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  return pictureNode(window(), old, m_picture, m_pictureChanged);
}
