#pragma once

#include "data/db/base_dao.h"
#include "data/db/read_parts.h"
#include "data/db/recipe_search.h"
#include "data/info/plan_condition_info.h"
#include "data/info/recipe_info.h"
#include "data/info/show_recipe_info.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

template <> struct RecordRow<RecipeInfo> {
  using Row = RecipeTableData;
  static constexpr DelType kKind = DelType::recipe;
  // Re-encodes the step text from the step list, in the caller's record too.
  static Row toRow(RecipeInfo& r) { return r.toRecipeTableData(); }
  static RecipeInfo fromRow(const Row& row) { return RecipeInfo::tableData(row); }
  static std::optional<RecipeReceive> plainReceive(const Row& row) { return RecipeInfo::plainReceive(row); }
};

// The kinds of recipe field that a save names; the recipe state holder turns them into the
// partial row handed to updateRecipeFields.
enum class RecipeFieldUpdateType { recipeName, coverUri, recipeDescription, people, foodList, stepList, originUri };

// Recipes: whole and display reads, stamped writes, field updates, the delete cascade with
// notes and links, pictures still to upload, unit suggestions and list combining.
class RecipeDao : public BaseDao<RecipeInfo> {
public:
  using BaseDao::BaseDao;

  // With details, also the notes (newest first) and the tags.
  std::optional<RecipeInfo> queryBean(const QString& uid, bool withDetails = false);
  QList<RecipeInfo> queryBeans(const QStringList& uids);
  std::optional<RecipeInfo> queryShowRecipe(const QString& uid);
  // None for an empty list; else the recipes found, last opened first.
  std::optional<QList<RecipeInfo>> queryShowRecipeList(const QStringList& uids);
  // Every recipe's display row, last opened first (ties in table order).
  QList<ShowRecipeInfo> queryAllShowRecipe();
  // The same rows, each made once where it is read: a large table is read in rowid ranges
  // at once (parts of at least rowsPerPart rows; one part for 0) and joined in table order.
  QList<std::shared_ptr<ShowRecipeInfo>> queryAllShowRecipeShared(qint64 rowsPerPart = ReadParts::kRowsPerPart);
  // The same over a snapshot's connections (a read through DbReader).
  static QList<std::shared_ptr<ShowRecipeInfo>> queryAllShowRecipeShared(ReadSnapshot& on,
                                                                         qint64 rowsPerPart = ReadParts::kRowsPerPart);
  // Every stored recipe-tag link matched to display rows by uid in one read.
  struct ShowRowTagLinks {
    // The distinct tag ids the matched links name.
    QStringList tagIds;
    // (row, place in tagIds) per matched link, as stored (repeats kept). Rows that share a
    // uid get their links on the first of them.
    std::vector<std::pair<qsizetype, qsizetype>> links;
    // Per row: the first row with the same uid.
    std::vector<qsizetype> headOf;
  };
  // A large link table is read in parts at once, as queryAllShowRecipeShared reads.
  ShowRowTagLinks queryShowRowTagLinks(qsizetype rowCount, const std::function<const QString&(qsizetype)>& idOf,
                                       qint64 rowsPerPart = ReadParts::kRowsPerPart);
  static ShowRowTagLinks queryShowRowTagLinks(ReadSnapshot& on, qsizetype rowCount,
                                              const std::function<const QString&(qsizetype)>& idOf,
                                              qint64 rowsPerPart = ReadParts::kRowsPerPart);
  qint64 queryAllBeanCount();
  bool isExist(const QString& uid);
  bool checkIfIdExists(const QString& uid) { return isExist(uid); }
  QList<RecipeInfo> getNoUploadImageList();
  // Units used with exactly this ingredient name across the stored recipes, most used first.
  QList<std::pair<QString, qint64>> queryFoodUnit(const QString& name);
  static QList<RecipeInfo> combineRecipeList(CombineType combine, const QList<QList<RecipeInfo>>& lists);

  // Deletes the recipe with its notes and links in one transaction; with the flag on, all
  // tombstones (recipe, notes, links) share one usn and time.
  void delBean(const QString& uid, bool stamp = true) override;

  // Partial writes: the present columns plus a fresh stamp (any stamp given is replaced).
  void updateRecipeFields(const QString& uid, RecipeTableCompanion fields);
  void updateRecipeTodoTime(const QString& uid, std::optional<MicroTime> time);
  // Never stamped: the pinyin key and the last-opened time are not uploaded on their own.
  void updateRecipePinyin(const QString& uid, const QString& pinyin);
  void updateRecipeLastCheckTime(const QString& uid, MicroTime time);

  // The recipe search (data/db/search): grouped by where the words were found, or one list.
  RecipeSearchGroups searchRecipeType(const QStringList& words) { return RecipeSearch(m_db).searchRecipeType(words); }
  RecipeSearchGroups searchRecipe(const QStringList& words, bool isAllLoad = false) {
    return RecipeSearch(m_db).searchRecipe(words, isAllLoad);
  }
  QList<RecipeInfo> searchRecipeTypeList(const QStringList& words, RecipeSearchType type, bool isLoad = false) {
    return RecipeSearch(m_db).searchRecipeTypeList(words, type, isLoad);
  }

  // The partial row that a save of these fields of the record writes.
  static RecipeTableCompanion fieldsCompanion(RecipeInfo& recipe, const QList<RecipeFieldUpdateType>& types);

private:
  // The display columns of the rows matching `where`, in row order.
  void readShow(const QString& where, const std::vector<SqlValue>& binds,
                const std::function<void(RecipeTableData&)>& onRow);
  // The same rows as they stand in the statement, for a reader that takes the columns itself.
  void readShowStatement(const QString& where, const std::vector<SqlValue>& binds,
                         const std::function<void(SQLite::Statement&)>& onRow);
  static void readShowStatement(MyDatabase& db, const QString& where, const std::vector<SqlValue>& binds,
                                const std::function<void(SQLite::Statement&)>& onRow);
  std::vector<RecipeInfo> selectShow(const QString& where, const std::vector<SqlValue>& binds);
  // The reads above over the given ranges of their table, each over a connection of `on`.
  static QList<std::shared_ptr<ShowRecipeInfo>> showRowsIn(ReadSnapshot& on, const std::vector<ReadParts::Range>& ranges);
  static ShowRowTagLinks tagLinksIn(ReadSnapshot& on, const std::vector<ReadParts::Range>& ranges,
                                    std::size_t uidParts, qsizetype rowCount,
                                    const std::function<const QString&(qsizetype)>& idOf);
};
