#include "data/db/recipe_tag_link_table_dao.h"

using namespace Qt::StringLiterals;

QList<RecipeTagLinkInfo> RecipeTagLinkTableDao::queryAllBean() {
  QList<RecipeTagLinkInfo> out;
  for (const auto& row : m_table.select()) out << RecipeTagLinkInfo::tableData(row);
  return out;
}

void RecipeTagLinkTableDao::delByLinkTableIds(const QString& recipeId, const QString& tagId) {
  for (const auto& row : m_table.select(RowMap::quotedColumn(&RecipeTagLinkTableData::recipeId) + u" = ? AND "_s +
                                            RowMap::quotedColumn(&RecipeTagLinkTableData::tagId) + u" = ?"_s,
                                        {recipeId, tagId}))
    delBean(row.uid, true);
}
