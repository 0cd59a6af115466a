/*
 * Turns the check answer and the data of a sync exchange into JSON and back. SyncReceiveInfo nests
 * a SyncReceiveDbInfo under "data", which in turn passes its row lists and deletion lists through
 * the small helpers at the top. Reading keeps an absent list (none) apart from an empty one. A row
 * of the wrong shape costs only that row, while a bad deletion uid ends the whole read with
 * JsonTypeError. Each key is spelled once for reading and once for writing, so a changed key must
 * be changed in both.
 */
#include "sync/sync_receive_info.h"

namespace {
// A row that is no record of its list is left out and counted (the answer reader logs it
// the same way when it reads the list as it downloads); a list that is not a list fails.
template <typename R>
std::optional<QList<R>> readRows(const OrderedJson& obj, const char* key, std::size_t& unreadable) {
  const OrderedJson* array = Json::optArray(obj, key);
  if (!array) return std::nullopt;
  QList<R> out;
  out.reserve(qsizetype(array->size()));
  for (const auto& element : *array) {
    try {
      // The try sits inside the loop so that one bad row does not stop the rows after it. Any
      // exception other than JsonTypeError still ends the whole read.
      out.push_back(R::fromJson(element));
    } catch (const JsonTypeError&) {
      // The counter is the caller's and is added to, not reset: of five elements with two
      // unreadable, three are kept in their order and the count rises by two.
      ++unreadable;
    }
  }
  return out;
}

// Stricter than readRows: one element that is not a string throws and no list is returned. There
// is no counter here, so a skipped uid would be a deletion lost without a trace.
std::optional<QStringList> readUids(const OrderedJson& obj, const char* key) {
  const OrderedJson* array = Json::optArray(obj, key);
  if (!array) return std::nullopt;
  QStringList out;
  out.reserve(qsizetype(array->size()));
  for (const auto& element : *array) {
    if (!element.is_string()) throw JsonTypeError(std::string("an element of \"") + key + "\" is not a text");
    out.push_back(Json::str(element.get<std::string>()));
  }
  return out;
}

template <typename R> void writeRows(OrderedJson& obj, const char* key, const std::optional<QList<R>>& rows) {
  Json::putOptList(obj, key, rows);
}

// None leaves the key out, while an empty list is written as [], so readUids gets the same two
// cases back.
void writeUids(OrderedJson& obj, const char* key, const std::optional<QStringList>& uids) {
  if (!uids) return;
  OrderedJson array = OrderedJson::array();
  for (const auto& u : *uids) array.push_back(u.toStdString());
  obj[key] = std::move(array);
}
}  // namespace

// An object without these keys is accepted and leaves both fields none, so a caller has to test
// them before use.
CheckSyncResult CheckSyncResult::fromJson(const OrderedJson& obj) {
  if (!obj.is_object()) throw JsonTypeError("check-sync data is not an object");
  return {Json::optInt(obj, "time"), Json::optInt(obj, "serverMaxUsn")};
}

OrderedJson CheckSyncResult::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::putOpt(obj, "time", time);
  Json::putOpt(obj, "serverMaxUsn", serverMaxUsn);
  return obj;
}

SyncReceiveDbInfo SyncReceiveDbInfo::fromJson(const OrderedJson& obj) {
  if (!obj.is_object()) throw JsonTypeError("sync data is not an object");
  SyncReceiveDbInfo d;
  d.serverMaxUsn = Json::optInt(obj, "serverMaxUsn");
  d.allPlan = Json::optInt(obj, "allPlan");
  d.allRecipe = Json::optInt(obj, "allRecipe");
  d.allExperience = Json::optInt(obj, "allExperience");
  d.allTag = Json::optInt(obj, "allTag");
  d.allInventory = Json::optInt(obj, "allInventory");
  d.allPlanCondition = Json::optInt(obj, "allPlanCondition");
  d.allRecipeTagLink = Json::optInt(obj, "allRecipeTagLink");
  d.allOther = Json::optInt(obj, "allOther");
  // The same counter goes through all eight row lists, so unreadableRows ends as their sum and
  // does not tell which list a row was missing from.
  d.planList = readRows<PlanReceive>(obj, "planList", d.unreadableRows);
  d.recipeList = readRows<RecipeReceive>(obj, "recipeList", d.unreadableRows);
  d.experienceList = readRows<ExperienceReceive>(obj, "experienceList", d.unreadableRows);
  d.tagList = readRows<TagReceive>(obj, "tagList", d.unreadableRows);
  d.inventoryList = readRows<InventoryReceive>(obj, "inventoryList", d.unreadableRows);
  d.planConditionList = readRows<PlanConditionReceive>(obj, "planConditionList", d.unreadableRows);
  d.recipeTagLinkList = readRows<RecipeTagLinkReceive>(obj, "recipeTagLinkList", d.unreadableRows);
  d.otherList = readRows<OtherReceive>(obj, "otherList", d.unreadableRows);
  d.planDel = readUids(obj, "planDel");
  d.recipeDel = readUids(obj, "recipeDel");
  d.experienceDel = readUids(obj, "experienceDel");
  d.tagDel = readUids(obj, "tagDel");
  d.inventoryDel = readUids(obj, "inventoryDel");
  d.planConditionDel = readUids(obj, "planConditionDel");
  d.recipeTagLinkDel = readUids(obj, "recipeTagLinkDel");
  return d;
}

// unreadableRows is not written: data read, written and read again no longer shows that rows were
// dropped the first time.
OrderedJson SyncReceiveDbInfo::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::putOpt(obj, "serverMaxUsn", serverMaxUsn);
  Json::putOpt(obj, "allPlan", allPlan);
  Json::putOpt(obj, "allRecipe", allRecipe);
  Json::putOpt(obj, "allExperience", allExperience);
  Json::putOpt(obj, "allTag", allTag);
  Json::putOpt(obj, "allInventory", allInventory);
  Json::putOpt(obj, "allPlanCondition", allPlanCondition);
  Json::putOpt(obj, "allRecipeTagLink", allRecipeTagLink);
  Json::putOpt(obj, "allOther", allOther);
  writeRows(obj, "planList", planList);
  writeRows(obj, "recipeList", recipeList);
  writeRows(obj, "experienceList", experienceList);
  writeRows(obj, "tagList", tagList);
  writeRows(obj, "inventoryList", inventoryList);
  writeRows(obj, "planConditionList", planConditionList);
  writeRows(obj, "recipeTagLinkList", recipeTagLinkList);
  writeRows(obj, "otherList", otherList);
  writeUids(obj, "planDel", planDel);
  writeUids(obj, "recipeDel", recipeDel);
  writeUids(obj, "experienceDel", experienceDel);
  writeUids(obj, "tagDel", tagDel);
  writeUids(obj, "inventoryDel", inventoryDel);
  writeUids(obj, "planConditionDel", planConditionDel);
  writeUids(obj, "recipeTagLinkDel", recipeTagLinkDel);
  return obj;
}

// Returns the member itself, not a copy, so assigning through the reference sets the list;
// createSyncReceiveInfo fills the deletions this way.
std::optional<QStringList>& SyncReceiveDbInfo::delList(DelType type) {
  switch (type) {
  case DelType::recipe: return recipeDel;
  case DelType::tag: return tagDel;
  case DelType::planCondition: return planConditionDel;
  case DelType::plan: return planDel;
  case DelType::recipeTagLink: return recipeTagLinkDel;
  case DelType::experience: return experienceDel;
  case DelType::inventory: return inventoryDel;
  }
  // Reached when the value matches no case, such as a number cast to DelType. A new kind needs its
  // own case above.
  throw std::logic_error("unknown tombstone kind");
}

// Shares the switch of the other overload. The cast only selects a member and writes nothing, and
// the result is const again.
const std::optional<QStringList>& SyncReceiveDbInfo::delList(DelType type) const {
  return const_cast<SyncReceiveDbInfo*>(this)->delList(type);
}

OrderedJson SyncReceiveInfo::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::put(obj, "lastSyncUsn", lastSyncUsn);
  Json::put(obj, "localMaxUsn", localMaxUsn);
  // "data" is written even when no list in it is set.
  obj["data"] = data.toJson();
  return obj;
}

SyncReceiveInfo SyncReceiveInfo::fromJson(const OrderedJson& obj) {
  SyncReceiveInfo r;
  r.lastSyncUsn = Json::optInt(obj, "lastSyncUsn").value_or(0);
  r.localMaxUsn = Json::optInt(obj, "localMaxUsn").value_or(0);
  // Without "data" the request keeps a default SyncReceiveDbInfo, with every list none; the two
  // usns likewise fall back to 0.
  const OrderedJson* data = Json::optObject(obj, "data");
  if (data) r.data = SyncReceiveDbInfo::fromJson(*data);
  return r;
}
