#pragma once

#include "data/db/base_dao.h"
#include "data/info/recipe_tag_link_info.h"

#include <QPair>

template <> struct RecordRow<RecipeTagLinkInfo> {
  using Row = RecipeTagLinkTableData;
  static constexpr DelType kKind = DelType::recipeTagLink;
  static Row toRow(const RecipeTagLinkInfo& r) { return r.toTabData(); }
  static RecipeTagLinkInfo fromRow(const Row& row) { return RecipeTagLinkInfo::tableData(row); }
};

// The links between recipes and tags.
class RecipeTagLinkTableDao : public BaseDao<RecipeTagLinkInfo> {
public:
  using BaseDao::BaseDao;

  QList<RecipeTagLinkInfo> queryAllBean();
  // The recipe and tag ids of every link, in the order queryAllBean gives them: the two
  // columns alone, for loads that group all links.
  QList<QPair<QString, QString>> queryAllRecipeTagIds();
  // Removes every link of that recipe and tag, each with its own tombstone.
  void delByLinkTableIds(const QString& recipeId, const QString& tagId);
};
