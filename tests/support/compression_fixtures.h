#pragma once

#include <QByteArray>
#include <QColor>
#include <QString>

// Picture files for the compression tests, made on the spot.
namespace CompressionFixtures {
// Encodes a w×h picture (a gradient, or a colour with alpha) in the given Qt format.
QByteArray encode(int w, int h, const char* format, int quality = 90, bool withAlpha = false);
QString write(const QString& path, const QByteArray& bytes);
QString writePicture(const QString& path, int w, int h, const char* format, bool withAlpha = false);
// A minimal PNG header claiming w×h with a valid chunk walk but no real pixels.
QByteArray pngHeaderOnly(quint32 w, quint32 h);
// A 1×1 GIF (Qt writes no GIF).
QByteArray tinyGif();
// A JPEG whose EXIF orientation is the given value (Exif APP1 segment inserted).
QByteArray jpegWithOrientation(int w, int h, int orientation);
}  // namespace CompressionFixtures
