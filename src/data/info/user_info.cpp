/*
 * Converts an account and its sign-in methods between JSON, the table row and the form in memory.
 * In JSON the sign-in methods are an array of objects; in the row the same array is kept as one
 * text, written and read here with the same element conversion. Reading an account from JSON is
 * strict about identity and token but lenient about the sync counters, while reading a row copies
 * its columns as they are.
 */
#include "data/info/user_info.h"

OrderedJson Oauth::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::put(obj, "oauthType", oauthType);
  Json::putOpt(obj, "oauthId", oauthId);
  return obj;
}

Oauth Oauth::fromJson(const OrderedJson& obj) {
  Oauth o;
  o.oauthType = Json::requireInt(obj, "oauthType");
  o.oauthId = Json::optString(obj, "oauthId");
  return o;
}

QList<Oauth> Oauth::jsonToList(const QString& text) {
  QList<Oauth> out;
  // No text means no sign-in methods, so the parser is not called at all.
  if (text.isEmpty()) return out;
  OrderedJson value;
  try {
    // Only a text that fails to parse is absorbed. The elements are read after the try block, so
    // an exception from a malformed element reaches the caller.
    value = Json::parse(text);
  } catch (const JsonFormatError&) {
    return out;
  }
  if (!value.is_array()) return out;
  for (const auto& element : value) out.push_back(Oauth::fromJson(element));
  return out;
}

UserInfo UserInfo::fromJson(const OrderedJson& obj) {
  UserInfo u;
  u.id = Json::requireInt(obj, "id");
  u.uid = Json::requireString(obj, "uid");
  u.name = Json::requireString(obj, "name");
  u.avatar = Json::optString(obj, "avatar");
  const OrderedJson* list = Json::optArray(obj, "oauthList");
  // A missing list is an error, but an empty array passes and gives an account without sign-in
  // methods.
  if (!list) throw JsonTypeError("\"oauthList\" is required");
  for (const auto& element : *list) u.oauthList.push_back(Oauth::fromJson(element));
  u.lastSyncTime = Json::optInt(obj, "lastSyncTime");
  u.lastSyncUsn = Json::optInt(obj, "lastSyncUsn").value_or(0);
  u.localMaxUsn = Json::optInt(obj, "localMaxUsn").value_or(0);
  u.isSyncing = Json::optInt(obj, "isSyncing").value_or(0);
  u.token = Json::requireString(obj, "token");
  // Always set after reading JSON, with 0 for a missing value; an account read from a row can
  // still have none, and toJson then uses putOpt for it.
  u.serverMaxUsn = Json::optInt(obj, "serverMaxUsn").value_or(0);
  return u;
}

OrderedJson UserInfo::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::put(obj, "id", id);
  Json::put(obj, "uid", uid);
  Json::put(obj, "name", name);
  Json::putOpt(obj, "avatar", avatar);
  OrderedJson list = OrderedJson::array();
  for (const auto& o : oauthList) list.push_back(o.toJson());
  obj["oauthList"] = std::move(list);
  Json::put(obj, "token", token);
  Json::put(obj, "isSyncing", isSyncing);
  Json::putOpt(obj, "lastSyncTime", lastSyncTime);
  Json::put(obj, "lastSyncUsn", lastSyncUsn);
  Json::put(obj, "localMaxUsn", localMaxUsn);
  Json::putOpt(obj, "serverMaxUsn", serverMaxUsn);
  return obj;
}

UserInfo UserInfo::tableData(const UserTableData& row) {
  UserInfo u;
  u.id = row.id;
  u.uid = row.uid;
  u.name = row.name;
  u.avatar = row.avatar;
  u.oauthList = Oauth::jsonToList(row.oauthListJson);
  u.token = row.token;
  u.isSyncing = row.isSyncing;
  u.lastSyncTime = row.lastSyncTime;
  u.lastSyncUsn = row.lastSyncUsn;
  u.localMaxUsn = row.localMaxUsn;
  u.serverMaxUsn = row.serverMaxUsn;
  return u;
}

UserTableData UserInfo::toTabData() const {
  OrderedJson list = OrderedJson::array();
  for (const auto& o : oauthList) list.push_back(o.toJson());
  // Positional, in the field order of UserTableData. An empty list is stored as "[]", which
  // jsonToList reads back as empty.
  return {id,        uid,          name,        avatar,      Json::dump(list), token,
          isSyncing, lastSyncTime, lastSyncUsn, localMaxUsn, serverMaxUsn};
}
