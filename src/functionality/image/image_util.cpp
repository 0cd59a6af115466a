/*
 * Names picture files, tells their format from their content and copies them to temporary files.
 * The two helpers that take a path look at the file's name first and read the whole file only when
 * the name gives no extension. Nothing is cached here, so the signed-in uid is asked for anew on
 * each call.
 */
#include "functionality/image/image_util.h"

#include "base/file/app_file_manager.h"
#include "base/util/file_util.h"
#include "base/uuid.h"
#include "controller/user_controller.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

QString ImageUtil::createImaName() { return Uuid::v7().remove(u'-'); }

QString ImageUtil::createImaName(ImageResType kind, const QString& uid) {
  if (kind != ImageResType::head) return createImaName();
  return avatarNamePrefix(uid) + createImaName();
}

QString ImageUtil::avatarNamePrefix(const QString& uid) { return (uid.isEmpty() ? u"0"_s : uid) + u"-h-"_s; }

QString ImageUtil::signedInUid() {
  const auto user = UserController::instance();
  if (!user || !user->user()) return {};
  return user->user()->uid;
}

bool ImageUtil::isFileTooLarge(const QString& file) {
  const QFileInfo info(file);
  // A folder counts as too large as well, since it is no regular file; a file of exactly
  // kMaxImportBytes still passes.
  if (!info.isFile()) return true;
  return info.size() > kMaxImportBytes;
}

QString ImageUtil::toDisplayImageUrl(const QString& address) {
  // The closing slash belongs to the match, so a longer host name that merely begins alike is left
  // alone. What follows it moves under /res/: "a/b.jpg" becomes "res/a/b.jpg" on the CDN host.
  const QString legacy = u"http://"_s + kLegacyImageHost + u'/';
  if (!address.startsWith(legacy)) return address;
  return u"https://"_s + kImageCdnHost + u"/res/"_s + address.mid(legacy.size());
}

std::optional<QString> ImageUtil::getImageFormat(const QByteArray& bytes) {
  if (bytes.isEmpty()) return std::nullopt;
  QBuffer buffer;
  buffer.setData(bytes);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  // Recognition depends on the image plugins Qt can load; an unrecognised picture gives an empty
  // name and falls through to nullopt.
  const QByteArray format = QImageReader::imageFormat(&buffer).toLower();
  if (format == "jpeg" || format == "jpg") return u".jpg"_s;
  if (format == "png") return u".png"_s;
  if (format == "webp") return u".webp"_s;
  if (format == "gif") return u".gif"_s;
  if (format == "bmp" || format == "dib") return u".bmp"_s;
  if (format == "tif" || format == "tiff") return u".tiff"_s;
  if (format == "ico" || format == "cur") return u".ico"_s;
  if (format == "pbm" || format == "pgm" || format == "ppm" || format == "pnm") return u".pnm"_s;
  if (format == "tga") return u".tga"_s;
  if (format == "psd") return u".psd"_s;
  if (format == "exr") return u".exr"_s;
  if (format == "pvr") return u".pvr"_s;
  return std::nullopt;
}

namespace {
QByteArray readAll(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}
}  // namespace

QString ImageUtil::getImageAddFormat(const QString& path) {
  const QString name = file_util::fileName(path);
  // Only the text after the last dot is kept, in its own case: "soup.old.PNG" becomes a new name
  // ending in ".PNG".
  if (name.contains(u'.')) return createImaName() + u'.' + name.mid(name.lastIndexOf(u'.') + 1);
  if (!QFileInfo(path).isFile()) return name;
  const auto format = getImageFormat(readAll(path));
  return format ? name + *format : name;
}

QString ImageUtil::createTempImage(const QString& file, const QString& name) {
  QString extension = file_util::fileFormatAndDot(file);
  if (extension.isEmpty()) extension = getImageFormat(readAll(file)).value_or(QString());
  const QString target = AppFileManager::instance().createTempFile(name, extension);
  // createTempFile leaves an empty file behind; the copy replaces it.
  QFile::remove(target);
  // QFile::copy never overwrites, so it would fail if the target were still there.
  if (!QFile::copy(file, target)) throw FileSystemError("cannot copy " + file.toStdString());
  return target;
}
