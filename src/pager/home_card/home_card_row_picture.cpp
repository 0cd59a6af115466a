#include "home_card_row_picture.h"

#include "view/image/picture_node.h"
#include "view/image/text_lines.h"
#include "view/image/savorlark_image_provider.h"

#include <QCache>
#include <QHash>
#include <QPointer>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QQmlEngine>
#include <QQuickImageResponse>
#include <QQuickWindow>
#include <QTextLayout>

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

// Decoded pictures by address and size, shared by every row (all live on the main thread):
// a row scrolled back into view, or a reused row given a recipe seen a moment ago, draws its
// cover at once instead of showing the placeholder while it is decoded again. Counted in KiB.
QCache<QString, QImage>& decodedPictures() {
  static QCache<QString, QImage> cache(16 * 1024);
  return cache;
}

QString cacheKey(const QString& source, QSize pixels) {
  return source + u'@' + QString::number(pixels.width()) + u'x' + QString::number(pixels.height());
}

// The cover cropped to its box's shape from the middle, as a cover fills its box, with the
// box's rounded corners cut out (clear), in device pixels.
QImage roundedCover(const QImage& cover, QSize pixels, qreal radius) {
  const QSizeF part = QSizeF(pixels).scaled(QSizeF(cover.size()), Qt::KeepAspectRatio);
  const QRect from(QPointF((cover.width() - part.width()) / 2, (cover.height() - part.height()) / 2).toPoint(),
                   part.toSize());
  QImage face = cover.copy(from);
  if (face.size() != pixels) face = face.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QBrush(face));
  painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(pixels)), radius, radius);
  return out;
}

// A rounded box on the ground around it (the cover's placeholder, the button's fill), drawn
// once per look and pixel ratio and copied into each row.
QImage roundedBox(QSize pixels, qreal ratio, qreal radius, const QColor& fill, const QColor& ground) {
  static QCache<QString, QImage> boxes(8);
  const QString key = cacheKey(fill.name(QColor::HexArgb) + ground.name(QColor::HexArgb) + QString::number(ratio) +
                                   u' ' + QString::number(radius),
                               pixels);
  if (const QImage* kept = boxes.object(key)) return *kept;
  QImage box(pixels, QImage::Format_ARGB32_Premultiplied);
  box.fill(ground);
  QPainter painter(&box);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(pixels)), radius, radius);
  painter.end();
  box.setDevicePixelRatio(ratio);
  boxes.insert(key, new QImage(box));
  return box;
}

}  // namespace

HomeCardRowPicture::HomeCardRowPicture(QQuickItem* parent) : QQuickItem(parent) {
  setFlag(ItemHasContents);
  setImplicitHeight(kRowHeight);
}

HomeCardRowPicture::~HomeCardRowPicture() {
  stopWaiting(m_cover);
  stopWaiting(m_icon);
}

void HomeCardRowPicture::setName(const QString& name) {
  if (name == m_name) return;
  m_name = name;
  Q_EMIT nameChanged();
  redraw();
}

void HomeCardRowPicture::setSubtitle(const QString& subtitle) {
  if (subtitle == m_subtitle) return;
  m_subtitle = subtitle;
  Q_EMIT subtitleChanged();
  redraw();
}

void HomeCardRowPicture::setSource(Slot& slot, const QString& source) {
  const bool wasReady = coverReady();
  slot.source = source;
  slot.asked = {};
  slot.image = {};
  slot.answered = false;
  stopWaiting(slot);
  if (&slot == &m_cover && wasReady) Q_EMIT coverReadyChanged();
  redraw();
}

void HomeCardRowPicture::setCoverSource(const QString& source) {
  if (source == m_cover.source) return;
  setSource(m_cover, source);
  Q_EMIT coverSourceChanged();
}

void HomeCardRowPicture::setIconSource(const QString& source) {
  if (source == m_icon.source) return;
  setSource(m_icon, source);
  Q_EMIT iconSourceChanged();
  updateRing();
}

template <typename T>
void HomeCardRowPicture::setPlace(T& member, const T& value, void (HomeCardRowPicture::*changed)()) {
  if (member == value) return;
  member = value;
  Q_EMIT(this->*changed)();
  redraw();
}

void HomeCardRowPicture::setIconSize(qreal size) { setPlace(m_iconSize, size, &HomeCardRowPicture::lookChanged); }
void HomeCardRowPicture::setInset(qreal inset) {
  if (inset == m_inset) return;
  setPlace(m_inset, inset, &HomeCardRowPicture::insetChanged);
  placeTrailing();
}

void HomeCardRowPicture::setTrailing(QQuickItem* control) {
  if (control == m_trailing) return;
  if (m_trailing) {
    disconnect(m_trailing, nullptr, this, nullptr);
    m_trailing->setParentItem(nullptr);
  }
  m_trailing = control;
  if (control) {
    control->setParentItem(this);
    connect(control, &QQuickItem::widthChanged, this, &HomeCardRowPicture::placeTrailing);
    connect(control, &QQuickItem::heightChanged, this, &HomeCardRowPicture::placeTrailing);
    connect(control, &QQuickItem::activeFocusChanged, this, &HomeCardRowPicture::updateRing);
    connect(control, &QObject::destroyed, this, &HomeCardRowPicture::placeTrailing);
  }
  Q_EMIT trailingChanged();
  placeTrailing();
  updateRing();
}

void HomeCardRowPicture::placeTrailing() {
  QRectF box;
  if (m_trailing) {
    const QSizeF size = m_trailing->size();
    box = QRectF(QPointF(width() - m_inset - 16 - size.width(), 8 + (kCoverHeight - size.height()) / 2), size);
    m_trailing->setPosition(box.topLeft());
  }
  setPlace(m_trailingRect, box, &HomeCardRowPicture::trailingRectChanged);
}

void HomeCardRowPicture::updateRing() {
  const bool ring = !m_icon.source.isEmpty() && m_trailing && m_trailing->hasActiveFocus();
  setPlace(m_ring, ring, &HomeCardRowPicture::ringChanged);
}

void HomeCardRowPicture::setLook(HomeCardLook* look) {
  if (m_look == look) return;
  if (m_look) disconnect(m_look, nullptr, this, nullptr);
  m_look = look;
  if (look) {
    // A theme change redraws the rows with the new colours.
    connect(look, &HomeCardLook::lookChanged, this, &HomeCardRowPicture::redraw);
    connect(look, &QObject::destroyed, this, &HomeCardRowPicture::redraw);
  }
  Q_EMIT lookChanged();
  redraw();
}

const HomeCardLook::Values& HomeCardRowPicture::lookOr() const {
  static const HomeCardLook::Values plain;
  return m_look ? m_look->values() : plain;
}

QRectF HomeCardRowPicture::coverRect() const { return {m_inset + 16, 8, kCoverWidth, kCoverHeight}; }

void HomeCardRowPicture::redraw() { polish(); }

void HomeCardRowPicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.width() != oldGeometry.width()) placeTrailing();
  if (newGeometry.size() != oldGeometry.size()) redraw();
}

void HomeCardRowPicture::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  // A window of another pixel ratio needs the pictures decoded and drawn at its ratio.
  if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) redraw();
}

namespace {

// The provider's answers still to come, one per picture and size, with the rows waiting for
// each: the rows of a frame that show the same button picture ask for it once.
struct Waiting {
  QPointer<QQuickImageResponse> response;
  QList<QPointer<HomeCardRowPicture>> rows;
};
QHash<QString, Waiting>& inFlight() {
  static QHash<QString, Waiting> waiting;
  return waiting;
}

void dropResponse(QQuickImageResponse* response) {
  if (!response) return;
  // The provider's pool work holds only a guarded pointer to its answer.
  response->cancel();
  response->deleteLater();
}

}  // namespace

void HomeCardRowPicture::stopWaiting(Slot& slot) {
  if (slot.waitingFor.isEmpty()) return;
  const auto it = inFlight().find(slot.waitingFor);
  slot.waitingFor.clear();
  if (it == inFlight().end()) return;
  // Only one of this row's places: its other one may wait for the same answer.
  const qsizetype at = it->rows.indexOf(QPointer<HomeCardRowPicture>(this));
  if (at >= 0) it->rows.removeAt(at);
  it->rows.removeAll(QPointer<HomeCardRowPicture>());
  // Nobody shows it any more: the provider need not finish it (a row reused while the list
  // scrolls fast asks for another cover before the first one is decoded).
  if (it->rows.isEmpty()) {
    dropResponse(it->response);
    inFlight().erase(it);
  }
}

void HomeCardRowPicture::answered(const QString& key, const QImage& image) {
  const bool wasReady = coverReady();
  bool changed = false;
  for (Slot* slot : {&m_cover, &m_icon}) {
    if (slot->waitingFor != key) continue;
    slot->waitingFor.clear();
    slot->image = image;
    slot->answered = true;
    changed = true;
  }
  if (!changed) return;
  if (coverReady() != wasReady) Q_EMIT coverReadyChanged();
  redraw();
}

void HomeCardRowPicture::ask(Slot& slot, QSize pixels) {
  if (slot.source.isEmpty() || pixels.isEmpty() || slot.asked == pixels) return;
  stopWaiting(slot);
  slot.asked = pixels;
  slot.image = {};
  slot.answered = false;
  const QString key = cacheKey(slot.source, pixels);
  if (const QImage* kept = decodedPictures().object(key)) {
    slot.image = *kept;
    slot.answered = true;
    return;
  }
  const auto waiting = inFlight().find(key);
  if (waiting != inFlight().end()) {
    waiting->rows << this;
    slot.waitingFor = key;
    return;
  }
  // An address the provider does not serve shows nothing in its place, as an image item shows
  // nothing for it.
  QQuickImageResponse* response = SavorlarkImageProvider::request(qmlEngine(this), slot.source, pixels);
  if (!response) {
    slot.answered = true;
    return;
  }
  inFlight().insert(key, Waiting{response, {QPointer<HomeCardRowPicture>(this)}});
  slot.waitingFor = key;
  connect(response, &QQuickImageResponse::finished, response, [response, key] {
    const auto it = inFlight().find(key);
    // An answer nobody waits for any more.
    if (it == inFlight().end() || it->response != response) {
      response->deleteLater();
      return;
    }
    const QList<QPointer<HomeCardRowPicture>> rows = std::move(it->rows);
    inFlight().erase(it);
    const QImage image = SavorlarkImageProvider::pictureOf(response);
    response->deleteLater();
    if (!image.isNull()) decodedPictures().insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    for (const QPointer<HomeCardRowPicture>& row : rows)
      if (row) row->answered(key, image);
  });
}

void HomeCardRowPicture::updatePolish() {
  const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
  const bool wasReady = coverReady();
  ask(m_cover, (QSizeF(kCoverWidth, kCoverHeight) * ratio).toSize());
  ask(m_icon, (QSizeF(m_iconSize, m_iconSize) * ratio).toSize());
  if (coverReady() != wasReady) Q_EMIT coverReadyChanged();
  const QSize pixels(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
  if (pixels.isEmpty()) {
    m_picture = {};
  } else {
    // Opaque where every colour under the texts is: the renderer then copies the picture and
    // lets it hide what lies behind it.
    const HomeCardLook::Values& look = lookOr();
    const bool opaque = look.pageFill.alpha() == 255 &&
                        (m_inset <= 0 || (look.cardFill.alpha() == 255 && look.cardLine.alpha() == 255));
    const QImage::Format format = opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
    // The last picture's memory serves again unless its texture still shares it: painting
    // over a shared picture would first copy it.
    if (m_picture.size() != pixels || m_picture.format() != format || !m_picture.isDetached())
      m_picture = QImage(pixels, format);
    m_picture.setDevicePixelRatio(ratio);
    QPainter painter(&m_picture);
    draw(painter, ratio);
  }
  m_pictureChanged = true;
  Q_EMIT pictureChanged();
  update();
}

void HomeCardRowPicture::draw(QPainter& painter, qreal ratio) {
  const qreal w = width();
  const qreal h = height();
  const HomeCardLook::Values& look = lookOr();
  const QColor pageFill = look.pageFill;
  const QColor ground = m_inset > 0 ? look.cardFill : pageFill;
  const QColor buttonFill = look.background;
  painter.setCompositionMode(QPainter::CompositionMode_Source);
  painter.fillRect(QRectF(0, 0, w, h), ground);
  if (m_inset > 0) {
    // The page beside the card and the card's two sides.
    painter.fillRect(QRectF(0, 0, m_inset, h), pageFill);
    painter.fillRect(QRectF(w - m_inset, 0, m_inset, h), pageFill);
    painter.fillRect(QRectF(m_inset, 0, 1, h), look.cardLine);
    painter.fillRect(QRectF(w - m_inset - 1, 0, 1, h), look.cardLine);
  }
  painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
  const QRectF box = coverRect();
  const QSize boxPixels = (box.size() * ratio).toSize();
  QImage cover = m_cover.image.isNull() ? roundedBox(boxPixels, ratio, kCoverRadius * ratio, look.placeholder, ground)
                                        : roundedCover(m_cover.image, boxPixels, kCoverRadius * ratio);
  cover.setDevicePixelRatio(ratio);
  painter.drawImage(box.topLeft(), cover);
  painter.setRenderHint(QPainter::Antialiasing);

  // The button's fill and ring, as a card button draws them: 4 in from its box's top and bottom.
  const QRectF button = m_trailingRect.adjusted(0, 4, 0, -4);
  if (button.isValid() && !m_ring && buttonFill.alpha() > 0) {
    // The same fill on every row: drawn once, then copied.
    painter.drawImage(button.topLeft(), roundedBox((button.size() * ratio).toSize(), ratio, look.radius * ratio,
                                                       buttonFill, ground));
  } else if (button.isValid() && m_ring) {
    // The ring's 2 pixels lie inside the box.
    painter.setBrush(buttonFill.alpha() > 0 ? QBrush(buttonFill) : QBrush(Qt::NoBrush));
    painter.setPen(QPen(look.foreground, 2));
    const qreal radius = std::max<qreal>(0, look.radius - 1);
    painter.drawRoundedRect(button.adjusted(1, 1, -1, -1), radius, radius);
  }
  if (!m_icon.image.isNull() && m_trailingRect.isValid()) {
    QImage icon = m_icon.image;
    icon.setDevicePixelRatio(ratio);
    const QPointF centre = m_trailingRect.center();
    painter.drawImage(QPointF(std::round(centre.x() - m_iconSize / 2), std::round(centre.y() - m_iconSize / 2)), icon);
  }

  // The name and the date as one block centred beside the cover.
  const qreal left = box.right() + 12;
  const qreal right = (m_trailingRect.isValid() ? m_trailingRect.left() : w - m_inset - 16) - 12;
  const qreal textWidth = std::max<qreal>(0, right - left);
  const TextLines name(m_name, look.nameFont, textWidth, 2);
  const TextLines date(m_subtitle, look.subtitleFont, textWidth, 1);
  const qreal dateHeight = date.height() > 0 ? 4 + date.height() : 0;
  const qreal top = box.top() + (box.height() - name.height() - dateHeight) / 2;
  painter.setPen(look.nameColor);
  name.draw(painter, QPointF(left, top));
  painter.setPen(look.subtitleColor);
  date.draw(painter, QPointF(left, top + name.height() + 4));
  m_shownLines = name.shown() + date.shown();
}

QSGNode* HomeCardRowPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  return pictureNode(window(), old, m_picture, m_pictureChanged);
}
