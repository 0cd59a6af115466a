#include "base/util/reg_util.h"

#include "base/util/string_scaler.h"

using namespace Qt::StringLiterals;

const RegUtil& RegUtil::instance() {
  static const RegUtil util;
  return util;
}

QString RegUtil::glyphClass() {
  QString glyphs;
  for (const auto& entry : StringScaler::glyphTable()) glyphs += entry.glyph;
  return glyphs;
}

RegUtil::RegUtil() {
  const QString g = glyphClass();
  m_amountExp = QRegularExpression(u"\\d+[/⁄]\\d+|\\d+["_s + g + u"]|\\d+(?:[.,]\\d+)?|["_s + g + u"]"_s);
  m_amountExp.optimize();
}
