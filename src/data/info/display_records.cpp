/*
 * Supplies the texts that search results, search terms and home cards show, and the JSON of the
 * iOS widget records. A search term is stored as a two-character type code followed by its text:
 * toString writes it and getRecipeSearchType reads the code back, so the codes in both must stay
 * the same.
 */
#include "data/info/gallery_item.h"
#include "data/info/home_card_info.h"
#include "data/info/info_tr.h"
#include "data/info/ios_widget_info.h"
#include "data/info/search_condition_tag_info.h"
#include "data/info/search_result_info.h"
#include "data/info/web_address.h"

using namespace Qt::StringLiterals;

QString SearchResultInfo::showTitle() const {
  switch (listType) {
  case SearchListType::All: return infoTr(u"所有菜谱"_s);
  case SearchListType::All_RANDOM: return infoTr(u"随机菜谱"_s);
  // An absent search text leaves just the label and the colon; the tag and inventory titles below
  // do likewise.
  case SearchListType::SEARCH: return infoTr(u"搜索"_s) + u':' + searchText.value_or(QString());
  case SearchListType::TODO: return infoTr(u"星标"_s);
  case SearchListType::TAG: return infoTr(u"分类"_s) + u':' + (tag ? tag->tagName : QString());
  case SearchListType::INVENTORY: return infoTr(u"库存"_s);
  case SearchListType::USE_INVENTORY: return infoTr(u"用库存做菜"_s);
  case SearchListType::SELECT_INVENTORY: return infoTr(u"库存"_s) + u':' + inventoryShowName.value_or(QString());
  }
  return {};
}

QString SearchConditionTagInfo::code(RecipeSearchType type) {
  switch (type) {
  case RecipeSearchType::title: return u"03"_s;
  case RecipeSearchType::food: return u"02"_s;
  case RecipeSearchType::all: break;
  }
  // The code for all, and also for a value outside the enumerators.
  return u"01"_s;
}

QString SearchConditionTagInfo::toString() const { return code(type) + text; }

RecipeSearchType SearchConditionTagInfo::getRecipeSearchType(const QString& term) {
  // Only the first two characters count: "02egg" gives food and "01egg" gives all. A term shorter
  // than two characters, or without a known code, also gives all.
  const QString head = term.left(2);
  if (head == u"02"_s) return RecipeSearchType::food;
  if (head == u"03"_s) return RecipeSearchType::title;
  return RecipeSearchType::all;
}

QString SearchConditionTagInfo::getRecipeSearchTypeShowText() const {
  switch (type) {
  case RecipeSearchType::title: return infoTr(u"名称"_s);
  case RecipeSearchType::food: return infoTr(u"食材"_s);
  case RecipeSearchType::all: break;
  }
  return infoTr(u"全部"_s);
}

// These names are returned as they stand, not passed through infoTr as the titles in showTitle
// are.
QString HomeCardInfo::name() const {
  switch (type) {
  case HomeCardType::recipe: return u"最近"_s;
  case HomeCardType::plan: return u"计划"_s;
  case HomeCardType::buy_list: return u"采购清单"_s;
  case HomeCardType::star_recipe: return u"星标菜谱"_s;
  case HomeCardType::no_tag_recipe: return u"无分类菜谱列表"_s;
  }
  return {};
}

bool GalleryItem::isURL() const { return WebAddress::isHttpImageUri(source); }

OrderedJson IosWidgetInfo::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::put(obj, "type", type);
  Json::putOpt(obj, "text", text);
  Json::put(obj, "day", day);
  Json::putOpt(obj, "mealTime", mealTime);
  return obj;
}

OrderedJson TodoIosWidgetInfo::toJson() const {
  OrderedJson obj = OrderedJson::object();
  // Absent fields become null, so the widget record has both keys in either case.
  obj["name"] = name ? OrderedJson(name->toStdString()) : OrderedJson(nullptr);
  obj["proportion"] = proportion ? OrderedJson(proportion->toStdString()) : OrderedJson(nullptr);
  return obj;
}
