#pragma once

#include "data/info/user_info.h"

// A signed-in account as the server would send it, for sessions without a server.
inline UserInfo localUser(qint64 id) {
  UserInfo user;
  user.id = id;
  user.uid = QStringLiteral("user-") + QString::number(id);
  user.name = QStringLiteral("Cook");
  user.token = QStringLiteral("token-") + QString::number(id);
  return user;
}
