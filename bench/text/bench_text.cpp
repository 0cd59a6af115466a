// Pinyin keys and natural order of recipe names, and amount scaling of ingredient lines,
// over 10,000 generated items each. Times are reported per item ("per_item").

#include "base/util/amount_scaler.h"
#include "base/util/common_util.h"
#include "base/util/natural_string_comparator.h"
#include "base/util/number_util.h"

#include <QStringList>

#include <benchmark/benchmark.h>

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// Sets both how many items are generated and what perItem divides by, so a benchmark loop that
// handles a different number of items would report a wrong per_item.
constexpr int kItems = 10000;

// The list must not be empty, as the remainder by its size would divide by zero. Each call
// advances the generator, so adding a draw changes the items after it.
QString pick(std::mt19937& rng, const QStringList& from) {
  return from[static_cast<qsizetype>(rng() % static_cast<unsigned>(from.size()))];
}

QStringList recipeNames() {
  // The fixed seed gives every benchmark the same names, which keeps each one comparable with its
  // peer.
  std::mt19937 rng(42);
  const QStringList dishes{u"番茄炒蛋"_s, u"紅燒肉"_s,   u"宫保鸡丁"_s,   u"糖醋排骨"_s, u"麻婆豆腐"_s,
                           u"鱼香肉丝"_s, u"清蒸鲈魚"_s, u"酸辣土豆丝"_s, u"可乐鸡翅"_s, u"蛋炒饭"_s};
  const QStringList extras{u""_s, u"🍳"_s, u" Deluxe"_s, u"（家常版）"_s, u"v2"_s, u"🇨🇳"_s};
  QStringList names;
  names.reserve(kItems);
  for (int i = 0; i < kItems; ++i) names << pick(rng, dishes) + QString::number(rng() % 200) + pick(rng, extras);
  return names;
}

QStringList ingredientLines() {
  std::mt19937 rng(7);
  const QStringList lines{u"鸡蛋%1个"_s,   u"面粉%1g"_s,  u"牛奶%1ml"_s,       u"糖½杯"_s,    u"盐1/2勺"_s,
                          u"黄油1,5 kg"_s, u"葱%1-3根"_s, u"生抽%1.5勺左右"_s, u"适量胡椒"_s, u"水1⅓杯"_s};
  QStringList out;
  out.reserve(kItems);
  for (int i = 0; i < kItems; ++i) {
    QString line = pick(rng, lines);
    // Only templates with a placeholder take a number, from 1 to 500: a draw of 249 turns the
    // flour line into 250g. The others keep their fixed fractions and decimals.
    if (line.contains(u"%1"_s)) line = line.arg(1 + rng() % 500);
    out << line;
  }
  return out;
}

void perItem(benchmark::State& state) {
  // The rate multiplies the items by the iterations and divides by the time; inverting it leaves
  // seconds per item. At 20 ms an iteration, 0.02 / 10000 gives 2 microseconds.
  state.counters["per_item"] = benchmark::Counter(
      static_cast<double>(kItems), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PinyinKeys(benchmark::State& state) {
  const QStringList names = recipeNames();
  for (auto _ : state) {
    for (const auto& name : names) benchmark::DoNotOptimize(getPinying(name));
  }
  perItem(state);
}
BENCHMARK(BM_PinyinKeys)->Unit(benchmark::kMillisecond);

// Peer: one plain ICU transliteration of the whole name, without emoji removal or runs.
void BM_PinyinKeys_PlainIcu(benchmark::State& state) {
  const QStringList names = recipeNames();
  UErrorCode status = U_ZERO_ERROR;
  // Created once ahead of the timed loop, so building the transliterator does not count.
  std::unique_ptr<icu::Transliterator> t(icu::Transliterator::createInstance(
      icu::UnicodeString::fromUTF8("Hant-Hans; Han-Latin; Latin-ASCII"), UTRANS_FORWARD, status));
  for (auto _ : state) {
    for (const auto& name : names) {
      // Copies the UTF-16 units, because transliterate rewrites its argument in place and the
      // names must stay intact for the next iteration.
      icu::UnicodeString u(reinterpret_cast<const UChar*>(name.utf16()), static_cast<int32_t>(name.size()));
      t->transliterate(u);
      benchmark::DoNotOptimize(u);
    }
  }
  perItem(state);
}
BENCHMARK(BM_PinyinKeys_PlainIcu)->Unit(benchmark::kMillisecond);

void BM_NaturalSort(benchmark::State& state) {
  QStringList keys;
  // Keys are made before timing starts, so only the sort is measured, not the pinyin conversion.
  for (const auto& name : recipeNames()) keys << normalizeNaturalSortText(getPinying(name));
  for (auto _ : state) {
    // Each iteration starts from the unsorted keys; sorting an already sorted list would measure
    // something else. The list is shared until begin() detaches it, so that copy is timed too.
    QStringList copy = keys;
    std::sort(copy.begin(), copy.end(),
              [](const QString& a, const QString& b) { return compareNaturalSortKeys(a, b) < 0; });
    benchmark::DoNotOptimize(copy);
  }
  perItem(state);
}
BENCHMARK(BM_NaturalSort)->Unit(benchmark::kMillisecond);

// Peer: the same sort by plain code-unit order.
void BM_NaturalSort_PlainCompare(benchmark::State& state) {
  QStringList keys;
  for (const auto& name : recipeNames()) keys << normalizeNaturalSortText(getPinying(name));
  for (auto _ : state) {
    QStringList copy = keys;
    // Digits compare one by one here, so a key ending in 10 sorts before the same key ending in 9.
    std::sort(copy.begin(), copy.end());
    benchmark::DoNotOptimize(copy);
  }
  perItem(state);
}
BENCHMARK(BM_NaturalSort_PlainCompare)->Unit(benchmark::kMillisecond);

void BM_AmountScaling(benchmark::State& state) {
  const QStringList lines = ingredientLines();
  for (auto _ : state) {
    for (const auto& line : lines) benchmark::DoNotOptimize(AmountScaler::proportionReplaceAllMapped(line, true, 1.5));
  }
  perItem(state);
}
BENCHMARK(BM_AmountScaling)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
