#pragma once

#include "data/db/my_database.h"
#include "functionality/share/i_share_recipe_store.h"
#include "sync/usn_source.h"

#include <QString>

#include <memory>
#include <stdexcept>

// A failure the tool reports to its user as it stands.
class ToolError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// The platform documents folder for a data folder: its "Documents" subfolder when there is
// one (the layout sync_client writes: DIR/Documents/Savorlark/<user id>/db.sqlite), else the
// folder itself, or the parent of a data folder that is the "Savorlark" folder.
QString documentsRootFor(const QString& dataDir);
// The user folder of a data folder: a folder of AppFileManager's documents path that holds
// a database. Exactly one must exist. This is the one place that knows the data folder's
// layout.
QString locateUserFolder(const QString& dataDir);

// The usn counter of the user row, as the signed-in session keeps it: the stored local
// maximum while it is above the server's, else the server's + 1, written back.
class UserRowUsnSource : public IUsnSource {
public:
  UserRowUsnSource(MyDatabase& db, qint64 userId) : m_db(db), m_userId(userId) {}
  qint64 nextUsn() override;

private:
  MyDatabase& m_db;
  qint64 m_userId;
};

// The recipe state holder's storage side, straight over the DAOs: new recipes are stamped
// and inserted with no tag links, in one transaction.
class DaoRecipeStore : public IShareRecipeStore {
public:
  explicit DaoRecipeStore(MyDatabase& db) : m_db(db) {}
  QCoro::Task<void> insertRecipes(QList<RecipeInfo> recipes) override;
  [[nodiscard]] QStringList allRecipeIds() const override;
  [[nodiscard]] QStringList recipeIdsNamed(const QString& name) const override;
  QCoro::Task<QList<RecipeInfo>> getRecipes(QStringList uids) override;

private:
  MyDatabase& m_db;
};

// Opens the one user of a data folder: platform folders pointed at it (with a private
// temporary folder), the user's folders, database and the share services registered.
class RecipeFileSession {
public:
  RecipeFileSession(const QString& dataDir, const QString& temporaryDir);
  ~RecipeFileSession();
  MyDatabase& db() { return *m_db; }

private:
  std::unique_ptr<MyDatabase> m_db;
};
