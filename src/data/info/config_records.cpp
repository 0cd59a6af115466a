/*
 * Reads and writes the JSON form of the remote configuration and update records. Each record's
 * reader first insists on an object and then picks out its fields by key. Child records go through
 * optNested and putNested, so a missing child stays missing in both directions. ShowUpdateInfo is
 * stricter than the rest: it demands a version, a content text and a build number, which may come
 * under either of two keys but is written back under one.
 */
#include "data/info/no_state_config_info.h"
#include "data/info/recipe_web_importer_config.h"
#include "data/info/show_update_info.h"
#include "data/info/update_info.h"

namespace {

// T must offer a static fromJson; a child that is present goes through that reader's own checks,
// and its exceptions pass through to the caller.
template <typename T> std::optional<T> optNested(const OrderedJson& obj, const char* key) {
  const OrderedJson* nested = Json::optObject(obj, key);
  if (!nested) return std::nullopt;
  return T::fromJson(*nested);
}

// An absent value leaves the key out altogether; no null is written.
template <typename T> void putNested(OrderedJson& obj, const char* key, const std::optional<T>& value) {
  if (value) obj[key] = value->toJson();
}

// Throws before any field is looked up; for a JSON list the message reads "expected an object, got
// array".
void requireObject(const OrderedJson& obj) {
  if (!obj.is_object()) throw JsonTypeError(std::string("expected an object, got ") + obj.type_name());
}

}  // namespace

OrderedJson PrivacyInfo::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::putOpt(obj, "updateTime", updateTime);
  return obj;
}

PrivacyInfo PrivacyInfo::fromJson(const OrderedJson& obj) {
  requireObject(obj);
  return {Json::optInt(obj, "updateTime")};
}

OrderedJson NoStateConfigInfo::toJson() const {
  OrderedJson obj = OrderedJson::object();
  putNested(obj, "privacyInfo", privacyInfo);
  putNested(obj, "recipeWebImporter", recipeWebImporter);
  return obj;
}

NoStateConfigInfo NoStateConfigInfo::fromJson(const OrderedJson& obj) {
  requireObject(obj);
  return {optNested<PrivacyInfo>(obj, "privacyInfo"), optNested<RecipeWebImporterConfig>(obj, "recipeWebImporter")};
}

OrderedJson RecipeWebImporterRulesConfig::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::putOpt(obj, "version", version);
  Json::putOpt(obj, "url", url);
  Json::putOpt(obj, "sha256", sha256);
  Json::putOpt(obj, "size", size);
  return obj;
}

RecipeWebImporterRulesConfig RecipeWebImporterRulesConfig::fromJson(const OrderedJson& obj) {
  requireObject(obj);
  // Values are matched to members by position, not by name. url and sha256 have the same type, so
  // swapping them would still compile.
  return {Json::optInt(obj, "version"), Json::optString(obj, "url"), Json::optString(obj, "sha256"),
          Json::optInt(obj, "size")};
}

OrderedJson RecipeWebImporterOptionsConfig::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::putOpt(obj, "fallbackToBuiltinRules", fallbackToBuiltinRules);
  Json::putOpt(obj, "downloadTimeoutSeconds", downloadTimeoutSeconds);
  return obj;
}

RecipeWebImporterOptionsConfig RecipeWebImporterOptionsConfig::fromJson(const OrderedJson& obj) {
  requireObject(obj);
  return {Json::optBool(obj, "fallbackToBuiltinRules"), Json::optInt(obj, "downloadTimeoutSeconds")};
}

OrderedJson RecipeWebImporterConfig::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::putOpt(obj, "enabled", enabled);
  Json::putOpt(obj, "manifestVersion", manifestVersion);
  Json::putOpt(obj, "minAppBuildNumber", minAppBuildNumber);
  putNested(obj, "rules", rules);
  putNested(obj, "options", options);
  return obj;
}

RecipeWebImporterConfig RecipeWebImporterConfig::fromJson(const OrderedJson& obj) {
  requireObject(obj);
  // Also positional: manifestVersion and minAppBuildNumber are both optional integers, so the
  // compiler would not notice an exchange.
  return {Json::optBool(obj, "enabled"), Json::optInt(obj, "manifestVersion"), Json::optInt(obj, "minAppBuildNumber"),
          optNested<RecipeWebImporterRulesConfig>(obj, "rules"),
          optNested<RecipeWebImporterOptionsConfig>(obj, "options")};
}

OrderedJson UpdateInfo::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::putOpt(obj, "title", title);
  Json::putOpt(obj, "subTitle", subTitle);
  Json::putOpt(obj, "btnText", btnText);
  Json::putOpt(obj, "netUrl", netUrl);
  Json::putOpt(obj, "isForce", isForce);
  Json::putOpt(obj, "code", code);
  Json::putOpt(obj, "sign", sign);
  return obj;
}

UpdateInfo UpdateInfo::fromJson(const OrderedJson& obj) {
  requireObject(obj);
  // The first four values are all optional texts; keep their order in step with the members of
  // UpdateInfo.
  return {Json::optString(obj, "title"),  Json::optString(obj, "subTitle"), Json::optString(obj, "btnText"),
          Json::optString(obj, "netUrl"), Json::optBool(obj, "isForce"),    Json::optInt(obj, "code"),
          Json::optString(obj, "sign")};
}

namespace {

// The text form of a JSON value: a string as it is, anything else as written in JSON
// (so 12 is "12" and 12.0 is "12.0", which is no integer).
QString textForm(const OrderedJson& v) {
  return v.is_string() ? Json::str(v.get_ref<const std::string&>()) : Json::dump(v);
}

// Takes the number 12 and the string "12" alike. An empty text, true, 12.5 or a value beyond 64
// bits fails the conversion and ends in a JsonFormatError that quotes the text.
qint64 buildNumber(const OrderedJson& v) {
  bool ok = false;
  const qint64 n = textForm(v).toLongLong(&ok, 10);
  if (!ok) throw JsonFormatError("Invalid introducedBuild: " + textForm(v).toStdString());
  return n;
}

// A key holding null counts as missing, so a null "introducedBuild" beside "code": 12 falls back
// to 12. The pointer leads into obj and must not outlive it.
const OrderedJson* present(const OrderedJson& obj, const char* key) {
  auto it = obj.find(key);
  return (it == obj.end() || it->is_null()) ? nullptr : &*it;
}

}  // namespace

ShowUpdateInfo ShowUpdateInfo::fromJson(const OrderedJson& obj) {
  requireObject(obj);
  ShowUpdateInfo info;
  info.version = Json::requireString(obj, "version");
  info.content = Json::requireString(obj, "content");
  info.time = Json::optString(obj, "time");
  info.main = Json::optBool(obj, "main");
  const OrderedJson* p = present(obj, "introducedBuild");
  const OrderedJson* q = present(obj, "code");
  // Both keys may appear if they agree as numbers: 12 and "12" pass, 12 and 13 throw. With both
  // present both are parsed, so a malformed "code" throws even beside a good "introducedBuild".
  if (p && q && buildNumber(*p) != buildNumber(*q)) {
    throw JsonFormatError("Conflicting introducedBuild and legacy code values");
  }
  // Past this check at least one pointer is set, which the dereference in the next statement
  // relies on.
  if (!p && !q) throw JsonFormatError("Missing introducedBuild");
  info.introducedBuild = buildNumber(p ? *p : *q);
  return info;
}

OrderedJson ShowUpdateInfo::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::put(obj, "version", version);
  // Only this key is written: a record read from "code": 12 comes out with "introducedBuild": 12.
  Json::put(obj, "introducedBuild", introducedBuild);
  // An absent time is written as an explicit null, as is main below, so both keys are in the
  // output either way.
  obj["time"] = time ? OrderedJson(time->toStdString()) : OrderedJson(nullptr);
  Json::put(obj, "content", content);
  obj["main"] = main ? OrderedJson(*main) : OrderedJson(nullptr);
  return obj;
}
