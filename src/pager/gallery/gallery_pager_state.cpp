/*
 * Keeps a gallery's images, current index and title, and does the arithmetic for zooming and
 * sliding to close. The setters signal only when a value really changes. The gesture functions
 * work from their arguments alone and change no member, so the caller holds the scale and applies
 * the result.
 */
#include "pager/gallery/gallery_pager_state.h"

#include "app/image/image_decode.h"
#include "app/image/my_image_info.h"
#include "base/task/unhandled_task_error.h"
#include "data/info/gallery_item.h"
#include "functionality/image/image_util.h"
#include "functionality/share/share_manager.h"

#include <QPointer>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

GalleryPagerState::GalleryPagerState(QObject* parent)
    : QObject(parent), m_share([](QObject* context, const GalleryItem& item, const QString& title) {
        // An empty title is passed on as no title.
        runDetached(ShareBehavior::shareGalleryImage(context, item,
                                                     title.isEmpty() ? std::nullopt : std::optional<QString>(title)));
      }) {}

void GalleryPagerState::setImages(const QStringList& images) {
  if (m_images == images) return;
  m_images = images;
  Q_EMIT imagesChanged();
  // A shorter list can leave the index past its end: index 4 with two new images becomes 1.
  setIndex(m_index);
}

void GalleryPagerState::setIndex(int index) {
  // Always a picture of the list (the first when the list is empty).
  const int bounded = std::clamp(index, 0, std::max(0, count() - 1));
  if (m_index == bounded) return;
  m_index = bounded;
  Q_EMIT indexChanged();
}

void GalleryPagerState::setTitle(const QString& title) {
  if (m_title == title) return;
  m_title = title;
  Q_EMIT titleChanged();
}

QString GalleryPagerState::pictureSource(const QString& reference) {
  const GalleryItem item{reference};
  const MyImageInfo info = MyImageInfo::create(item.displayImage(&ImageUtil::toDisplayImageUrl));
  // A net picture keeps its address unchecked; any other type must resolve to a local file, or the
  // empty result makes pictures() mark it broken.
  if (info.type != MyImageInfo::ImageType::net && !ImageDecode::localFileOf(info.type, info.path)) return {};
  return info.source();
}

QVariantList GalleryPagerState::pictures() const {
  QVariantList out;
  out.reserve(m_images.size());
  for (const QString& reference : m_images) {
    const QString source = pictureSource(reference);
    out << QVariantMap{{u"source"_s, source}, {u"broken"_s, source.isEmpty()}};
  }
  return out;
}

qreal GalleryPagerState::doubleTapTarget(qreal scale) {
  // Exactly the first step: a pinch that ends near it still goes back, not further in.
  return scale == kFirstStep ? kSecondStep : kFirstStep;
}

// Only vertical travel counts, up or down alike, and exactly kCloseDistance does not close yet.
bool GalleryPagerState::closesOnRelease(qreal /*dx*/, qreal dy) { return std::abs(dy) > kCloseDistance; }

qreal GalleryPagerState::slideScale(qreal dx, qreal dy, qreal width, qreal height) {
  const qreal diagonal = std::hypot(width, height);
  // A view without a size would otherwise cause a division by zero.
  if (diagonal <= 0) return 1.0;
  // For a 300 by 400 view the diagonal is 500, so a drag of (30, 40) covers 50 and gives 0.9,
  // unless kSlideMinScale is higher.
  return std::max(kSlideMinScale, 1.0 - std::hypot(dx, dy) / diagonal);
}

qreal GalleryPagerState::duringGesture(qreal scale) { return std::clamp(scale, kOvershootMin, kOvershootMax); }

qreal GalleryPagerState::settled(qreal scale) { return std::clamp(scale, kMinScale, kMaxScale); }

qreal GalleryPagerState::wheelZoom(qreal scale, qreal angleDelta) {
  // Qt reports 120 for one notch of a common wheel, so a notch up multiplies the scale by 1.25 and
  // a notch down divides it, within the settled limits. Two deltas of 60 add up to the same zoom
  // as one of 120.
  return settled(scale * std::pow(1.25, angleDelta / 120.0));
}

void GalleryPagerState::share(QObject* context) {
  // setImages ends by bounding the index, so afterwards a non-empty list is enough for at() to be
  // in range.
  if (m_images.isEmpty() || !m_share) return;
  m_share(context, GalleryItem{m_images.at(m_index)}, m_title);
}
