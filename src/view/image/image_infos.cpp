/*
 * Turns the arguments of QML calls into MyImageInfo values, and icon code points into addresses of
 * tinted pictures. The object holds no state of its own: descriptors are built afresh on each
 * call, while failed and attempt pass straight to SavorlarkImageProvider, which keeps the record
 * of failed pictures.
 */
#include "view/image/image_infos.h"

#include "app/theme/app_icons.h"
#include "view/image/savorlark_image_provider.h"

namespace {
// Only a negative number means no value: opt(-1) is empty, while opt(0) holds 0.
std::optional<qreal> opt(qreal v) { return v < 0 ? std::nullopt : std::optional<qreal>(v); }
}  // namespace

MyImageInfo ImageInfos::create(const QString& path, qreal width) const { return MyImageInfo::create(path, opt(width)); }
MyImageInfo ImageInfos::userImage(const QString& path, qreal width, qreal height, qreal radius) const {
  return MyImageInfo::userImage(path, opt(width), opt(height), opt(radius));
}
MyImageInfo ImageInfos::userCover(const QString& path, qreal width, qreal height, const QColor& ground) const {
  MyImageInfo info = MyImageInfo::userImage(path, opt(width), opt(height));
  info.errorGround = ground;
  return info;
}
MyImageInfo ImageInfos::cbImage(const QString& path, qreal width, qreal height, qreal radius) const {
  return MyImageInfo::cbImage(path, opt(width), opt(height), opt(radius));
}
MyImageInfo ImageInfos::svg(const QString& path, qreal width, qreal height, const QColor& color) const {
  MyImageInfo info;
  info.path = path;
  info.type = MyImageInfo::ImageType::svg;
  info.width = width;
  info.height = height;
  info.color = color;
  return info;
}
MyImageInfo ImageInfos::assets(const QString& path, qreal width, qreal height) const {
  MyImageInfo info;
  info.path = path;
  info.type = MyImageInfo::ImageType::assets;
  info.width = width;
  info.height = height;
  return info;
}
MyImageInfo ImageInfos::icon(int codePoint, qreal size, const QColor& color) const {
  return MyImageInfo::iconGlyph(codePoint, size, color);
}
QString ImageInfos::iconSource(int codePoint, const QColor& color, qreal size) const {
  const QString asset = AppIcons::assetFor(codePoint);
  // A code point without an asset ends here, so no address is built around an empty path.
  if (asset.isEmpty()) return {};
  return svg(asset, size, size, color).source();
}

bool ImageInfos::failed(const QString& source) const { return SavorlarkImageProvider::failed(source); }

// The changed address gets past the picture cached under the old one: attempt 2 appends
// "?attempt=2", or "&attempt=2" after an existing query; 0 or less changes nothing.
QString ImageInfos::attempt(const QString& source, int attempt) const {
  return SavorlarkImageProvider::attempt(source, attempt);
}
