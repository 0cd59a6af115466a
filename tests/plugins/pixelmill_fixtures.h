#pragma once
// Pictures made inside the tests: an asymmetric quadrant picture, its EXIF-oriented
// variants, encoded bytes, forged headers and Exiv2 helpers for reading metadata back.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

#include <optional>
#include <string>

namespace fixtures {

// Top-left red, top-right green, bottom-left blue, bottom-right yellow.
QImage quadrants(int width, int height);
QColor quadrantColor(int index);
// Deterministic noise over a gradient: detail that an encoder's quality setting shows in.
QImage noise(int width, int height);  // 0 TL, 1 TR, 2 BL, 3 BR
// True when each quadrant's centre of `image` has the colour of the upright picture.
bool facesUp(const QImage& image, QString* why = nullptr);

// The picture as a camera would store it so that EXIF orientation `n` turns it upright.
QImage storedForOrientation(const QImage& upright, int n);

QByteArray encode(const QImage& image, const char* format, int quality = 95);
QByteArray cmykJpeg(int width, int height);
// A valid small JPEG or PNG whose header claims width × height.
QByteArray jpegClaiming(int width, int height);
QByteArray pngClaiming(uint32_t width, uint32_t height);

bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Exiv2: sets Orientation (and optionally a few tags in each container) on a file.
void setOrientation(const QString& path, int orientation);
void addSampleMetadata(const QString& path);
struct MetadataSummary {
  std::optional<std::string> orientation;
  std::optional<std::string> artist;   // Exif.Image.Artist
  std::optional<std::string> caption;  // Iptc.Application2.Caption
  std::optional<std::string> title;    // Xmp.dc.title
  bool readable = false;
};
MetadataSummary readMetadata(const QByteArray& bytes);

}  // namespace fixtures
