/*
 * Turns compressed image assets into the JSON for the prepare and complete requests, and reads and
 * checks the replies. Each request item carries a clientLocalId hashed from the asset's canonical
 * JSON, which ties a reply item back to its asset. Replies go through two layers: the fromJson
 * readers reject wrong JSON types but let absent fields through as empty optionals, and the
 * validate functions then decide which fields an item's state demands. Both validators first match
 * reply items to request ids one to one and return them keyed by id. No state is kept between
 * calls, and a broken rule is thrown as ImageUploadFormatError.
 */
#include "functionality/image/image_upload_protocol.h"

#include "base/util/loopback_http.h"


#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {
[[noreturn]] void fail(const QString& message) { throw ImageUploadFormatError(message); }

// Text of only whitespace counts as missing, the same as an empty optional.
bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// An absent key and a JSON null both give nullopt, while an empty string is kept as a value.
// Whether a field must be there is left to the validators; only a wrong type throws here.
std::optional<QString> readText(const QJsonObject& json, const QString& key) {
  const QJsonValue v = json.value(key);
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isString()) fail(u"invalid "_s + key);
  return v.toString();
}
std::optional<bool> readBool(const QJsonObject& json, const QString& key) {
  const QJsonValue v = json.value(key);
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isBool()) fail(u"invalid "_s + key);
  return v.toBool();
}
std::optional<qint64> readInteger(const QJsonObject& json, const QString& key) {
  const QJsonValue v = json.value(key);
  if (v.isUndefined() || v.isNull()) return std::nullopt;
  if (!v.isDouble()) fail(u"invalid "_s + key);
  // A fraction is cut toward zero, so 12.9 gives 12 and -12.9 gives -12. The range test below is
  // written as a negated "inside" test so that NaN would fail too, and it must precede the cast,
  // which is undefined for values outside the 64-bit range.
  const double d = std::trunc(v.toDouble());
  // 2^63 is exact in a double; anything at or past it is no 64-bit id.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) fail(u"invalid "_s + key);
  return static_cast<qint64>(d);
}

// An empty optional leaves its key out of the object instead of writing null.
template <typename T> void put(QJsonObject& json, const QString& key, const std::optional<T>& value) {
  if (value) json.insert(key, *value);
}
void putInteger(QJsonObject& json, const QString& key, const std::optional<qint64>& value) {
  if (value) json.insert(key, static_cast<double>(*value));
}

// Tries the format with milliseconds first, then plain ISO. Qt takes text without a zone or offset
// as local time. QDateTime compares by instant, so results with different offsets can be compared
// directly.
std::optional<QDateTime> parseTime(const QString& text) {
  QDateTime t = QDateTime::fromString(text.trimmed(), Qt::ISODateWithMs);
  if (!t.isValid()) t = QDateTime::fromString(text.trimmed(), Qt::ISODate);
  if (!t.isValid()) return std::nullopt;
  return t;
}
}  // namespace

// The source fields describe the original picture and the compressed fields the file to upload;
// format, width and height are taken from the upload side.
ImageResourceUploadItem ImageResourceUploadItem::fromAsset(const CompressionUploadAsset& asset) {
  ImageResourceUploadItem item;
  item.clientLocalId = ImageUploadProtocol::clientLocalId(asset);
  item.fileName = asset.originalFileName;
  item.sourceMd5 = asset.sourceMeta.md5;
  item.sourceSha256 = asset.sourceMeta.sha256;
  item.sourceSizeBytes = asset.sourceMeta.sizeBytes;
  item.sourceContentType = asset.sourceMeta.contentType;
  item.compressedMd5 = asset.uploadMeta.md5;
  item.compressedSha256 = asset.uploadMeta.sha256;
  item.compressedSizeBytes = asset.uploadMeta.sizeBytes;
  item.compressedContentType = asset.uploadMeta.contentType;
  item.format = asset.uploadMeta.format;
  item.width = asset.uploadMeta.width;
  item.height = asset.uploadMeta.height;
  item.compressPolicy = asset.compressPolicy;
  // The asset and the item hold parameters in different JSON types, so they cross over as text.
  // Parameters that are not a JSON object end up as an empty object. The clientLocalId is hashed
  // from the asset's own value, not from this copy.
  if (asset.compressParams)
    item.compressParams = QJsonDocument::fromJson(QByteArray::fromStdString(asset.compressParams->dump())).object();
  return item;
}

QJsonObject ImageResourceUploadItem::toJson() const {
  QJsonObject json;
  put(json, u"clientLocalId"_s, clientLocalId);
  put(json, u"fileName"_s, fileName);
  put(json, u"sourceMd5"_s, sourceMd5);
  put(json, u"sourceSha256"_s, sourceSha256);
  putInteger(json, u"sourceSizeBytes"_s, sourceSizeBytes);
  put(json, u"sourceContentType"_s, sourceContentType);
  put(json, u"compressedMd5"_s, compressedMd5);
  put(json, u"compressedSha256"_s, compressedSha256);
  putInteger(json, u"compressedSizeBytes"_s, compressedSizeBytes);
  put(json, u"compressedContentType"_s, compressedContentType);
  put(json, u"format"_s, format);
  put(json, u"width"_s, width);
  put(json, u"height"_s, height);
  put(json, u"compressPolicy"_s, compressPolicy);
  put(json, u"compressParams"_s, compressParams);
  return json;
}

QJsonObject ImagePrepareUploadSendInfo::toJson() const {
  QJsonArray array;
  for (const auto& item : items) array.append(item.toJson());
  return QJsonObject{{u"items"_s, array}};
}

ImagePrepareUploadItem ImagePrepareUploadItem::fromJson(const QJsonObject& json) {
  ImagePrepareUploadItem item;
  item.clientLocalId = readText(json, u"clientLocalId"_s);
  item.assetId = readInteger(json, u"assetId"_s);
  item.objectId = readInteger(json, u"objectId"_s);
  item.uploadRequired = readBool(json, u"uploadRequired"_s);
  item.reused = readBool(json, u"reused"_s);
  item.url = readText(json, u"url"_s);
  item.cacheKey = readText(json, u"cacheKey"_s);
  item.uploadSessionId = readText(json, u"uploadSessionId"_s);
  item.uploadUrl = readText(json, u"uploadUrl"_s);
  // QJsonObject iterates in key order, so the list is sorted by header name whatever order the
  // reply used. An empty object gives an empty list rather than nullopt; validatePrepareResponse
  // refuses both when an upload is required.
  const QJsonValue headers = json.value(u"uploadHeaders"_s);
  if (!headers.isUndefined() && !headers.isNull()) {
    if (!headers.isObject()) fail(u"invalid uploadHeaders"_s);
    QList<QPair<QString, QString>> list;
    const QJsonObject object = headers.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
      if (!it.value().isString()) fail(u"invalid uploadHeaders"_s);
      list.append({it.key(), it.value().toString()});
    }
    item.uploadHeaders = list;
  }
  item.uploadUrlExpiresAt = readText(json, u"uploadUrlExpiresAt"_s);
  item.uploadSessionExpiresAt = readText(json, u"uploadSessionExpiresAt"_s);
  return item;
}

QJsonObject ImagePrepareUploadItem::toJson() const {
  QJsonObject json;
  put(json, u"clientLocalId"_s, clientLocalId);
  putInteger(json, u"assetId"_s, assetId);
  putInteger(json, u"objectId"_s, objectId);
  put(json, u"uploadRequired"_s, uploadRequired);
  put(json, u"reused"_s, reused);
  put(json, u"url"_s, url);
  put(json, u"cacheKey"_s, cacheKey);
  put(json, u"uploadSessionId"_s, uploadSessionId);
  put(json, u"uploadUrl"_s, uploadUrl);
  if (uploadHeaders) {
    QJsonObject headers;
    for (const auto& [name, value] : *uploadHeaders) headers.insert(name, value);
    json.insert(u"uploadHeaders"_s, headers);
  }
  put(json, u"uploadUrlExpiresAt"_s, uploadUrlExpiresAt);
  put(json, u"uploadSessionExpiresAt"_s, uploadSessionExpiresAt);
  return json;
}

// A reply without items is not an error at this point: items stays unset, and validateExactItems
// later reports it as a count mismatch. One malformed element rejects the whole reply.
ImagePrepareUploadResult ImagePrepareUploadResult::fromJson(const QJsonObject& json) {
  ImagePrepareUploadResult result;
  const QJsonValue items = json.value(u"items"_s);
  if (items.isUndefined() || items.isNull()) return result;
  if (!items.isArray()) fail(u"invalid items"_s);
  QList<ImagePrepareUploadItem> list;
  for (const QJsonValue& v : items.toArray()) {
    if (!v.isObject()) fail(u"invalid items"_s);
    list.append(ImagePrepareUploadItem::fromJson(v.toObject()));
  }
  result.items = list;
  return result;
}

QJsonObject ImageCompleteUploadItem::toJson() const {
  QJsonObject json;
  put(json, u"clientLocalId"_s, clientLocalId);
  put(json, u"uploadSessionId"_s, uploadSessionId);
  return json;
}

QJsonObject ImageCompleteUploadSendInfo::toJson() const {
  QJsonArray array;
  for (const auto& item : items) array.append(item.toJson());
  return QJsonObject{{u"items"_s, array}};
}

// Returns the trimmed text, so callers should go on with the return value and not with the field
// they passed in.
QString ImageUploadProtocol::required(const std::optional<QString>& text, const QString& label) {
  if (blank(text)) fail(label + u" is required"_s);
  return text->trimmed();
}

bool ImageUploadProtocol::isSecureAddress(const QString& text) {
  const QUrl url(text, QUrl::StrictMode);
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == u"https") return true;
  // Plain http only to the development store on this machine, in development builds.
  return LoopbackHttp::isAllowed(url);
}

void ImageUploadProtocol::requireHttpsUrl(const QString& text, const QString& label) {
  if (!isSecureAddress(text)) fail(label + u" must be an HTTPS URL"_s);
}

// What a finished picture must have, whether it was reused at prepare or confirmed at complete: an
// https address and both ids. The ids are tested for presence only, not for their value.
void ImageUploadProtocol::requireCanonicalResult(const ImagePrepareUploadItem& item, const QString& label) {
  const QString url = required(item.url, label + u" url"_s);
  requireHttpsUrl(url, label + u" url"_s);
  if (!item.assetId || !item.objectId) fail(label + u" is missing canonical IDs"_s);
}

// Proves that reply and request name the same ids, each once. For a request of a and b, a reply of
// only a fails on the count, a and a on the duplicate, and a and c on the set comparison. Reply
// ids are trimmed before matching but request ids are not, so request ids must come without
// surrounding spaces.
QHash<QString, ImagePrepareUploadItem> ImageUploadProtocol::validateExactItems(
    const QStringList& requestIds, const std::optional<ImagePrepareUploadResult>& result) {
  const QSet<QString> requested(requestIds.begin(), requestIds.end());
  const bool anyBlank =
      std::any_of(requestIds.begin(), requestIds.end(), [](const QString& id) { return id.trimmed().isEmpty(); });
  // An empty request is refused too, so a caller with nothing to ask must not come here.
  if (requestIds.isEmpty() || anyBlank || requested.size() != requestIds.size())
    fail(u"request clientLocalId set is invalid"_s);
  if (!result || !result->items || result->items->size() != requestIds.size()) fail(u"response item count mismatch"_s);
  QHash<QString, ImagePrepareUploadItem> map;
  for (const auto& item : *result->items) {
    if (blank(item.clientLocalId)) fail(u"clientLocalId is required"_s);
    const QString id = item.clientLocalId->trimmed();
    if (map.contains(id)) fail(u"response contains duplicate clientLocalId"_s);
    // Only the key is trimmed; the stored item keeps its text as it was read.
    map.insert(id, item);
  }
  const auto keys = map.keys();
  if (QSet<QString>(keys.begin(), keys.end()) != requested) fail(u"response clientLocalId set mismatch"_s);
  return map;
}

// Accepts two states for an item: no upload required and reused, or upload required and not
// reused. The checks work on trimmed text, yet the returned items hold the raw text of the reply.
QHash<QString, ImagePrepareUploadItem> ImageUploadProtocol::validatePrepareResponse(
    const QStringList& requestIds, const QDateTime& now, const std::optional<ImagePrepareUploadResult>& result) {
  // Has to come first: it establishes that result and its items exist, which the loop below
  // dereferences without asking.
  auto map = validateExactItems(requestIds, result);
  QSet<QString> sessions;
  for (const auto& item : *result->items) {
    if (!item.uploadRequired || !item.reused) fail(u"prepare response is missing state"_s);
    // A reused picture needs no PUT, so its session, headers and expiry times are not looked at;
    // it must already carry its final address and ids.
    if (!*item.uploadRequired) {
      if (!*item.reused) fail(u"prepare reuse state is inconsistent"_s);
      requireCanonicalResult(item, u"prepare reuse"_s);
      continue;
    }
    if (*item.reused) fail(u"upload-required item cannot be reused"_s);
    if (blank(item.uploadSessionId)) fail(u"uploadSessionId is required"_s);
    const QString session = item.uploadSessionId->trimmed();
    // Sessions must differ across the items of one reply, so that each upload can be completed on
    // its own.
    if (sessions.contains(session)) fail(u"prepare response reuses a session ID"_s);
    sessions.insert(session);
    if (blank(item.uploadUrl)) fail(u"uploadUrl is required"_s);
    requireHttpsUrl(item.uploadUrl->trimmed(), u"uploadUrl"_s);
    if (!item.uploadHeaders || item.uploadHeaders->isEmpty()) fail(u"prepare response is missing headers"_s);
    // HTTP header names ignore case, so they are lowercased before the lookup, and names differing
    // only in case merge into one. Equal size plus the presence of each signed name means that no
    // extra header gets through.
    QHash<QString, QString> headers;
    for (const auto& [name, value] : *item.uploadHeaders) headers.insert(name.toLower(), value);
    bool complete = headers.size() == kSignedHeaders.size();
    for (const QString& name : kSignedHeaders)
      complete = complete && headers.contains(name) && !headers.value(name).trimmed().isEmpty();
    // The third signed header must repeat the session id exactly, so the order of kSignedHeaders
    // matters here. The header value is not trimmed, and padding around it fails.
    if (!complete || headers.value(kSignedHeaders[2]) != session) fail(u"prepare upload headers are incomplete"_s);
    const auto urlExpiry = parseTime(required(item.uploadUrlExpiresAt, u"uploadUrlExpiresAt"_s));
    if (!urlExpiry) fail(u"uploadUrlExpiresAt is invalid"_s);
    const auto sessionExpiry = parseTime(required(item.uploadSessionExpiresAt, u"uploadSessionExpiresAt"_s));
    if (!sessionExpiry) fail(u"uploadSessionExpiresAt is invalid"_s);
    // The session may end at the same moment as the address, but not before it.
    if (*sessionExpiry < *urlExpiry) fail(u"upload session expires before PUT URL"_s);
    // The address must outlive now by more than the margin. With a margin of 60, an expiry 60
    // seconds ahead fails and one 61 seconds ahead passes.
    if (now.addSecs(kUrlMarginSeconds) >= *urlExpiry) fail(u"upload URL expires too soon"_s);
  }
  return map;
}

// The sessions map goes from clientLocalId to the session id expected for it. Each item must say
// that no upload is required any more and return that session id character for character, without
// trimming. The reused flag must be present, but either value is accepted.
QHash<QString, ImagePrepareUploadItem> ImageUploadProtocol::validateCompleteResponse(
    const QMap<QString, QString>& sessions, const std::optional<ImagePrepareUploadResult>& result) {
  auto map = validateExactItems(sessions.keys(), result);
  for (const auto& [id, item] : map.asKeyValueRange()) {
    if (!item.uploadRequired || *item.uploadRequired || !item.reused || !item.uploadSessionId ||
        *item.uploadSessionId != sessions.value(id))
      fail(u"complete response session mismatch"_s);
    requireCanonicalResult(item, u"complete"_s);
  }
  return map;
}

// Missing dimensions are written as null, so the set of keys is the same for every file. This
// object is part of the hashed identity: changing a key or a value's form changes the
// clientLocalId.
OrderedJson ImageUploadProtocol::metaIdentity(const CompressionUploadFileMeta& meta) {
  OrderedJson json;
  json["md5"] = meta.md5.toStdString();
  json["sha256"] = meta.sha256.toStdString();
  json["sizeBytes"] = meta.sizeBytes;
  json["contentType"] = meta.contentType.toStdString();
  json["format"] = meta.format.toStdString();
  json["width"] = meta.width ? OrderedJson(*meta.width) : OrderedJson(nullptr);
  json["height"] = meta.height ? OrderedJson(*meta.height) : OrderedJson(nullptr);
  return json;
}

// Gives one text for equal JSON whatever order its keys were inserted in: keys are sorted at each
// level, array order is kept and no whitespace is written. For example
// {"b":1,"a":[2,{"d":3,"c":4}]} becomes {"a":[2,{"c":4,"d":3}],"b":1}.
std::string ImageUploadProtocol::canonicalJson(const OrderedJson& value) {
  if (value.is_object()) {
    std::vector<std::pair<QString, const OrderedJson*>> entries;
    for (auto it = value.begin(); it != value.end(); ++it)
      entries.emplace_back(QString::fromStdString(it.key()), &it.value());
    // QString compares by UTF-16 code units.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::string out = "{";
    for (size_t i = 0; i < entries.size(); ++i) {
      if (i) out += ',';
      out += OrderedJson(entries[i].first.toStdString()).dump(-1, ' ', false);
      out += ':';
      out += canonicalJson(*entries[i].second);
    }
    return out + '}';
  }
  if (value.is_array()) {
    std::string out = "[";
    bool first = true;
    for (const auto& element : value) {
      if (!first) out += ',';
      first = false;
      out += canonicalJson(element);
    }
    return out + ']';
  }
  return value.dump(-1, ' ', false);
}

// The id is 64 lowercase hex digits and depends on nothing but the asset, so a repeated call gives
// the same id. The file name counts, so the same bytes under two names get two ids. Equal assets
// share an id, and validateExactItems refuses repeated ids, so they must be merged before a
// request is made.
QString ImageUploadProtocol::clientLocalId(const CompressionUploadAsset& asset) {
  OrderedJson identity;
  identity["protocol"] = "image-upload-v2";
  identity["originalFileName"] = asset.originalFileName.toStdString();
  identity["source"] = metaIdentity(asset.sourceMeta);
  identity["compressed"] = metaIdentity(asset.uploadMeta);
  identity["format"] = asset.uploadMeta.format.toStdString();
  identity["width"] = asset.uploadMeta.width ? OrderedJson(*asset.uploadMeta.width) : OrderedJson(nullptr);
  identity["height"] = asset.uploadMeta.height ? OrderedJson(*asset.uploadMeta.height) : OrderedJson(nullptr);
  // A missing policy is hashed as null, which keeps it distinct from an empty string.
  identity["compressPolicy"] =
      asset.compressPolicy ? OrderedJson(asset.compressPolicy->toStdString()) : OrderedJson(nullptr);
  identity["compressParams"] = asset.compressParams ? *asset.compressParams : OrderedJson(nullptr);
  const std::string text = canonicalJson(identity);
  return QString::fromLatin1(
      QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex());
}
