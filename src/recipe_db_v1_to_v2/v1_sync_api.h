#pragma once

// The one call the program still makes to the version-1 server: refreshing the account
// version 1 left behind. Separate from the current API clients: own address, own sign.

#include "base/json/json_util.h"
#include "recipe_db_v1_to_v2/v1_records.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

class QNetworkAccessManager;

namespace v1 {

struct Oauth {
  std::optional<qint64> oauthType;
  std::optional<QString> oauthId;
  std::optional<QString> credential;
  static std::optional<Oauth> fromMap(const OrderedJson& map);
  [[nodiscard]] OrderedJson toMap() const;
};

struct User {
  std::optional<qint64> id;
  std::optional<QString> uid;
  std::optional<QString> name;
  std::optional<QString> avatar;
  std::optional<QString> createdAt;
  OptList<Oauth> oauthList;
  std::optional<qint64> lastSyncTime;
  static std::optional<User> fromMap(const OrderedJson& map);
  [[nodiscard]] OrderedJson toMap() const;
  // The stored form ("user_info"); none for an absent or empty text.
  static std::optional<User> fromJsonText(const std::optional<QString>& text);
  [[nodiscard]] QString toJsonText() const;
};

// The version-1 answer envelope; data is a User, a list of them, or null.
struct RestfulInfo {
  std::optional<qint64> code;
  std::optional<QString> msg;
  std::variant<std::monostate, User, QList<User>> data;
  static RestfulInfo fromMap(const OrderedJson& map);  // JsonTypeError on an empty map
  [[nodiscard]] OrderedJson toMap() const;
  [[nodiscard]] QString toJson() const;
};

class V1SyncApi {
public:
  // baseAddress and salt come from the release configuration (ReleaseNetSettings).
  V1SyncApi(QNetworkAccessManager* manager, QString baseAddress, QString salt);

  // The account, or none on any failure; never raises and logs nothing.
  QCoro::Task<std::optional<User>> getUser(qint64 userId);

  // The version-1 sign: MD5 of text + salt as lowercase hex, then the hex from position
  // 17 on followed by the first 16 characters (31 in all). None for an empty text.
  static std::optional<QString> generateMd5(const std::optional<QString>& text, const QString& salt);
  static QString signedText(qint64 userId, const QString& date);

private:
  QNetworkAccessManager* m_manager;
  QString m_base;
  QString m_salt;
};

}  // namespace v1
