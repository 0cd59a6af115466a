#pragma once

#include <QRegularExpression>

// The compiled amount pattern of ingredient texts: a constant, built once at first use.
namespace RegUtil {

// At each position, the first of: digits "/" or "⁄" digits; digits and one fraction glyph;
// digits with an optional "." or "," and digits; one fraction glyph.
[[nodiscard]] const QRegularExpression& amountExp();

// The eighteen fraction glyphs, as a character class body.
QString glyphClass();

}  // namespace RegUtil
