#pragma once

#include <QString>

#include <optional>

// A free amount text ("200g", "2-3个", "100克左右", "适量") read into a number and a unit.
class ProportionInfo {
public:
  std::optional<double> count;  // unset when the text holds no number
  std::optional<QString> unit;  // unset when there is none
  QString proportion;           // the text as written

  // Reads an amount text.
  static ProportionInfo decode(const QString& text);
  // Adds other into this amount when the units can be brought together; false (and this
  // unchanged) otherwise.
  bool merge(const ProportionInfo& other);

  // "ProportionInfo{count: …, unit: …}"
  [[nodiscard]] QString toString() const;

  // The parser's steps.
  // Value of one number match: a/b as integers (0 when either does not read), else the
  // decimal (decimal comma allowed), else 0.
  static double getNumber(const QString& text);
  // The unit run of the text, with a trailing "左右" removed.
  static std::optional<QString> autoUnit(const QString& text);
  // The last non-number run of the text; none when the text is just one number.
  static std::optional<QString> lastUnit(const QString& text);
  // Mean of all numbers in the text; 0 when there is none.
  static double _meanNumberText(const QString& text);
  // One decimal; the rounded integer when it is ".0" (2.04 → "2", 1.46 → "1.5").
  static QString _doubleToShowText(double x);
};
