#include "base/util/amount_scaler.h"

#include "base/util/reg_util.h"
#include "base/util/string_scaler.h"
#include "base/util/text_util.h"

QString AmountScaler::proportionReplaceAllMapped(const QString& text, bool isMultiply, double factor) {
  if (factor == 1 || (factor == 0 && !isMultiply)) return text;
  // Zero (when multiplying), negative and not-a-number factors scale by 1: the numbers are
  // only rewritten into the output form.
  const double f = factor > 0 ? factor : 1;
  return TextUtil::replaceAllMapped(text, RegUtil::amountExp(), [&](const QRegularExpressionMatch& m) {
    return StringScaler::scale(m.captured(0), isMultiply, f);
  });
}
