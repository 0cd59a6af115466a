#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// An archive that breaks a bound (too many entries, too many bytes): reading stops and
// what was unpacked is removed.
class CookFileArchiveError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Unpacks a recipe file (a ZIP archive from outside) into a folder of our own. Only regular
// entries are written, every name stays inside the folder, and the entry count and total
// size are bounded because the archive may be hostile.
class CookFileArchive {
public:
  struct Limits {
    qint64 maxEntries = 10000;
    qint64 maxTotalBytes = 200LL * 1024 * 1024;
  };

  struct Result {
    // Entries not written because they were links, special files or names that would leave
    // the folder; a file written by this program never has any.
    QStringList refused;
    // The archive could not be read to its end (not a ZIP archive, damaged data); what was
    // readable has been unpacked.
    std::optional<QString> damage;
  };

  // Throws CookFileArchiveError when a bound is exceeded (the target folder is then deleted).
  static Result extract(const QString& archivePath, const QString& targetFolder, const Limits& limits);
  static Result extract(const QString& archivePath, const QString& targetFolder) {
    return extract(archivePath, targetFolder, Limits{});
  }

  // The entry name as a relative path of plain components joined by "/" ("\" from Windows
  // writers counts as a separator); none when it is absolute, has a drive, "." or "..",
  // empty components or control characters.
  static std::optional<QString> confinedName(const QString& entryName);
};
