// libFuzzer entry for the small parsers of outside text: ingredient amounts (reading,
// merging and scaling for servings), order keys (which arrive through sync from other
// devices), and dates and times (texts and millisecond values from the server). The first
// byte picks the parser; the rest is UTF-8 text, one value per line where several are read.

#include "fuzz_support.h"

#include "base/util/amount_scaler.h"
#include "base/util/date_util.h"
#include "base/util/number_util.h"
#include "base/util/sort_info.h"
#include "combined_weight/proportion_info.h"
#include "image_compression/compression_task_record.h"
#include "sync/sync_bounds.h"

#include <QDateTime>

#include <array>
#include <cstring>
#include <vector>

namespace {

// Servings changes the recipe screen makes (new servings over old).
constexpr std::array<double, 8> kFactors = {0.5, 2.0, 3.0, 1.0 / 3.0, 1.5, 10.0, 0.1, 7.0};

void amounts(uint8_t pick, const QString& text) {
  const QStringList lines = text.split(u'\n');
  ProportionInfo total = ProportionInfo::decode(lines.first());
  for (qsizetype i = 1; i < lines.size(); ++i) (void)total.merge(ProportionInfo::decode(lines[i]));
  (void)total.toString();
  const double factor = kFactors[(pick >> 2) % kFactors.size()];
  for (const QString& line : lines) (void)AmountScaler::proportionReplaceAllMapped(line, (pick & 0x20) != 0, factor);
}

void orderKeys(const QString& text) {
  const QStringList lines = text.split(u'\n');
  std::vector<std::optional<QString>> keys;
  for (const QString& line : lines) {
    keys.emplace_back(line);
    // A readable key prints canonically and reads back as the same value.
    if (const auto value = SortInfo::tryParse(line)) fuzz::require(SortInfo::tryParse(SortInfo::toKeyText(*value)) == *value);
  }
  (void)SortInfo::isNeedResortKeys(keys);
  (void)SortInfo::lastKeyAfter(keys);
  (void)SortInfo::firstKeyBefore(keys.front());
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    const QString between = SortInfo::insertKeyBetween(true, keys[i], true, keys[i + 1]);
    const auto a = SortInfo::tryParse(*keys[i]);
    const auto b = SortInfo::tryParse(*keys[i + 1]);
    // Between two readable keys at least 2 apart a new key lies strictly between them.
    if (a && b && *b - *a >= 2) {
      const auto mid = SortInfo::tryParse(between);
      fuzz::require(mid && *a < *mid && *mid < *b);
    }
    // Readable keys compare as their values do, however they are written.
    const int order = SortInfo::compareKeys(keys[i], keys[i + 1]);
    if (a && b) fuzz::require(order == (*a < *b ? -1 : (*b < *a ? 1 : 0)));
  }
}

void dates(const QByteArray& bytes) {
  for (const QString& line : QString::fromUtf8(bytes).split(u'\n'))
    if (const auto t = CompressionTime::parseIso(line)) (void)CompressionTime::toIso(*t);
  // Millisecond times as the wire carries them, eight bytes each.
  for (qsizetype at = 0; at + 8 <= bytes.size(); at += 8) {
    qint64 ms = 0;
    std::memcpy(&ms, bytes.constData() + at, sizeof ms);
    // The sync refuses an answer with a time outside these bounds before anything shows it.
    if (!SyncBounds::saneTimeMs(ms)) continue;
    const QDateTime t = date_util::milDateTime(ms);
    (void)date_util::utcToTodayDay(ms);
    (void)date_util::getSyncDateFormat(t);
    (void)date_util::getPlanDateFormatUtc(t, true);
    (void)date_util::formatDateToDay(t);
    (void)date_util::dayDifference(t, date_util::milDateTime(0));
  }
}

void numbers(const QString& text) {
  for (const QString& line : text.split(u'\n')) {
    if (const auto x = NumberUtil::doubleTryParse(line)) (void)NumberUtil::doubleToShowText2(*x);
    (void)ProportionInfo::_doubleToShowText(ProportionInfo::getNumber(line));
  }
}

}  // namespace

SL_FUZZ_QUIET_INITIALIZER

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Split input = fuzz::split(data, size);
  switch (input.pick % 4) {
    case 0: amounts(input.pick, QString::fromUtf8(input.rest)); break;
    case 1: orderKeys(QString::fromUtf8(input.rest)); break;
    case 2: dates(input.rest); break;
    default: numbers(QString::fromUtf8(input.rest)); break;
  }
  return 0;
}
