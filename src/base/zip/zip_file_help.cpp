/*
 * Writes a zip archive through libzip: openAt starts it, the add methods queue entries, and close
 * writes them out. libzip reads the queued sources only while closing, so added files must stay in
 * place until then, and added bytes are held in m_buffers. A non-null m_archive means the archive
 * is open; adding or closing without one throws ZipError, the type used for failures here. An
 * object destroyed before close discards its entries unwritten.
 */
#include "base/zip/zip_file_help.h"

#include "base/file/app_file_manager.h"
#include "base/zip/zip_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

std::optional<struct stat> linkStat(const QString& path) {
  struct stat st {};
  // lstat describes a link itself, not its target, which is how addTree can tell links apart.
  if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return std::nullopt;
  return st;
}

// An archive with no entries: libzip would delete the file instead of writing it.
const char kEmptyArchive[22] = {'P', 'K', 5, 6};

}  // namespace

ZipFileHelp::ZipFileHelp(QString name) : m_name(std::move(name)) {}

ZipFileHelp::~ZipFileHelp() {
  if (m_archive) libzip().zip_discard(m_archive);
}

zip* ZipFileHelp::archive() const {
  if (!m_archive) throw ZipError("the zip file is not open");
  return m_archive;
}

// Always throws, so callers need no return after it. The reason comes from the open archive, so
// m_archive must still be set.
void ZipFileHelp::fail(const QString& what) const {
  const QString reason = m_archive ? QString::fromUtf8(libzip().zip_strerror(m_archive)) : QString();
  throw ZipError(QString(what + (reason.isEmpty() ? QString() : u": "_s + reason)).toStdString());
}

void ZipFileHelp::createFile(const QString& ext) { openAt(AppFileManager::instance().createTempFile(m_name, ext)); }

void ZipFileHelp::openAt(const QString& path) {
  // An unfinished archive is discarded before its buffers are cleared, because its sources still
  // point into them. The pointer is reset so that a failed open below leaves no dangling handle.
  if (m_archive) {
    libzip().zip_discard(m_archive);
    m_archive = nullptr;
  }
  m_buffers.clear();
  AppFileManager::ensureDir(QFileInfo(path).absolutePath());
  int error = 0;
  m_archive = libzip().zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  if (!m_archive) {
    // A failed zip_open leaves no archive to ask for the reason, only a code. The text is copied
    // into a QString before zip_error_fini releases the error.
    zip_error_t ze;
    libzip().zip_error_init_with_code(&ze, error);
    const QString reason = QString::fromUtf8(libzip().zip_error_strerror(&ze));
    libzip().zip_error_fini(&ze);
    throw ZipError(QString(u"cannot open "_s + path + u": "_s + reason).toStdString());
  }
  m_zipFile = path;
}

void ZipFileHelp::addFile(const QString& path) { addFileAs(path, QFileInfo(path).fileName()); }

void ZipFileHelp::addFileAs(const QString& path, const QString& entryName) {
  zip* za = archive();
  const QFileInfo info(path);
  // isFile follows links, so a link to a file is accepted here, unlike inside addTree.
  if (!info.isFile()) throw ZipError(QString(u"not a file: "_s + path).toStdString());
  zip_source_t* source = libzip().zip_source_file(za, QFile::encodeName(path).constData(), 0, -1);
  if (!source) fail(u"cannot read "_s + path);
  const zip_int64_t index = libzip().zip_file_add(za, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
  // libzip takes over the source only when the add succeeds; after a failure it must be freed
  // here.
  if (index < 0) {
    libzip().zip_source_free(source);
    fail(u"cannot add "_s + path);
  }
  libzip().zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), info.lastModified().toSecsSinceEpoch(), 0);
}

void ZipFileHelp::substitute(const QString& itemPath, const QString& replacement) {
  // Stored under the cleaned absolute path, the form addTree looks up, and must be set before the
  // folder is added. An empty replacement leaves the item out.
  m_substitutes.insert(QDir::cleanPath(QFileInfo(itemPath).absoluteFilePath()), replacement);
}

void ZipFileHelp::addDirectory(const std::optional<QString>& path) {
  if (!path || path->isEmpty()) return;
  // The folder named by the caller may itself be a link (a moved Documents folder);
  // links found inside it are not followed.
  const QFileInfo info(*path);
  addDirectoryAs(*path, info.fileName());
}

void ZipFileHelp::addDirectoryAs(const QString& path, const QString& entryPrefix) {
  archive();
  const QFileInfo info(path);
  if (!info.isDir()) throw ZipError(QString(u"not a folder: "_s + path).toStdString());
  addTree(info.absoluteFilePath(), entryPrefix);
}

// Adds a folder's contents depth first in name order; the top folder gets no entry of its own,
// only its name as prefix.
void ZipFileHelp::addTree(const QString& folder, const QString& prefix) {
  zip* za = archive();
  const QDir dir(folder);
  const QStringList names =
      dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  for (const QString& name : names) {
    const QString itemPath = folder + u'/' + name;
    const QString entry = prefix + u'/' + name;
    // Tested before the item is examined, so a substituted folder is not entered: a single file
    // takes its place.
    if (const auto sub = m_substitutes.constFind(QDir::cleanPath(itemPath)); sub != m_substitutes.constEnd()) {
      if (!sub->isEmpty()) addFileAs(*sub, entry);
      continue;
    }
    const auto st = linkStat(itemPath);
    if (!st) fail(u"cannot read "_s + itemPath);
    const auto mode = static_cast<zip_uint32_t>(st->st_mode);
    zip_int64_t index = -1;
    if (S_ISDIR(st->st_mode)) {
      // Folders get their own entry, so empty ones are kept and their time and mode are recorded.
      index = libzip().zip_dir_add(za, entry.toUtf8().constData(), ZIP_FL_ENC_UTF_8);
      if (index < 0) fail(u"cannot add "_s + itemPath);
    } else if (S_ISREG(st->st_mode)) {
      zip_source_t* source = libzip().zip_source_file(za, QFile::encodeName(itemPath).constData(), 0, -1);
      if (!source) fail(u"cannot read "_s + itemPath);
      index = libzip().zip_file_add(za, entry.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
      if (index < 0) {
        libzip().zip_source_free(source);
        fail(u"cannot add "_s + itemPath);
      }
    } else {
      continue;  // links, sockets, pipes and devices
    }
    const auto i = static_cast<zip_uint64_t>(index);
    libzip().zip_file_set_mtime(za, i, st->st_mtime, 0);
    // The Unix mode sits in the upper 16 bits of the attributes: a regular file with 0644 has mode
    // 0x81A4, stored as 0x81A40000.
    libzip().zip_file_set_external_attributes(za, i, 0, ZIP_OPSYS_UNIX, mode << 16);
    if (S_ISDIR(st->st_mode)) addTree(itemPath, entry);
  }
}

void ZipFileHelp::addBytes(const QString& entryName, const QByteArray& data, std::optional<qint64> mtimeSeconds) {
  zip* za = archive();
  // libzip does not copy the buffer, and the final 0 tells it not to free it, so this copy must
  // live until close has written the archive.
  const QByteArray& kept = m_buffers.emplace_back(data);
  zip_source_t* source = libzip().zip_source_buffer(za, kept.constData(), static_cast<zip_uint64_t>(kept.size()), 0);
  if (!source) fail(u"cannot add "_s + entryName);
  const zip_int64_t index = libzip().zip_file_add(za, entryName.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    libzip().zip_source_free(source);
    fail(u"cannot add "_s + entryName);
  }
  if (mtimeSeconds)
    libzip().zip_file_set_mtime(za, static_cast<zip_uint64_t>(index), static_cast<time_t>(*mtimeSeconds), 0);
  libzip().zip_file_set_external_attributes(za, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                            (S_IFREG | 0644u) << 16);
}

void ZipFileHelp::close() {
  zip* za = archive();
  // Counted first because a successful zip_close frees the handle.
  const bool empty = libzip().zip_get_num_entries(za, 0) == 0;
  // On failure the archive stays open, so fail can read the reason and the destructor can still
  // discard it.
  if (libzip().zip_close(za) != 0) fail(u"cannot write "_s + m_zipFile);
  m_archive = nullptr;
  m_buffers.clear();
  QFile file(m_zipFile);
  // An archive with entries is reopened without truncating, just to get a handle for fsync; an
  // empty one is written from scratch.
  if (!file.open(empty ? (QIODevice::WriteOnly | QIODevice::Truncate) : QIODevice::ReadWrite)) {
    throw ZipError(QString(u"cannot write "_s + m_zipFile + u": "_s + file.errorString()).toStdString());
  }
  if (empty && file.write(kEmptyArchive, sizeof kEmptyArchive) != sizeof kEmptyArchive) {
    throw ZipError(QString(u"cannot write "_s + m_zipFile).toStdString());
  }
  // flush hands Qt's buffer to the system and fsync then forces it to disk, so the order matters.
  if (!file.flush() || ::fsync(file.handle()) != 0)
    throw ZipError(QString(u"cannot flush "_s + m_zipFile).toStdString());
}
