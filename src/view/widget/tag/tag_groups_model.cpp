/*
 * Turns a tag list into rows of chip groups that QML reads through three roles. Input comes as
 * TagInfo lists through setTags, or as nested maps that setTagTree converts first and then hands
 * to setTags. The grouping is done by tag_list_data, while the chip maps are built from the stored
 * group at each read of a role, against the selection kept in m_selected. The static helpers
 * translate QML's plain numbers into the optionals tag_list_data takes.
 */
#include "tag_groups_model.h"

#include <QVariantMap>

using namespace Qt::StringLiterals;

namespace {
QVariantMap chip(const TagInfo& tag, const QSet<QString>& selected) {
  return {{u"uid"_s, tag.uid},
          {u"name"_s, tag.tagName},
          {u"countText"_s, tag_list_data::countText(tag)},
          {u"isSelect"_s, selected.contains(tag.uid)}};
}
}  // namespace

TagGroupsModel::TagGroupsModel(QObject* parent)
    : ValueListModel<TagShowWidgetInfo>(
          {{"groupType",
            [](const TagShowWidgetInfo& g) {
              return QVariant(g.groupType == TagShowWidgetType::tags ? u"tags"_s : u"tagAndSon"_s);
            }},
           {"parentChip",
            [this](const TagShowWidgetInfo& g) {
              return g.parentTag ? QVariant(chip(*g.parentTag, m_selected)) : QVariant(QVariantMap());
            }},
           {"chips",
            [this](const TagShowWidgetInfo& g) {
              QVariantList chips;
              // A tagAndSon group has an empty tagList, so its chips come from the parent's
              // children.
              const QList<TagInfo>& tags = g.parentTag ? g.parentTag->sonTagList.value_or(QList<TagInfo>()) : g.tagList;
              for (const TagInfo& tag : tags) chips.append(chip(tag, m_selected));
              return QVariant(chips);
            }}},
          parent) {}

void TagGroupsModel::setTags(const QList<TagInfo>& tags, const QSet<QString>& selected) {
  // Set before the rows, because the role functions read m_selected through this: whoever reads a
  // role during setRows must meet the new selection.
  m_selected = selected;
  setRows(tag_list_data::getTagListData(tags));
}

namespace {
TagInfo tagFromMap(const QVariantMap& map) {
  TagInfo tag;
  tag.uid = map.value(u"uid"_s).toString();
  tag.tagName = map.value(u"name"_s).toString();
  // Without a "count" key recipeCount stays unset and the count text becomes "null", which
  // isCountShown hides.
  if (map.contains(u"count"_s)) tag.recipeCount = map.value(u"count"_s).toLongLong();
  const QVariantList children = map.value(u"children"_s).toList();
  if (!children.isEmpty()) {
    QList<TagInfo> sons;
    for (const QVariant& child : children) sons.append(tagFromMap(child.toMap()));
    tag.sonTagList = sons;
  }
  return tag;
}
}  // namespace

void TagGroupsModel::setTagTree(const QVariantList& tree, const QStringList& selected) {
  QList<TagInfo> tags;
  for (const QVariant& value : tree) tags.append(tagFromMap(value.toMap()));
  setTags(tags, QSet<QString>(selected.begin(), selected.end()));
}

bool TagGroupsModel::isCountShown(const QString& countText, int isShowCount, bool preference) {
  // -1 leaves the choice to the preference; 1 gives true, and 0 or a number above 1 gives false.
  return tag_list_data::isCountShown(countText, isShowCount < 0 ? std::nullopt : std::optional<bool>(isShowCount == 1),
                                     preference);
}

double TagGroupsModel::nameMaxWidth(double maxWidth, double windowWidth) {
  // A maxWidth of 0 or less means none given, so the window's width decides.
  return tag_list_data::nameMaxWidth(maxWidth > 0 ? std::optional<double>(maxWidth) : std::nullopt, windowWidth);
}
