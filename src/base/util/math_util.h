#pragma once

#include <QList>
#include <QString>

// Number captions of pantry amounts and small integer helpers.
namespace math_util {
// One decimal, dropped when it is ".0" (2.0 → "2", 2.26 → "2.3").
QString showTextMax1(double x);
// 0, 1, …, n−1 (empty for n ≤ 0).
QList<int> indexList(int n);
// a / b rounded toward negative infinity (b ≠ 0): -1 µs is -1 ms.
constexpr qint64 floorDiv(qint64 a, qint64 b) {
  const qint64 q = a / b;
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}
}  // namespace math_util
