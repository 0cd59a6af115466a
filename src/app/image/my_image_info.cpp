/*
 * Builds picture descriptions and writes them as the addresses that ImageDecode::parseId() reads
 * back. The factories choose a type from the path and fill in the sizes through make(); source()
 * then encodes type, path and options. Names and formats in source() must therefore stay in step
 * with parseId().
 */
#include "app/image/my_image_info.h"

#include "data/info/web_address.h"

#include <QMetaEnum>
#include <QUrl>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {
MyImageInfo make(const QString& path, MyImageInfo::ImageType type, std::optional<qreal> w, std::optional<qreal> h,
                 std::optional<qreal> r) {
  MyImageInfo info;
  info.path = path;
  info.type = type;
  // -1 stands for "not given"; source() leaves out negative sizes, so the receiving side falls
  // back to its own -1.
  info.width = w.value_or(-1);
  info.height = h.value_or(-1);
  info.cornerRadius = r.value_or(-1);
  info.fit = MyImageInfo::BoxFit::cover;
  return info;
}
}  // namespace

MyImageInfo MyImageInfo::create(const QString& path, std::optional<qreal> width) {
  const bool net = WebAddress::isHttpImageUri(path);
  // The web test comes first, then the asset prefix; anything else is taken as a stored file.
  const ImageType type = net ? ImageType::net : path.startsWith(u"assets"_s) ? ImageType::assets : ImageType::file;
  return make(WebAddress::normalizeHttpImageUri(path), type, width, std::nullopt, std::nullopt);
}

MyImageInfo MyImageInfo::userImage(const QString& path, std::optional<qreal> width, std::optional<qreal> height,
                                   std::optional<qreal> cornerRadius) {
  // There is no asset case, so a path starting with "assets" is still treated as a stored file.
  const ImageType type = WebAddress::isHttpImageUri(path) ? ImageType::net : ImageType::file;
  return make(WebAddress::normalizeHttpImageUri(path), type, width, height, cornerRadius);
}

MyImageInfo MyImageInfo::cbImage(const QString& path, std::optional<qreal> width, std::optional<qreal> height,
                                 std::optional<qreal> cornerRadius) {
  const ImageType type = WebAddress::isHttpImageUri(path) ? ImageType::net : ImageType::cbFile;
  return make(WebAddress::normalizeHttpImageUri(path), type, width, height, cornerRadius);
}

MyImageInfo MyImageInfo::svg24(const QString& path, const QColor& color, double textScale) {
  // The icon grows with the text: a scale of 1.5 gives 36 by 36.
  MyImageInfo info = make(path, ImageType::svg, 24 * textScale, 24 * textScale, std::nullopt);
  info.color = color;
  return info;
}

MyImageInfo MyImageInfo::iconGlyph(int codePoint, qreal size, const QColor& color) {
  MyImageInfo info = make({}, ImageType::icon, size, size, std::nullopt);
  info.icon = codePoint;
  info.color = color;
  return info;
}

QString MyImageInfo::typeName(ImageType type) {
  // Gives the enumerator's own name, which parseId() turns back into the value, so renaming an
  // enumerator changes the addresses.
  return QString::fromLatin1(QMetaEnum::fromType<ImageType>().valueToKey(static_cast<int>(type)));
}

QString MyImageInfo::source() const {
  // An icon is described by its code point and has no address.
  if (isEmpty() || type == ImageType::icon) return {};
  QUrlQuery q;
  // Network pictures are left out because decodeBytes() applies no tint. The colour is written
  // with its alpha, so #757575 becomes "tint=ff757575".
  if (color.isValid() &&
      (type == ImageType::svg || type == ImageType::assets || type == ImageType::file || type == ImageType::cbFile))
    q.addQueryItem(u"tint"_s, color.name(QColor::HexArgb).mid(1));
  // A width of 0 is still written, because only negative values mean "not given".
  if (width >= 0) q.addQueryItem(u"w"_s, QString::number(width));
  if (height >= 0) q.addQueryItem(u"h"_s, QString::number(height));
  // A cover, the usual fit, is what the provider assumes.
  if (fit != BoxFit::cover) q.addQueryItem(u"fit"_s, QString::number(static_cast<int>(fit)));
  if (errorGround.isValid()) q.addQueryItem(u"ground"_s, errorGround.name(QColor::HexArgb).mid(1));
  // Rounded corners are cut into the picture: a view's clip cuts only its bounding box.
  if (cornerRadius > 0) q.addQueryItem(u"r"_s, QString::number(cornerRadius));
  // The path is one encoded segment, so "/" and "?" in it never read as address parts.
  QString out = u"image://savorlark/"_s + typeName(type) + u"/"_s + QString::fromLatin1(QUrl::toPercentEncoding(path));
  if (!q.isEmpty()) out += u"?"_s + q.toString(QUrl::FullyEncoded);
  return out;
}
