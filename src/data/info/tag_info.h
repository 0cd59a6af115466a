#pragma once

#include "base/util/sort_info.h"
#include "data/info/sync_net_info.h"
#include "data/info/table_rows.h"

#include <QList>

#include <functional>
#include <memory>
#include <optional>

class RecipeInfo;

// Wire form of a tag.
struct TagReceive : ReceiveBaseInfo {
  QString tagName;
  std::optional<QString> parentId;
  qint64 level = 0;
  QString index;

  [[nodiscard]] OrderedJson toJson() const;
  static TagReceive fromJson(const OrderedJson& obj);
};

// A tag of the two-level tag tree; an ordered record among its siblings.
class TagInfo : public SyncNetInfo, public SortInfo {
public:
  qint64 level = 0;
  QString tagName;
  std::optional<QString> parentId;
  // Filled when the tree is built; memory only.
  std::optional<QList<TagInfo>> sonTagList;
  // The light display recipes filed under the tag, when loaded with them; memory only.
  std::shared_ptr<QList<RecipeInfo>> recipeList;
  std::optional<qint64> recipeCount;

  // The index of a loaded tag by uid, or none when no loaded tag has it.
  using ParentIndexLookup = std::function<std::optional<QString>(const QString& parentId)>;

  static TagInfo receive(const TagReceive& wire);
  static TagInfo tableData(const TagTableData& row);
  // SessionStateError without a signed-in user.
  static TagInfo newData(const QString& tagName, const QString& index, qint64 level,
                         const std::optional<QString>& parentId = std::nullopt);
  [[nodiscard]] TagReceive toReceive() const;
  [[nodiscard]] TagTableData toTabData() const;

  // Takes over src's content; uid, usn and updateTime stay.
  void copyVal(const TagInfo& src);
  // Appends the child and keeps the children in ascending key order (keys read as doubles).
  void addSortSonTag(const TagInfo& child);
  // The add-tag dialog's key: the largest key (read as a double, at least 0) plus 100, truncated.
  static QString getLastSortIndex(const QList<TagInfo>& tags);
  // Tree order of a flat list: each top-level tag directly followed by its children, both in
  // key order. -1, 0 or 1.
  static int planInfoCompare(const TagInfo& a, const TagInfo& b, const ParentIndexLookup& parentIndex);
};
