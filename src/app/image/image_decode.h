#pragma once

#include "app/image/my_image_info.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// Turning a picture address of the image provider into pixels; runs on worker threads.
namespace ImageDecode {

// Small network pictures are decoded within this many bytes (4 bytes a pixel).
inline constexpr qint64 kSmallDecodeBytes = 256000;
inline constexpr qint64 kMaxDownloadBytes = 20 * 1024 * 1024;
inline constexpr int kDownloadTimeoutMs = 30000;

struct Request {
  MyImageInfo::ImageType type = MyImageInfo::ImageType::file;
  QString path;
  QColor tint;
  double width = -1;
  double height = -1;
  // How the view fits the picture; a cover is decoded to fill the requested size.
  MyImageInfo::BoxFit fit = MyImageInfo::BoxFit::cover;
  // The error glyph's ground; invalid: clear.
  QColor errorGround;
  // The corners' radius in the shown size (half the side: a circle); not above 0: square.
  double radius = -1;
};

// The part of an "image://savorlark/…" address after the provider name.
std::optional<Request> parseId(const QString& id);

// The size to decode a picture of the given size at when shown width × height (negative:
// not given): reduced to fit kSmallDecodeBytes when either side is below 250 (300 when not
// given), else none (full size).
std::optional<QSize> smallDecodeSize(QSize original, double width, double height);

struct Result {
  QImage image;
  QString causeType;     // empty on success
  QString resolvedFile;  // the file that was (or would have been) read
};

// svg, assets, file and cbFile. A reference that is not "local_" plus one plain file name
// (plain names joined by "/" inside the recipe-file folder for cbFile) is broken and never read.
Result decodeLocal(const Request& request, QSize requestedSize);
// Whether the request is a drawing whose own text the decode lays out in a font (an svg with a
// text element); read once per drawing.
bool drawsText(const Request& request);
// The file a local picture address is read from (resources for svg and assets); none for a
// broken reference and for network pictures.
std::optional<QString> localFileOf(MyImageInfo::ImageType type, const QString& path);
// A downloaded picture, bounded by smallDecodeSize.
Result decodeBytes(const QByteArray& data, const Request& request, QSize requestedSize);
// What a picture that cannot be shown looks like: the error glyph, 24 wide, centred in the
// requested size, on the ground colour (clear when invalid).
QImage errorGlyph(QSize requestedSize, const QColor& ground = {});
// The decoded picture with the request's rounded corners cut clear (a clip in the view cuts
// only the bounding box); the picture itself without a radius.
QImage withCorners(const QImage& image, const Request& request);
// Paints the colour through the picture's alpha (source-in).
QImage tinted(const QImage& image, const QColor& color);
// The pixel size of a file descriptor's picture from its header alone; none when the
// reference is broken, the file unreadable or the size empty.
std::optional<QSize> fileImageSize(const MyImageInfo& info);

}  // namespace ImageDecode
