/*
 * Resolves picture references to files on disk and gathers the files under one temporary folder.
 * The packer records only pictures that resolve, and the list it builds is what the copying step
 * takes, which checks each file again.
 */
#include "functionality/share/zip_image_path_info.h"

#include "base/file/app_file_manager.h"
#include "base/util/file_util.h"
#include "functionality/image/image_util.h"

#include <QFile>
#include <QFileInfo>

std::optional<ZipImagePathInfo> ZipImagePathInfo::createZipImagePathInfo(const QString& localReference) {
  const auto path = PathExtension::localPath(localReference);
  if (!path || !QFileInfo(*path).isFile()) return std::nullopt;
  ZipImagePathInfo info;
  info.localPath = *path;
  info.fileName = ImageUtil::getImageAddFormat(*path);
  // The name becomes part of links and of the copy target, so one that fails the plain-name check
  // gives way to the name taken from the reference.
  if (!PathExtension::isPlainFileName(info.fileName)) info.fileName = PathExtension::localFileName(localReference);
  return info;
}

std::optional<QString> ZipImagePathInfo::createImageDirectory(const QList<ZipImagePathInfo>& images) {
  const QString folder =
      FileUtil::getDirectory(AppFileManager::instance().temporaryPath() + u'/' + kFolder.toString(), true);
  if (images.isEmpty()) return std::nullopt;
  for (const auto& image : images) {
    if (!QFileInfo(image.localPath).isFile()) continue;
    const QString target = folder + u'/' + image.fileName;
    // QFile::copy never overwrites, so of two entries with the same name the later one wins.
    if (QFileInfo(target).exists()) QFile::remove(target);
    if (!QFile::copy(image.localPath, target)) {
      throw FileSystemError("cannot copy " + image.localPath.toStdString());
    }
  }
  return folder;
}

std::optional<ZipImagePathInfo> ZipImagePacker::pack(const QString& localReference) {
  auto info = ZipImagePathInfo::createZipImagePathInfo(localReference);
  if (info) m_images << *info;
  return info;
}
