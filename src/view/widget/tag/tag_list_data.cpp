/*
 * Splits a flat tag list into display groups and decides how a chip's count and name width are
 * shown. getTagListData and getTagListCount walk the list by the same rule, so a change to the
 * grouping must be made in both.
 */
#include "tag_list_data.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace tag_list_data {

namespace {
// An unset child list and an empty one both count as childless.
bool hasChildren(const TagInfo& tag) { return tag.sonTagList && !tag.sonTagList->isEmpty(); }
}  // namespace

QList<TagShowWidgetInfo> getTagListData(const QList<TagInfo>& tagList) {
  QList<TagShowWidgetInfo> groups;
  bool previousChildless = false;
  for (const TagInfo& tag : tagList) {
    if (hasChildren(tag)) {
      groups.append({{}, tag, TagShowWidgetType::tagAndSon});
      previousChildless = false;
      continue;
    }
    // True only right after a group of childless tags was appended, so last() exists and has no
    // parent. Tags A, B, C with children, D give the groups [A, B], [C], [D].
    if (previousChildless) {
      groups.last().tagList.append(tag);
    } else {
      groups.append({{tag}, std::nullopt, TagShowWidgetType::tags});
    }
    previousChildless = true;
  }
  return groups;
}

int getTagListCount(const QList<TagInfo>& tagList) {
  int count = 0;
  bool previousChildless = false;
  for (const TagInfo& tag : tagList) {
    const bool childless = !hasChildren(tag);
    if (!childless || !previousChildless) ++count;
    previousChildless = childless;
  }
  return count;
}

QString countText(const TagInfo& tag) { return tag.recipeCount ? QString::number(*tag.recipeCount) : u"null"_s; }

bool isCountShown(const QString& countText, std::optional<bool> isShowCount, bool preferenceShowCount) {
  if (countText.isEmpty() || countText == u"null"_s || countText == u"0"_s) return false;
  return isShowCount.value_or(preferenceShowCount);
}

double nameMaxWidth(std::optional<double> maxWidth, double windowWidth) {
  if (maxWidth) return *maxWidth;
  // A window 360 wide gives 280; one 150 wide gives 100, not 70.
  return std::max(100.0, windowWidth - 80);
}

}  // namespace tag_list_data
