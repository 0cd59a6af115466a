/*
 * Creates, deletes, reads, writes and lists files and folders, with fail() building the error text
 * for the steps that report one. Creating and deleting share removePath(), which clears whatever
 * stands at a path. The public delete methods first check the kind of entry, so a mismatch does
 * nothing. No state is kept between calls; each one looks at the disk afresh.
 */
#include "base/util/file_util.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason = {}) {
  QString message = what + u": "_s + path;
  if (!reason.isEmpty()) message += u" ("_s + reason + u")"_s;
  throw FileSystemError(message.toStdString());
}

// Deletes whatever is at path; a folder with its content, a link as the link itself.
void removePath(const QString& path) {
  const QFileInfo info(path);
  // exists() follows links and is false for a dangling one, so isSymLink() is needed to let that
  // be deleted too.
  if (!info.exists() && !info.isSymLink()) return;
  // A link to a folder also answers isDir(); without the link test, removeRecursively() would
  // delete the content of the link's target.
  if (info.isDir() && !info.isSymLink()) {
    if (!QDir(path).removeRecursively()) fail(u"cannot delete folder"_s, path);
  } else {
    QFile file(path);
    if (!file.remove()) fail(u"cannot delete file"_s, path, file.errorString());
  }
}

void makeParent(const QString& path) {
  const QString parent = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(parent)) fail(u"cannot create folder"_s, parent);
}

}  // namespace

QString FileUtil::getDirectory(const QString& path, bool isClear) {
  const QFileInfo info(path);
  if (info.isDir() && !isClear) return path;
  // Reached for a folder to be cleared, but also for a plain file or dangling link in the way,
  // which goes even without isClear.
  if (info.exists() || info.isSymLink()) removePath(path);
  if (!QDir().mkpath(path)) fail(u"cannot create folder"_s, path);
  return path;
}

QString FileUtil::getFile(const QString& path, bool isClear) {
  const QFileInfo info(path);
  if (info.isFile() && !isClear) return path;
  if (info.exists() || info.isSymLink()) removePath(path);
  makeParent(path);
  QFile file(path);
  // NewOnly makes the open fail if another file has appeared at the path since the check, instead
  // of emptying it.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) fail(u"cannot create file"_s, path, file.errorString());
  return path;
}

void FileUtil::deleteDirectory(const QString& path) {
  // A plain file or a missing path is left alone.
  if (QFileInfo(path).isDir() || QFileInfo(path).isSymLink()) removePath(path);
}

void FileUtil::deleteFile(const QString& path) {
  const QFileInfo info(path);
  if (info.isFile() || info.isSymLink()) removePath(path);
}

std::optional<QString> FileUtil::getFileText(const QString& path) {
  QFile file(path);
  if (!file.exists()) return std::nullopt;
  if (!file.open(QIODevice::ReadOnly)) fail(u"cannot read file"_s, path, file.errorString());
  // Invalid UTF-8 turns into replacement characters, not an error; an empty file gives empty text,
  // not none.
  return QString::fromUtf8(file.readAll());
}

QString FileUtil::uint8ListSaveToFile(const QString& file, const QByteArray& bytes) {
  QFile out(file);
  // The parent folder must already exist; unlike getFile(), this does not create it.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) fail(u"cannot write file"_s, file, out.errorString());
  if (out.write(bytes) != bytes.size()) fail(u"cannot write file"_s, file, out.errorString());
  return file;
}

double FileUtil::getFileSize(const QString& file) {
  const QFileInfo info(file);
  if (!info.isFile()) fail(u"no such file"_s, file);
  return static_cast<double>(info.size()) / 1024.0;
}

// 3145728 bytes are 3072 KiB, then 3.0 MiB, which is not over a limit of 3.
bool FileUtil::isGtFileSize(const QString& file, double limit) { return getFileSize(file) / 1024.0 > limit; }

QStringList FileUtil::getAllFilesInDirectory(const QString& folder) {
  if (!QFileInfo(folder).isDir()) fail(u"no such folder"_s, folder);
  QStringList files;
  // Without FollowSymlinks the iterator does not descend into linked folders.
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
  while (it.hasNext()) files.append(it.next());
  return files;
}

DirectoryInData FileUtil::getFilesInDirectory(const QString& folder) {
  if (!QFileInfo(folder).isDir()) fail(u"no such folder"_s, folder);
  DirectoryInData data;
  QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
  while (it.hasNext()) {
    const QString path = it.next();
    if (it.fileInfo().isDir())
      data.directories.append(path);
    else
      data.files.append(path);
  }
  return data;
}

namespace file_util {

QString fileName(const QString& path) {
  // The later separator of either kind wins: "a/b\c.txt" gives "c.txt", and a path ending in a
  // separator gives empty text.
  const qsizetype at = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
  return at < 0 ? path : path.mid(at + 1);
}

QString fileFormat(const QString& path) {
  // Only the name is searched, so the dot in "v1.2/readme" does not count; "a.tar.gz" gives "gz".
  const QString name = fileName(path);
  const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
  if (dot < 0) return {};
  return name.mid(dot + 1);
}

QString fileFormatAndDot(const QString& path) {
  const QString format = fileFormat(path);
  return format.isEmpty() ? QString() : u"."_s + format;
}

}  // namespace file_util
