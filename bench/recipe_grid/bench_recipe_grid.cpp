// The linked-text term matcher over many recipe names against a search per name, both
// giving the same links (earliest start, then first listed); then the frame times of a
// scrolling recipe grid against a grid of plain rectangles.

#include "grid_frames.h"
#include "qml_page_harness.h"
#include "ratio_reporter.h"
#include "view/widget/linked_text/term_matcher.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

const QStringList& syllables() {
  static const QStringList list{u"番茄"_s, u"鸡蛋"_s, u"红烧"_s, u"排骨"_s, u"豆腐"_s, u"牛肉"_s, u"青椒"_s, u"土豆"_s,
                                u"Soup"_s, u"Beef"_s, u"rice"_s, u"Mapo"_s, u"炒"_s,   u"蒸"_s,   u"汤"_s,   u"面"_s};
  return list;
}

QStringList names(int count) {
  QRandomGenerator random(7);
  QStringList out;
  for (int i = 0; i < count; ++i) {
    QString name;
    const int parts = 2 + static_cast<int>(random.bounded(3));
    for (int p = 0; p < parts; ++p) name += syllables().at(static_cast<int>(random.bounded(syllables().size())));
    out.append(name);
  }
  return out;
}

QString text(int length) {
  QRandomGenerator random(11);
  static const QStringList filler{u"，然后"_s, u"加入"_s, u"少许盐"_s, u" and stir "_s, u"。"_s, u"小火"_s, u"5分钟"_s};
  QString out;
  while (out.size() < length) {
    const bool name = random.bounded(4) == 0;
    const QStringList& pool = name ? syllables() : filler;
    out += pool.at(static_cast<int>(random.bounded(pool.size())));
  }
  out.truncate(length);
  return out;
}

// The peer: look for every name from the current place, take the earliest (first listed on ties).
QList<TermMatcher::Match> searchPerName(const QStringList& terms, const QString& body) {
  QList<TermMatcher::Match> matches;
  qsizetype from = 0;
  while (from < body.size()) {
    TermMatcher::Match best;
    for (int i = 0; i < terms.size(); ++i) {
      const qsizetype at = body.indexOf(terms.at(i), from, Qt::CaseInsensitive);
      if (at >= 0 && (best.termIndex < 0 || at < best.start)) best = {at, terms.at(i).size(), i};
    }
    if (best.termIndex < 0) break;
    matches.append(best);
    from = best.start + best.length;
  }
  return matches;
}

struct Corpus {
  QStringList terms = names(5000);
  QString body = text(2000);
};
const Corpus& corpus() {
  static const Corpus c;
  return c;
}

void matcherBuild(benchmark::State& state) {
  for (auto _ : state) {
    TermMatcher matcher(corpus().terms);
    benchmark::DoNotOptimize(matcher);
  }
}

void matcherFind(benchmark::State& state) {
  const TermMatcher matcher(corpus().terms);
  for (auto _ : state) benchmark::DoNotOptimize(matcher.findAll(corpus().body));
}

void perNameSearch(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(searchPerName(corpus().terms, corpus().body));
}

}  // namespace

int main(int argc, char** argv) {
  QmlPageHarness::setModelTester(false);
  // Offscreen by default, drawn by the software renderer so the run needs no GPU.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
  QGuiApplication app(argc, argv);
  const TermMatcher matcher(corpus().terms);
  const auto ours = matcher.findAll(corpus().body);
  const auto peer = searchPerName(corpus().terms, corpus().body);
  if (ours != peer) {
    std::fprintf(stderr, "matcher and per-name search disagree (%lld vs %lld links)\n",
                 static_cast<long long>(ours.size()), static_cast<long long>(peer.size()));
    return 1;
  }
  std::fprintf(stderr, "5000 names, 2000 characters: %lld links\n", static_cast<long long>(ours.size()));
  benchmark::RegisterBenchmark("matcher/build_5000", matcherBuild)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("matcher/find_2000", matcherFind)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("peer/search_per_name_2000", perNameSearch)
      ->Iterations(5)
      ->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Both figures are in microseconds (the unit each run reports in).
  const double find = reporter.times["matcher/find_2000"];
  const double peerTime = reporter.times["peer/search_per_name_2000/iterations:5"];
  if (find > 0) std::printf("per-name search / matcher find: %.1f\n", peerTime / find);
  benchmark::Shutdown();
  return runGridFrameBenchmark() ? 0 : 1;
}
