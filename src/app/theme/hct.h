#pragma once

#include <QRgb>

// The hue-chroma-tone colour space (CAM16 hue and chroma, CIE L* tone) and tonal palettes:
// Qt has no seeded colour schemes, so the theme's colour roles are computed here.
namespace Hct {

struct Color {
  double hue = 0;
  double chroma = 0;
  double tone = 0;
};

// CIE L* of an sRGB colour (alpha ignored).
double lstarFromArgb(QRgb argb);
// Hue, chroma and tone of an sRGB colour.
Color fromArgb(QRgb argb);
// The opaque sRGB colour nearest to the hue and tone with at most the chroma asked for
// (the gamut limits chroma; tone is kept within 0.2 L*).
QRgb toArgb(double hue, double chroma, double tone);

// A hue and chroma seen at every tone from 0 (black) to 100 (white).
class TonalPalette {
public:
  TonalPalette(double hue, double chroma) : m_hue(hue), m_chroma(chroma) {}
  [[nodiscard]] QRgb tone(double t) const { return toArgb(m_hue, m_chroma, t); }
  [[nodiscard]] double hue() const { return m_hue; }
  [[nodiscard]] double chroma() const { return m_chroma; }

private:
  double m_hue;
  double m_chroma;
};

}  // namespace Hct
