/*
 * Fetches a version-1 account from its server and converts accounts and answers between JSON and
 * records. getUser posts a time-stamped, signed form and passes the parsed body to
 * RestfulInfo::fromMap, which hands the data part to User::fromMap, which reads its list entries
 * with Oauth::fromMap. The toMap methods go the other way and write an unset field as null, which
 * the readers take as unset again. Wrongly shaped input raises JsonTypeError; getUser turns that
 * into an empty result, but other callers of the readers must handle it.
 */
#include "recipe_db_v1_to_v2/v1_sync_api.h"

#include "data/net/http_net_client.h"

#include <QCryptographicHash>
#include <QDateTime>

#include <chrono>

using namespace Qt::StringLiterals;

namespace v1 {
using detail::isEmptyMap;
using detail::putOrNull;

std::optional<Oauth> Oauth::fromMap(const OrderedJson& map) {
  if (isEmptyMap(map)) return std::nullopt;
  // Filled by position, so the order must match the fields of Oauth; swapping the two strings
  // would still compile.
  return Oauth{Json::optInt(map, "oauthType"), Json::optString(map, "oauthId"), Json::optString(map, "credential")};
}

OrderedJson Oauth::toMap() const {
  OrderedJson obj = OrderedJson::object();
  putOrNull(obj, "oauthType", oauthType);
  putOrNull(obj, "oauthId", oauthId);
  putOrNull(obj, "credential", credential);
  return obj;
}

std::optional<User> User::fromMap(const OrderedJson& map) {
  if (isEmptyMap(map)) return std::nullopt;
  User u;
  u.id = Json::optInt(map, "id");
  u.uid = Json::optString(map, "uid");
  u.name = Json::optString(map, "name");
  u.avatar = Json::optString(map, "avatar");
  u.createdAt = Json::optString(map, "createdAt");
  // An empty object in the list stays as an unset element, and toMap writes it back as an empty
  // object, so length and positions survive a round trip.
  u.oauthList = detail::readList<Oauth>(map, "oauthList", [](const OrderedJson& e) { return Oauth::fromMap(e); });
  u.lastSyncTime = Json::optInt(map, "lastSyncTime");
  return u;
}

OrderedJson User::toMap() const {
  OrderedJson obj = OrderedJson::object();
  putOrNull(obj, "id", id);
  putOrNull(obj, "uid", uid);
  putOrNull(obj, "name", name);
  putOrNull(obj, "avatar", avatar);
  putOrNull(obj, "createdAt", createdAt);
  detail::putListOrNull(obj, "oauthList", oauthList);
  putOrNull(obj, "lastSyncTime", lastSyncTime);
  return obj;
}

// Blank text is caught before the parser sees it. "{}" also gives none, through fromMap, while
// "[]" raises JsonTypeError.
std::optional<User> User::fromJsonText(const std::optional<QString>& text) {
  if (!text || text->trimmed().isEmpty()) return std::nullopt;
  return fromMap(Json::parse(*text));
}

QString User::toJsonText() const { return Json::dump(toMap()); }

RestfulInfo RestfulInfo::fromMap(const OrderedJson& map) {
  if (isEmptyMap(map)) throw JsonTypeError("empty version-1 answer");
  RestfulInfo r;
  r.code = Json::optInt(map, "code");
  r.msg = Json::optString(map, "msg");
  const auto it = map.find("data");
  if (it == map.end() || it->is_null()) return r;
  if (it->is_object()) {
    if (auto user = User::fromMap(*it)) r.data = *user;
  } else if (it->is_array()) {
    QList<User> list;
    for (const auto& e : *it) {
      if (!e.is_object()) throw JsonTypeError("data: every element must be an object");
      // Unlike in oauthList, an empty object is dropped here, so the list can be shorter than the
      // array.
      if (auto user = User::fromMap(e)) list.push_back(*user);
    }
    r.data = list;
  } else {
    throw JsonTypeError("data: neither an object nor an array");
  }
  return r;
}

OrderedJson RestfulInfo::toMap() const {
  OrderedJson obj = OrderedJson::object();
  putOrNull(obj, "code", code);
  putOrNull(obj, "msg", msg);
  if (const auto* user = std::get_if<User>(&data)) {
    obj["data"] = user->toMap();
  } else if (const auto* list = std::get_if<QList<User>>(&data)) {
    OrderedJson arr = OrderedJson::array();
    for (const auto& u : *list) arr.push_back(u.toMap());
    obj["data"] = std::move(arr);
  } else {
    obj["data"] = nullptr;
  }
  return obj;
}

QString RestfulInfo::toJson() const { return Json::dump(toMap()); }

V1SyncApi::V1SyncApi(QNetworkAccessManager* manager, QString baseAddress, QString salt)
    : m_manager(manager), m_base(std::move(baseAddress)), m_salt(std::move(salt)) {
  if (!m_base.endsWith(u'/')) m_base += u'/';
}

std::optional<QString> V1SyncApi::generateMd5(const std::optional<QString>& text, const QString& salt) {
  if (!text || text->isEmpty()) return std::nullopt;
  const QString joined = *text + salt;
  const QString hex = QString::fromLatin1(QCryptographicHash::hash(joined.toUtf8(), QCryptographicHash::Md5).toHex());
  const qsizetype half = hex.size() / 2;
  // The hex has 32 characters and half is 16, so the character at index 16 falls out:
  // "0123456789abcdef" + "fedcba9876543210" becomes "edcba9876543210" + "0123456789abcdef".
  return hex.mid(half + 1) + hex.left(half);
}

// The first ten digits of a 13-digit millisecond time are its whole seconds: user 42 at
// 1700000000123 gives "421700000000".
QString V1SyncApi::signedText(qint64 userId, const QString& date) { return QString::number(userId) + date.left(10); }

QCoro::Task<std::optional<User>> V1SyncApi::getUser(qint64 userId) {
  try {
    const QString date = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString sign = generateMd5(signedText(userId, date), m_salt).value_or(QString());
    HttpClient::Settings settings;
    settings.manager = m_manager;
    settings.baseAddress = m_base;
    // No answer limit on this server; the whole-call limit stands in for its 600 s connect limit.
    settings.timeout = std::chrono::seconds(600);
    HttpNetClient client(settings);
    // The form carries the full millisecond text, and the sign is made from that same string;
    // reading the clock again for either could make them disagree.
    FormData form{{u"userId"_s, QString::number(userId)}, {u"date"_s, date}, {u"sign"_s, sign}};
    auto task = client.post(u"/api/user/getUser"_s, std::move(form), std::nullopt, {}, QString());
    const NetResponse answer = co_await std::move(task);
    if (answer.body.isEmpty()) co_return std::nullopt;
    const OrderedJson doc = Json::parse(answer.body);
    if (!doc.is_object()) co_return std::nullopt;
    const RestfulInfo info = RestfulInfo::fromMap(doc);
    // Only a single User counts as an answer; a list, a null or an empty object falls through to
    // the empty result.
    if (const auto* user = std::get_if<User>(&info.data)) co_return *user;
  } catch (const std::exception&) {
    // Every failure is the empty result; the caller keeps the user it had.
  }
  co_return std::nullopt;
}

}  // namespace v1
