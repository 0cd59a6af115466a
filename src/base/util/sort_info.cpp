#include "base/util/sort_info.h"

#include "base/service/i_logger.h"

#include <exception>
#include <string>

using namespace Qt::StringLiterals;

namespace {

// Keys arrive through sync from other devices: an exponent this large would make the
// exact value gigabytes long, so such a text counts as unreadable.
constexpr long kMaxExponent = 4096;

mpz_class pow10(unsigned long n) {
  mpz_class r;
  mpz_ui_pow_ui(r.get_mpz_t(), 10, n);
  return r;
}

mpq_class keyOrZero(const std::optional<QString>& key) { return key ? SortInfo::d(*key) : mpq_class(0); }

mpq_class absQ(const mpq_class& v) { return v < 0 ? mpq_class(-v) : v; }

QCoro::Task<void> awaitThen(QCoro::Task<void> save, std::function<void()> then) {
  try {
    co_await save;
  } catch (const std::exception& e) {
    ILogger::ifRegistered([&](ILogger& log) { log.error(u"保存排序失败"_s, QString::fromUtf8(e.what())); });
    co_return;
  }
  if (then) then();
}

// A key of digits with at most one point and nothing else ("1700000000000", "12.50"), the
// usual form: its whole digits without leading zeros and its fraction without trailing ones.
struct PlainDecimal {
  QStringView whole;
  QStringView fraction;
};
std::optional<PlainDecimal> plainDecimal(QStringView text) {
  const qsizetype n = text.size();
  const auto digitAt = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };
  qsizetype i = 0;
  while (digitAt(i)) ++i;
  const qsizetype wholeEnd = i;
  qsizetype fractionStart = i;
  if (i < n && text[i] == u'.') {
    fractionStart = ++i;
    while (digitAt(i)) ++i;
  }
  if (i != n || (wholeEnd == 0 && fractionStart == i)) return std::nullopt;
  qsizetype wholeStart = 0;
  while (wholeStart < wholeEnd && text[wholeStart] == u'0') ++wholeStart;
  qsizetype fractionEnd = i;
  while (fractionEnd > fractionStart && text[fractionEnd - 1] == u'0') --fractionEnd;
  return PlainDecimal{text.sliced(wholeStart, wholeEnd - wholeStart),
                      text.sliced(fractionStart, fractionEnd - fractionStart)};
}

}  // namespace

std::optional<mpq_class> SortInfo::tryParse(const QString& text) {
  // [+-]? digits? ('.' digits?)? ([eE] [+-]? digits)? with ASCII digits and nothing around,
  // read by hand: lists compare keys on every step of a sort, and a regular expression made
  // that most of loading them.
  const qsizetype n = text.size();
  qsizetype i = 0;
  const auto digitAt = [&](qsizetype k) { return k < n && text[k] >= u'0' && text[k] <= u'9'; };
  const auto signAt = [&](qsizetype k) { return k < n && (text[k] == u'+' || text[k] == u'-'); };
  const bool negative = signAt(i) && text[i] == u'-';
  if (signAt(i)) ++i;
  std::string digits;
  digits.reserve(static_cast<std::size_t>(n));
  qsizetype intDigits = 0;
  for (; digitAt(i); ++i, ++intDigits) digits += static_cast<char>(text[i].unicode());
  qsizetype fracDigits = 0;
  if (i < n && text[i] == u'.')
    for (++i; digitAt(i); ++i, ++fracDigits) digits += static_cast<char>(text[i].unicode());
  if (intDigits == 0 && fracDigits == 0) return std::nullopt;
  long exponent = 0;
  if (i < n && (text[i] == u'e' || text[i] == u'E')) {
    ++i;
    const bool negativeExponent = signAt(i) && text[i] == u'-';
    if (signAt(i)) ++i;
    if (!digitAt(i)) return std::nullopt;
    for (; digitAt(i); ++i) {
      exponent = exponent * 10 + (text[i].unicode() - u'0');
      if (exponent > kMaxExponent) return std::nullopt;
    }
    if (negativeExponent) exponent = -exponent;
  }
  // One line break may end a key: keys have always been read so.
  if (i + 1 == n && text[i] == u'\n') ++i;
  if (i != n) return std::nullopt;
  mpz_class num(digits, 10);
  const long scale = static_cast<long>(fracDigits) - exponent;
  mpq_class value;
  if (scale >= 0) {
    value = mpq_class(num, pow10(static_cast<unsigned long>(scale)));
  } else {
    value = mpq_class(num * pow10(static_cast<unsigned long>(-scale)));
  }
  value.canonicalize();
  if (negative) value = -value;
  return value;
}

mpq_class SortInfo::d(const QString& text) {
  if (auto v = tryParse(text)) return *v;
  ILogger::ifRegistered(
      [&](ILogger& log) { log.error(u"解析排序数字错误"_s + text, u"not a decimal number: \""_s + text + u"\""_s); });
  return mpq_class(kUnreadableKey);
}

QString SortInfo::toKeyText(const mpq_class& value) {
  const mpz_class& den = value.get_den();
  if (den == 1) return QString::fromStdString(value.get_num().get_str());
  // The number of fraction digits is the larger of the powers of 2 and 5 in the denominator.
  mpz_class rest = den;
  unsigned long twos = 0, fives = 0;
  while (mpz_divisible_ui_p(rest.get_mpz_t(), 2)) {
    rest /= 2;
    ++twos;
  }
  while (mpz_divisible_ui_p(rest.get_mpz_t(), 5)) {
    rest /= 5;
    ++fives;
  }
  if (rest != 1) {
    // Not a terminating decimal; never produced by the key operations.
    return QString::number(value.get_d(), 'g', 17);
  }
  const unsigned long places = std::max(twos, fives);
  const mpz_class scaled = value.get_num() * pow10(places) / den;  // exact
  const bool negative = scaled < 0;
  QString digits = QString::fromStdString(mpz_class(abs(scaled)).get_str());
  if (digits.size() <= static_cast<qsizetype>(places))
    digits = QString(static_cast<qsizetype>(places) - digits.size() + 1, QLatin1Char('0')) + digits;
  digits.insert(digits.size() - static_cast<qsizetype>(places), QLatin1Char('.'));
  return negative ? u"-"_s + digits : digits;
}

int SortInfo::compareKeys(const std::optional<QString>& a, const std::optional<QString>& b) {
  // Plain keys compare digit by digit: every read of a day of the plan checks its order, and
  // making two exact fractions per comparison was most of opening a long plan.
  if (a && b) {
    const auto x = plainDecimal(*a);
    const auto y = x ? plainDecimal(*b) : std::nullopt;
    if (x && y) {
      if (x->whole.size() != y->whole.size()) return x->whole.size() < y->whole.size() ? -1 : 1;
      int c = x->whole.compare(y->whole);
      if (c == 0) c = x->fraction.compare(y->fraction);
      return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
  }
  const int c = cmp(d(a.value_or(QString())), d(b.value_or(QString())));
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

QString SortInfo::firstKeyBefore(const std::optional<QString>& firstKey) {
  return toKeyText(d(firstKey.value_or(QString())) - kStep);
}

QString SortInfo::lastKeyAfter(const std::vector<std::optional<QString>>& keys) {
  mpq_class largest(0);
  for (const auto& key : keys) {
    mpq_class v = d(key.value_or(QString()));
    if (v > largest) largest = v;
  }
  return toKeyText(largest + kStep);
}

QString SortInfo::insertKeyBetween(bool hasPrev, const std::optional<QString>& prevKey, bool hasNext,
                                   const std::optional<QString>& nextKey) {
  if (!hasPrev && !hasNext) return QString::number(kFirstKey);
  if (!hasNext) return toKeyText(d(prevKey.value_or(QString())) + kStep);
  if (!hasPrev) return toKeyText(d(nextKey.value_or(QString())) - kStep);
  const mpq_class prev = keyOrZero(prevKey);
  const mpq_class next = keyOrZero(nextKey);
  const mpq_class gap = absQ(prev - next);
  if (gap == 0) return toKeyText(next);
  const mpq_class half = gap / 2;
  mpz_class ceilHalf;
  mpz_cdiv_q(ceilHalf.get_mpz_t(), half.get_num_mpz_t(), half.get_den_mpz_t());
  return toKeyText(prev + mpq_class(ceilHalf));
}

bool SortInfo::isKeyDifTooSmall(const std::optional<QString>& a, const std::optional<QString>& b) {
  return absQ(keyOrZero(a) - keyOrZero(b)) < kTooClose;
}

bool SortInfo::isNeedResortKeys(const std::vector<std::optional<QString>>& keys) {
  std::vector<mpq_class> values;
  values.reserve(keys.size());
  for (const auto& key : keys) values.push_back(keyOrZero(key));
  for (size_t i = 0; i < values.size(); ++i) {
    // Digits of the integer part plus digits after the point, in canonical form.
    const QString text = toKeyText(absQ(values[i]));
    const qsizetype digits = text.size() - (text.contains(QLatin1Char('.')) ? 1 : 0);
    if (digits > kTooLongDigits) return true;
    if (i + 1 < values.size() && absQ(values[i] - values[i + 1]) < kTooClose) return true;
    if (i > 0 && values[i - 1] > values[i]) return true;
  }
  return false;
}

QString SortInfo::resortKey(qsizetype position) { return QString::number(static_cast<qint64>(position) * kStep); }

void SortInfo::runAfterSave(QCoro::Task<void> save, std::function<void()> then) {
  // The returned task is dropped on purpose: the coroutine runs on by itself.
  [[maybe_unused]] auto detached = awaitThen(std::move(save), std::move(then));
}
