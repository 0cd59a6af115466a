#pragma once

#include "recipe_db_v1_to_v2/v1_records.h"

#include <QList>
#include <QSet>
#include <QString>

#include <memory>
#include <stdexcept>

namespace SQLite {
class Database;
}

// The version-1 database has no recipe table: nothing can be moved, only skipped.
class V1NoDataError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// One version-1 recipe and the id version 1 gave it (the shopping list refers to it).
struct V1RecipeRow {
  qint64 v1Id = 0;
  v1::DbRecipe recipe;
};

// Everything read from the version-1 database. Plans and the third list of version 1 are
// not kept by the current program, so they stay empty.
struct V1AllDataInfo {
  QList<V1RecipeRow> recipes;
};

// The version-1 files in the platform documents folder: "database.db" and the one-level
// picture folder "img/".
class V1DatabaseManager {
public:
  // The table the reader expects: one row per recipe, columns named by the sync keys.
  static inline const QString kRecipeTable = QStringLiteral("recipe");

  explicit V1DatabaseManager(QString rootPath);
  ~V1DatabaseManager();

  [[nodiscard]] const QString& rootPath() const { return m_root; }
  [[nodiscard]] QString dbPath() const { return m_root + u"/database.db"; }
  [[nodiscard]] QString imgRootPath() const { return m_root + u"/img/"; }
  [[nodiscard]] QString userTextPath() const { return m_root + u"/user.json"; }
  [[nodiscard]] bool dbExists() const;

  // Opens the database read-only; SQLite::Exception when it cannot.
  void initDB();
  // Every recipe converted to the database form. V1NoDataError without the recipe table;
  // a row that cannot be read or converted fails the whole read.
  V1AllDataInfo getAllData();

  // Copies the regular files of the picture folder into target (created when missing),
  // replacing files of the same name; other entries and names that are not plain file
  // names are skipped. Gives the names copied. FileSystemError when a copy fails.
  QSet<QString> migrationImageToNewFile(const QString& target) const;

private:
  QString m_root;
  std::unique_ptr<SQLite::Database> m_db;
};
