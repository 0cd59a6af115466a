#pragma once

#include <QRegularExpression>

// Holds the compiled amount pattern of ingredient texts.
class RegUtil {
public:
  static const RegUtil& instance();

  // At each position, the first of: digits "/" or "⁄" digits; digits and one fraction
  // glyph; digits with an optional "." or "," and digits; one fraction glyph.
  [[nodiscard]] const QRegularExpression& amountExp() const { return m_amountExp; }

  // The eighteen fraction glyphs, as a character class body.
  static QString glyphClass();

private:
  RegUtil();
  QRegularExpression m_amountExp;
};
