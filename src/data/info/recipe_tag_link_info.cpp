/*
 * Carries a recipe-tag link between JSON, the wire record, the table row and the record in memory.
 * Received JSON passes through fromJson and then receive, and a link made here starts in newData
 * and leaves through toReceive or toTabData.
 */
#include "data/info/recipe_tag_link_info.h"

using namespace Qt::StringLiterals;

OrderedJson RecipeTagLinkReceive::toJson() const {
  OrderedJson obj = OrderedJson::object();
  writeBase(obj);
  Json::put(obj, "tagId", tagId);
  Json::put(obj, "recipeId", recipeId);
  return obj;
}

RecipeTagLinkReceive RecipeTagLinkReceive::fromJson(const OrderedJson& obj) {
  RecipeTagLinkReceive r;
  static_cast<ReceiveBaseInfo&>(r) = readBase(obj);
  // Both ids are required, as a link means nothing with one end missing.
  r.tagId = Json::requireString(obj, "tagId");
  r.recipeId = Json::requireString(obj, "recipeId");
  return r;
}

RecipeTagLinkInfo RecipeTagLinkInfo::receive(const RecipeTagLinkReceive& wire) {
  RecipeTagLinkInfo info;
  info.setSyncFields(SyncNetInfo::fromWire(wire));
  info.recipeId = wire.recipeId;
  info.tagId = wire.tagId;
  return info;
}

RecipeTagLinkInfo RecipeTagLinkInfo::tableData(const RecipeTagLinkTableData& row) {
  RecipeTagLinkInfo info;
  info.uid = row.uid;
  info.usn = row.usn;
  info.updateTime = row.updateTime;
  info.recipeId = row.recipeId;
  info.tagId = row.tagId;
  return info;
}

RecipeTagLinkInfo RecipeTagLinkInfo::newData(const QString& recipeId, const QString& tagId) {
  RecipeTagLinkInfo info;
  // The link gets sync fields of its own, independent of the recipe and the tag it joins.
  info.setSyncFields(SyncNetInfo::fresh());
  info.recipeId = recipeId;
  info.tagId = tagId;
  return info;
}

RecipeTagLinkReceive RecipeTagLinkInfo::toReceive() const {
  RecipeTagLinkReceive r;
  static_cast<ReceiveBaseInfo&>(r) = toWireBase();
  r.tagId = tagId;
  r.recipeId = recipeId;
  return r;
}

// Filled by position: both ids are plain strings, so swapping them would still compile.
RecipeTagLinkTableData RecipeTagLinkInfo::toTabData() const { return {uid, usn, updateTime, recipeId, tagId}; }

QString RecipeTagLinkInfo::toString() const {
  return u"RecipeTagLinkInfo{recipeId: "_s + recipeId + u", tagId: "_s + tagId + u'}';
}
