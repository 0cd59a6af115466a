/*
 * Turns an image address into a Request and the Request into pixels or an error cause. parseId()
 * splits the address; decodeLocal() then resolves and reads a file or resource, while
 * decodeBytes() reads data already in memory. Both choose a decode size before reading, because
 * the reader scales during the decode. withCorners() and errorGlyph() are separate steps that the
 * caller applies to finish or replace a result. The one state shared between calls is the
 * mutex-guarded cache in drawsText().
 */
#include "app/image/image_decode.h"

#include "base/file/app_file_manager.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QImageReader>
#include <QMetaEnum>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;
using Type = MyImageInfo::ImageType;

namespace ImageDecode {
namespace {

// Asset paths are ours, but still kept inside the asset folder.
std::optional<QString> assetFile(const QString& path) {
  // The path must start in the asset folder and may not climb out of it; "assets/icons/a.svg"
  // becomes ":/savorlark/assets/icons/a.svg".
  if (!path.startsWith(u"assets/"_s) || path.contains(u".."_s) || path.contains(u'\\')) return std::nullopt;
  return u":/savorlark/"_s + path;
}

std::optional<QString> resolve(const Request& r) {
  switch (r.type) {
  case Type::svg:
  case Type::assets: return assetFile(r.path);
  case Type::file: return PathExtension::localPath(r.path);
  case Type::cbFile:
    // An exception from the path lookup is turned into the same empty result as any other broken
    // reference, so callers of resolve() have one failure to handle.
    try {
      return PathExtension::cbLocalPath(r.path);
    } catch (const std::exception&) {
      return std::nullopt;
    }
  // Network pictures and icons have no local file.
  default: return std::nullopt;
  }
}

// The size to decode at for a view of the requested size: within it, or for a cover (the
// view crops) filling it, so the view draws the picture without scaling it up. Never larger
// than the picture.
QSize boundedBy(QSize original, QSize requested, MyImageInfo::BoxFit fit) {
  // An invalid size is the answer for "decode at full size", which read() recognises by isValid().
  if (!requested.isValid() || requested.isEmpty() || !original.isValid()) return {};
  const bool cover = fit == MyImageInfo::BoxFit::cover || fit == MyImageInfo::BoxFit::fitWidth ||
                     fit == MyImageInfo::BoxFit::fitHeight;
  // For an 800×400 picture and a 100×100 request, a cover gives 200×100, which fills the square,
  // and the other fits give 100×50, which stays inside it.
  const QSize scaled = original.scaled(requested, cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
  if (scaled.width() >= original.width() || scaled.height() >= original.height()) return {};
  return scaled;
}

Result read(QImageReader& reader, std::optional<QSize> scaled, const QColor& tint, const QString& file) {
  // The scaled size must be set before read(), which does the decoding.
  if (scaled && scaled->isValid()) reader.setScaledSize(*scaled);
  QImage image = reader.read();
  if (image.isNull()) return {{}, u"ImageDecodeError:"_s + QString::number(static_cast<int>(reader.error())), file};
  if (tint.isValid()) image = tinted(image, tint);
  return {image, {}, file};
}

}  // namespace

std::optional<Request> parseId(const QString& id) {
  const qsizetype q = id.indexOf(u'?');
  // The query is cut off first, so that a slash in it cannot be taken for the one that ends the
  // type name.
  const QString pathPart = q < 0 ? id : id.left(q);
  const qsizetype slash = pathPart.indexOf(u'/');
  // Rejects an address without a slash and one with an empty type name.
  if (slash <= 0) return std::nullopt;
  bool ok = false;
  const int t = QMetaEnum::fromType<Type>().keyToValue(pathPart.left(slash).toLatin1().constData(), &ok);
  // Type names must match the enumerators exactly. Icons are refused because they are not loaded
  // through an address.
  if (!ok || t == static_cast<int>(Type::icon)) return std::nullopt;
  Request r;
  r.type = static_cast<Type>(t);
  // Decoding comes after the splitting, so an encoded "/" or "?" in the path does not act as a
  // separator.
  r.path = QUrl::fromPercentEncoding(pathPart.mid(slash + 1).toUtf8());
  if (q >= 0) {
    const QUrlQuery query(id.mid(q + 1));
    // Colours travel without their "#", which would start a fragment in an address, so it is put
    // back here.
    if (query.hasQueryItem(u"tint"_s)) r.tint = QColor(u"#"_s + query.queryItemValue(u"tint"_s));
    // A number that cannot be parsed becomes 0, which differs from the -1 of an absent one.
    if (query.hasQueryItem(u"w"_s)) r.width = query.queryItemValue(u"w"_s).toDouble();
    if (query.hasQueryItem(u"h"_s)) r.height = query.queryItemValue(u"h"_s).toDouble();
    if (query.hasQueryItem(u"ground"_s)) r.errorGround = QColor(u"#"_s + query.queryItemValue(u"ground"_s));
    if (query.hasQueryItem(u"r"_s)) r.radius = query.queryItemValue(u"r"_s).toDouble();
    if (query.hasQueryItem(u"fit"_s)) {
      const int fit = query.queryItemValue(u"fit"_s).toInt(&ok);
      // The range check relies on none being the highest enumerator; a value outside it leaves the
      // fit at cover.
      if (ok && fit >= 0 && fit <= static_cast<int>(MyImageInfo::BoxFit::none)) r.fit = static_cast<MyImageInfo::BoxFit>(fit);
    }
  }
  return r;
}

QImage withCorners(const QImage& image, const Request& request) {
  if (request.radius <= 0 || image.isNull()) return image;
  // The radius is given in the shown size; the picture may be decoded for a denser screen.
  const double shown = request.width > 0 ? request.width : image.width();
  // A radius of 12 at a shown width of 24 becomes 24 in a picture decoded 48 pixels wide. Without
  // a width the factor is 1.
  const double radius = request.radius * image.width() / shown;
  QImage out(image.size(), QImage::Format_ARGB32_Premultiplied);
  out.setDevicePixelRatio(image.devicePixelRatio());
  out.fill(Qt::transparent);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, 0, image.width(), image.height()), radius, radius);
  painter.setClipPath(shape);
  painter.drawImage(QPointF(0, 0), image);
  painter.end();
  return out;
}

// Goes through the same resolve() as the decoding, so the file named here is the one decodeLocal()
// would read.
std::optional<QString> localFileOf(MyImageInfo::ImageType type, const QString& path) {
  Request request;
  request.type = type;
  request.path = path;
  return resolve(request);
}

std::optional<QSize> smallDecodeSize(QSize original, double width, double height) {
  // A missing side counts as 300 and so never makes a picture small by itself; a given side below
  // 250 is enough.
  const double w = width < 0 ? 300 : width;
  const double h = height < 0 ? 300 : height;
  if (!(w < 250 || h < 250) || !original.isValid()) return std::nullopt;
  // Multiplied as doubles, since the product of two large int sides could overflow.
  const double pixels = static_cast<double>(original.width()) * original.height();
  const double maxPixels = kSmallDecodeBytes / 4.0;
  if (pixels <= maxPixels) return std::nullopt;
  // The limit is 64000 pixels. A 1000×1000 picture gets a factor of about 0.253 and is decoded at
  // 252×252, or 63504 pixels.
  const double f = std::sqrt(maxPixels / pixels);
  // Rounding down keeps the result within the limit, and the minimum of 1 stops a very thin
  // picture from losing a side.
  QSize s(std::max(1, static_cast<int>(std::floor(original.width() * f))),
          std::max(1, static_cast<int>(std::floor(original.height() * f))));
  return s;
}

// Vector pictures go through the toolkit's SVG reader, named and not guessed: the SVG
// library then loads with that reader at the first one instead of with the program, and no
// other picture-format plug-in is asked first.
void setSvgReader(QImageReader& reader, const QString& file) {
  reader.setFileName(file);
  reader.setFormat("svg");
  reader.setAutoDetectImageFormat(false);
}

QImage tinted(const QImage& image, const QColor& color) {
  QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  QPainter p(&out);
  // Source-in keeps only the alpha of the picture: opaque pixels take the full colour,
  // half-transparent ones half of it, and clear ones stay clear. A fully opaque picture becomes a
  // plain rectangle.
  p.setCompositionMode(QPainter::CompositionMode_SourceIn);
  p.fillRect(out.rect(), color);
  p.end();
  return out;
}

bool drawsText(const Request& request) {
  if (request.type != Type::svg) return false;
  const std::optional<QString> file = resolve(request);
  if (!file) return false;
  static QMutex lock;
  static QHash<QString, bool> known;
  // Held during the file read as well, so that two threads asking for the same drawing do not both
  // read it.
  const QMutexLocker locked(&lock);
  const auto found = known.constFind(*file);
  if (found != known.cend()) return *found;
  QFile drawing(*file);
  // A plain byte search without parsing; a file that cannot be opened counts as having no text,
  // and that answer is cached too.
  const bool text = drawing.open(QIODevice::ReadOnly) && drawing.readAll().contains("<text");
  known.insert(*file, text);
  return text;
}

Result decodeLocal(const Request& request, QSize requestedSize) {
  const std::optional<QString> file = resolve(request);
  // The resolved file stays empty here, which tells a broken reference from a file that was found
  // but not decoded.
  if (!file) return {{}, u"BrokenReference"_s, {}};
  if (request.type == Type::svg) {
    QImageReader svg;
    setSvgReader(svg, *file);
    if (!svg.canRead()) return {{}, u"SvgLoadError"_s, *file};
    QSize size = svg.size();
    // The requested size comes first, then the request's own width and height rounded up (26.4
    // becomes 27), then the drawing's size. Vector drawings may be enlarged, so there is no upper
    // bound as in boundedBy().
    if (requestedSize.isValid() && !requestedSize.isEmpty())
      size = requestedSize;
    else if (request.width > 0 && request.height > 0)
      size = QSize(static_cast<int>(std::ceil(request.width)), static_cast<int>(std::ceil(request.height)));
    svg.setScaledSize(size.expandedTo(QSize(1, 1)));
    const QImage image = svg.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Converting a null image gives a null image, so a failed read is still caught after the
    // conversion.
    if (image.isNull()) return {{}, u"SvgLoadError"_s, *file};
    return {request.tint.isValid() ? tinted(image, request.tint) : image, {}, *file};
  }
  QImageReader reader(*file);
  reader.setAutoTransform(true);
  // Gives a missing file its own cause instead of a numbered decode error.
  if (!QFile::exists(*file)) return {{}, u"FileNotFound"_s, *file};
  return read(reader, boundedBy(reader.size(), requestedSize, request.fit), request.tint, *file);
}

Result decodeBytes(const QByteArray& data, const Request& request, QSize requestedSize) {
  // Declared before the reader, so that it is destroyed after the reader that uses it.
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  const QSize original = reader.size();
  std::optional<QSize> scaled = smallDecodeSize(original, request.width, request.height);
  // The small-picture limit takes precedence; the requested size is consulted only when that limit
  // does not apply.
  if (!scaled) {
    const QSize b = boundedBy(original, requestedSize, request.fit);
    if (b.isValid()) scaled = b;
  }
  // No tint is applied to downloaded pictures, and there is no file to name in the result.
  return read(reader, scaled, {}, {});
}

QImage errorGlyph(QSize requestedSize, const QColor& ground) {
  const QSize size = requestedSize.isValid() && !requestedSize.isEmpty() ? requestedSize : QSize(24, 24);
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  // The glyph shrinks with a small view: a request of 100×16 gives a side of 16, drawn at x 42 and
  // y 0.
  const int side = std::min({24, size.width(), size.height()});
  QImageReader svg;
  setSvgReader(svg, u":/savorlark/assets/icons/broken_image.svg"_s);
  svg.setScaledSize(QSize(side, side));
  QPainter p(&image);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  p.drawImage(QRectF((size.width() - side) / 2.0, (size.height() - side) / 2.0, side, side), svg.read());
  p.end();
  // Tinting must come before the ground is added, because source-in would paint an opaque ground
  // grey as well.
  const QImage glyph = tinted(image, QColor(117, 117, 117));
  if (!ground.isValid()) return glyph;
  QImage grounded(size, QImage::Format_ARGB32_Premultiplied);
  grounded.fill(ground);
  QPainter g(&grounded);
  g.drawImage(0, 0, glyph);
  g.end();
  return grounded;
}

std::optional<QSize> fileImageSize(const MyImageInfo& info) {
  if (info.type != Type::file) return std::nullopt;
  const std::optional<QString> file = PathExtension::localPath(info.path);
  if (!file) return std::nullopt;
  QImageReader reader(*file);
  reader.setAutoTransform(true);
  // size() asks the format's reader for the dimensions without decoding the pixels.
  const QSize s = reader.size();
  if (!s.isValid() || (s.width() <= 0 && s.height() <= 0)) return std::nullopt;
  return s;
}

}  // namespace ImageDecode
