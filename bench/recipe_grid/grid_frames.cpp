#include "grid_frames.h"

#include "bench_user_folders.h"
#include "view/image/savorlark_image_provider.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>
#include <cstdio>
#include <vector>

Q_IMPORT_QML_PLUGIN(SavorlarkPlugin)

using namespace Qt::StringLiterals;

namespace {

constexpr int kCards = 10000;
constexpr int kCoverFiles = 2000;  // distinct covers, shown in turn (every 2,000th card repeats)
constexpr int kFrames = 600;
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

// Frames of a scrolling view: each frame moves the view, lets the events run and renders.
std::vector<double> scrollFrames(QQuickWindow& window, QQuickItem& view) {
  std::vector<double> ms;
  ms.reserve(kFrames);
  const double end = std::max(0.0, view.property("contentHeight").toDouble() - view.height());
  double y = 0;
  QElapsedTimer timer;
  for (int i = 0; i < kFrames; ++i) {
    y = y + kStep > end ? 0 : y + kStep;
    timer.start();
    view.setProperty("contentY", y);
    QCoreApplication::processEvents();
    // Renders the frame in the calling thread and gives it back (a cheap copy in software).
    const QImage frame = window.grabWindow();
    ms.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
    if (frame.isNull()) return {};
  }
  return ms;
}

std::unique_ptr<QQuickItem> load(QQmlEngine& engine, QQuickWindow& window, const QByteArray& qml) {
  QQmlComponent component(&engine);
  component.setData(qml, QUrl(u"qrc:/bench/Grid.qml"_s));
  std::unique_ptr<QQuickItem> item(qobject_cast<QQuickItem*>(component.create()));
  if (!item) {
    std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
    return nullptr;
  }
  item->setParentItem(window.contentItem());
  item->setSize(window.size());
  return item;
}

}  // namespace

bool runGridFrameBenchmark() {
  const BenchUserFolders folders;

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
    cover.save(folders.imagePath() + u"cover"_s + QString::number(i) + u".jpg"_s, "JPG", 85);
  }
  std::fprintf(stderr, "%d covers made in %.1f s\n", kCoverFiles, static_cast<double>(made.elapsed()) / 1000.0);

  QQuickWindow window;
  window.resize(1000, 800);
  window.show();
  QQmlEngine engine;
  engine.addImportPath(u"qrc:/qt/qml"_s);
  engine.addImageProvider(QString::fromLatin1(SavorlarkImageProvider::kId), new SavorlarkImageProvider);

  const QByteArray cards =
      "import QtQuick\nimport Savorlark\n"
      "RecipeGridList { windowWidth: 1000; itemWidth: 200\n"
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

  std::vector<double> ours;
  std::vector<double> peer;
  {
    const auto grid = load(engine, window, cards);
    if (!grid) return false;
    QCoreApplication::processEvents();
    ours = scrollFrames(window, *grid);
  }
  {
    const auto grid = load(engine, window, plain);
    if (!grid) return false;
    QCoreApplication::processEvents();
    peer = scrollFrames(window, *grid);
  }
  if (ours.empty() || peer.empty()) return false;
  const FrameStats a = statsOf(ours);
  const FrameStats b = statsOf(peer);
  std::printf("recipe grid, %d cards with covers, %d frames: median %.2f ms, p99 %.2f ms, mean %.2f ms\n", kCards,
              kFrames, a.median, a.p99, a.mean);
  std::printf("plain GridView, %d rectangles, %d frames: median %.2f ms, p99 %.2f ms, mean %.2f ms\n", kCards, kFrames,
              b.median, b.p99, b.mean);
  std::printf("recipe grid / plain grid: median %.1f, p99 %.1f\n", a.median / b.median, a.p99 / b.p99);
  return true;
}
