#include "recipe_card_picture.h"

#include "app/image/image_decode.h"
#include "app/image/my_image_info.h"
#include "base/task/worker_pools.h"
#include "view/image/picture_node.h"
#include "view/image/savorlark_image_provider.h"
#include "view/widget/recipe_list/changed_value.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QQuickWindow>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

constexpr qreal kBadgeSize = 22;

// One unwrapped line of text in the font, laid out as a text item lays it out: its height and
// baseline take in every font the text falls back to (a Chinese name is higher than a Latin one).
struct OneLine {
  OneLine(const QString& text, const QFont& font) : layout(text, font) {
    layout.setCacheEnabled(true);
    layout.beginLayout();
    line = layout.createLine();
    if (line.isValid()) line.setPosition(QPointF(0, 0));
    layout.endLayout();
  }
  [[nodiscard]] qreal height() const { return line.isValid() ? line.height() : QFontMetricsF(layout.font()).height(); }
  QTextLayout layout;
  QTextLine line;
};

// The cover box's height in the item's units: given, or what the name line leaves.
qreal coverBoxHeight(const RecipeCardPicture::Look& look, qreal nameHeight) {
  if (!look.hasCover()) return 0;
  if (look.coverHeight >= 0) return look.coverHeight;
  return std::max(0.0, std::floor(look.pixels.height() / look.ratio - nameHeight));
}

}  // namespace

RecipeCardPicture::RecipeCardPicture(QQuickItem* parent) : QQuickItem(parent) { setFlag(ItemHasContents); }

RecipeCardPicture::~RecipeCardPicture() { dropRequest(); }

using recipe_list::assignChanged;

void RecipeCardPicture::setSource(const QString& source) {
  if (!assignChanged(m_source, source)) return;
  Q_EMIT sourceChanged();
  updateImplicitHeight();
  changed();
}
void RecipeCardPicture::setCoverHeight(qreal height) {
  if (!assignChanged(m_coverHeight, height)) return;
  Q_EMIT coverHeightChanged();
  updateImplicitHeight();
  changed();
}
void RecipeCardPicture::setText(const QString& text) {
  if (!assignChanged(m_text, text)) return;
  Q_EMIT textChanged();
  updateImplicitHeight();
  changed();
}
void RecipeCardPicture::setFont(const QFont& font) {
  if (!assignChanged(m_font, font)) return;
  Q_EMIT fontChanged();
  updateImplicitHeight();
  changed();
}
void RecipeCardPicture::setColor(const QColor& color) {
  if (!assignChanged(m_color, color)) return;
  Q_EMIT colorChanged();
  changed();
}
void RecipeCardPicture::setTopPadding(qreal padding) {
  if (!assignChanged(m_topPadding, padding)) return;
  Q_EMIT paddingChanged();
  updateImplicitHeight();
  changed();
}
void RecipeCardPicture::setLeftPadding(qreal padding) {
  if (!assignChanged(m_leftPadding, padding)) return;
  Q_EMIT paddingChanged();
  changed();
}
void RecipeCardPicture::setGround(const QColor& ground) {
  if (!assignChanged(m_ground, ground)) return;
  Q_EMIT groundChanged();
  changed();
}
void RecipeCardPicture::setPlaceholderColor(const QColor& color) {
  if (!assignChanged(m_placeholder, color)) return;
  Q_EMIT placeholderColorChanged();
  changed();
}

void RecipeCardPicture::setStarred(bool starred) {
  if (!assignChanged(m_starred, starred)) return;
  Q_EMIT starChanged();
  changed();
}
void RecipeCardPicture::setStarColor(const QColor& color) {
  if (!assignChanged(m_starColor, color)) return;
  Q_EMIT starChanged();
  changed();
}
void RecipeCardPicture::setBadgeColor(const QColor& color) {
  if (!assignChanged(m_badgeColor, color)) return;
  Q_EMIT starChanged();
  changed();
}

qreal RecipeCardPicture::lineHeight(const QString& text, const QFont& font) {
  // Most names are in the one font, and a grid shows the same names again as it scrolls back.
  static QHash<QString, qreal> heights;
  const QString key = font.key() + u'\n' + text;
  const auto found = heights.constFind(key);
  if (found != heights.cend()) return *found;
  if (heights.size() > 4096) heights.clear();
  const qreal height = OneLine(text, font).height();
  heights.insert(key, height);
  return height;
}

void RecipeCardPicture::updateImplicitHeight() {
  // A box that fills the rest leaves the height to the owner, and no text is measured here.
  if (m_coverHeight < 0) return;
  const qreal cover = m_source.isEmpty() ? 0 : m_coverHeight;
  setImplicitHeight(cover + m_topPadding + std::ceil(lineHeight(m_text, m_font)));
}

void RecipeCardPicture::changed() { polish(); }

void RecipeCardPicture::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
  QQuickItem::geometryChange(newGeometry, oldGeometry);
  if (newGeometry.size() != oldGeometry.size()) changed();
}

void RecipeCardPicture::itemChange(ItemChange change, const ItemChangeData& value) {
  QQuickItem::itemChange(change, value);
  // A window of another pixel ratio needs the picture drawn at its ratio.
  if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) changed();
}

void RecipeCardPicture::setStatus(Status status) {
  if (!assignChanged(m_status, status)) return;
  Q_EMIT statusChanged();
}

void RecipeCardPicture::setBroken(bool broken) {
  if (!assignChanged(m_broken, broken)) return;
  Q_EMIT brokenChanged();
}

void RecipeCardPicture::reload() {
  if (!m_look.hasCover()) return;
  m_cover = QImage();
  m_coverKey.clear();
  m_hasLook = false;
  setBroken(false);
  polish();
}

void RecipeCardPicture::dropRequest() {
  if (!m_request) return;
  m_request->disconnect(this);
  m_request->cancel();
  m_request->deleteLater();
  m_request = nullptr;
}

void RecipeCardPicture::showPicture(const QImage& picture) {
  if (picture.isNull() && m_picture.isNull()) return;
  m_picture = picture;
  m_pictureChanged = true;
  update();
}

void RecipeCardPicture::updatePolish() {
  if (!window()) return;
  const qreal ratio = window()->effectiveDevicePixelRatio();
  Look look;
  look.pixels = QSize(static_cast<int>(std::ceil(width() * ratio)), static_cast<int>(std::ceil(height() * ratio)));
  look.ratio = ratio;
  look.source = m_source;
  look.coverHeight = m_coverHeight;
  look.text = m_text;
  look.font = m_font;
  look.color = m_color;
  look.ground = m_ground;
  look.placeholder = m_placeholder;
  look.topPadding = m_topPadding;
  look.leftPadding = m_leftPadding;
  look.starred = m_starred;
  look.starColor = m_starColor;
  look.badgeColor = m_badgeColor;
  if (m_hasLook && look == m_look) return;
  // Another recipe's picture is not shown meanwhile; one of the same recipe in other colours or
  // sizes stays until the new one is there.
  const bool sameRecipe = m_hasLook && look.source == m_look.source && look.text == m_look.text;
  m_look = look;
  m_hasLook = true;
  ++m_generation;
  m_stage = 0;
  m_keepShown = sameRecipe && !m_picture.isNull();
  if (!sameRecipe) setBroken(false);
  if (!m_keepShown) showPicture({});
  dropRequest();
  if (look.pixels.isEmpty() || (look.text.isEmpty() && !look.hasCover())) {
    // Nothing to show: no picture, no node, and no cover kept (a card given back to its pool).
    m_cover = QImage();
    m_coverKey.clear();
    setStatus(look.hasCover() ? Loading : Null);
    m_shown.clear();
    Q_EMIT pictureChanged();
    return;
  }
  setStatus(look.hasCover() ? Loading : Null);
  startDrawing(m_cover, m_coverKey, !m_keepShown);
}

namespace {

// The cards' work waits in queues, each drained by a few pool jobs at a time: a job that is
// running takes the work asked for while it runs, so a scrolling grid, whose view makes the
// cells of its cache margin one per frame, keeps one thread busy instead of waking one at almost
// every scroll step (each wake costs the main thread a system call, up to a millisecond here).
// Another job starts while fewer run than the queue has work for, a few each, so that a screen
// of new covers is decoded on several threads at once.
struct JobQueue {
  std::mutex lock;
  std::deque<std::function<void()>> jobs;
  size_t running = 0;
  const size_t mostJobs;
  const size_t perJob;
  void (*const startJob)(void (*)());
};

void drain(JobQueue& queue) {
  for (;;) {
    std::function<void()> job;
    {
      const std::lock_guard guard(queue.lock);
      if (queue.jobs.empty()) {
        --queue.running;
        return;
      }
      job = std::move(queue.jobs.front());
      queue.jobs.pop_front();
    }
    job();
  }
}

// Every name is laid out and drawn on the one text thread, where the fonts are kept once; only
// the covers' decoding goes to the compute pool.
JobQueue& textQueue() {
  // Never destroyed: a pool job may still drain it while the program's statics end.
  static auto* queue = new JobQueue{.mostJobs = 1,
                                    .perJob = 1,
                                    .startJob = [](void (*fn)()) {
                                      WorkerPools::text().start([fn] {
                                        WorkerPools::enterComputeThread();
                                        fn();
                                      });
                                    }};
  return *queue;
}
JobQueue& decodeQueue() {
  static auto* queue = new JobQueue{
      .mostJobs = 4, .perJob = 3, .startJob = [](void (*fn)()) { WorkerPools::compute().start(fn); }};
  return *queue;
}

void queueJob(JobQueue& queue, void (*drainIt)(), std::function<void()> job) {
  bool start = false;
  {
    const std::lock_guard guard(queue.lock);
    queue.jobs.push_back(std::move(job));
    if (queue.running < queue.mostJobs && queue.jobs.size() > queue.running * queue.perJob) {
      ++queue.running;
      start = true;
    }
  }
  if (start) queue.startJob(drainIt);
}
void queueText(std::function<void()> job) {
  queueJob(textQueue(), [] { drain(textQueue()); }, std::move(job));
}
void queueDecode(std::function<void()> job) {
  queueJob(decodeQueue(), [] { drain(decodeQueue()); }, std::move(job));
}

// The cover's address of a look, as an Image in the card would ask the provider for it.
MyImageInfo coverInfo(const RecipeCardPicture::Look& look, const QSizeF& box) {
  MyImageInfo info = MyImageInfo::userImage(look.source, box.width(), box.height());
  info.errorGround = look.placeholder;
  return info;
}

}  // namespace

void RecipeCardPicture::startDrawing(const QImage& cover, const QString& coverKey, bool placeholderFirst) {
  QPointer<RecipeCardPicture> self(this);
  const quint64 generation = m_generation;
  queueText([self, generation, look = m_look, cover, coverKey, placeholderFirst] {
    // Back on the main thread, where the item lives (it may be gone by then).
    const auto hand = [self, generation](Drawn result) {
      QMetaObject::invokeMethod(QCoreApplication::instance(), [self, generation, result = std::move(result)] {
        if (self) self->drawn(generation, result);
      });
    };
    const Measured measured = measure(look);
    if (!look.hasCover()) {
      hand(draw(look, measured, {}));
      return;
    }
    const MyImageInfo info = coverInfo(look, measured.box);
    const QString key = info.source();
    if (key == coverKey && !cover.isNull()) {
      hand(draw(look, measured, cover));
      return;
    }
    const QSize pixels = (measured.box * look.ratio).toSize();
    if (info.type != MyImageInfo::ImageType::file || pixels.isEmpty()) {
      // A web cover comes through the provider's download and its disk cache.
      Drawn waiting = draw(look, measured, {});
      waiting.stage = Drawn::Waiting;
      waiting.coverKey = key;
      waiting.coverPixels = pixels;
      hand(std::move(waiting));
      return;
    }
    if (placeholderFirst) {
      Drawn waiting = draw(look, measured, {});
      waiting.stage = Drawn::Placeholder;
      hand(std::move(waiting));
    }
    ImageDecode::Request request;
    request.type = info.type;
    request.path = info.path;
    request.width = info.width;
    request.height = info.height;
    request.errorGround = info.errorGround;
    queueDecode([hand, look, measured, request, pixels, key] {
      const QImage decoded = SavorlarkImageProvider::decodeLocalShown(request, pixels);
      queueText([hand, look, measured, decoded, key] {
        Drawn done = draw(look, measured, decoded);
        done.cover = decoded;
        done.coverKey = key;
        hand(std::move(done));
      });
    });
  });
}

void RecipeCardPicture::drawn(quint64 generation, const Drawn& result) {
  if (generation != m_generation || result.stage <= m_stage) return;
  if (!result.cover.isNull()) {
    m_cover = result.cover;
    m_coverKey = result.coverKey;
  }
  const bool final = result.stage == Drawn::Final;
  if (final || !m_keepShown) {
    m_stage = result.stage;
    showPicture(result.picture);
    m_shown = result.shown;
    m_boxHeight = result.boxHeight;
    if (final && m_look.hasCover()) {
      // The address of the cover drawn: a cover at hand is drawn without naming it again.
      setBroken(SavorlarkImageProvider::failed(m_coverKey));
      setStatus(Ready);
    }
    Q_EMIT pictureChanged();
  }
  if (result.stage == Drawn::Waiting) requestCover(result.coverKey, result.coverPixels);
}

void RecipeCardPicture::requestCover(const QString& key, QSize pixels) {
  QQuickImageResponse* response = SavorlarkImageProvider::request(qmlEngine(this), key, pixels);
  if (!response) {
    setStatus(Error);
    return;
  }
  m_request = response;
  const quint64 generation = m_generation;
  connect(response, &QQuickImageResponse::finished, this, [this, response, key, generation] {
    // Only the request of the current generation is connected (dropRequest disconnects the others).
    m_request = nullptr;
    response->deleteLater();
    const QImage cover = SavorlarkImageProvider::pictureOf(response);
    if (cover.isNull() || generation != m_generation) {
      setStatus(Error);
      return;
    }
    m_cover = cover;
    m_coverKey = key;
    startDrawing(m_cover, m_coverKey, false);
  });
}

namespace {
// The star badge: a disc of the badge colour with a faint ring of the star's colour, the star
// in its middle at two thirds of its size.
void drawStar(QPainter& painter, const RecipeCardPicture::Look& look, const QRectF& badge) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QColor ring = look.starColor;
  ring.setAlphaF(0.22f);
  constexpr qreal kRing = 0.75;
  painter.setPen(QPen(ring, kRing));
  painter.setBrush(look.badgeColor);
  painter.drawEllipse(badge.adjusted(kRing / 2, kRing / 2, -kRing / 2, -kRing / 2));
  const qreal side = badge.width() * 0.68;
  const int pixels = static_cast<int>(std::lround(side * look.ratio));
  ImageDecode::Request star;
  star.type = MyImageInfo::ImageType::svg;
  star.path = u"assets/icons/star.svg"_s;
  star.tint = look.starColor;
  const QImage glyph = ImageDecode::decodeLocal(star, QSize(pixels, pixels)).image;
  if (!glyph.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(QRectF(badge.center() - QPointF(side / 2, side / 2), QSizeF(side, side)), glyph);
  }
  painter.restore();
}
}  // namespace

RecipeCardPicture::Measured RecipeCardPicture::measure(const Look& look) {
  Measured out;
  if (look.pixels.isEmpty()) return out;
  const qreal width = look.pixels.width() / look.ratio;
  out.nameHeight = look.topPadding + std::ceil(OneLine(look.text, look.font).height());
  out.box = QSizeF(look.hasCover() ? width : 0, coverBoxHeight(look, out.nameHeight));
  out.shown = QFontMetricsF(look.font).elidedText(look.text, Qt::ElideRight, width - look.leftPadding);
  return out;
}

RecipeCardPicture::Drawn RecipeCardPicture::draw(const Look& look, const Measured& measured, const QImage& cover) {
  Drawn out;
  if (look.pixels.isEmpty()) return out;
  out.shown = measured.shown;
  const qreal width = look.pixels.width() / look.ratio;
  const qreal boxHeight = measured.box.height();
  out.boxHeight = look.hasCover() ? boxHeight : 0;
  const bool opaque = look.ground.alpha() == 255 && (!look.hasCover() || look.placeholder.alpha() == 255);
  QImage picture(look.pixels, opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
  picture.setDevicePixelRatio(look.ratio);
  picture.fill(opaque ? look.ground : QColor(Qt::transparent));
  QPainter painter(&picture);
  if (look.hasCover() && boxHeight > 0) {
    const QRectF box(0, 0, width, boxHeight);
    painter.fillRect(box, look.placeholder);
    if (!cover.isNull()) {
      // Filling the box, centred, cropped where it sticks out; one to one at the box's size.
      const QSizeF boxPixels = box.size() * look.ratio;
      const qreal scale = std::max(boxPixels.width() / cover.width(), boxPixels.height() / cover.height());
      painter.save();
      painter.setClipRect(box);
      if (std::abs(scale - 1) < 0.01) {
        // Whole pixels, so the copy is not resampled.
        const QPointF at(std::floor((boxPixels.width() - cover.width()) / 2),
                         std::floor((boxPixels.height() - cover.height()) / 2));
        painter.drawImage(QRectF(at / look.ratio, QSizeF(cover.size()) / look.ratio), cover);
      } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF shown = QSizeF(cover.size()) * scale / look.ratio;
        painter.drawImage(QRectF(QPointF((width - shown.width()) / 2, (boxHeight - shown.height()) / 2), shown), cover);
      }
      painter.restore();
    }
    if (look.starred) drawStar(painter, look, QRectF(width - 6 - kBadgeSize, 6, kBadgeSize, kBadgeSize));
  }
  if (!out.shown.isEmpty()) {
    painter.setPen(look.color);
    const OneLine shownLine(out.shown, look.font);
    shownLine.layout.draw(&painter, QPointF(look.leftPadding, boxHeight + look.topPadding));
  }
  painter.end();
  out.picture = picture;
  return out;
}

QSGNode* RecipeCardPicture::updatePaintNode(QSGNode* old, UpdatePaintNodeData*) {
  return pictureNode(window(), old, m_picture, m_pictureChanged);
}
