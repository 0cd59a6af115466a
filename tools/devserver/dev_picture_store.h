#pragma once

#include "base/json/json_util.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

namespace SQLite {
class Database;
}

// The development server's picture side: grants signed PUT addresses for prepared
// pictures and avatars, keeps the objects in its database, checks every PUT (signature,
// expiry, the three signed headers, the body's MD5) and serves stored objects back.
class DevPictureStore {
public:
  struct Answer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "text/plain";
  };
  // A failed call: the envelope code and message.
  struct Refusal {
    int code;
    QString message;
  };

  DevPictureStore(SQLite::Database& db, QByteArray secret);

  // base: "http://host:port" as the client reaches the server.
  std::optional<Refusal> prepareImages(qint64 account, const OrderedJson& request, const QString& base,
                                       OrderedJson& data);
  std::optional<Refusal> completeImages(qint64 account, const OrderedJson& request, const QString& base,
                                        OrderedJson& data);
  std::optional<Refusal> prepareAvatar(qint64 account, const OrderedJson& request, const QString& base,
                                       OrderedJson& data);
  // The avatar's address once its PUT arrived.
  std::optional<Refusal> completeAvatar(qint64 account, const OrderedJson& request, const QString& base, QString& url);
  std::optional<QString> avatarOf(qint64 account);

  // "/store/<key>": PUT with the signed query and headers, or GET of a stored object.
  Answer put(const QString& key, const QString& query, const QList<QPair<QByteArray, QByteArray>>& headers,
             const QByteArray& body);
  Answer get(const QString& key);

  // Seconds a PUT address stays valid; the session lasts four times as long.
  qint64 urlLifetimeSeconds = 900;
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };

private:
  struct Grant {
    QString sessionId, uploadUrl, urlExpiresAt, sessionExpiresAt;
    QList<QPair<QString, QString>> headers;
  };
  Grant grant(qint64 account, const QString& clientLocalId, const QString& key, const QString& contentType,
              const QString& md5Hex, const QString& base);
  using ItemFn = std::function<std::optional<Refusal>(const OrderedJson& in, OrderedJson& out)>;
  // Runs fn over the request's items into data's "items"; the first refusal ends it.
  std::optional<Refusal> eachItem(const OrderedJson& request, OrderedJson& data, const ItemFn& fn);
  // The object key of an upload session whose PUT arrived.
  std::optional<QString> receivedKey(qint64 account, const QString& sessionId, const QString& clientLocalId);
  QString signature(const QString& key, qint64 expires, const QString& sessionId) const;
  std::optional<qint64> objectId(const QString& key);

  SQLite::Database& m_db;
  QByteArray m_secret;
};
