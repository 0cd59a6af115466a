/*
 * Builds the amount pattern from StringScaler's glyph table, so both use the same glyphs.
 */
#include "base/util/reg_util.h"

#include "base/util/string_scaler.h"

using namespace Qt::StringLiterals;

namespace RegUtil {

namespace {
QRegularExpression compiledAmountExp() {
  const QString g = glyphClass();
  // The first alternative that fits wins: plain digits tried earlier would stop at the "1" of
  // "1/2".
  QRegularExpression exp(u"\\d+[/⁄]\\d+|\\d+["_s + g + u"]|\\d+(?:[.,]\\d+)?|["_s + g + u"]"_s);
  exp.optimize();
  return exp;
}
}  // namespace

const QRegularExpression& amountExp() {
  static const QRegularExpression exp = compiledAmountExp();
  return exp;
}

QString glyphClass() {
  QString glyphs;
  for (const auto& entry : StringScaler::glyphTable()) glyphs += entry.glyph;
  return glyphs;
}

}  // namespace RegUtil
