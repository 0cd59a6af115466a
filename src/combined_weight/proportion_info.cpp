/*
 * Reads a written amount into a number and a unit, and adds such amounts together. Decoding first
 * drops the part from a bracket or 约 on, then tries a range, then a mixed number, then a plain
 * one, and takes the unit from the same shortened text. Merging leaves the unit conversion to
 * combinedWeight and keeps the unit of the amount that receives the sum.
 */
#include "combined_weight/proportion_info.h"

#include "base/util/number_util.h"
#include "combined_weight/combined_weight.h"

#include <QRegularExpression>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Everything from the first match on is dropped: "200g(约4两)" is read as "200g", so the 4 does not
// count as an amount.
const QRegularExpression& cutExp() {
  static const QRegularExpression re(u"[(（约]"_s);
  return re;
}
const QRegularExpression& numberExp() {
  static const QRegularExpression re(u"(((\\d+)([./⁄]\\d+)?)|([.]\\d+))"_s);
  return re;
}
// A whole number and a fraction ("1 1/2"), as amounts are written in many recipes.
const QRegularExpression& mixedNumberExp() {
  static const QRegularExpression re(u"(\\d+)[ \\t\u00a0]+(\\d+[/⁄]\\d+)"_s);
  return re;
}
const QRegularExpression& unitExp() {
  static const QRegularExpression re(u"([^\\d\\-－~～、]+)"_s);
  return re;
}
const QRegularExpression& proportionDoubleSingUnitExp() {
  static const QRegularExpression re(
      u"(((\\d+)([./⁄]\\d+)?)|([.]\\d+))([\\-－~～、])(((\\d+)([./⁄]\\d+)?)|([.]\\d+))([^\\d\\-－~～、]+)"_s);
  return re;
}
const QRegularExpression& proportionDoubleDoubleUnitExp() {
  // Group 6 is the unit after the first number, and \6 asks for the same one again, so "2个-3个"
  // matches and "2个-3g" does not. A new group before it would shift that number.
  static const QRegularExpression re(
      u"(((\\d+)([./⁄]\\d+)?)|([.]\\d+))([^\\d\\-－~～、]+)([\\-－~～、])(((\\d+)([./⁄]\\d+)?)|([.]\\d+))\\6"_s);
  return re;
}

std::optional<qint64> intTryParse(QStringView text) {
  bool ok = false;
  const qint64 v = text.toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

}  // namespace

ProportionInfo ProportionInfo::decode(const QString& text) {
  ProportionInfo info;
  info.proportion = text;
  const auto cut = cutExp().match(text);
  const QString kept = cut.hasMatch() ? text.left(cut.capturedStart()) : text;

  auto range = proportionDoubleDoubleUnitExp().match(kept);
  if (!range.hasMatch()) range = proportionDoubleSingUnitExp().match(kept);
  if (range.hasMatch()) {
    // A range counts as its mean: "2-3个" gives (2 + 3) / 2 = 2.5.
    info.count = _meanNumberText(range.captured(0));
  } else {
    const auto number = numberExp().match(kept);
    if (!number.hasMatch() || number.capturedLength() == 0) return info;
    const auto mixed = mixedNumberExp().match(kept);
    // "1 1/2" gives 1 + 0.5 = 1.5. The starts must agree, so that a mixed number further on does
    // not replace the first number of the text.
    if (mixed.hasMatch() && mixed.capturedStart() == number.capturedStart())
      info.count = getNumber(mixed.captured(1)) + getNumber(mixed.captured(2));
    else
      info.count = getNumber(number.captured(0));
  }
  info.unit = autoUnit(kept);
  return info;
}

bool ProportionInfo::merge(const ProportionInfo& other) {
  // There is a result only when both counts are set. 1 kg merged with 500 g becomes 1 + 0.5 = 1.5
  // kg, while proportion keeps its old text.
  const auto r = combinedWeight(GoodsInfo{count, unit}, GoodsInfo{other.count, other.unit});
  if (!r) return false;
  count = count.value_or(0) + r->count.value_or(0);
  return true;
}

QString ProportionInfo::toString() const {
  return u"ProportionInfo{count: "_s + (count ? NumberUtil::doubleToString(*count) : u"null"_s) + u", unit: "_s +
         unit.value_or(u"null"_s) + u"}"_s;
}

double ProportionInfo::getNumber(const QString& text) {
  qsizetype slash = text.indexOf(QLatin1Char('/'));
  if (slash < 0) slash = text.indexOf(QChar(0x2044));
  if (slash >= 0) {
    const auto numerator = intTryParse(QStringView(text).left(slash));
    const auto denominator = intTryParse(QStringView(text).mid(slash + 1));
    // A zero denominator reads as 0 like any other unreadable fraction, so a typo such as
    // "1/0个" never turns into an infinite amount that poisons every sum it joins.
    if (!numerator || !denominator || *denominator == 0) return 0;
    return static_cast<double>(*numerator) / static_cast<double>(*denominator);
  }
  return NumberUtil::doubleTryParse(text).value_or(0);
}

std::optional<QString> ProportionInfo::lastUnit(const QString& text) {
  const auto first = numberExp().match(text);
  // Without this, a lone "1.5" or "1/2" would yield "." or "/" as its unit, because the unit
  // pattern lets those signs through.
  if (first.hasMatch() && first.captured(0) == text) return std::nullopt;
  std::optional<QString> last;
  auto it = unitExp().globalMatch(text);
  while (it.hasNext()) last = it.next().captured(0);
  return last;
}

std::optional<QString> ProportionInfo::autoUnit(const QString& text) {
  auto unit = lastUnit(text);
  if (unit && text.endsWith(u"左右"_s) && text.size() > 2) {
    // The unit run then ends in "左右" as well.
    unit->chop(2);
  }
  return unit;
}

double ProportionInfo::_meanNumberText(const QString& text) {
  double sum = 0;
  int n = 0;
  auto it = numberExp().globalMatch(text);
  while (it.hasNext()) {
    sum += getNumber(it.next().captured(0));
    ++n;
  }
  return n == 0 ? 0 : sum / n;
}

QString ProportionInfo::_doubleToShowText(double x) {
  QString text = QString::number(x, 'f', 1);
  // Infinite and not-a-number values leave here as text, before llround, which has no usable
  // result for them.
  if (!std::isfinite(x) || !text.endsWith(u".0"_s)) return text;
  // Rounded to a whole number only inside the 64-bit range: beyond it llround wraps
  // ("999999999999999999999" showed as "-9223372036854775808"); the number is written out.
  if (std::fabs(x) < 9.2e18) return QString::number(std::llround(x));
  text.chop(2);
  return text;
}
