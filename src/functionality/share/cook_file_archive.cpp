/*
 * Unpacks a ZIP archive entry by entry into one folder and sorts trouble into two kinds. A broken
 * bound deletes the folder and throws, while a refused name or damage in an entry is noted in the
 * Result and the loop moves on to the next entry. Every name goes through confinedName before it
 * is joined to the folder, and one running byte total covers all entries together.
 */
#include "functionality/share/cook_file_archive.h"

#include "base/util/file_util.h"
#include "base/zip/zip_library.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

struct ZipCloser {
  void operator()(zip_t* archive) const { libzip().zip_discard(archive); }
};
struct ZipFileCloser {
  void operator()(zip_file_t* file) const { libzip().zip_fclose(file); }
};

// Turns the bare code of a failed open into text; there is no archive handle to ask at that point.
// The text is copied into a QString before fini releases the error that owns it.
QString zipErrorText(int code) {
  zip_error_t error;
  libzip().zip_error_init_with_code(&error, code);
  const QString text = QString::fromUtf8(libzip().zip_error_strerror(&error));
  libzip().zip_error_fini(&error);
  return text;
}

// A Unix mode in the external attributes that is not a regular file (links above all).
bool isSpecialEntry(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t opsys = 0;
  zip_uint32_t attributes = 0;
  if (libzip().zip_file_get_external_attributes(archive, index, 0, &opsys, &attributes) != 0) return false;
  if (opsys != ZIP_OPSYS_UNIX) return false;
  const auto mode = static_cast<mode_t>(attributes >> 16);
  // The upper 16 bits hold the Unix mode: 0xA1FF0000 gives 0xA1FF (octal 120777), a link, so true;
  // 0x81A40000 gives 0100644, a regular file, so false. A mode without type bits counts as
  // regular.
  return (mode & S_IFMT) != 0 && !S_ISREG(mode);
}

}  // namespace

// Splits after turning "\" into "/", so both spellings meet the same checks: "img\a.png" gives
// "img/a.png", while "../a", "a//b" and "C:/a" give none.
std::optional<QString> CookFileArchive::confinedName(const QString& entryName) {
  QString name = entryName;
  name.replace(u'\\', u'/');
  if (name.isEmpty() || name.startsWith(u'/')) return std::nullopt;
  const QStringList parts = name.split(u'/');
  for (const QString& part : parts) {
    if (part.isEmpty() || part == u"."_s || part == u".."_s) return std::nullopt;
    for (const QChar c : part) {
      // ":" also rules out drive letters and alternate data streams.
      if (c.unicode() < 0x20 || c == u':') return std::nullopt;
    }
  }
  return parts.join(u'/');
}

CookFileArchive::Result CookFileArchive::extract(const QString& archivePath, const QString& targetFolder,
                                                 const Limits& limits) {
  Result result;
  const QString root = QDir::cleanPath(QFileInfo(targetFolder).absoluteFilePath());
  AppFileManager::ensureDir(root);

  int openError = 0;
  std::unique_ptr<zip_t, ZipCloser> archive(
      libzip().zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &openError));
  if (!archive) {
    // The target folder already exists here and stays, empty of new files; only a broken bound
    // removes it.
    result.damage = zipErrorText(openError);
    return result;
  }
  // Deletes the whole target folder, including anything that was in it before, so callers must
  // pass a folder used for this extraction alone.
  const auto fail = [&](const std::string& why) {
    FileUtil::deleteDirectory(root);
    throw CookFileArchiveError(why);
  };

  const zip_int64_t count = libzip().zip_get_num_entries(archive.get(), 0);
  if (count > limits.maxEntries) fail("recipe file has too many entries");
  qint64 total = 0;
  QByteArray buffer(64 * 1024, Qt::Uninitialized);
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t st;
    libzip().zip_stat_init(&st);
    if (libzip().zip_stat_index(archive.get(), index, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME)) {
      // A later problem overwrites this text, so damage holds the last one met.
      result.damage = QString::fromUtf8(libzip().zip_strerror(archive.get()));
      continue;
    }
    const QString rawName = QString::fromUtf8(st.name);
    // Folder entries are not created themselves; mkpath below makes the parents that files need.
    if (rawName.endsWith(u'/') || rawName.endsWith(u'\\')) continue;  // a folder entry
    const auto name = confinedName(rawName);
    if (!name || isSpecialEntry(archive.get(), index)) {
      result.refused << rawName;
      continue;
    }
    // The declared size is only a first check: the bytes are counted while written.
    if ((st.valid & ZIP_STAT_SIZE) && total + static_cast<qint64>(st.size) > limits.maxTotalBytes) {
      fail("recipe file is too large");
    }
    const QString target = root + u'/' + *name;
    // Parents are folders this extraction made; an existing path is an earlier entry of the
    // same name (first one wins) and is never opened again.
    if (QFileInfo(target).exists() || QFileInfo(target).isSymLink()) continue;
    if (!QDir().mkpath(QFileInfo(target).absolutePath())) {
      result.damage = u"cannot create folder for "_s + rawName;
      continue;
    }
    std::unique_ptr<zip_file_t, ZipFileCloser> entry(libzip().zip_fopen_index(archive.get(), index, 0));
    if (!entry) {
      result.damage = QString::fromUtf8(libzip().zip_strerror(archive.get()));
      continue;
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
      result.damage = u"cannot write "_s + rawName;
      continue;
    }
    while (true) {
      const zip_int64_t n = libzip().zip_fread(entry.get(), buffer.data(), static_cast<zip_uint64_t>(buffer.size()));
      if (n < 0) {
        // Damaged data: keep what was written, as a partial file.
        result.damage = QString::fromUtf8(libzip().zip_file_strerror(entry.get()));
        break;
      }
      if (n == 0) break;
      // Counts unpacked bytes across entries: with 150 MiB written and a 200 MiB limit, the next
      // entry fails once it passes 50 MiB, whatever size it declared.
      total += n;
      if (total > limits.maxTotalBytes) {
        out.close();
        fail("recipe file is too large");
      }
      if (out.write(buffer.constData(), n) != n) {
        result.damage = u"cannot write "_s + rawName;
        break;
      }
    }
  }
  return result;
}
