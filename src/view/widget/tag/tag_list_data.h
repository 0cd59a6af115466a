#pragma once

#include "data/info/tag_info.h"

#include <QList>
#include <QString>

#include <optional>

// The kind of one group of a tag list.
enum class TagShowWidgetType { tags, tagAndSon };

// One group of a tag list: a run of childless tags, or one tag with its children.
struct TagShowWidgetInfo {
  QList<TagInfo> tagList;
  std::optional<TagInfo> parentTag;
  TagShowWidgetType groupType = TagShowWidgetType::tags;
};

// Grouping and count display of the tag chips and tag lists.
namespace tag_list_data {

// Each tag with children is a group of its own; a run of childless tags between them is one.
QList<TagShowWidgetInfo> getTagListData(const QList<TagInfo>& tagList);
// The number of groups getTagListData makes, without building them.
int getTagListCount(const QList<TagInfo>& tagList);
// The count text of a tag: its recipe count, or "null" when it was never counted.
QString countText(const TagInfo& tag);
// Whether a chip shows its count: a real, non-zero count text and the preference (or the
// chip's own override when given).
bool isCountShown(const QString& countText, std::optional<bool> isShowCount, bool preferenceShowCount);
// The widest a chip's name may be: maxWidth when given, else window width − 80 but at least 100.
double nameMaxWidth(std::optional<double> maxWidth, double windowWidth);

}  // namespace tag_list_data
