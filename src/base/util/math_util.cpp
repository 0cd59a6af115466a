/*
 * Formats amounts and builds index lists.
 */
#include "base/util/math_util.h"

using namespace Qt::StringLiterals;

namespace math_util {

QString showTextMax1(double x) {
  QString text = QString::number(x, 'f', 1);
  if (text.endsWith(u".0"_s)) text.chop(2);
  // -0.04 prints as "-0.0" and is cut to "-0", so the sign goes here.
  if (text == u"-0"_s) text = u"0"_s;
  return text;
}

QList<int> indexList(int n) {
  QList<int> list;
  for (int i = 0; i < n; ++i) list.append(i);
  return list;
}

}  // namespace math_util
