#pragma once

#include "base/json/json_util.h"
#include "data/db/db_rows.h"

#include <QList>
#include <QString>

#include <optional>

// One sign-in method bound to an account: the numeric account kind and the account name
// within that kind.
struct Oauth {
  qint64 oauthType = 0;
  std::optional<QString> oauthId;

  [[nodiscard]] OrderedJson toJson() const;
  static Oauth fromJson(const OrderedJson& obj);
  // A row's oauth text: anything that is not a JSON array gives an empty list.
  static QList<Oauth> jsonToList(const QString& text);
  bool operator==(const Oauth&) const = default;
};

// The signed-in account: profile and token as the server sends them, plus the sync
// counters that decide what a sync pass sends.
struct UserInfo {
  qint64 id = -1;
  QString uid;
  QString name;
  std::optional<QString> avatar;
  QList<Oauth> oauthList;
  QString token;
  qint64 isSyncing = 0;
  std::optional<qint64> lastSyncTime;
  qint64 lastSyncUsn = 0;
  qint64 localMaxUsn = 0;
  std::optional<qint64> serverMaxUsn;

  // JsonTypeError when "id", "uid", "name", "oauthList" or "token" is missing or of the
  // wrong kind.
  static UserInfo fromJson(const OrderedJson& obj);
  [[nodiscard]] OrderedJson toJson() const;
  static UserInfo tableData(const UserTableData& row);
  [[nodiscard]] UserTableData toTabData() const;
  void setSyncDate(qint64 syncing, std::optional<qint64> syncTime, qint64 syncUsn, qint64 maxUsn) {
    isSyncing = syncing;
    lastSyncTime = syncTime;
    lastSyncUsn = syncUsn;
    localMaxUsn = maxUsn;
  }
  bool operator==(const UserInfo&) const = default;
};
