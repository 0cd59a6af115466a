#pragma once

#include <QString>

#include <optional>

// Number parsing and number captions. The scaling of ingredient amounts builds on these
// (StringScaler, AmountScaler), never the other way round.
class NumberUtil {
public:
  // Every "," becomes "." and the rest is read as a decimal number (surrounding white space
  // allowed); none when it is not a finite number.
  static std::optional<double> doubleTryParse(const QString& text);
  // Exactly two decimals; the rounded integer when they are ".00" (2.0 → "2", 2.5 → "2.50").
  static QString doubleToShowText2(double x);
  // The shortest decimal text that reads back as x, always with a point ("2.0", "0.5",
  // "0.3333333333333333"); exponent form only below 1e-6 or from 1e21 on.
  static QString doubleToString(double x);
};
