#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// A share page as 8-bit palette pixels, which a PNG holds in a quarter of the bytes of RGBA:
// a page of at most 256 colours (text on white) keeps them exactly; a page with photos gets
// 256 colours cut from its own (median cut) and the photos are dithered (Floyd-Steinberg).
// Pixels not opaque are shown over white, as the page is.
namespace SharePalette {
QImage indexed(const QImage& page);
// The PNG of an 8-bit palette image (Format_Indexed8, opaque colours), or none.
std::optional<QByteArray> png(const QImage& indexed);
}  // namespace SharePalette
