#include "grid_frames.h"

#include "bench_smoke.h"
#include "qml_page_harness.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>
#include <QSGNode>
#include <QSGRendererInterface>

#include <algorithm>
#include <ctime>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const int kCards = benchSize(10000, 200);
const int kCoverFiles = benchSize(2000, 40);  // distinct covers, shown in turn (every 2,000th card repeats)
const int kFrames = benchSize(600, 30);
constexpr double kStep = 37;  // pixels per frame: a brisk scroll
// The grids scroll in turns of this many counted frames, each turn after a few frames not
// counted (see Scroller::frames).
const int kTurnFrames = std::max(1, kFrames / 6);
constexpr int kWarmFrames = 3;

struct FrameStats {
  double median = 0;
  double p99 = 0;
  double mean = 0;
};

FrameStats statsOf(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  FrameStats s;
  s.median = ms[ms.size() / 2];
  s.p99 = ms[std::min(ms.size() - 1, static_cast<size_t>(ms.size() * 0.99))];
  for (double v : ms) s.mean += v;
  s.mean /= static_cast<double>(ms.size());
  return s;
}

struct Scroll {
  std::vector<double> ms;
  int renders = 0;  // scenes drawn, the grabs' own included
  // Cards in the window at the end of a frame, and those of them still without their cover: a
  // grid that draws its covers later scrolls cheaper, so the frames alone would not tell.
  long shownCards = 0;
  long waitingCards = 0;
};

// Counts the recipe cards (their pictures) the frame just drawn shows, and those not ready. Off
// unless asked for: the look between frames gives the pool threads time, which the frames then
// do not pay for.
const bool kCoverCheck = qEnvironmentVariableIsSet("SAVORLARK_GRID_COVER_CHECK");
void countWaitingCovers(const QQuickWindow& window, const QQuickItem& view, Scroll& out) {
  const QRectF shown(0, 0, window.width(), window.height());
  for (const QQuickItem* picture : view.findChildren<QQuickItem*>(QStringLiteral("cardCover"))) {
    if (!picture->isVisible() || !picture->parentItem() || !picture->parentItem()->isVisible()) continue;
    if (!picture->mapRectToScene(QRectF(0, 0, picture->width(), picture->height())).intersects(shown)) continue;
    ++out.shownCards;
    // The status of an Image: 1 is Ready.
    if (picture->property("status").toInt() != 1) ++out.waitingCards;
  }
}

// With SAVORLARK_GRID_FRAME_SPLIT set, every frame's phases (moving the view, the events, the
// render: its polish, the scene's sync, the drawing and the copy handed back) go to stderr as
// they happen, between the engine's own log lines (for instance
// QT_LOGGING_RULES="qt.qml.gc.*=true" shows at which frames the script heap is collected).
const bool kSplit = !qEnvironmentVariableIsEmpty("SAVORLARK_GRID_FRAME_SPLIT");

// Frames of a scrolling view, taken a block at a time: each frame moves the view, lets the
// events run and renders.
class Scroller {
public:
  Scroller(QQuickWindow& window, QQuickItem& view, const char* name) : m_window(window), m_view(view), m_name(name) {
    m_out.ms.reserve(kFrames);
    m_end = std::max(0.0, view.property("contentHeight").toDouble() - view.height());
  }
  // The next frames, at most n; false once a frame could not be drawn.
  bool frames(int n) {
    const auto counting = QObject::connect(&m_window, &QQuickWindow::afterRendering, &m_window, [this] {
      if (m_counted) ++m_out.renders;
    });
    // The render's inner steps, in nanoseconds of the frame's timer (split runs only).
    QElapsedTimer timer;
    qint64 syncing = 0;
    qint64 synced = 0;
    qint64 drawn = 0;
    std::vector<QMetaObject::Connection> steps;
    if (kSplit) {
      steps.push_back(QObject::connect(&m_window, &QQuickWindow::beforeSynchronizing, &m_window,
                                       [&] { syncing = timer.nsecsElapsed(); }, Qt::DirectConnection));
      steps.push_back(QObject::connect(&m_window, &QQuickWindow::afterSynchronizing, &m_window,
                                       [&] { synced = timer.nsecsElapsed(); }, Qt::DirectConnection));
      steps.push_back(QObject::connect(&m_window, &QQuickWindow::afterRendering, &m_window,
                                       [&] { drawn = timer.nsecsElapsed(); }, Qt::DirectConnection));
    }
    // A turn's first frames are not counted: the other grid's turn has pushed this one's
    // pixels and objects out of the processor's caches, which a user scrolling one grid never
    // meets (and a frame drawn again where it stands draws nothing).
    bool ok = true;
    for (int i = m_frame == 0 ? 0 : -kWarmFrames; i < n && m_frame < kFrames; ++i) {
      const bool counted = i >= 0;
      m_counted = counted;
      m_y = m_y + kStep > m_end ? 0 : m_y + kStep;
      timespec started{};
      if (kSplit) clock_gettime(CLOCK_MONOTONIC, &started);
      timer.start();
      m_view.setProperty("contentY", m_y);
      const qint64 moved = timer.nsecsElapsed();
      QCoreApplication::processEvents();
      const qint64 events = timer.nsecsElapsed();
      // Renders the frame in the calling thread and gives it back (a cheap copy in software).
      const QImage frame = m_window.grabWindow();
      const qint64 all = timer.nsecsElapsed();
      if (counted) m_out.ms.push_back(static_cast<double>(all) / 1e6);
      if (kSplit)
        std::fprintf(stderr,
                     "frame %s %d: move %.3f events %.3f render %.3f ms (polish %.3f sync %.3f draw %.3f copy %.3f),"
                     " at %.6f s\n",
                     m_name, counted ? m_frame : -1, double(moved) / 1e6, double(events - moved) / 1e6, double(all - events) / 1e6,
                     double(syncing - events) / 1e6, double(synced - syncing) / 1e6, double(drawn - synced) / 1e6,
                     double(all - drawn) / 1e6, double(started.tv_sec) + double(started.tv_nsec) / 1e9);
      if (frame.isNull()) {
        ok = false;
        break;
      }
      if (!counted) continue;
      ++m_frame;
      if (kCoverCheck) countWaitingCovers(m_window, m_view, m_out);
    }
    QObject::disconnect(counting);
    for (const auto& step : steps) QObject::disconnect(step);
    return ok;
  }
  [[nodiscard]] bool done() const { return m_frame >= kFrames; }
  [[nodiscard]] const Scroll& result() const { return m_out; }

private:
  QQuickWindow& m_window;
  QQuickItem& m_view;
  const char* m_name;
  Scroll m_out;
  double m_end = 0;
  double m_y = 0;
  int m_frame = 0;
  bool m_counted = false;
};

// The window's scene graph as the renderer has it: an item that, drawn a second time, climbs
// from its own node to the root and counts what hangs there.
class NodeCounter : public QQuickItem {
public:
  explicit NodeCounter(QQuickItem* parent) : QQuickItem(parent) {
    setFlag(ItemHasContents);
    setSize({1, 1});
  }
  int drawn = -1;  // nodes the renderer draws (geometry: pictures, rectangles, glyphs)
  int all = -1;

protected:
  QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
    if (!old) {
      update();
      return new QSGNode;
    }
    QSGNode* root = old;
    while (root->parent()) root = root->parent();
    drawn = 0;
    all = 0;
    count(root);
    return old;
  }

private:
  void count(const QSGNode* node) {
    ++all;
    if (node->type() == QSGNode::GeometryNodeType) ++drawn;
    for (const QSGNode* c = node->firstChild(); c; c = c->nextSibling()) count(c);
  }
};

// The scene's nodes while the view shows its first screen.
std::pair<int, int> sceneNodes(QQuickWindow& window) {
  NodeCounter counter(window.contentItem());
  window.grabWindow();
  window.grabWindow();
  return {counter.drawn, counter.all};
}

// Loads a grid into the harness's window, the size of the window.
std::unique_ptr<QObject> load(QmlPageHarness& harness, const QByteArray& qml) {
  std::unique_ptr<QObject> object = harness.loadText(qml);
  auto* item = qobject_cast<QQuickItem*>(object.get());
  if (!item || !item->window()) {
    std::fprintf(stderr, "%s\n", qPrintable(harness.problems().join(u'\n')));
    return nullptr;
  }
  item->window()->resize(1000, 800);
  item->setSize(item->window()->size());
  harness.settle();
  return object;
}

}  // namespace

bool runGridFrameBenchmark() {
  // Each step draws its frame once, in the grab. The window's own update request (5 ms after a
  // change) would draw it a second time in the next step's events, but only in the grid whose
  // steps take longer than that: the two grids would not be paced alike.
  if (qEnvironmentVariableIsEmpty("QT_QPA_UPDATE_IDLE_TIME")) qputenv("QT_QPA_UPDATE_IDLE_TIME", "3600000");
  // The program's services and QML singletons, as the page tests have them, with a user's
  // picture folder the covers resolve in.
  QmlPageHarness harness;
  AppFileManager::instance().initPath();
  AppFileManager::instance().initUserPath(u"1"_s);
  const QString imagePath = AppFileManager::instance().imagePath();

  QElapsedTimer made;
  made.start();
  for (int i = 0; i < kCoverFiles; ++i) {
    QImage cover(320, 320, QImage::Format_RGB32);
    QPainter p(&cover);
    QLinearGradient g(0, 0, 320, 320);
    g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 160, 230));
    g.setColorAt(1, QColor::fromHsv((i * 37 + 140) % 360, 200, 80));
    p.fillRect(cover.rect(), g);
    p.setBrush(QColor::fromHsv((i * 91) % 360, 120, 250));
    p.drawEllipse(40 + i % 120, 60 + i % 90, 140, 110);
    p.end();
    cover.save(imagePath + u"cover"_s + QString::number(i) + u".jpg"_s, "JPG", 85);
  }
  std::fprintf(stderr, "%d covers made in %.1f s\n", kCoverFiles, static_cast<double>(made.elapsed()) / 1000.0);

  const QByteArray cards =
      "import QtQuick\nimport Savorlark\n"
      "RecipeGridList { windowWidth: 1000; itemWidth: 200\n"
      // Told the colour it lies on (the window's), as the recipe list page tells its grid.
      "  ground: 'white'\n"
      "  model: ListModel { id: rows }\n"
      "  Component.onCompleted: { for (let i = 0; i < " +
      QByteArray::number(kCards) +
      "; ++i) rows.append({ uid: 'r' + i, name: 'Recipe ' + i, cover: 'local_cover' + (i % " +
      QByteArray::number(kCoverFiles) + ") + '.jpg', starred: i % 9 === 0, subText: '' }) } }";
  const QByteArray plain =
      "import QtQuick\n"
      "GridView { cellWidth: 200; cellHeight: 200; model: " +
      QByteArray::number(kCards) +
      "\n  delegate: Rectangle { width: 192; height: 192; color: Qt.hsla((index % 36) / 36, 0.5, 0.6, 1) } }";

  // The plain grid in a window of its own, beside the recipe grid's, with an engine of its own:
  // it needs none of the program's types.
  QQmlEngine plainEngine;
  QQuickWindow plainWindow;
  plainWindow.resize(1000, 800);
  plainWindow.show();
  QQmlComponent plainComponent(&plainEngine);
  plainComponent.setData(plain, QUrl(u"qrc:/bench/PlainGrid.qml"_s));
  std::unique_ptr<QObject> plainObject(plainComponent.create());
  auto* plainItem = qobject_cast<QQuickItem*>(plainObject.get());
  if (!plainItem) {
    std::fprintf(stderr, "%s\n", qPrintable(plainComponent.errorString()));
    return false;
  }
  plainItem->setParentItem(plainWindow.contentItem());
  plainItem->setSize(plainWindow.size());
  harness.settle();

  const auto grid = load(harness, cards);
  if (!grid) return false;
  auto* item = qobject_cast<QQuickItem*>(grid.get());
  // Its covers decoded and drawn, as a user sees it after a moment.
  for (int i = 0; i < 50; ++i) {
    QThread::msleep(10);
    harness.settle();
  }
  const std::pair<int, int> oursNodes = sceneNodes(*item->window());
  const std::pair<int, int> peerNodes = sceneNodes(plainWindow);
  // The two grids scroll in turns of a sixth of their frames each: this machine's speed changes
  // from one moment to the next (other guests share its processors), and a grid scrolled
  // through in one go would carry a slow moment alone.
  Scroller ours(*item->window(), *item, "grid");
  Scroller peer(plainWindow, *plainItem, "plain");
  while (!ours.done() || !peer.done()) {
    if (!ours.frames(kTurnFrames) || !peer.frames(kTurnFrames)) return false;
  }
  // Frames of a grid that warns (a service missing, a binding failing) measure the warnings.
  if (!harness.problems().isEmpty()) {
    std::fprintf(stderr, "the grid warned %lld times, first: %s\n", static_cast<long long>(harness.problems().size()),
                 qPrintable(harness.problems().constFirst()));
    return false;
  }
  const FrameStats a = statsOf(ours.result().ms);
  const FrameStats b = statsOf(peer.result().ms);
  std::printf("recipe grid, %d cards with covers, %d frames: median %.2f ms, p99 %.2f ms, mean %.2f ms\n", kCards,
              kFrames, a.median, a.p99, a.mean);
  std::printf("plain GridView, %d rectangles, %d frames: median %.2f ms, p99 %.2f ms, mean %.2f ms\n", kCards, kFrames,
              b.median, b.p99, b.mean);
  std::printf("scene nodes on the first screen (drawn / all): recipe grid %d / %d, plain grid %d / %d\n",
              oursNodes.first, oursNodes.second, peerNodes.first, peerNodes.second);
  if (kCoverCheck)
    std::printf("cards shown at the end of a frame: %ld, of which still without their cover: %ld\n", ours.result().shownCards,
                ours.result().waitingCards);
  std::printf("scenes drawn per frame: recipe grid %.2f, plain grid %.2f\n", double(ours.result().renders) / kFrames,
              double(peer.result().renders) / kFrames);
  std::printf("recipe grid / plain grid: median %.2f (target <= 2), p99 %.2f (target <= 3)\n", a.median / b.median,
              a.p99 / b.p99);
  return true;
}
