/*
 * Copies pictures that pass a series of checks into local storage under a generated name and
 * returns that name with the local prefix, or nothing on refusal. Both entry points that take a
 * file go through importFile, while the download one always refuses.
 */
#include "plain_disk_image_manager.h"

#include "base/file/app_file_manager.h"
#include "functionality/image/image_util.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>

std::optional<QString> PlainDiskImageManager::importFile(const QString& file) {
  const QFileInfo info(file);
  if (!info.isFile() || info.isSymLink() || info.size() <= 0 || info.size() > kMaxBytes) return std::nullopt;
  QImageReader reader(file);
  // The full decode refuses a file whose header looks right but whose image data cannot be read.
  if (!reader.canRead() || reader.read().isNull()) return std::nullopt;
  QFile in(file);
  if (!in.open(QIODevice::ReadOnly)) return std::nullopt;
  // The suffix comes from the first 65536 bytes of content, not from the source's name.
  const auto format = ImageUtil::getImageFormat(in.read(64 * 1024));
  if (!format) return std::nullopt;
  const QString name = ImageUtil::createImaName() + *format;
  const auto target = PathExtension::newLocalPath(name);
  if (!target || QFileInfo::exists(*target) || !QFile::copy(file, *target)) return std::nullopt;
  return PathExtension::kLocalPrefix.toString() + name;
}

QCoro::Task<std::optional<QString>> PlainDiskImageManager::imageFileToLocalFile(QString file, ImageResType) {
  co_return importFile(file);
}

QCoro::Task<std::optional<QString>> PlainDiskImageManager::downNetImageToLocal(QString) { co_return std::nullopt; }

QCoro::Task<std::optional<QString>> PlainDiskImageManager::saveCookImage(QString unpackFolder, QString fileName,
                                                                         std::function<void()> onReject) {
  cookFilesSeen << fileName;
  std::optional<QString> result;
  if (PathExtension::isPlainFileName(fileName)) result = importFile(unpackFolder + u'/' + fileName);
  // A refused name and a failed import both end here; calling an empty onReject would throw.
  if (!result && onReject) onReject();
  co_return result;
}
