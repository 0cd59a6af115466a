/*
 * Converts between text and doubles, using a point as decimal mark whatever the locale.
 */
#include "base/util/number_util.h"

#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

std::optional<double> NumberUtil::doubleTryParse(const QString& text) {
  QString s = text.trimmed();
  s.replace(QLatin1Char(','), QLatin1Char('.'));
  if (s.isEmpty()) return std::nullopt;
  // Plain decimal notation only: QString::toDouble would also take "inf" and "nan".
  for (QChar c : s) {
    const char16_t u = c.unicode();
    if (!((u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'+' || u == u'e' || u == u'E'))
      return std::nullopt;
  }
  bool ok = false;
  const double v = s.toDouble(&ok);
  // Allowed characters can still form malformed text such as "1-2", or a number too large such as
  // "1e999".
  if (!ok || !std::isfinite(v)) return std::nullopt;
  return v;
}

QString NumberUtil::doubleToShowText2(double x) {
  const QString text = QString::number(x, 'f', 2);
  // The test looks at the rounded text, so 1.999 gives "2"; -0.001 prints as "-0.00" and llround()
  // makes it "0".
  if (std::isfinite(x) && text.endsWith(u".00"_s)) return QString::number(std::llround(x));
  return text;
}

QString NumberUtil::doubleToString(double x) {
  if (std::isnan(x)) return u"NaN"_s;
  if (std::isinf(x)) return x > 0 ? u"Infinity"_s : u"-Infinity"_s;
  char buf[64];
  const double a = std::fabs(x);
  const bool plain = a == 0 || (a >= 1e-6 && a < 1e21);
  // Without a precision argument to_chars() writes the shortest text that reads back as the same
  // double.
  const auto res =
      std::to_chars(buf, buf + sizeof buf, x, plain ? std::chars_format::fixed : std::chars_format::scientific);
  QString text = QString::fromLatin1(buf, res.ptr - buf);
  if (plain && !text.contains(QLatin1Char('.'))) text += u".0"_s;
  return text;
}
