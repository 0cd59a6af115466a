#pragma once

#include <QList>
#include <QString>

#include <optional>

// A fraction of two 64-bit integers (denominator > 0), as used by amount scaling. Products
// are neither reduced nor allowed to overflow: an operation that would leave the 64-bit
// range gives none, and the caller falls back to floating point.
struct Fraction {
  qint64 numerator = 0;
  qint64 denominator = 1;

  // Continued-fraction expansion: the first convergent h/k with |x − h/k| ≤ 1e−12·x.
  // None for a negative or non-finite x, or when a convergent leaves the 64-bit range.
  static std::optional<Fraction> fromDouble(double x);
  [[nodiscard]] std::optional<Fraction> multiply(const Fraction& other) const;
  [[nodiscard]] std::optional<Fraction> divide(const Fraction& other) const;
  [[nodiscard]] qint64 wholePart() const { return numerator / denominator; }
  // (numerator mod denominator)/denominator, not reduced.
  [[nodiscard]] Fraction remainder() const { return {numerator % denominator, denominator}; }
  [[nodiscard]] double toDouble() const { return static_cast<double>(numerator) / static_cast<double>(denominator); }
  bool operator==(const Fraction&) const = default;
};

// Scales one amount token of an ingredient text ("1½", "1/2", "1,5", "⅓").
class StringScaler {
public:
  struct Glyph {
    QString glyph;
    QString decimal;    // replaces the glyph on input
    Fraction fraction;  // stands for the glyph on output
  };
  static const QList<Glyph>& glyphTable();

  // Multiplies (or divides) every number in the token by factor (> 0). Exact fractions are
  // used where they fit 64 bits; otherwise the number is scaled in floating point.
  static QString scale(const QString& token, bool isMultiply, double factor);
  // The output form of a scaled number: rounded to two decimals (halves away from zero),
  // one or two decimals, a trailing ".0" removed.
  static QString roundedText(double v);
};
