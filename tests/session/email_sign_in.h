#pragma once

#include "controller/user_controller.h"
#include "data/net/api_clients.h"
#include "data/net/net_api_config.h"

#include <QCoroTask>
#include <QString>

// Signs in through the program's own account calls against a development server started with
// the fixed code "4321": first registers the e-mail account, otherwise signs in to it.
inline QCoro::Task<bool> emailSignIn(QString address, QString password, bool first) {
  constexpr qint64 kEmail = 5;
  auto api = ApiCache::find<UserApi>();
  if (first) {
    auto code = api->getCode(address);
    co_await std::move(code);
  }
  auto call = first ? api->registerUser(kEmail, address, std::nullopt, password, QStringLiteral("4321"))
                    : api->loginUser(kEmail, address, password);
  const Result<UserInfo> answer = co_await std::move(call);
  if (answer.code != 0 || !answer.data) co_return false;
  auto login = UserController::instance()->loginNet(*answer.data, first ? HomeEntryPath::register_
                                                                          : HomeEntryPath::login);
  co_return co_await std::move(login);
}
