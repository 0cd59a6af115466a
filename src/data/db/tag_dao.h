#pragma once

#include "data/db/base_dao.h"
#include "data/info/tag_info.h"

template <> struct RecordRow<TagInfo> {
  using Row = TagTableData;
  static constexpr DelType kKind = DelType::tag;
  static Row toRow(const TagInfo& r) { return r.toTabData(); }
  static TagInfo fromRow(const Row& row) { return TagInfo::tableData(row); }
};

// The two-level tag tree: loading with repair of orphans, and the delete cascade.
class TagDao : public BaseDao<TagInfo> {
public:
  using BaseDao::BaseDao;

  // The top tags with their children, in order-key order; none when there are no tags.
  // Orphaned children are promoted to top tags and saved stamped.
  std::optional<QList<TagInfo>> queryAllTag();
  std::optional<TagInfo> getTag(const QString& uid, bool isLoadRecipe = false, bool isLoadAddSon = false);
  std::optional<TagInfo> queryBean(const QString& uid, bool isLoadRecipe = false);
  QList<TagInfo> querySonList(const QString& uid);
  QStringList queryRecipeTagUidList(const QString& recipeId);
  QList<TagInfo> queryBeansByRecipeId(const QString& recipeId);
  // Deletes the tag, every tag below it and their links in one transaction; with the flag
  // on, tombstones for all of them share one usn and time.
  void delBean(const QString& uid, bool stamp = true) override;
};
