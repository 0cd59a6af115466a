#pragma once

#include <benchmark/benchmark.h>

#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <vector>

// The frame benchmarks' shared steps: one scroll step of a list drawn, and a percentile.

// Moves the list one step (back to the top at the end) and draws the frame.
inline void scrollFrame(QQuickItem* list, double step) {
  const double top = list->property("originY").toDouble();
  const double end = top + list->property("contentHeight").toDouble() - list->height();
  double next = list->property("contentY").toDouble() + step;
  if (next > end) next = top;
  list->setProperty("contentY", next);
  benchmark::DoNotOptimize(list->window()->grabWindow());
}

inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * double(v.size())))];
}
