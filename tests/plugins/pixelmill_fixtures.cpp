/*
 * Makes the pictures, files and metadata that image tests feed in, and checks what comes back.
 * Most encoded fixtures start from quadrants(), whose four different corners reveal any turn or
 * mirroring, and facesUp() tests for that. The claiming functions encode a small valid picture and
 * then patch the size in its header. The metadata helpers edit a file in place through Exiv2,
 * while readMetadata() works on bytes in memory.
 */
#include "pixelmill_fixtures.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>
#include <QTransform>

#include <exiv2/exiv2.hpp>

#include <jpeglib.h>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace fixtures {

namespace {

// Mirrors along the main diagonal: pixel (x, y) moves to (y, x), so a 4 × 2 picture becomes 2 × 4.
QImage transpose(const QImage& src) {
  QImage out(src.height(), src.width(), src.format());
  for (int y = 0; y < src.height(); ++y)
    for (int x = 0; x < src.width(); ++x) out.setPixel(y, x, src.pixel(x, y));
  return out;
}

// Positive degrees turn clockwise, since y grows downwards in an image.
QImage rotated(const QImage& src, int degrees) { return src.transformed(QTransform().rotate(degrees)); }

// The bitwise, reflected CRC-32 that PNG chunks use; it needs no table.
uint32_t crc32(const uint8_t* data, size_t n) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so the
    // polynomial is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Overwrites bytes in place and does not grow the array. With v = 0x0102 and two bytes, 01 goes to
// `at` and 02 to `at + 1`.
void putBigEndian(QByteArray& b, int at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<char>((v >> (8 * (bytes - 1 - i))) & 0xFF);
}

}  // namespace

// The index must be 0 to 3; it is not checked. Each pair of colours differs by at least 190 in
// some channel, far more than the tolerance in facesUp().
QColor quadrantColor(int index) {
  static const QColor colors[] = {QColor(220, 30, 30), QColor(30, 200, 30), QColor(30, 30, 220), QColor(230, 220, 40)};
  return colors[index];
}

// Row adds 0 or 2 and column adds 0 or 1 to form the colour index. With an odd size the right and
// bottom parts get the extra pixel: width 5 splits into 2 and 3.
QImage quadrants(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, quadrantColor((y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)).rgba());
  return image;
}

QImage noise(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  // A fixed start value makes each run produce the same picture.
  uint32_t state = 12345;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Relies on unsigned wrap-around. The top six bits are taken because the low bits of such a
      // generator repeat quickly.
      state = state * 1664525u + 1013904223u;
      const int n = static_cast<int>(state >> 26);  // 0..63
      // Red follows x and green follows y, both with noise added and wrapped at 256; blue is noise
      // alone, 0 to 252 in steps of 4.
      image.setPixel(x, y, qRgb((x * 255 / width + n) & 255, (y * 255 / height + n) & 255, (n * 4) & 255));
    }
  return image;
}

bool facesUp(const QImage& image, QString* why) {
  const int w = image.width();
  const int h = image.height();
  // Quadrant centres lie far from the colour borders, where lossy encoding and scaling blend. A 16
  // × 16 picture is sampled at 4 and 12.
  const QPoint centres[] = {{w / 4, h / 4}, {3 * w / 4, h / 4}, {w / 4, 3 * h / 4}, {3 * w / 4, 3 * h / 4}};
  for (int i = 0; i < 4; ++i) {
    const QColor got = image.pixelColor(centres[i]);
    const QColor want = quadrantColor(i);
    // Allows 40 per channel for encoding loss.
    if (qAbs(got.red() - want.red()) > 40 || qAbs(got.green() - want.green()) > 40 ||
        qAbs(got.blue() - want.blue()) > 40) {
      // Only the first quadrant that fails is reported.
      if (why) *why = u"quadrant %1 is %2, want %3"_s.arg(i).arg(got.name(), want.name());
      return false;
    }
  }
  return true;
}

// Applies the inverse of what a viewer does for orientation n. Mirroring, the half turn and both
// diagonal flips undo themselves, so only 6 and 8 need the opposite turn. 1 and unknown values
// give the picture unchanged.
QImage storedForOrientation(const QImage& upright, int n) {
  switch (n) {
  case 2: return upright.mirrored(true, false);
  case 3: return rotated(upright, 180);
  case 4: return upright.mirrored(false, true);
  case 5: return transpose(upright);
  case 6: return rotated(upright, 270);  // the viewer turns it 90 degrees clockwise
  // A transpose followed by a half turn is a flip along the other diagonal.
  case 7: return rotated(transpose(upright), 180);
  // The viewer turns it by 270 degrees, which completes the circle: 90 + 270 = 360.
  case 8: return rotated(upright, 90);
  default: return upright;
  }
}

QByteArray encode(const QImage& image, const char* format, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  // Aborts the test program, since no test can mean anything without its fixture.
  if (!writer.write(image)) qFatal("cannot encode fixture: %s", qPrintable(writer.errorString()));
  return bytes;
}

QByteArray cmykJpeg(int width, int height) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // With a null buffer libjpeg allocates the memory itself, and it becomes ours to free.
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(width);
  cinfo.image_height = static_cast<JDIMENSION>(height);
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  // Has to follow the colour space, from which the defaults are derived.
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  // One row of four bytes per pixel, written again for each scanline, so the picture is a flat
  // colour.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4, 128);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  // Copies the data before the buffer is freed; out and size are final only after
  // jpeg_finish_compress.
  QByteArray bytes(reinterpret_cast<const char*>(out), static_cast<qsizetype>(size));
  std::free(out);
  return bytes;
}

QByteArray jpegClaiming(int width, int height) {
  QByteArray bytes = encode(quadrants(16, 16), "JPG");
  // The length is given explicitly for a two-byte marker. After it come a two-byte segment length
  // and one byte of precision, which puts height at +5 and width at +7.
  const qsizetype sof = bytes.indexOf(QByteArray("\xFF\xC0", 2));
  if (sof < 0) qFatal("fixture JPEG has no baseline frame header");
  putBigEndian(bytes, static_cast<int>(sof + 5), static_cast<uint32_t>(height), 2);
  putBigEndian(bytes, static_cast<int>(sof + 7), static_cast<uint32_t>(width), 2);
  return bytes;
}

QByteArray pngClaiming(uint32_t width, uint32_t height) {
  QByteArray bytes = encode(quadrants(4, 4), "PNG");
  // Signature (8), length (4), "IHDR" (4), then width and height; the CRC covers type and data.
  putBigEndian(bytes, 16, width, 4);
  putBigEndian(bytes, 20, height, 4);
  // Starts at the chunk type, offset 12, and covers 4 + 13 = 17 bytes, so the checksum itself sits
  // at 29. Without the new value a decoder would reject the chunk before looking at the size.
  const uint32_t crc = crc32(reinterpret_cast<const uint8_t*>(bytes.constData()) + 12, 17);
  putBigEndian(bytes, 29, crc, 4);
  return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  // A short write counts as failure too.
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void setOrientation(const QString& path, int orientation) {
  auto image = Exiv2::ImageFactory::open(path.toStdString());
  // Reading first keeps the tags already in the file when the metadata is written back.
  image->readMetadata();
  Exiv2::ExifData exif = image->exifData();
  // The cast selects Exiv2's unsigned short type, which EXIF prescribes for this tag.
  exif["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
  image->setExifData(exif);
  image->writeMetadata();
}

void addSampleMetadata(const QString& path) {
  auto image = Exiv2::ImageFactory::open(path.toStdString());
  image->readMetadata();
  Exiv2::ExifData exif = image->exifData();
  exif["Exif.Image.Artist"] = std::string("Savorlark cook");
  image->setExifData(exif);
  Exiv2::IptcData iptc = image->iptcData();
  iptc["Iptc.Application2.Caption"] = std::string("Braised tofu");
  image->setIptcData(iptc);
  Exiv2::XmpData xmp = image->xmpData();
  // The title is a language alternative, so the text carries its language qualifier in front.
  xmp["Xmp.dc.title"] = std::string("lang=\"x-default\" Tofu");
  image->setXmpData(xmp);
  image->writeMetadata();
}

// Tags that are not present stay nullopt, which tells them apart from empty ones.
MetadataSummary readMetadata(const QByteArray& bytes) {
  MetadataSummary s;
  try {
    auto image = Exiv2::ImageFactory::open(reinterpret_cast<const Exiv2::byte*>(bytes.constData()),
                                           static_cast<long>(bytes.size()));
    image->readMetadata();
    s.readable = true;
    const auto& exif = image->exifData();
    if (auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")); it != exif.end())
      s.orientation = it->toString();
    if (auto it = exif.findKey(Exiv2::ExifKey("Exif.Image.Artist")); it != exif.end()) s.artist = it->toString();
    const auto& iptc = image->iptcData();
    if (auto it = iptc.findKey(Exiv2::IptcKey("Iptc.Application2.Caption")); it != iptc.end())
      s.caption = it->toString();
    const auto& xmp = image->xmpData();
    if (auto it = xmp.findKey(Exiv2::XmpKey("Xmp.dc.title")); it != xmp.end()) s.title = it->toString();
  } catch (const std::exception&) {
    // Also withdraws the flag when a lookup throws after the metadata had been read.
    s.readable = false;
  }
  return s;
}

}  // namespace fixtures
