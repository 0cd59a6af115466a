/*
 * Passes the sign-out on to the registered user controller, and returns at once when there is
 * none.
 */
#include "app/channels/app_channel.h"

#include "base/service/service_registry.h"
#include "controller/user_controller.h"

QCoro::Task<void> AppChannel::logout() {
  if (!ServiceRegistry::global().isRegistered<UserController>()) co_return;
  auto users = UserController::instance();
  if (!users->isLogin()) co_return;
  auto task = users->logout(false, true);
  co_await std::move(task);
}
