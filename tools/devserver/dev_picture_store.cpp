/*
 * Keeps uploaded pictures and avatars in a SQLite database and runs the upload handshake around
 * them. A prepare call checks the announced hashes and type, derives the object key from them and,
 * through grant, records an upload session and signs an address for it. put takes the body at that
 * address, compares it with the session's row, stores the object and sets the row's uploaded flag.
 * A complete call then finds the flagged session through receivedKey and hands out the object's
 * address. The uploads row ties the steps together, so they have to run in that order.
 */
#include "dev_picture_store.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrlQuery>

#include <SQLiteCpp/SQLiteCpp.h>

using namespace Qt::StringLiterals;

namespace {
std::string s(const QString& v) { return v.toStdString(); }

// Gives an empty string for a missing key, a value that is not a string, or an item that is no
// object, so callers test one thing, isEmpty, for every kind of bad input.
QString field(const OrderedJson& item, const char* key) {
  if (!item.is_object() || !item.contains(key) || !item[key].is_string()) return {};
  return QString::fromStdString(item[key].get<std::string>());
}

// An empty result doubles as "type not accepted" in the prepare calls. The extensions here have to
// match the list in isObjectKey: a key with one that is missing there would be granted but
// answered 404 by put and get.
QString extensionOf(const QString& contentType) {
  if (contentType == u"image/webp") return u"webp"_s;
  if (contentType == u"image/jpeg") return u"jpg"_s;
  if (contentType == u"image/png") return u"png"_s;
  if (contentType == u"image/gif") return u"gif"_s;
  if (contentType == u"image/heic") return u"heic"_s;
  return {};
}

// Upper-case digits fail, so one hash has one spelling and the key built from it finds the stored
// object again.
bool isHex(const QString& text, int length) {
  static const QRegularExpression hex(u"^[0-9a-f]+$"_s);
  return text.size() == length && hex.match(text).hasMatch();
}

// Put and get run this on the key from the address before they touch the database; the optional
// prefix is the one prepareAvatar adds.
bool isObjectKey(const QString& key) {
  static const QRegularExpression pattern(u"^(avatar-)?[0-9a-f]{64}\\.(webp|jpg|png|gif|heic)$"_s);
  return pattern.match(key).hasMatch();
}

QString iso(const QDateTime& t) { return t.toUTC().toString(Qt::ISODate); }

DevPictureStore::Answer text(int status, const char* message) { return {status, QByteArray(message), "text/plain"}; }
}  // namespace

// The store holds a reference to the database, which must outlive it. A grant signed under one
// secret does not verify in a store built with another.
DevPictureStore::DevPictureStore(SQLite::Database& db, QByteArray secret) : m_db(db), m_secret(std::move(secret)) {
  // The UNIQUE key in objects is what lets put ignore a second copy of the same object. A row in
  // uploads starts with uploaded = 0 and turns to 1 when the bytes are there; avatars holds one
  // address per account.
  m_db.exec(
      "CREATE TABLE IF NOT EXISTS objects (id INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT NOT NULL UNIQUE, "
      "content_type TEXT NOT NULL, bytes BLOB NOT NULL);"
      "CREATE TABLE IF NOT EXISTS uploads (session_id TEXT PRIMARY KEY, account_id INTEGER NOT NULL, "
      "client_local_id TEXT NOT NULL, key TEXT NOT NULL, content_type TEXT NOT NULL, content_md5 TEXT NOT NULL, "
      "url_expires INTEGER NOT NULL, session_expires INTEGER NOT NULL, uploaded INTEGER NOT NULL DEFAULT 0);"
      "CREATE TABLE IF NOT EXISTS avatars (account_id INTEGER PRIMARY KEY, url TEXT NOT NULL);");
}

// HMAC-SHA256 in hex over four lines: PUT, key, expiry, session id. grant and put both call this,
// so the two sides cannot drift apart. Content type and MD5 are not in the message; put checks
// them against the session's row instead.
QString DevPictureStore::signature(const QString& key, qint64 expires, const QString& sessionId) const {
  const QByteArray message = "PUT\n" + key.toUtf8() + '\n' + QByteArray::number(expires) + '\n' + sessionId.toUtf8();
  return QString::fromLatin1(QMessageAuthenticationCode::hash(message, m_secret, QCryptographicHash::Sha256).toHex());
}

// Empty when no bytes are stored under the key, which is how the prepare calls decide whether an
// upload is needed.
std::optional<qint64> DevPictureStore::objectId(const QString& key) {
  SQLite::Statement st(m_db, "SELECT id FROM objects WHERE key = ?");
  st.bind(1, s(key));
  if (!st.executeStep()) return std::nullopt;
  return st.getColumn(0).getInt64();
}

// Opens a new session at each call, even for a key that already has one. With the default lifetime
// of 900 seconds, a grant issued at second 1000 has an address that ends at 1900 and a session
// that ends at 4600.
DevPictureStore::Grant DevPictureStore::grant(qint64 account, const QString& clientLocalId, const QString& key,
                                              const QString& contentType, const QString& md5Hex, const QString& base) {
  Grant g;
  // Two 64-bit random numbers in hex without leading zeros: up to 32 characters, not a fixed
  // length.
  g.sessionId = QString::fromLatin1(QByteArray::number(QRandomGenerator::system()->generate64(), 16) +
                                    QByteArray::number(QRandomGenerator::system()->generate64(), 16));
  const QDateTime issued = now();
  const QDateTime urlExpires = issued.addSecs(urlLifetimeSeconds);
  const QDateTime sessionExpires = issued.addSecs(urlLifetimeSeconds * 4);
  const qint64 expires = urlExpires.toSecsSinceEpoch();
  // The client announces the MD5 in hex, while the Content-MD5 header carries base64 of the raw
  // bytes: 32 hex digits become 16 bytes and then 24 characters. put compares this exact text.
  const QString md5Base64 = QString::fromLatin1(QByteArray::fromHex(md5Hex.toLatin1()).toBase64());
  g.uploadUrl = base + u"/store/"_s + key + u"?expires="_s + QString::number(expires) + u"&signature="_s +
                signature(key, expires, g.sessionId);
  g.urlExpiresAt = iso(urlExpires);
  g.sessionExpiresAt = iso(sessionExpires);
  // The client has to send these back unchanged with its PUT, which is refused when one of them is
  // missing or differs from the session.
  g.headers = {{u"content-type"_s, contentType},
               {u"content-md5"_s, md5Base64},
               {u"x-oss-meta-upload-session-id"_s, g.sessionId}};
  // The uploaded column is left to its default of 0; put, or prepareAvatar for bytes already held,
  // sets it.
  SQLite::Statement st(m_db,
                       "INSERT INTO uploads (session_id, account_id, client_local_id, key, content_type, content_md5, "
                       "url_expires, session_expires) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
  st.bind(1, s(g.sessionId));
  st.bind(2, static_cast<int64_t>(account));
  st.bind(3, s(clientLocalId));
  st.bind(4, s(key));
  st.bind(5, s(contentType));
  st.bind(6, s(md5Base64));
  st.bind(7, static_cast<int64_t>(expires));
  st.bind(8, static_cast<int64_t>(sessionExpires.toSecsSinceEpoch()));
  st.exec();
  return g;
}

namespace {
// Takes the grant's parts one by one because Grant is a private type of the store, which a free
// function cannot name.
void writeGrant(OrderedJson& item, const QString& sessionId, const QString& uploadUrl,
                const QList<QPair<QString, QString>>& headers, const QString& urlExpiresAt,
                const QString& sessionExpiresAt) {
  item["uploadSessionId"] = s(sessionId);
  item["uploadUrl"] = s(uploadUrl);
  OrderedJson h = OrderedJson::object();
  for (const auto& [name, value] : headers) h[s(name)] = s(value);
  item["uploadHeaders"] = h;
  item["uploadUrlExpiresAt"] = s(urlExpiresAt);
  item["uploadSessionExpiresAt"] = s(sessionExpiresAt);
}
}  // namespace

// Each answer item starts with the clientLocalId it was asked with, so the client can match them
// up. data is assigned after the last item has passed; a refusal leaves it as it was.
std::optional<DevPictureStore::Refusal> DevPictureStore::eachItem(const OrderedJson& request, OrderedJson& data,
                                                                  const ItemFn& fn) {
  if (!request.is_object() || !request.contains("items") || !request["items"].is_array() || request["items"].empty())
    return Refusal{1, u"no items"_s};
  OrderedJson items = OrderedJson::array();
  for (const auto& in : request["items"]) {
    OrderedJson item = OrderedJson::object();
    item["clientLocalId"] = s(field(in, "clientLocalId"));
    if (const auto refused = fn(in, item)) return refused;
    items.push_back(std::move(item));
  }
  data = OrderedJson{{"items", std::move(items)}};
  return std::nullopt;
}

// Session, account and clientLocalId must all match the granted row, so a session id from another
// account finds nothing. Expiry plays no part here: put has already judged it.
std::optional<QString> DevPictureStore::receivedKey(qint64 account, const QString& sessionId,
                                                    const QString& clientLocalId) {
  SQLite::Statement st(m_db,
                       "SELECT key FROM uploads WHERE session_id = ? AND account_id = ? AND client_local_id = ? "
                       "AND uploaded = 1");
  st.bind(1, s(sessionId));
  st.bind(2, static_cast<int64_t>(account));
  st.bind(3, s(clientLocalId));
  if (!st.executeStep()) return std::nullopt;
  return QString::fromStdString(st.getColumn(0).getString());
}

// Pictures are stored by content: the key is the SHA-256 plus the extension, whichever account
// asks. When the object is there, the item gets its address at once and no session is opened;
// otherwise it carries a grant.
std::optional<DevPictureStore::Refusal> DevPictureStore::prepareImages(qint64 account, const OrderedJson& request,
                                                                       const QString& base, OrderedJson& data) {
  return eachItem(request, data, [&](const OrderedJson& in, OrderedJson& item) -> std::optional<Refusal> {
    const QString id = field(in, "clientLocalId");
    const QString sha256 = field(in, "compressedSha256");
    const QString md5 = field(in, "compressedMd5");
    const QString type = field(in, "compressedContentType");
    // Checked before the key is put together, since the hash and the extension become part of the
    // address.
    if (id.isEmpty() || !isHex(sha256, 64) || !isHex(md5, 32) || extensionOf(type).isEmpty())
      return Refusal{1, u"invalid item"_s};
    const QString key = sha256 + u'.' + extensionOf(type);
    if (const auto object = objectId(key)) {
      item["assetId"] = *object;
      item["objectId"] = *object;
      item["uploadRequired"] = false;
      item["reused"] = true;
      item["url"] = s(base + u"/store/"_s + key);
    } else {
      const Grant g = grant(account, id, key, type, md5, base);
      item["uploadRequired"] = true;
      item["reused"] = false;
      writeGrant(item, g.sessionId, g.uploadUrl, g.headers, g.urlExpiresAt, g.sessionExpiresAt);
    }
    return std::nullopt;
  });
}

// Reads without writing, so a repeated call gives the same answer. One item whose PUT has not
// arrived refuses the whole request with 409.
std::optional<DevPictureStore::Refusal> DevPictureStore::completeImages(qint64 account, const OrderedJson& request,
                                                                        const QString& base, OrderedJson& data) {
  return eachItem(request, data, [&](const OrderedJson& in, OrderedJson& item) -> std::optional<Refusal> {
    const QString sessionId = field(in, "uploadSessionId");
    const auto key = receivedKey(account, sessionId, field(in, "clientLocalId"));
    // Asks for the object just when a received key was found; past the refusal below, both key and
    // object hold a value.
    const auto object = key ? objectId(*key) : std::nullopt;
    if (!object) return Refusal{409, u"upload not received"_s};
    item["assetId"] = *object;
    item["objectId"] = *object;
    item["uploadRequired"] = false;
    item["reused"] = false;
    item["url"] = s(base + u"/store/"_s + *key);
    item["uploadSessionId"] = s(sessionId);
    return std::nullopt;
  });
}

// The avatar- prefix keeps avatars apart from pictures, so the same bytes used as both are two
// objects. Unlike prepareImages, this opens a session even when the object is already stored,
// because completeAvatar has to find one.
std::optional<DevPictureStore::Refusal> DevPictureStore::prepareAvatar(qint64 account, const OrderedJson& request,
                                                                       const QString& base, OrderedJson& data) {
  const QString id = field(request, "clientLocalId");
  const QString sha256 = field(request, "sha256");
  const QString md5 = field(request, "md5");
  const QString type = field(request, "contentType");
  if (id.isEmpty() || !isHex(sha256, 64) || !isHex(md5, 32) || extensionOf(type).isEmpty())
    return Refusal{1, u"invalid avatar"_s};
  const QString key = u"avatar-"_s + sha256 + u'.' + extensionOf(type);
  const Grant g = grant(account, id, key, type, md5, base);
  data = OrderedJson::object();
  data["clientLocalId"] = s(id);
  if (objectId(key)) {
    // No PUT will follow for this session, so it is marked received here; without that
    // completeAvatar would answer 409.
    SQLite::Statement st(m_db, "UPDATE uploads SET uploaded = 1 WHERE session_id = ?");
    st.bind(1, s(g.sessionId));
    st.exec();
    data["uploadRequired"] = false;
    data["uploadSessionId"] = s(g.sessionId);
    data["url"] = s(base + u"/store/"_s + key);
    return std::nullopt;
  }
  data["uploadRequired"] = true;
  writeGrant(data, g.sessionId, g.uploadUrl, g.headers, g.urlExpiresAt, g.sessionExpiresAt);
  return std::nullopt;
}

// Sets url and the account's avatar once the session counts as received. The address is stored
// whole, with the base of this call, and replaces the account's earlier one.
std::optional<DevPictureStore::Refusal> DevPictureStore::completeAvatar(qint64 account, const OrderedJson& request,
                                                                        const QString& base, QString& url) {
  const auto key = receivedKey(account, field(request, "uploadSessionId"), field(request, "clientLocalId"));
  if (!key) return Refusal{409, u"avatar not received"_s};
  url = base + u"/store/"_s + *key;
  SQLite::Statement set(m_db, "INSERT OR REPLACE INTO avatars (account_id, url) VALUES (?, ?)");
  set.bind(1, static_cast<int64_t>(account));
  set.bind(2, s(url));
  set.exec();
  return std::nullopt;
}

std::optional<QString> DevPictureStore::avatarOf(qint64 account) {
  SQLite::Statement st(m_db, "SELECT url FROM avatars WHERE account_id = ?");
  st.bind(1, static_cast<int64_t>(account));
  if (!st.executeStep()) return std::nullopt;
  return QString::fromStdString(st.getColumn(0).getString());
}

// Answers 404 for a malformed key, 403 when headers, signature, expiry or session do not fit, and
// 400 for a body with the wrong MD5. Nothing is written until these checks have passed. Sending
// the same valid PUT twice succeeds both times.
DevPictureStore::Answer DevPictureStore::put(const QString& key, const QString& query,
                                             const QList<QPair<QByteArray, QByteArray>>& headers,
                                             const QByteArray& body) {
  if (!isObjectKey(key)) return text(404, "NoSuchKey");
  QHash<QByteArray, QByteArray> byName;
  // Header names may arrive in any case, so they are looked up in lower case; of a repeated header
  // the last value counts.
  for (const auto& [name, value] : headers) byName.insert(name.toLower(), value);
  const QString type = QString::fromUtf8(byName.value("content-type"));
  const QString md5 = QString::fromUtf8(byName.value("content-md5"));
  const QString sessionId = QString::fromUtf8(byName.value("x-oss-meta-upload-session-id"));
  if (type.isEmpty() || md5.isEmpty() || sessionId.isEmpty()) return text(403, "MissingSignedHeader");
  const QUrlQuery q(query);
  // A missing or malformed expiry parses as 0 and clears this flag, which refuses the request
  // below whatever the signature is.
  bool number = false;
  const qint64 expires = q.queryItemValue(u"expires"_s).toLongLong(&number);
  const QByteArray given = q.queryItemValue(u"signature"_s).toLatin1();
  const QByteArray expected = signature(key, expires, sessionId).toLatin1();
  // Compared in constant time: the signature is the only secret on this path.
  unsigned diff = given.size() == expected.size() ? 0 : 1;
  // Runs over the shorter length so that no index leaves either array; a difference in length has
  // already set a bit in diff.
  for (qsizetype i = 0; i < std::min(given.size(), expected.size()); ++i) diff |= unsigned(given[i] ^ expected[i]);
  if (!number || diff != 0) return text(403, "SignatureDoesNotMatch");
  const qint64 nowSeconds = now().toSecsSinceEpoch();
  // Comes after the signature check, which shows that the expiry in the query is the one grant
  // issued. The end itself is excluded: an address that expires at 1900 works at 1899 and is
  // refused at 1900.
  if (nowSeconds >= expires) return text(403, "RequestExpired");
  SQLite::Statement st(m_db,
                       "SELECT key, content_type, content_md5, session_expires FROM uploads WHERE session_id = ?");
  st.bind(1, s(sessionId));
  if (!st.executeStep()) return text(403, "NoSuchUploadSession");
  // The signature does not cover type and MD5, so this comparison is what holds the client to the
  // values it announced.
  if (QString::fromStdString(st.getColumn(0).getString()) != key ||
      QString::fromStdString(st.getColumn(1).getString()) != type ||
      QString::fromStdString(st.getColumn(2).getString()) != md5)
    return text(403, "SignedHeaderMismatch");
  if (nowSeconds >= st.getColumn(3).getInt64()) return text(403, "UploadSessionExpired");
  if (QString::fromLatin1(QCryptographicHash::hash(body, QCryptographicHash::Md5).toBase64()) != md5)
    return text(400, "BadDigest");
  // The object and the flag are committed together, so a session is not marked received without
  // its bytes. An exception before commit rolls both back.
  SQLite::Transaction tx(m_db);
  // When another session has stored the same key first, that row and its id stay, and this session
  // is still marked received below.
  SQLite::Statement insert(m_db, "INSERT OR IGNORE INTO objects (key, content_type, bytes) VALUES (?, ?, ?)");
  insert.bind(1, s(key));
  insert.bind(2, s(type));
  insert.bind(3, body.constData(), int(body.size()));
  insert.exec();
  SQLite::Statement mark(m_db, "UPDATE uploads SET uploaded = 1 WHERE session_id = ?");
  mark.bind(1, s(sessionId));
  mark.exec();
  tx.commit();
  return text(200, "");
}

// Needs no session or signature. The content type is the one stored with the object.
DevPictureStore::Answer DevPictureStore::get(const QString& key) {
  if (!isObjectKey(key)) return text(404, "NoSuchKey");
  SQLite::Statement st(m_db, "SELECT content_type, bytes FROM objects WHERE key = ?");
  st.bind(1, s(key));
  if (!st.executeStep()) return text(404, "NoSuchKey");
  const auto bytes = st.getColumn(1);
  // The blob pointer belongs to the statement's current row; QByteArray copies the bytes before
  // the statement goes away.
  return {200, QByteArray(static_cast<const char*>(bytes.getBlob()), bytes.getBytes()),
          QByteArray::fromStdString(st.getColumn(0).getString())};
}
