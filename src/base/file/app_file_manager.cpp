/*
 * Works out the program's folders, creates them and builds file paths that stay inside them.
 * initPath() must come first, since it derives the other paths from the platform folders;
 * initUserPath() then adds one user's folders below the documents folder. The PathExtension
 * functions turn names and references into paths in those folders, returning no value for an
 * unsuitable name or while the user's folders aren't ready.
 */
#include "base/file/app_file_manager.h"

#include "base/service/root_service.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

struct FolderOverride {
  std::optional<AppFileManager::PlatformFolders> folders;
};

FolderOverride& folderOverride() {
  static FolderOverride o;
  return o;
}

// The root "/" keeps its slash, while "/a//" becomes "/a".
QString stripSlash(QString p) {
  while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
  return p;
}

// Deletes a tree without following links: a link is removed as a file.
bool removeTree(const QString& path) {
  const QFileInfo info(path);
  // isDir() follows links, so the link test has to come first; otherwise the contents of a linked
  // folder would be deleted.
  if (info.isSymLink() || !info.isDir()) return QFile::remove(path);
  QDir dir(path);
  // Hidden and system entries (the latter include broken links) must be listed too, as rmdir fails
  // on a folder that still holds anything.
  const auto entries = dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
  bool ok = true;
  // The recursive call stands before "&& ok", so the remaining entries are still deleted after one
  // fails.
  for (const auto& entry : entries) ok = removeTree(entry.filePath()) && ok;
  return QDir().rmdir(path) && ok;
}

}  // namespace

AppFileManager& AppFileManager::instance() { return *rootService<AppFileManager>("AppFileManager"); }

void AppFileManager::setPlatformFolders(std::optional<PlatformFolders> folders) {
  folderOverride().folders = std::move(folders);
}

AppFileManager::PlatformFolders AppFileManager::defaultPlatformFolders() {
  if (folderOverride().folders) return *folderOverride().folders;
  PlatformFolders f;
  f.support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  // Never the shared system temp: a private folder under the user's cache.
  const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  // An empty cache location stays empty so that initPath() refuses it; appending would give
  // "/tmp", the shared folder.
  f.temporary = cache.isEmpty() ? QString() : cache + u"/tmp"_s;
  f.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  f.config = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
  return f;
}

const QString& AppFileManager::checked(const QString& value) const {
  if (!m_isInit) throw std::logic_error("AppFileManager read before initPath");
  return value;
}

QString AppFileManager::ensureDir(const QString& path) {
  QFileInfo info(path);
  if (info.isDir()) return path;
  if (!QDir().mkpath(path)) throw FileSystemError("cannot create folder " + path.toStdString());
  return path;
}

// The paths are computed once, but the folders are checked on each call, so calling again
// recreates a deleted one. The flag is set last: after a failure, reads through checked() still
// throw and the next call starts over.
void AppFileManager::initPath() {
  if (!m_isInit) {
    const PlatformFolders f = defaultPlatformFolders();
    if (f.support.isEmpty() || f.temporary.isEmpty() || f.documents.isEmpty()) {
      throw FileSystemError("a platform folder could not be found");
    }
    m_supportPath = stripSlash(f.support);
    m_temporaryPath = stripSlash(f.temporary);
    m_cbTemporaryPath = m_temporaryPath + u"/inputCook"_s;
    m_logPath = m_temporaryPath + u"/log/"_s;
    m_platformDocumentsPath = stripSlash(f.documents);
    m_documentsPath = m_platformDocumentsPath + u"/Savorlark"_s;
    m_netCache = m_documentsPath + u"/net_cache/"_s;
    m_imageNetCache = m_temporaryPath + u"/cacheimage/"_s;
    m_noSqlPath = m_documentsPath + u"/nosql/"_s;
    // The configuration folder is the one platform folder that may be missing; it then falls back
    // to a folder under support.
    m_configPath = f.config.isEmpty() ? m_supportPath + u"/config"_s : stripSlash(f.config);
  }
  ensureDir(m_temporaryPath);
  // Only this user may read what goes through the temporary folder.
  QFile::setPermissions(m_temporaryPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ensureDir(m_cbTemporaryPath);
  ensureDir(m_documentsPath);
  m_isInit = true;
}

void AppFileManager::initUserPath(const QString& userId) {
  if (m_isUserPathReady) return;
  // The id becomes a folder name, so "..", or an id with a slash, would place the user's files
  // outside the documents folder.
  if (!PathExtension::isPlainFileName(userId)) {
    throw FileSystemError("invalid user id for a folder name");
  }
  m_userPath = documentsPath() + u'/' + userId + u'/';
  m_imagePath = ensureDir(m_userPath + u"image/"_s);
  m_userVoicePath = ensureDir(m_userPath + u"voice/"_s);
  m_dbPath = m_userPath + u"db.sqlite"_s;
  m_dbBackupPath = ensureDir(m_userPath + u"bd_backup/"_s);
  // Set only after the folders exist, so a failed attempt can be repeated. Once set, later calls
  // return at once, whatever id they pass.
  m_isUserPathReady = true;
}

void AppFileManager::delUserFile() {
  if (m_userPath.isEmpty()) return;
  // With a trailing slash the path would resolve through a link to its target, so the link itself
  // could not be recognised.
  const QString path = stripSlash(m_userPath);
  // exists() follows links and is false for a dangling one, hence the second test.
  if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) return;
  if (!removeTree(path)) throw FileSystemError("cannot delete " + path.toStdString());
}

QString AppFileManager::createTempFile(const QString& name, const QString& suffix) {
  const QString root = temporaryPath();
  // cleanPath resolves ".." before the prefix test: "../x" ends up beside the root and is refused,
  // while "a/b" stays below it and gets its subfolder. The slash in the prefix keeps out siblings
  // whose names merely begin like the root.
  const QString path = QDir::cleanPath(root + u'/' + name + suffix);
  if (name.isEmpty() || !path.startsWith(root + u'/')) {
    throw FileSystemError("temporary file name leaves the temporary folder");
  }
  ensureDir(QFileInfo(path).absolutePath());
  if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
    if (!QFile::remove(path)) throw FileSystemError("cannot replace " + path.toStdString());
  }
  QFile file(path);
  // NewOnly makes the open fail if something has appeared at the path since the removal, rather
  // than writing into it.
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
    throw FileSystemError("cannot create " + path.toStdString() + ": " + file.errorString().toStdString());
  }
  return path;
}

QString AppFileManager::createTempTextFile(const QString& name, const QString& text, const QString& suffix) {
  const QString path = createTempFile(name, suffix);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    throw FileSystemError("cannot write " + path.toStdString());
  }
  const QByteArray data = text.toUtf8();
  // Compared in bytes, not characters: "é" is one character but two bytes in UTF-8.
  if (file.write(data) != data.size()) throw FileSystemError("cannot write " + path.toStdString());
  return path;
}

namespace PathExtension {

// Cuts the prefix's length without checking for it, so callers must test startsWith first, as
// localPath() does.
QString localFileName(const QString& reference) { return reference.mid(kLocalPrefix.size()); }

bool isPlainFileName(const QString& name) {
  if (name.isEmpty() || name == u"."_s || name == u".."_s) return false;
  for (const QChar c : name) {
    if (c == u'/' || c == u'\\' || c == u':' || c == QChar(0)) return false;
  }
  return true;
}

namespace {
std::optional<QString> inside(const QString& folder, const QString& name) {
  // The name is appended directly, so the folder must end in a slash, as the image path does.
  if (folder.isEmpty() || !isPlainFileName(name)) return std::nullopt;
  return folder + name;
}
}  // namespace

std::optional<QString> localPath(const QString& reference) {
  if (!reference.startsWith(kLocalPrefix)) return std::nullopt;
  const auto& fm = AppFileManager::instance();
  if (!fm.isUserPathReady()) return std::nullopt;
  return inside(fm.imagePath(), localFileName(reference));
}

std::optional<QString> newLocalPath(const QString& name) {
  const auto& fm = AppFileManager::instance();
  if (!fm.isUserPathReady()) return std::nullopt;
  return inside(fm.imagePath(), name);
}

std::optional<QString> cbLocalPath(const QString& name) {
  // Each open unpacks into a folder of its own, so a picture is "<open>/img/<name>": every
  // part must be a plain name, which keeps the path inside the recipe-file folder.
  const QStringList parts = name.split(u'/');
  // Empty parts fail as well, which refuses a leading, trailing or doubled slash: "a//b" splits
  // into "a", "" and "b".
  for (const QString& part : parts) {
    if (!isPlainFileName(part)) return std::nullopt;
  }
  return AppFileManager::instance().cbTemporaryPath() + u'/' + name;
}

}  // namespace PathExtension
