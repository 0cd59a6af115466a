/*
 * Decides what the tag dialogs and menus say and do, and fills in a ready-made tag set for a
 * language. Checking and changing are separate steps: the check methods return a message or an
 * empty string, and the add and rename methods do not repeat those checks, so the caller runs them
 * first. The tags live in the tag controller, which carries out the changes; this class holds only
 * references to it and to the recipe controller, so both must outlive it. Entries that take a uid
 * or an int kind resolve it and hand over to the typed methods.
 */
#include "controller/tag_dialog_logic.h"

#include "app/i18n/language_info.h"
#include "controller/recipe_controller.h"
#include "data/info/info_tr.h"
#include "data/settings/no_sql_data.h"

using namespace Qt::StringLiterals;

TagDialogLogic::TagDialogLogic(TagController& tags, RecipeController& recipes, QObject* parent)
    : QObject(parent), m_tags(tags), m_recipes(recipes) {}

// A child whose parent name is empty falls back to the general title, so the quotes never appear
// around nothing.
QString TagDialogLogic::addDialogTitle(AddTagType kind, const QString& parentName) {
  if (kind == AddTagType::TAG_SON && !parentName.isEmpty())
    return infoTr(u"添加到「%s」"_s).replace(u"%s"_s, parentName);
  return infoTr(u"添加分类"_s);
}

QString TagDialogLogic::checkAddTagName(const QString& text) const {
  // size() counts UTF-16 units: 50 plain letters pass, 51 are refused, and an emoji stored as a
  // surrogate pair uses up two.
  if (text.size() > kMaxNameLength) return infoTr(u"最大长度为50"_s);
  // Only top tags are compared here: a top tag may share a child tag's name.
  for (const auto& top : m_tags.tagList())
    if (top.tagName == text) return infoTr(u"分类名已存在"_s);
  return {};
}

TagInfo TagDialogLogic::addTagFromDialog(AddTagType kind, const QString& text, const QString& parentId) {
  TagInfo tag;
  if (kind == AddTagType::TAG_SON) {
    // Stays unset when no top tag has parentId or the parent holds no child list; value_or then
    // supplies an empty list, so the sort index is worked out as for a first child.
    std::optional<QList<TagInfo>> children;
    for (const auto& top : m_tags.tagList())
      if (top.uid == parentId) children = top.sonTagList;
    tag = TagInfo::newData(text, TagInfo::getLastSortIndex(children.value_or(QList<TagInfo>())), 1, parentId);
  } else {
    tag = TagInfo::newData(text, TagInfo::getLastSortIndex(m_tags.tagList()), 0);
  }
  m_tags.addTag(tag, kind);
  return tag;
}

QString TagDialogLogic::checkRenameTagName(const QString& text) const {
  if (text.isEmpty()) return infoTr(u"内容为空"_s);
  if (text.size() > kMaxNameLength) return infoTr(u"最大长度为50"_s);
  // Any tag, the renamed one included: keeping the old name is refused as existing.
  if (m_tags.isAlready(text)) return infoTr(u"分类名已存在"_s);
  return {};
}

QString TagDialogLogic::renameTag(const QString& tagUid, const QString& text) {
  TagInfo* held = m_tags.tagFirstWhereOrNull([&](const TagInfo& t) { return t.uid == tagUid; });
  // An empty text here means the tag is gone and nothing was renamed; only the path through
  // updateTag gives the success text.
  if (!held) return {};
  // The name is changed on a copy, so the controller learns of it through updateTag and not by a
  // silent edit of its held tag.
  TagInfo changed = *held;
  changed.tagName = text;
  m_tags.updateTag(changed);
  return infoTr(u"重命名成功"_s);
}

QStringList TagDialogLogic::tagMenuItems(const TagInfo& tag) {
  QStringList items;
  // Only a top tag can take children, so level 0 gives four items and a child tag three.
  if (tag.level == 0) items << infoTr(u"添加子分类"_s);
  items << infoTr(u"重命名"_s) << infoTr(u"排序"_s) << infoTr(u"删除"_s);
  return items;
}

void TagDialogLogic::afterTagSort() { m_recipes.load(); }

void TagDialogLogic::deleteTagWithChildren(const TagInfo& tag) {
  // Copied because the reference may point at a tag the controller itself holds, as when
  // deleteTagOf passes one; the child loop still reads it after delTag has run.
  const TagInfo removed = tag;
  m_tags.delTag(removed);
  // Their rows and links went with the parent; this drops their map entries.
  if (removed.sonTagList)
    for (const auto& child : *removed.sonTagList) m_tags.delTag(child);
  // Comes last, so the untagged recipes are loaded after the tag and its children are gone.
  m_recipes.loadNoTagList();
}

// The names are literals fixed per language; only the seasoning tag goes through infoTr and
// follows the current translation. List order matters, since addRecommendedSet adds the tags in
// this order.
QList<TagDialogLogic::RecommendedTag> TagDialogLogic::recommendedSet(LanguageType language) {
  const QString seasoning = infoTr(u"🧂调料"_s);
  switch (language) {
  case LanguageType::jp:
    return {{u"朝食"_s, {u"🍚米物"_s, u"🥖パン"_s, u"🍳卵料理"_s, u"🍢和食"_s}},
            {u"昼食・夕食"_s,
             {u"🍛ごはんもの"_s, u"🐟魚介"_s, u"🥩お肉"_s, u"🥕野菜"_s, u"🥚たまご"_s,
              u"🥘大豆加工品"_s, u"🥗サラダ"_s, u"🍜麺類"_s, u"🍱弁当"_s, u"🍲スープ・汁物"_s}},
            {u"おやつ"_s, {u"🍰ケーキ"_s, u"🍮デザート"_s, u"🍘スナック"_s}},
            {u"飲み物"_s, {u"🍵お茶"_s, u"☕コーヒー"_s, u"🍶お酒"_s}},
            {seasoning, {}}};
  case LanguageType::zhSC:
    return {{u"早餐"_s, {u"🍝米面主食"_s, u"🥛汤水饮料"_s, u"🍳肉蛋"_s}},
            {u"午餐晚餐"_s,
             {u"🍛一人食"_s, u"🥩荤菜"_s, u"🐟海鲜"_s, u"🥚蛋"_s, u"🍆素菜"_s, u"🥬绿叶"_s, u"🍲汤水"_s,
              u"🥗凉菜"_s, u"💭蒸菜"_s}},
            {u"休闲食品"_s, {u"🍰烘焙"_s, u"🍮甜品"_s, u"🍹饮料"_s, u"🍟零食"_s}},
            {seasoning, {}},
            {u"其他"_s, {}}};
  case LanguageType::zhTC:
  case LanguageType::zhTcHk:
    return {
        {u"早餐"_s, {u"🥪輕食"_s, u"🍜傳統早餐"_s, u"🍳肉蛋"_s}},
        {u"午餐晚餐"_s,
         {u"🍚飯類"_s, u"🍝面類"_s, u"🥦蔬菜"_s, u"🍖肉類"_s, u"🐟魚類"_s, u"🥚蛋"_s, u"🍲湯"_s, u"🥗涼拌"_s}},
        {u"小食"_s, {u"🍢小吃"_s, u"🍰甜點"_s}},
        {u"飲品"_s, {u"🍵茶飲"_s, u"🍊鮮果汁"_s, u"🥤健康飲品"_s}},
        {seasoning, {}}};
  // Any language without its own case gets the English set.
  default:
    return {{u"Quick Bites"_s, {u"🍝 Pasta"_s, u"🥪 Sandwiches & Wraps"_s, u"🍖 Quick Meals"_s}},
            {u"Breakfast"_s, {u"🥐Baked Goods"_s, u"🍳Eggs & Dairy"_s, u"🍓Fruits & Vegetables"_s, u"🥓Meats"_s}},
            {u"Lunch & Dinner"_s, {u"🍔Main Dishes"_s, u"🥗Salads"_s, u"🥘Soups & Stews"_s, u"🌮Sides"_s}},
            {u"Baking"_s, {u"🥖 Bread"_s, u"🍰 Cake"_s, u"🍪 Cookies"_s, u"🍕 Pizza"_s, u"🥧 Tartes"_s}},
            {u"Beverages"_s, {u"🍵Teas & Coffees"_s, u"🍹Juices & Smoothies"_s, u"🍾Alcoholic Drinks"_s}},
            {seasoning, {}}};
  }
}

void TagDialogLogic::addRecommendedSet(LanguageType language) {
  for (const auto& set : recommendedSet(language)) {
    // The tag list is read again on each round, so the index can take account of the tags added in
    // earlier rounds.
    TagInfo top = TagInfo::newData(set.name, SortInfo::getLastSortIndex(m_tags.tagList()), 0);
    m_tags.addTag(top, AddTagType::TAG);
    for (const auto& childName : set.children) {
      // The parent is looked up by uid before each child, so the sort index is based on its
      // current child list and not on one taken before the loop.
      std::optional<QList<TagInfo>> children;
      for (const auto& t : m_tags.tagList())
        if (t.uid == top.uid) children = t.sonTagList;
      TagInfo child =
          TagInfo::newData(childName, SortInfo::getLastSortIndex(children.value_or(QList<TagInfo>())), 1, top.uid);
      m_tags.addTag(child, AddTagType::TAG_SON);
    }
  }
}

QStringList TagDialogLogic::tagMenuItemsOf(const QString& uid) const {
  const TagInfo* tag = m_tags.getTagPrioritizeMemory(uid);
  return tag ? tagMenuItems(*tag) : QStringList();
}

QString TagDialogLogic::tagNameOf(const QString& uid) const {
  const TagInfo* tag = m_tags.getTagPrioritizeMemory(uid);
  return tag ? tag->tagName : QString();
}

QString TagDialogLogic::addTagTitle(int kind, const QString& parentName) const {
  // Any kind other than 1 counts as a top tag; addTagNamed maps it the same way.
  return addDialogTitle(kind == 1 ? AddTagType::TAG_SON : AddTagType::TAG, parentName);
}

void TagDialogLogic::addTagNamed(int kind, const QString& text, const QString& parentId) {
  addTagFromDialog(kind == 1 ? AddTagType::TAG_SON : AddTagType::TAG, text, parentId);
}

void TagDialogLogic::deleteTagOf(const QString& uid) {
  const TagInfo* tag = m_tags.getTagPrioritizeMemory(uid);
  if (!tag) return;
  deleteTagWithChildren(*tag);
}

void TagDialogLogic::addRecommendedForAppLanguage() {
  // The stored setting goes through LanguageInfo::init first, and the language in its result picks
  // the set.
  addRecommendedSet(LanguageInfo::init(NoSqlData::instance().languageType()).languageType);
}

QVariantList TagDialogLogic::topTags() const {
  QVariantList out;
  for (const TagInfo& top : m_tags.tagList())
    out << QVariantMap{{QStringLiteral("uid"), top.uid}, {QStringLiteral("name"), top.tagName}};
  return out;
}
