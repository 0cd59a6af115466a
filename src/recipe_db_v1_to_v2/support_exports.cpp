/*
 * Builds zip archives of user data for support and hands them to the share function. The share
 * functions each pass a builder to runExport, which runs it, shares the resulting file and logs
 * what is thrown. The builders write a filtered user.json or take SQLite snapshots, fill the zip,
 * close it and return its path. Replacements for live databases have to be registered with the zip
 * before the folder holding them is added. Snapshots and the zips named through zipPath reuse
 * fixed names in the temporary folder, so a new export replaces the one before it.
 */
#include "recipe_db_v1_to_v2/support_exports.h"

#include "base/file/app_file_manager.h"
#include "base/service/i_logger.h"
#include "base/zip/zip_file_help.h"
#include "data/settings/kv_data.h"
#include "functionality/share/share_manager.h"
#include "recipe_db_v1_to_v2/v1_database_manager.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFileInfo>
#include <QThread>

#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace SupportExports {
namespace {

const QString kUserDbName = u"db.sqlite"_s;

// Removes a leftover zip of the same name, so an export starts from an empty file rather than from
// an earlier one's content.
QString zipPath(const QString& name) {
  const QString folder = AppFileManager::ensureDir(AppFileManager::instance().temporaryPath() + u"/zip"_s);
  const QString path = folder + u'/' + name;
  if (QFileInfo::exists(path)) QFile::remove(path);
  return path;
}

QString snapshotFolder() {
  return AppFileManager::ensureDir(AppFileManager::instance().temporaryPath() + u"/snapshot"_s);
}

// Replaces user.json in the version-1 folder with the current filtered text; the builders call
// this before they add the file. A failed open or write throws, which stops the export.
void writeUserJson(const QString& v1Root) {
  const QString path = V1DatabaseManager(v1Root).userTextPath();
  if (QFileInfo::exists(path)) QFile::remove(path);
  AppFileManager::ensureDir(v1Root);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(v1UserText().toUtf8()) < 0)
    throw FileSystemError("cannot write user.json");
}

// Every per-user database below folder is added as a snapshot; its journal files are left
// out (the snapshot holds what they held).
void substituteLiveDatabases(ZipFileHelp& zip, const QString& folder) {
  // A folder without a database file is passed over, so this can be called on folders that belong
  // to no user.
  const auto handleUserFolder = [&](const QString& userFolder) {
    const QString db = userFolder + u'/' + kUserDbName;
    if (!QFileInfo(db).isFile()) return;
    // The copy is named after the user folder, which keeps several users' snapshots apart in the
    // one snapshot folder: a folder "42" gives "42.sqlite".
    const QString copy = snapshotFolder() + u'/' + QFileInfo(userFolder).fileName() + u".sqlite"_s;
    snapshotDatabase(db, copy);
    zip.substitute(db, copy);
    for (const QString& suffix : {u"-wal"_s, u"-shm"_s, u"-journal"_s}) zip.substitute(db + suffix, QString());
  };
  // Covers the case where the exported folder is itself a user folder, as in buildV2Zip.
  handleUserFolder(folder);
  // The per-user folders lie in the program's documents folder; when that is inside the
  // exported folder, each user's database is taken as a snapshot too.
  const QString docs = QDir::cleanPath(AppFileManager::instance().documentsPath());
  // The added slash keeps a sibling with the same beginning out: for the folder "/d/app",
  // documents in "/d/app/x" match but "/d/app2" does not. For a single user's folder below the
  // documents folder this returns, and other users' databases are left alone.
  if (docs != folder && !docs.startsWith(folder + u'/')) return;
  const QDir dir(docs);
  for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) handleUserFolder(docs + u'/' + name);
}

// The build runs inside the try, so whatever std::exception a builder throws ends up in the log
// and not with the caller. The context is looked at only after the build, because the page may
// have gone by then; the finished zip then stays unshared.
QCoro::Task<void> runExport(QPointer<QObject> context, const QString& message, std::function<QString()> build) {
  try {
    const QString zip = build();
    if (!context) co_return;
    auto task = ShareBehavior::shareFile(context.data(), zip);
    co_await std::move(task);
  } catch (const std::exception& e) {
    ILogger::ifRegistered([&](ILogger& log) { log.error(message, QString::fromUtf8(e.what()), std::nullopt); });
  }
}

}  // namespace

// VACUUM INTO fails on a target that already has content, so an old snapshot is deleted first. The
// busy timeout lets the read wait up to five seconds for another connection's lock before it
// throws. The target is bound as a parameter, so quotes in a path need no escaping.
void snapshotDatabase(const QString& dbPath, const QString& target) {
  if (QFileInfo::exists(target) && !QFile::remove(target)) throw FileSystemError("cannot replace a snapshot");
  SQLite::Database db(QFile::encodeName(dbPath).toStdString(), SQLite::OPEN_READONLY);
  db.setBusyTimeout(5000);
  SQLite::Statement vacuum(db, "VACUUM INTO ?");
  vacuum.bind(1, QFile::encodeName(target).toStdString());
  vacuum.exec();
}

QString v1UserText() {
  const auto text = KVData::instance().getV1UserText();
  if (!text || text->isEmpty()) return u"null_data"_s;
  // The export goes to other people: the sign-in secrets stay out of it. A text that is not a
  // JSON object cannot be told apart, so none of it goes.
  QJsonParseError error{};
  QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
  if (error.error != QJsonParseError::NoError || !doc.isObject()) return u"null_data"_s;
  QJsonObject user = doc.object();
  // keys() returns a separate list, so removing from the object inside the loop is fine. Matching
  // is by part of the lowercased key: "accessToken" contains "token" and goes, "name" stays.
  for (const QString& key : user.keys()) {
    const QString lower = key.toLower();
    if (lower.contains(u"token"_s) || lower.contains(u"password"_s) || lower.contains(u"pwd"_s) ||
        lower.contains(u"secret"_s))
      user.remove(key);
  }
  return QString::fromUtf8(QJsonDocument(user).toJson(QJsonDocument::Compact));
}

// The pictures, the database and user.json are each added only if present, so a missing version-1
// database still gives a zip.
QString buildV1Zip(const QString& v1Root) {
  const V1DatabaseManager files(v1Root);
  writeUserJson(v1Root);
  ZipFileHelp zip(u"v1Data"_s);
  zip.openAt(zipPath(u"v1Data.zip"_s));
  if (QFileInfo(files.imgRootPath()).isDir()) zip.addDirectory(QDir::cleanPath(files.imgRootPath()));
  if (files.dbExists()) zip.addFile(files.dbPath());
  if (QFileInfo::exists(files.userTextPath())) zip.addFile(files.userTextPath());
  zip.close();
  return zip.zipFile();
}

QString buildV2Zip() {
  const AppFileManager& fm = AppFileManager::instance();
  if (!fm.isUserPathReady()) throw FileSystemError("no signed-in user folder");
  const QString userFolder = QDir::cleanPath(fm.userPath());
  ZipFileHelp zip(u"v2Data"_s);
  zip.openAt(zipPath(u"v2Data.zip"_s));
  // Has to come before addDirectory, which would otherwise meet the open database and its journal
  // files with no replacement registered.
  substituteLiveDatabases(zip, userFolder);
  zip.addDirectory(userFolder);
  zip.close();
  return zip.zipFile();
}

QString buildSyncErrorZip() {
  const AppFileManager& fm = AppFileManager::instance();
  // Without a signed-in user folder the path stays empty and the zip carries no database, but the
  // sync error file can still go in.
  const QString db = fm.isUserPathReady() ? fm.dbPath() : QString();
  const QString errorFile = fm.syncingDatePath();
  QThread::usleep(500);
  ZipFileHelp zip(u"syncError"_s);
  zip.openAt(zipPath(u"syncError.zip"_s));
  if (!db.isEmpty() && QFileInfo(db).isFile()) {
    const QString copy = snapshotFolder() + u"/syncError.sqlite"_s;
    snapshotDatabase(db, copy);
    zip.addFileAs(copy, kUserDbName);
  }
  if (QFileInfo(errorFile).isFile()) zip.addFile(errorFile);
  zip.close();
  QThread::usleep(500);
  return zip.zipFile();
}

QString buildAllZip(const QString& v1Root) {
  const AppFileManager& fm = AppFileManager::instance();
  ZipFileHelp zip(u"allData"_s);
  zip.createFile(u".zip"_s);
  writeUserJson(v1Root);
  // Only the program's own folders go in. The platform documents folder is the person's,
  // with their private files: of it only the version-1 files and the program's folder.
  const V1DatabaseManager v1(QDir::cleanPath(v1Root));
  // Entries keep the name of their root folder: for the root "/home/u/Documents" the pictures land
  // under "Documents/img".
  const QString v1Top = QFileInfo(v1.rootPath()).fileName();
  if (QFileInfo(v1.imgRootPath()).isDir()) zip.addDirectoryAs(QDir::cleanPath(v1.imgRootPath()), v1Top + u"/img"_s);
  if (v1.dbExists()) zip.addFileAs(v1.dbPath(), v1Top + u"/database.db"_s);
  // Needs no existence check, unlike the database: writeUserJson has just created the file or
  // thrown.
  zip.addFileAs(v1.userTextPath(), v1Top + u"/user.json"_s);
  const QString documents = QDir::cleanPath(fm.documentsPath());
  // Here the exported folder is the documents folder itself, so each user folder directly below it
  // gets its snapshot.
  substituteLiveDatabases(zip, documents);
  zip.addDirectoryAs(documents, QFileInfo(fm.platformDocumentsPath()).fileName() + u'/' +
                                    QFileInfo(documents).fileName());
  // The support folder without the key folder: keys never leave the machine.
  zip.substitute(fm.configPath(), QString());
  if (QFileInfo(fm.supportPath()).isDir()) zip.addDirectoryAs(fm.supportPath(), u"support"_s);
  if (QFileInfo(fm.logPath()).isDir()) zip.addDirectoryAs(QDir::cleanPath(fm.logPath()), u"log"_s);
  zip.close();
  return zip.zipFile();
}

QCoro::Task<void> shareV1File(QPointer<QObject> context) {
  const QString root = AppFileManager::instance().platformDocumentsPath();
  auto task = runExport(context, QString(), [root] { return buildV1Zip(root); });
  co_await std::move(task);
}

// When no user folder is ready buildV2Zip throws, so the outcome is a log entry and no share.
QCoro::Task<void> shareV2File(QPointer<QObject> context) {
  auto task = runExport(context, QString(), [] { return buildV2Zip(); });
  co_await std::move(task);
}

QCoro::Task<void> shareSyncErrorFile(QPointer<QObject> context) {
  auto task = runExport(context, u"shareSyncErrorFile catch"_s, [] { return buildSyncErrorZip(); });
  co_await std::move(task);
}

QCoro::Task<void> shareAllFile(QPointer<QObject> context) {
  const QString root = AppFileManager::instance().platformDocumentsPath();
  auto task = runExport(context, QString(), [root] { return buildAllZip(root); });
  co_await std::move(task);
}

}  // namespace SupportExports
