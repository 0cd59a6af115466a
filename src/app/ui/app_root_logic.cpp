/*
 * Reads the text scale from the preferences on each call and applies it to fonts.
 */
#include "app_root_logic.h"

#include "data/settings/kv_data.h"

#include <cmath>
#include <stdexcept>

double AppRootLogic::textScale() const {
  try {
    const auto& settings = KVData::instance();
    return settings.isSystemTextScaleFactor() ? 1.0 : settings.textScaleFactor();
  } catch (const std::logic_error&) {
    // Before the preference store is open (the bootstrap screen): the system's size.
    return 1.0;
  }
}

QFont AppRootLogic::scaledFont(const QFont& base) const {
  QFont font = base;
  const double scale = textScale();
  // A font sized in pixels reports a point size of -1, so whichever unit is set gets scaled; 14
  // pixels at 1.25 gives 17.5, rounded to 18.
  if (font.pointSizeF() > 0)
    font.setPointSizeF(font.pointSizeF() * scale);
  else if (font.pixelSize() > 0)
    font.setPixelSize(int(std::lround(font.pixelSize() * scale)));
  return font;
}
