/*
 * Carries a tag between its wire form, its table row and its form in memory, and puts tags in
 * order. The conversions copy field by field, and the lists and count held only in memory stay
 * unset when a tag is read from either stored form. Sort keys are texts holding numbers, so
 * ordering converts them first: to doubles among siblings and for a new key, to exact rationals
 * for the order of the whole tree.
 */
#include "data/info/tag_info.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

OrderedJson TagReceive::toJson() const {
  OrderedJson obj = OrderedJson::object();
  writeBase(obj);
  Json::put(obj, "tagName", tagName);
  Json::putOpt(obj, "parentId", parentId);
  Json::put(obj, "level", level);
  Json::put(obj, "index", index);
  return obj;
}

TagReceive TagReceive::fromJson(const OrderedJson& obj) {
  TagReceive r;
  // The cast assigns only the base part, so the shared sync fields are filled in one step and the
  // tag's own fields follow.
  static_cast<ReceiveBaseInfo&>(r) = readBase(obj);
  r.tagName = Json::requireString(obj, "tagName");
  r.parentId = Json::optString(obj, "parentId");
  r.level = Json::requireInt(obj, "level");
  r.index = Json::requireString(obj, "index");
  return r;
}

TagInfo TagInfo::receive(const TagReceive& wire) {
  TagInfo tag;
  tag.setSyncFields(SyncNetInfo::fromWire(wire));
  tag.level = wire.level;
  tag.tagName = wire.tagName;
  tag.parentId = wire.parentId;
  tag.index = wire.index;
  return tag;
}

TagInfo TagInfo::tableData(const TagTableData& row) {
  TagInfo tag;
  tag.uid = row.uid;
  tag.usn = row.usn;
  tag.updateTime = row.updateTime;
  tag.index = row.index;
  tag.tagName = row.tagName;
  tag.parentId = row.parentId;
  tag.level = row.level;
  return tag;
}

TagInfo TagInfo::newData(const QString& tagName, const QString& index, qint64 level,
                         const std::optional<QString>& parentId) {
  TagInfo tag;
  tag.setSyncFields(SyncNetInfo::fresh());
  tag.tagName = tagName;
  tag.index = index;
  tag.level = level;
  tag.parentId = parentId;
  return tag;
}

TagReceive TagInfo::toReceive() const {
  TagReceive r;
  static_cast<ReceiveBaseInfo&>(r) = toWireBase();
  r.tagName = tagName;
  r.parentId = parentId;
  r.level = level;
  // The wire form has no absent key: a tag without one goes out with an empty text, which reads
  // back as a present but empty key.
  r.index = index.value_or(QString());
  return r;
}

TagTableData TagInfo::toTabData() const {
  // Positional initialisation: the values must stay in the order in which TagTableData declares
  // its fields.
  return {uid, usn, updateTime, index.value_or(QString()), tagName, parentId, level};
}

void TagInfo::copyVal(const TagInfo& src) {
  level = src.level;
  tagName = src.tagName;
  parentId = src.parentId;
  sonTagList = src.sonTagList;
  // Copies the pointer, not the list, so both tags share one recipe list afterwards; the child
  // tags above are copied as values.
  recipeList = src.recipeList;
  index = src.index;
  recipeCount = src.recipeCount;
}

namespace {
double keyAsDouble(const std::optional<QString>& key) { return key ? key->toDouble() : 0.0; }
}  // namespace

void TagInfo::addSortSonTag(const TagInfo& child) {
  if (!sonTagList) {
    sonTagList = QList<TagInfo>{child};
    return;
  }
  sonTagList->append(child);
  // The sort is stable, so a new child lands behind siblings with an equal key.
  std::stable_sort(sonTagList->begin(), sonTagList->end(),
                   [](const TagInfo& a, const TagInfo& b) { return keyAsDouble(a.index) < keyAsDouble(b.index); });
}

QString TagInfo::getLastSortIndex(const QList<TagInfo>& tags) {
  double largest = 0.0;
  for (const auto& t : tags) largest = std::max(largest, keyAsDouble(t.index));
  // Keys "100" and "250.7" give 350.7, hence "350"; an empty list gives "100".
  return QString::number(static_cast<qint64>(std::trunc(largest + 100)));
}

int TagInfo::planInfoCompare(const TagInfo& a, const TagInfo& b, const ParentIndexLookup& parentIndex) {
  // An absent key sorts first; "0" is the number 0, which a renumbered list starts with.
  static const mpq_class kSmallest = SortInfo::d(u"-999999999999999999"_s);
  const auto value = [](const std::optional<QString>& key) { return !key ? kSmallest : SortInfo::d(*key); };
  // A child borrows its parent's key here, which keeps it next to the parent. Without a parent id,
  // a lookup or a found parent it has no primary key and sorts to the front.
  const auto primary = [&](const TagInfo& t) -> std::optional<QString> {
    if (t.level == 0) return t.index;
    if (!t.parentId || !parentIndex) return std::nullopt;
    return parentIndex(*t.parentId);
  };
  // A top-level tag has no secondary key and so precedes its own children: with key "200" it
  // compares as (200, smallest), its child with key "5" as (200, 5), and the next top-level tag
  // "300" follows both.
  const auto secondary = [](const TagInfo& t) -> std::optional<QString> {
    return t.level == 0 ? std::nullopt : t.index;
  };
  const int byPrimary = cmp(value(primary(a)), value(primary(b)));
  if (byPrimary != 0) return byPrimary > 0 ? 1 : -1;
  const int bySecondary = cmp(value(secondary(a)), value(secondary(b)));
  return bySecondary == 0 ? 0 : (bySecondary > 0 ? 1 : -1);
}
