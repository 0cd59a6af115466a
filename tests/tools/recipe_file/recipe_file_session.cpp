#include "recipe_file_session.h"

#include "base/file/app_file_manager.h"
#include "data/db/daos.h"
#include "plain_disk_image_manager.h"

#include "functionality/share/cb_file_help.h"

#include <QDir>
#include <QFileInfo>

#include <csignal>
#include <unistd.h>

using namespace Qt::StringLiterals;

// Accepts the data folder at three depths. /d holding a Documents folder gives /d/Documents;
// /x/Savorlark without another Savorlark inside gives its parent /x; anything else is taken as the
// documents root itself.
QString documentsRootFor(const QString& dataDir) {
  const QFileInfo dir(QFileInfo(dataDir).absoluteFilePath());
  if (QFileInfo(dir.filePath() + u"/Documents"_s).isDir()) return dir.filePath() + u"/Documents"_s;
  if (!QFileInfo(dir.filePath() + u"/Savorlark"_s).isDir() && dir.fileName() == u"Savorlark"_s) {
    return dir.absolutePath();
  }
  return dir.absoluteFilePath();
}

// Reads the documents path from the file manager, so the platform folders must be set and
// initPath() called first. The dataDir argument serves only the error text.
QString locateUserFolder(const QString& dataDir) {
  const QString documents = AppFileManager::instance().documentsPath();
  QStringList found;
  const auto entries = QDir(documents).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
  for (const auto& entry : entries) {
    // Folders without a database file are ignored, so other folders may lie beside the user's.
    // Zero or several matches are an error, since the tool has no way to ask which user is meant.
    if (QFileInfo(entry.filePath() + u"/db.sqlite"_s).isFile()) found << entry.fileName();
  }
  if (found.size() != 1) {
    throw ToolError(("expected exactly one user folder with db.sqlite in " + documents.toStdString() +
                     " (data folder " + dataDir.toStdString() + "), found " + std::to_string(found.size()))
                        .c_str());
  }
  return found.first();
}

// Gives the number for the next local change and stores it when it is new. With server 7 and local
// 5 it stores and returns 8; later calls see 8 above 7 and return 8 again until the server's value
// catches up. A missing server value counts as 0, so the first number is 1.
qint64 UserRowUsnSource::nextUsn() {
  auto user = m_db.userDao().queryBean(m_userId);
  if (!user) throw SessionStateError(SyncUsn::kNoUserError);
  const qint64 server = user->serverMaxUsn.value_or(0);
  if (user->localMaxUsn > server) return user->localMaxUsn;
  m_db.userDao().updateLocalMaxUsn(m_userId, server + 1);
  return server + 1;
}

QCoro::Task<void> DaoRecipeStore::insertRecipes(QList<RecipeInfo> recipes) {
  // Tests end the process here, after this many rows, to see that nothing of it stays.
  const int killAfter = qEnvironmentVariableIsSet("RECIPE_FILE_KILL_AFTER")
                            ? qEnvironmentVariableIntValue("RECIPE_FILE_KILL_AFTER")
                            : -1;
  // One transaction for the whole list, so an exception or a killed process leaves none of its
  // rows.
  m_db.transaction([&] {
    int written = 0;
    for (auto& recipe : recipes) {
      // The counter is compared before it is raised: 2 lets two rows in and ends the process
      // before the third, and 0 ends it before the first. The default -1 never matches. SIGKILL
      // runs no destructors or handlers, so nothing gets to commit or roll back.
      if (written++ == killAfter) ::kill(::getpid(), SIGKILL);
      m_db.recipeDao().addBean(recipe);
    }
  });
  co_return;
}

QStringList DaoRecipeStore::allRecipeIds() const {
  QStringList ids;
  for (const auto& show : m_db.recipeDao().queryAllShowRecipe()) ids << show.id;
  return ids;
}

QStringList DaoRecipeStore::recipeIdsNamed(const QString& name) const {
  QStringList ids;
  for (const auto& show : m_db.recipeDao().queryAllShowRecipe()) {
    // An exact comparison, so case and spaces count. Recipes that share a name are all returned.
    if (show.name == name) ids << show.id;
  }
  return ids;
}

// Unknown uids are left out without an error, so the result can be shorter than the list asked
// for. The order is kept.
QCoro::Task<QList<RecipeInfo>> DaoRecipeStore::getRecipes(QStringList uids) {
  QList<RecipeInfo> out;
  for (const auto& uid : uids) {
    if (auto recipe = m_db.recipeDao().queryBean(uid, true)) out << *recipe;
  }
  co_return out;
}

RecipeFileSession::RecipeFileSession(const QString& dataDir, const QString& temporaryDir) {
  const QString root = documentsRootFor(dataDir);
  if (!QFileInfo(dataDir).isDir()) throw ToolError(("not a folder: " + dataDir.toStdString()).c_str());
  // Support and temporary files go to the caller's temporary folder, and only the documents root
  // lies in the data folder. This must come before initPath(), which works from these folders.
  AppFileManager::setPlatformFolders(
      AppFileManager::PlatformFolders{temporaryDir + u"/support"_s, temporaryDir + u"/tmp"_s, root, {}});
  auto& files = AppFileManager::instance();
  files.initPath();
  const QString user = locateUserFolder(dataDir);
  bool numeric = false;
  const qint64 userId = user.toLongLong(&numeric);
  // The folder name is also the key of the user's row, so a name such as "backup" cannot be used
  // even if it holds a database.
  if (!numeric) throw ToolError(("user folder name is not a user id: " + user.toStdString()).c_str());
  files.initUserPath(user);
  m_db = std::make_unique<MyDatabase>(files.dbPath());
  // Checked before anything is registered, since the number source needs this row each time it is
  // asked.
  if (!m_db->userDao().queryBean(userId)) {
    throw ToolError(("no user row " + std::to_string(userId) + " in " + files.dbPath().toStdString()).c_str());
  }
  IUsnSource::registerInstance(std::make_shared<UserRowUsnSource>(*m_db, userId));
  IShareRecipeStore::registerInstance(std::make_shared<DaoRecipeStore>(*m_db));
  IDiskImageManager::registerInstance(std::make_shared<PlainDiskImageManager>());
  // Pictures of an import that a killed run left behind.
  CBFileHelp::removeUnfinishedSaves();
}

// Runs when main leaves its try block, before the temporary folder is deleted.
RecipeFileSession::~RecipeFileSession() {
  if (m_db) m_db->close();
}
