#pragma once

#include <QList>
#include <QString>

// Number captions of pantry amounts and small integer helpers.
namespace math_util {
// One decimal, dropped when it is ".0" (2.0 → "2", 2.26 → "2.3").
QString showTextMax1(double x);
// 0, 1, …, n−1 (empty for n ≤ 0).
QList<int> indexList(int n);
}  // namespace math_util
