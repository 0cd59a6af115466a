/*
 * Converts one step of a recipe file to and from JSON, leaving the picture reference exactly as it
 * was read.
 */
#include "data/info/step_file_info_v1.h"

OrderedJson StepFileInfoV1::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::putOpt(obj, "text", text);
  Json::putOpt(obj, "image", image);
  return obj;
}

StepFileInfoV1 StepFileInfoV1::fromJson(const OrderedJson& obj) {
  StepFileInfoV1 s;
  s.text = Json::optString(obj, "text");
  s.image = Json::optString(obj, "image");
  return s;
}
