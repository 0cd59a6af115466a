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
const int kPasses = benchSize(3, 1);
constexpr double kStep = 37;  // pixels per frame: a brisk scroll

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

// Frames of a scrolling view: each frame moves the view, lets the events run and renders.
Scroll scrollFrames(QQuickWindow& window, QQuickItem& view, const char* name) {
  Scroll out;
  std::vector<double>& ms = out.ms;
  ms.reserve(kFrames);
  const auto counting = QObject::connect(&window, &QQuickWindow::afterRendering, &window, [&out] { ++out.renders; });
  // The render's inner steps, in nanoseconds of the frame's timer (split runs only).
  QElapsedTimer timer;
  qint64 syncing = 0;
  qint64 synced = 0;
  qint64 drawn = 0;
  std::vector<QMetaObject::Connection> steps;
  if (kSplit) {
    steps.push_back(QObject::connect(&window, &QQuickWindow::beforeSynchronizing, &window,
                                     [&] { syncing = timer.nsecsElapsed(); }, Qt::DirectConnection));
    steps.push_back(QObject::connect(&window, &QQuickWindow::afterSynchronizing, &window,
                                     [&] { synced = timer.nsecsElapsed(); }, Qt::DirectConnection));
    steps.push_back(QObject::connect(&window, &QQuickWindow::afterRendering, &window,
                                     [&] { drawn = timer.nsecsElapsed(); }, Qt::DirectConnection));
  }
  const double end = std::max(0.0, view.property("contentHeight").toDouble() - view.height());
  double y = 0;
  for (int i = 0; i < kFrames; ++i) {
    y = y + kStep > end ? 0 : y + kStep;
    timespec started{};
    if (kSplit) clock_gettime(CLOCK_MONOTONIC, &started);
    timer.start();
    view.setProperty("contentY", y);
    const qint64 moved = timer.nsecsElapsed();
    QCoreApplication::processEvents();
    const qint64 events = timer.nsecsElapsed();
    // Renders the frame in the calling thread and gives it back (a cheap copy in software).
    const QImage frame = window.grabWindow();
    const qint64 all = timer.nsecsElapsed();
    ms.push_back(static_cast<double>(all) / 1e6);
    if (kSplit)
      std::fprintf(stderr,
                   "frame %s %d: move %.3f events %.3f render %.3f ms (polish %.3f sync %.3f draw %.3f copy %.3f),"
                   " at %.6f s\n",
                   name, i, double(moved) / 1e6, double(events - moved) / 1e6, double(all - events) / 1e6,
                   double(syncing - events) / 1e6, double(synced - syncing) / 1e6, double(drawn - synced) / 1e6,
                   double(all - drawn) / 1e6, double(started.tv_sec) + double(started.tv_nsec) / 1e9);
    if (frame.isNull()) break;
    if (kCoverCheck) countWaitingCovers(window, view, out);
  }
  QObject::disconnect(counting);
  for (const auto& step : steps) QObject::disconnect(step);
  if (ms.size() < static_cast<size_t>(kFrames)) return {};
  return out;
}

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

  // Each pass scrolls the recipe grid through, then the plain one, each loaded afresh; the
  // figure is the median of the passes' ratios. This machine's speed changes from one moment to
  // the next (other guests share its processors), and one pass alone can carry a slow moment.
  std::vector<double> medianRatios;
  std::vector<double> p99Ratios;
  Scroll ours;
  Scroll peer;
  std::pair<int, int> oursNodes;
  std::pair<int, int> peerNodes;
  for (int pass = 0; pass < kPasses; ++pass) {
    {
      const auto grid = load(harness, cards);
      if (!grid) return false;
      auto* item = qobject_cast<QQuickItem*>(grid.get());
      // Its covers decoded and drawn, as a user sees it after a moment.
      for (int i = 0; i < 50; ++i) {
        QThread::msleep(10);
        harness.settle();
      }
      oursNodes = sceneNodes(*item->window());
      ours = scrollFrames(*item->window(), *item, "grid");
    }
    {
      const auto grid = load(harness, plain);
      if (!grid) return false;
      auto* item = qobject_cast<QQuickItem*>(grid.get());
      peerNodes = sceneNodes(*item->window());
      peer = scrollFrames(*item->window(), *item, "plain");
    }
    if (ours.ms.empty() || peer.ms.empty()) return false;
    // Frames of a grid that warns (a service missing, a binding failing) measure the warnings.
    if (!harness.problems().isEmpty()) {
      std::fprintf(stderr, "the grid warned %lld times, first: %s\n", static_cast<long long>(harness.problems().size()),
                   qPrintable(harness.problems().constFirst()));
      return false;
    }
    const FrameStats a = statsOf(ours.ms);
    const FrameStats b = statsOf(peer.ms);
    std::printf("pass %d: recipe grid, %d cards with covers, %d frames: median %.2f ms, p99 %.2f ms, mean %.2f ms;"
                " plain GridView, %d rectangles: median %.2f ms, p99 %.2f ms, mean %.2f ms; ratios %.2f, %.2f\n",
                pass + 1, kCards, kFrames, a.median, a.p99, a.mean, kCards, b.median, b.p99, b.mean,
                a.median / b.median, a.p99 / b.p99);
    medianRatios.push_back(a.median / b.median);
    p99Ratios.push_back(a.p99 / b.p99);
  }
  std::printf("scene nodes on the first screen (drawn / all): recipe grid %d / %d, plain grid %d / %d\n",
              oursNodes.first, oursNodes.second, peerNodes.first, peerNodes.second);
  if (kCoverCheck)
    std::printf("cards shown at the end of a frame (last pass): %ld, of which still without their cover: %ld\n",
                ours.shownCards, ours.waitingCards);
  std::printf("scenes drawn per frame (last pass): recipe grid %.2f, plain grid %.2f\n", double(ours.renders) / kFrames,
              double(peer.renders) / kFrames);
  const auto middle = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  std::printf("recipe grid / plain grid: median %.2f (target <= 2), p99 %.2f (target <= 3); median of %d passes\n",
              middle(medianRatios), middle(p99Ratios), kPasses);
  return true;
}
