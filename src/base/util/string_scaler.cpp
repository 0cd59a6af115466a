/*
 * Scales the numbers inside an amount token while keeping fractions exact where it can. scale()
 * first rewrites the token into plain decimals, then turns each number and the factor into a
 * Fraction and multiplies or divides them. When either conversion or the operation gives none, the
 * same number is scaled as a double instead. The glyph table is used in both directions: it
 * supplies decimals on the way in and fraction characters on the way out, the latter only if the
 * token held a glyph.
 */
#include "base/util/string_scaler.h"

#include "base/util/number_util.h"
#include "base/util/text_util.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Products of two 64-bit values are formed in 128 bits and checked before narrowing, so an
// overflow is detected instead of being undefined.
__extension__ using Int128 = __int128;

bool fits64(Int128 v) {
  return v >= static_cast<Int128>(std::numeric_limits<qint64>::min()) &&
         v <= static_cast<Int128>(std::numeric_limits<qint64>::max());
}

// The one place where 128-bit results narrow to 64 bits. A negative denominator is not rejected
// here, so callers must settle the sign first.
std::optional<Fraction> makeFraction(Int128 numerator, Int128 denominator) {
  if (denominator == 0 || !fits64(numerator) || !fits64(denominator)) return std::nullopt;
  return Fraction{static_cast<qint64>(numerator), static_cast<qint64>(denominator)};
}

}  // namespace

std::optional<Fraction> Fraction::fromDouble(double x) {
  if (!std::isfinite(x) || x < 0) return std::nullopt;
  if (x == 0) return Fraction{0, 1};
  // The tolerance is relative, so a rounded decimal can still find its short fraction:
  // 0.666666666667 passes through 0/1 and 1/1 and stops at 2/3.
  const double tolerance = 1e-12 * x;
  constexpr double kLimit = 9223372036854775808.0;  // 2^63
  // h1/k1 is the latest convergent and h0/k0 the one before it, seeded with 1/0 and 0/1. For 2.5
  // the first step gives 2/1 and the second (2·2+1)/(2·1+0) = 5/2.
  Int128 h1 = 1, h0 = 0, k1 = 0, k0 = 1;
  double b = x;
  for (int step = 0; step < 100; ++step) {
    const double a = std::floor(b);
    // Must come before the cast: converting a double of 2^63 or more to qint64 is undefined.
    if (a >= kLimit) return std::nullopt;
    const auto ai = static_cast<Int128>(static_cast<qint64>(a));
    const Int128 h = ai * h1 + h0;
    const Int128 k = ai * k1 + k0;
    if (!fits64(h) || !fits64(k)) return std::nullopt;
    h0 = h1;
    h1 = h;
    k0 = k1;
    k1 = k;
    const double approx = static_cast<double>(h1) / static_cast<double>(k1);
    if (std::fabs(x - approx) <= tolerance) break;
    const double rest = b - a;
    // A whole b ends the expansion; going on would divide by zero.
    if (rest <= 0) break;
    b = 1 / rest;
  }
  return Fraction{static_cast<qint64>(h1), static_cast<qint64>(k1)};
}

std::optional<Fraction> Fraction::multiply(const Fraction& other) const {
  return makeFraction(static_cast<Int128>(numerator) * other.numerator,
                      static_cast<Int128>(denominator) * other.denominator);
}

std::optional<Fraction> Fraction::divide(const Fraction& other) const {
  // Dividing by a fraction means multiplying by its reciprocal, which a zero numerator does not
  // have.
  if (other.numerator == 0) return std::nullopt;
  Int128 n = static_cast<Int128>(numerator) * other.denominator;
  Int128 d = static_cast<Int128>(denominator) * other.numerator;
  // Moves the sign to the numerator to keep the denominator positive: 1/2 divided by -3/4 is first
  // 4/-6, then -4/6.
  if (d < 0) {
    n = -n;
    d = -d;
  }
  return makeFraction(n, d);
}

const QList<StringScaler::Glyph>& StringScaler::glyphTable() {
  // The decimals start with the point so that they join a whole number written before the glyph:
  // "1½" becomes "1.5".
  static const QList<Glyph> table = {
      {u"¼"_s, u".25"_s, {1, 4}},
      {u"½"_s, u".5"_s, {1, 2}},
      {u"¾"_s, u".75"_s, {3, 4}},
      {u"⅐"_s, u".142857142857"_s, {1, 7}},
      {u"⅑"_s, u".111111111111"_s, {1, 9}},
      {u"⅒"_s, u".1"_s, {1, 10}},
      {u"⅓"_s, u".333333333333"_s, {1, 3}},
      {u"⅔"_s, u".666666666667"_s, {2, 3}},
      {u"⅕"_s, u".2"_s, {1, 5}},
      {u"⅖"_s, u".4"_s, {2, 5}},
      {u"⅗"_s, u".6"_s, {3, 5}},
      {u"⅘"_s, u".8"_s, {4, 5}},
      {u"⅙"_s, u".166666666667"_s, {1, 6}},
      {u"⅚"_s, u".833333333333"_s, {5, 6}},
      {u"⅛"_s, u".125"_s, {1, 8}},
      {u"⅜"_s, u".375"_s, {3, 8}},
      {u"⅝"_s, u".625"_s, {5, 8}},
      {u"⅞"_s, u".875"_s, {7, 8}},
  };
  return table;
}

QString StringScaler::roundedText(double v) {
  // From 2^52 on a double has no fraction left to round, and ×100÷100 would only lose digits.
  const double rounded = std::fabs(v) >= 4503599627370496.0 ? v : std::round(v * 100) / 100;
  // Two decimals are printed first and then trimmed: "1.50" becomes "1.5", "2.00" becomes "2.0"
  // and then "2", while "1.25" stays.
  QString text = QString::number(rounded, 'f', 2);
  if (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(u".0"_s)) text.chop(2);
  return text;
}

QString StringScaler::scale(const QString& token, bool isMultiply, double factor) {
  static const QRegularExpression commaExp(u",(?=\\d)"_s);
  static const QRegularExpression fractionExp(u"(\\d+(?:\\.\\d+)?)[/⁄](\\d+(?:\\.\\d+)?)"_s);
  // Needs a digit before the point, so a bare ".5" would match only its "5"; the zero put in front
  // in step 2 prevents that.
  static const QRegularExpression numberExp(u"\\d+(?:\\.\\d+)?(?:[eE]\\d+)?"_s);

  // 1. Glyphs become their decimal texts.
  QString s;
  bool hadGlyph = false;
  for (QChar c : token) {
    bool replaced = false;
    for (const Glyph& g : glyphTable()) {
      if (g.glyph.at(0) == c) {
        s += g.decimal;
        hadGlyph = replaced = true;
        break;
      }
    }
    if (!replaced) s += c;
  }
  // 2. ".5" from a glyph reads "0.5".
  if (hadGlyph && s.startsWith(QLatin1Char('.')) && s.count(QLatin1Char('.')) == 1) s.prepend(QLatin1Char('0'));
  // 3. Decimal comma.
  s.replace(commaExp, u"."_s);
  // 4. Written fractions become decimals. A zero denominator has no value: the amount is
  // then left as the user wrote it rather than turned into "Infinity".
  bool zeroDenominator = false;
  s = TextUtil::replaceAllMapped(s, fractionExp, [&](const QRegularExpressionMatch& m) {
    const double denominator = m.captured(2).toDouble();
    if (denominator == 0) zeroDenominator = true;
    return NumberUtil::doubleToString(m.captured(1).toDouble() / denominator);
  });
  // The callback can only set the flag, so the rewritten text is dropped here and the original
  // token returned, glyphs and commas included.
  if (zeroDenominator) return token;
  // 5. Every number is scaled.
  const std::optional<Fraction> f = Fraction::fromDouble(factor);
  return TextUtil::replaceAllMapped(s, numberExp, [&](const QRegularExpressionMatch& m) {
    const double x = m.captured(0).toDouble();
    std::optional<Fraction> r;
    if (const auto a = Fraction::fromDouble(x); a && f) r = isMultiply ? a->multiply(*f) : a->divide(*f);
    // Out of the 64-bit range: scale in floating point.
    if (!r) return roundedText(isMultiply ? x * factor : x / factor);
    if (hadGlyph) {
      const Fraction rest = r->remainder();
      for (const Glyph& g : glyphTable()) {
        // Numerator and denominator are compared as they stand. "½" times 3 gives 3/2, whose
        // remainder 1/2 matches the table and whose whole part is 1, so the output is "1½"; a
        // whole part of 0 is left out.
        if (g.fraction != rest) continue;
        const qint64 whole = r->wholePart();
        return QString((whole == 0 ? QString() : QString::number(whole)) + g.glyph);
      }
    }
    return roundedText(r->toDouble());
  });
}
