#pragma once

#include <QString>

using namespace Qt::StringLiterals;

#include <memory>
#include <optional>
#include <stdexcept>

class FileSystemError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
  // A failure whose operating-system error is known: what() names the path, message()
  // does not.
  FileSystemError(const QString& message, const QString& path, int osErrorCode)
      : std::runtime_error(QString(message + u" (path: "_s + path + u')').toStdString()),
        m_message(message),
        m_osErrorCode(osErrorCode) {}
  [[nodiscard]] const std::optional<QString>& message() const { return m_message; }
  [[nodiscard]] std::optional<int> osErrorCode() const { return m_osErrorCode; }

private:
  std::optional<QString> m_message;
  std::optional<int> m_osErrorCode;
};

// The one owner of the program's folder and file paths. Global folders are set once by
// initPath; the signed-in user's folders by initUserPath. Folders end in "/" where a file
// name is appended directly.
class AppFileManager {
public:
  // Where the platform keeps things; tests point these at a temporary folder.
  struct PlatformFolders {
    QString support;    // per-application support folder
    QString temporary;  // private per-user temporary folder (created 0700)
    QString documents;  // the user's Documents folder
    QString config;     // per-application config folder (empty: support + "/config")
  };

  static AppFileManager& instance();
  // Overrides the platform folders before initPath; for tests and portable runs.
  static void setPlatformFolders(std::optional<PlatformFolders> folders);
  static PlatformFolders defaultPlatformFolders();

  // Throws FileSystemError when a folder cannot be found or created. A repeated call keeps
  // the paths already set and only makes sure the folders exist.
  void initPath();
  void initUserPath(const QString& userId);
  void resetUserPath() { m_isUserPathReady = false; }
  // Deletes userPath and everything below it (links are removed, not followed).
  void delUserFile();
  // temporaryPath/name+suffix, created empty and exclusively (an old file is deleted first).
  QString createTempFile(const QString& name, const QString& suffix = {});
  QString createTempTextFile(const QString& name, const QString& text, const QString& suffix = {});

  [[nodiscard]] bool isInit() const { return m_isInit; }
  [[nodiscard]] const QString& supportPath() const { return checked(m_supportPath); }
  [[nodiscard]] const QString& temporaryPath() const { return checked(m_temporaryPath); }
  [[nodiscard]] const QString& cbTemporaryPath() const { return checked(m_cbTemporaryPath); }
  [[nodiscard]] const QString& logPath() const { return checked(m_logPath); }
  [[nodiscard]] const QString& documentsPath() const { return checked(m_documentsPath); }
  [[nodiscard]] const QString& netCache() const { return checked(m_netCache); }
  [[nodiscard]] const QString& imageNetCache() const { return checked(m_imageNetCache); }
  [[nodiscard]] const QString& noSqlPath() const { return checked(m_noSqlPath); }
  // The per-user config folder (not created here); holds the data-protection key file.
  [[nodiscard]] const QString& configPath() const { return checked(m_configPath); }
  [[nodiscard]] QString syncingDatePath() const { return netCache() + u"error_data"_s; }
  // The web importer's remote rule cache (not created here).
  [[nodiscard]] QString recipeWebImporterPath() const { return supportPath() + u"/recipe_web_importer"_s; }
  // The platform Documents folder itself (legacy box location).
  [[nodiscard]] const QString& platformDocumentsPath() const { return checked(m_platformDocumentsPath); }

  [[nodiscard]] const QString& userPath() const { return m_userPath; }
  [[nodiscard]] const QString& imagePath() const { return m_imagePath; }
  [[nodiscard]] const QString& userVoicePath() const { return m_userVoicePath; }
  [[nodiscard]] const QString& dbPath() const { return m_dbPath; }
  [[nodiscard]] const QString& dbBackupPath() const { return m_dbBackupPath; }
  [[nodiscard]] bool isUserPathReady() const { return m_isUserPathReady; }

  // Returns the folder, creating it with missing parents when absent.
  static QString ensureDir(const QString& path);

private:
  const QString& checked(const QString& value) const;

  bool m_isInit = false;
  QString m_supportPath, m_temporaryPath, m_cbTemporaryPath, m_logPath, m_documentsPath, m_netCache, m_imageNetCache,
      m_noSqlPath, m_platformDocumentsPath, m_configPath;
  QString m_userPath, m_imagePath, m_userVoicePath, m_dbPath, m_dbBackupPath;
  bool m_isUserPathReady = false;
};

// Picture references of recipes and the files they stand for. Stored references come
// from outside data, so only "local_" plus one plain file name ever becomes a path.
namespace PathExtension {
inline constexpr QStringView kLocalPrefix = u"local_";
// The text after "local_".
QString localFileName(const QString& reference);
// True for one plain file name: not empty, no "/", "\", NUL or ":", not "." or "..".
bool isPlainFileName(const QString& name);
// imagePath + file name, or nothing for a broken reference.
std::optional<QString> localPath(const QString& reference);
// imagePath + a new picture name (must be a plain file name).
std::optional<QString> newLocalPath(const QString& name);
// A picture inside the recipe-file folder: a plain name, or plain names joined by "/".
std::optional<QString> cbLocalPath(const QString& name);
}  // namespace PathExtension
