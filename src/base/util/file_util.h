#pragma once

#include "base/file/app_file_manager.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The content of one folder level.
struct DirectoryInData {
  QStringList files;
  QStringList directories;
};

// Create-or-get, delete, read and write files and folders. Failures throw FileSystemError
// carrying the path; links are never followed when deleting or listing.
class FileUtil {
public:
  // Returns the folder; with isClear an existing folder is deleted with its content first.
  // Missing parents are created.
  static QString getDirectory(const QString& path, bool isClear = false);
  // Returns the file; an existing one unchanged, or emptied first with isClear. Missing
  // parents are created.
  static QString getFile(const QString& path, bool isClear = false);
  static void deleteDirectory(const QString& path);
  static void deleteFile(const QString& path);
  // The whole file as UTF-8; none when it does not exist.
  static std::optional<QString> getFileText(const QString& path);
  // Writes the bytes as the file's whole content.
  static QString uint8ListSaveToFile(const QString& file, const QByteArray& bytes);
  // Size in KiB (bytes / 1024).
  static double getFileSize(const QString& file);
  // True when the size in MiB is strictly greater than limit.
  static bool isGtFileSize(const QString& file, double limit);
  // Every plain file below the folder at any depth (folders and links left out).
  static QStringList getAllFilesInDirectory(const QString& folder);
  // The plain files and subfolders directly inside the folder (links left out).
  static DirectoryInData getFilesInDirectory(const QString& folder);
};

// Name parts of paths. Names arrive from Windows peers too, so both "/" and "\" separate.
namespace file_util {
// The part after the last separator; the whole text when there is none.
QString fileName(const QString& path);
// The part of the file name after its last "."; empty when there is none or it ends in ".".
QString fileFormat(const QString& path);
// "." and the format, or the empty text.
QString fileFormatAndDot(const QString& path);
}  // namespace file_util
