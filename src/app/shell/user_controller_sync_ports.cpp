/*
 * Answers the home page's sync questions from whichever user controller exists at the moment of
 * the call. The methods hold their own shared pointer to it, so the object outlives a co_await
 * even when the session swaps in another one. Without a controller they give the signed-out
 * answer: false, no time, empty text, or a task that completes at once.
 */
#include "app/shell/home_sync_ports.h"

#include "app/later_services.h"

#include "controller/user_controller.h"
#include "sync/sync_help.h"

#include <QCoroSignal>

#include <chrono>

std::shared_ptr<UserController> UserControllerSyncPorts::controller() const { return m_later.user; }

bool UserControllerSyncPorts::isSignedIn() const {
  const auto c = controller();
  return c && c->isLogin();
}

std::optional<qint64> UserControllerSyncPorts::lastSyncTime() const {
  const auto c = controller();
  // A controller can exist with no user record, so both are checked before the record is read.
  if (!c || !c->user()) return std::nullopt;
  return c->user()->lastSyncTime;
}

bool UserControllerSyncPorts::isSyncRunning() const {
  const auto c = controller();
  return c && c->isSyncing();
}

QCoro::Task<void> UserControllerSyncPorts::waitSyncEnd() {
  using namespace std::chrono_literals;
  // Wakes on the controller's change, and at least once a second in case the controller was
  // replaced (a sign-out) while the pass ran.
  for (auto c = controller(); c && c->isSyncing(); c = controller()) {
    auto changed = qCoro(c.get(), &UserController::isSyncingChanged, 1000ms);
    co_await std::move(changed);
  }
}

QCoro::Task<bool> UserControllerSyncPorts::manualSync() {
  const auto c = controller();
  if (!c) co_return false;
  auto pass = c->sync(true);
  const bool ok = co_await std::move(pass);
  co_return ok;
}

QString UserControllerSyncPorts::failureText() const {
  const auto c = controller();
  return c ? c->syncStatus() : QString();
}

QCoro::Task<void> UserControllerSyncPorts::reloadAll() {
  const auto c = controller();
  if (!c) co_return;
  AppControllerUpdateInfo all;
  all.refRecipe = all.refPlanCondition = all.refTag = all.refPlan = all.refBuyTodo = all.refMealTime =
      all.refInventory = true;
  // The local c stays in the coroutine frame and keeps the controller alive until the reload has
  // ended.
  auto reload = c->host().allRef(all);
  co_await std::move(reload);
}
