/*
 * Maps one recipe-file line to JSON and back under the same three keys; FoodInfo::fromJson takes a
 * missing "isGroup" as false, but the reader here insists on it.
 */
#include "data/info/food_file_info_v1.h"

OrderedJson FoodFileInfoV1::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::put(obj, "isGroup", isGroup);
  Json::putOpt(obj, "name", name);
  Json::putOpt(obj, "proportion", proportion);
  return obj;
}

FoodFileInfoV1 FoodFileInfoV1::fromJson(const OrderedJson& obj) {
  FoodFileInfoV1 f;
  f.isGroup = Json::requireBool(obj, "isGroup");
  f.name = Json::optString(obj, "name");
  f.proportion = Json::optString(obj, "proportion");
  return f;
}
