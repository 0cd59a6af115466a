/*
 * Reads and removes the links between recipes and tags: whole records and deletes go through the
 * inherited table access, while the load of bare id pairs prepares its own two-column statement
 * and turns SQLiteCpp's exception into DatabaseError itself.
 */
#include "data/db/recipe_tag_link_table_dao.h"

#include "data/db/db_error.h"

#include <SQLiteCpp/Exception.h>

using namespace Qt::StringLiterals;

QList<RecipeTagLinkInfo> RecipeTagLinkTableDao::queryAllBean() {
  QList<RecipeTagLinkInfo> out;
  for (const auto& row : m_table.select()) out << RecipeTagLinkInfo::tableData(row);
  return out;
}

QList<QPair<QString, QString>> RecipeTagLinkTableDao::queryAllRecipeTagIds() {
  using L = RecipeTagLinkTableData;
  using Ids = RowMap::Projection<L, &L::recipeId, &L::tagId>;
  QList<QPair<QString, QString>> out;
  try {
    auto st = m_db.prepare(u"SELECT "_s + Ids::columnList() + u" FROM "_s + TableAccess<L>::name());
    while (st->executeStep()) {
      L row;
      Ids::read(*st, row);
      out.append({std::move(row.recipeId), std::move(row.tagId)});
    }
  } catch (const SQLite::Exception& e) {
    throw DatabaseError(e.what(), e.getErrorCode());
  }
  return out;
}

void RecipeTagLinkTableDao::delByLinkTableIds(const QString& recipeId, const QString& tagId) {
  // The pair is not taken as unique: two links with the same recipe and tag are two rows here, and
  // each is deleted by its own uid.
  for (const auto& row : m_table.select(RowMap::quotedColumn(&RecipeTagLinkTableData::recipeId) + u" = ? AND "_s +
                                            RowMap::quotedColumn(&RecipeTagLinkTableData::tagId) + u" = ?"_s,
                                        {recipeId, tagId}))
    delBean(row.uid, true);
}
