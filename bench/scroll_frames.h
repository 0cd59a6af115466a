#pragma once

#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <vector>

// What the page benchmarks share: a plain ListView of text rows to measure against, one
// scroll step with its frame, and the percentiles of the frame times.
namespace scroll_frames {

inline QByteArray plainList(int rowHeight) {
  return "import QtQuick\nimport QtQuick.Controls\nListView {\n    property int rows: 0\n    model: rows\n"
         "    clip: true\n    delegate: Label {\n        required property int index\n"
         "        width: ListView.view.width\n        height: " +
         QByteArray::number(rowHeight) +
         "\n        text: \"row \" + index\n        textFormat: Text.PlainText\n    }\n}";
}

// Moves the view one step (back to the top at the end) and draws the frame.
inline void scrollFrame(QQuickItem* list, double step) {
  const double top = list->property("originY").toDouble();
  const double end = top + list->property("contentHeight").toDouble() - list->height();
  double next = list->property("contentY").toDouble() + step;
  if (next > end) next = top;
  list->setProperty("contentY", next);
  QCoreApplication::processEvents();
  benchmark::DoNotOptimize(list->window()->grabWindow());
}

inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size())))];
}

}  // namespace scroll_frames
