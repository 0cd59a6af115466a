/*
 * Builds image bytes in memory and writes them to disk on request. encode() draws a picture and
 * lets Qt compress it, and writePicture() and jpegWithOrientation() start from its result. The PNG
 * and GIF helpers assemble their bytes without Qt's image writers, and the PNG one frames its
 * chunks with appendChunk() and crc32().
 */
#include "compression_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QtEndian>

namespace CompressionFixtures {

QByteArray encode(int w, int h, const char* format, int quality, bool withAlpha) {
  QImage image(w, h, withAlpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < w; ++x) {
      // With alpha, the left half is fully transparent and the right half opaque. Width 5 gives
      // two transparent columns, and width 1 gives none because 1 / 2 is 0.
      const int alpha = withAlpha ? (x < w / 2 ? 0 : 255) : 255;
      // Red grows to the right, green grows downwards and blue repeats along the diagonals. At
      // width 4 the red values are 0, 63, 127 and 191.
      line[x] = qRgba((x * 255) / std::max(1, w), (y * 255) / std::max(1, h), (x + y) % 256, alpha);
    }
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  writer.write(image);
  return bytes;
}

// Creates missing parent folders, replaces an existing file and returns the path so the call can
// be used inline.
QString write(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  f.write(bytes);
  return path;
}

QString writePicture(const QString& path, int w, int h, const char* format, bool withAlpha) {
  return write(path, encode(w, h, format, 90, withAlpha));
}

namespace {
quint32 crc32(const QByteArray& data) {
  quint32 crc = 0xFFFFFFFFu;
  for (const char c : data) {
    // The cast keeps a byte such as 0x89 from being sign-extended into the upper bits.
    crc ^= quint8(c);
    // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied only for a set bit.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}
// The length counts the data alone while the checksum covers type and data: for IHDR that is 13
// and 17 bytes.
void appendChunk(QByteArray& out, const char* type, const QByteArray& data) {
  char len[4];
  qToBigEndian<quint32>(quint32(data.size()), len);
  out.append(len, 4);
  const QByteArray body = QByteArray(type, 4) + data;
  out.append(body);
  char crc[4];
  qToBigEndian<quint32>(crc32(body), crc);
  out.append(crc, 4);
}
}  // namespace

QByteArray tinyGif() {
  return QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b");
}

QByteArray pngHeaderOnly(quint32 w, quint32 h) {
  QByteArray out("\x89PNG\r\n\x1a\n", 8);
  QByteArray ihdr(13, '\0');
  qToBigEndian<quint32>(w, ihdr.data());
  qToBigEndian<quint32>(h, ihdr.data() + 4);
  // Bit depth 8 and colour type 2, truecolour; the remaining bytes stay zero.
  ihdr[8] = 8;
  ihdr[9] = 2;
  appendChunk(out, "IHDR", ihdr);
  appendChunk(out, "IDAT", QByteArray(4, '\0'));
  appendChunk(out, "IEND", QByteArray());
  return out;
}

QByteArray jpegWithOrientation(int w, int h, int orientation) {
  const QByteArray jpeg = encode(w, h, "jpeg");
  // APP1 "Exif\0\0" + little-endian TIFF with one IFD entry: Orientation (0x0112), SHORT.
  QByteArray tiff("II*\0\x08\0\0\0", 8);
  QByteArray ifd;
  ifd.append("\x01\x00", 2);          // one entry
  ifd.append("\x12\x01\x03\x00", 4);  // tag 0x0112, type SHORT
  ifd.append("\x01\x00\x00\x00", 4);  // count 1
  // The value sits in the first byte of a four-byte little-endian field, and the zeros after it
  // fill the rest.
  ifd.append(char(orientation));
  ifd.append("\0\0\0", 3);
  ifd.append("\0\0\0\0", 4);  // no next IFD
  const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff + ifd;
  QByteArray app1("\xFF\xE1", 2);
  char len[2];
  // The segment length includes its own two bytes but not the marker: 6 + 8 + 18 bytes of payload
  // give 34.
  qToBigEndian<quint16>(quint16(payload.size() + 2), len);
  app1.append(len, 2);
  app1.append(payload);
  // The segment goes right after the two-byte start-of-image marker.
  return jpeg.left(2) + app1 + jpeg.mid(2);
}

}  // namespace CompressionFixtures
