#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <list>
#include <optional>
#include <stdexcept>

struct zip;

// A failure of the ZIP writer, with the library's own description.
class ZipError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The program's one ZIP writer (libzip, default compression, UTF-8 entry names): call
// createFile (or openAt), then addFile / addDirectory / addBytes, then close, then use
// zipFile. Failures throw ZipError or FileSystemError to the caller.
class ZipFileHelp {
public:
  explicit ZipFileHelp(QString name);
  ~ZipFileHelp();
  ZipFileHelp(const ZipFileHelp&) = delete;
  ZipFileHelp& operator=(const ZipFileHelp&) = delete;

  // The temporary file name + ext (an old one is replaced by an empty file), written next.
  void createFile(const QString& ext = QStringLiteral(".zip"));
  // Starts the archive on the given path, replacing whatever is there.
  void openAt(const QString& path);
  // One top-level entry named by the file's base name.
  void addFile(const QString& path);
  // Every file and sub-folder under the folder, as "<folder name>/<relative path>", with
  // their modes and modification times; nothing for no folder. Symbolic links inside the
  // folder are skipped, never followed, so a link cannot pull in outside files or loop.
  void addDirectory(const std::optional<QString>& path);
  // The same under another top-level name: "<entryPrefix>/<relative path>".
  void addDirectoryAs(const QString& path, const QString& entryPrefix);
  // One entry under the given name.
  void addFileAs(const QString& path, const QString& entryName);
  // While adding folders, the file at itemPath is taken from replacement instead, or left
  // out when replacement is empty (a live database goes in as a consistent copy).
  void substitute(const QString& itemPath, const QString& replacement);
  // An entry from memory.
  void addBytes(const QString& entryName, const QByteArray& data, std::optional<qint64> mtimeSeconds = std::nullopt);
  // Writes the archive and flushes it to disk.
  void close();

  [[nodiscard]] const QString& name() const { return m_name; }
  [[nodiscard]] const QString& zipFile() const { return m_zipFile; }

private:
  zip* archive() const;
  void addTree(const QString& folder, const QString& prefix);
  [[noreturn]] void fail(const QString& what) const;

  QString m_name;
  QString m_zipFile;
  QHash<QString, QString> m_substitutes;
  zip* m_archive = nullptr;
  std::list<QByteArray> m_buffers;  // kept alive until close: libzip reads them then
};
