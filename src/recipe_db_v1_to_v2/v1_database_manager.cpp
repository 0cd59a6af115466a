/*
 * Reads what version 1 left under one root folder: recipes from its SQLite database and pictures
 * from its image folder. getAllData turns each row into an ordered JSON map, passes it through the
 * sync form and collects database records paired with their old ids. The picture copy works on
 * files alone and needs no open database.
 */
#include "recipe_db_v1_to_v2/v1_database_manager.h"

#include "base/file/app_file_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <SQLiteCpp/SQLiteCpp.h>

using namespace Qt::StringLiterals;

namespace {
// Columns that version 1 kept as 0/1 but the sync form reads as flags.
bool isFlagColumn(const std::string& name) { return name == "is_todo" || name == "is_def_open_web"; }
}  // namespace

// Trailing slashes go because the path methods append their own: "/docs//" becomes "/docs", and
// the database path "/docs/database.db".
V1DatabaseManager::V1DatabaseManager(QString rootPath) : m_root(std::move(rootPath)) {
  while (m_root.endsWith(u'/')) m_root.chop(1);
}

V1DatabaseManager::~V1DatabaseManager() = default;

bool V1DatabaseManager::dbExists() const { return QFileInfo(dbPath()).isFile(); }

void V1DatabaseManager::initDB() {
  m_db = std::make_unique<SQLite::Database>(QFile::encodeName(dbPath()).toStdString(), SQLite::OPEN_READONLY);
}

V1AllDataInfo V1DatabaseManager::getAllData() {
  // Opens the database on first use, so calling initDB beforehand is optional.
  if (!m_db) initDB();
  if (!m_db->tableExists(kRecipeTable.toStdString()))
    throw V1NoDataError("the version-1 database holds no recipes table");
  V1AllDataInfo out;
  SQLite::Statement query(*m_db, "SELECT * FROM \"recipe\" ORDER BY rowid");
  while (query.executeStep()) {
    OrderedJson map = OrderedJson::object();
    qint64 v1Id = 0;
    for (int i = 0; i < query.getColumnCount(); ++i) {
      const SQLite::Column column = query.getColumn(i);
      const std::string name = column.getName();
      // The old id is kept beside the recipe and stays out of the map.
      if (name == "id") {
        v1Id = column.getInt64();
        continue;
      }
      // The order matters: the flag test must precede the general integer one, so 1 in is_todo
      // becomes true while 1 in another column stays a number.
      if (column.isNull())
        map[name] = nullptr;
      else if (isFlagColumn(name) && column.isInteger())
        map[name] = column.getInt64() != 0;
      else if (column.isInteger())
        map[name] = column.getInt64();
      else if (column.isFloat())
        map[name] = column.getDouble();
      else
        map[name] = column.getString();
    }
    const auto sync = v1::SyncRecipe::fromMap(map);
    if (!sync) continue;
    out.recipes.push_back(V1RecipeRow{v1Id, sync->toDbInfo()});
  }
  return out;
}

QSet<QString> V1DatabaseManager::migrationImageToNewFile(const QString& target) const {
  AppFileManager::ensureDir(target);
  QSet<QString> copied;
  const QDir source(imgRootPath());
  // With no picture folder the result is empty, though the target has already been created.
  if (!source.exists()) return copied;
  const QString targetDir = target.endsWith(u'/') ? target : target + u'/';
  const QFileInfoList entries =
      source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
  for (const QFileInfo& entry : entries) {
    if (!entry.exists() || entry.isSymLink() || !entry.isFile()) continue;
    const QString name = entry.fileName();
    if (!PathExtension::isPlainFileName(name)) continue;
    // A short pause between copies, as version 1's own copy did, keeps the disk responsive.
    QThread::usleep(500);
    const QString to = targetDir + name;
    // QFile::copy refuses to overwrite, so an existing file must go first. This also lets a run
    // that failed halfway be repeated over its own earlier copies.
    if (QFileInfo::exists(to)) QFile::remove(to);
    if (!QFile::copy(entry.absoluteFilePath(), to))
      throw FileSystemError("could not copy a version-1 picture: " + name.toStdString());
    copied.insert(name);
  }
  return copied;
}
