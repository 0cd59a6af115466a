#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

// What the home card page's pull-to-refresh needs of the signed-in user and the sync: the sync
// pass in flight (the user controller's running pass, not the flag stored in the user record,
// which a failed picture upload can leave set), a manual pass and the reload of the holders.
class HomeSyncPorts {
public:
  virtual ~HomeSyncPorts() = default;
  [[nodiscard]] virtual bool isSignedIn() const = 0;
  [[nodiscard]] virtual std::optional<qint64> lastSyncTime() const = 0;
  [[nodiscard]] virtual bool isSyncRunning() const = 0;
  // Completes when no pass runs any more.
  virtual QCoro::Task<void> waitSyncEnd() = 0;
  virtual QCoro::Task<bool> manualSync() = 0;
  // What the last pass said when it failed (the sync status text); empty when it said nothing.
  [[nodiscard]] virtual QString failureText() const { return {}; }
  // Reloads every state holder from storage.
  virtual QCoro::Task<void> reloadAll() = 0;
};

struct LaterServices;
class UserController;

// The program's port over the user controller. App.init builds the controller and a
// sign-out replaces it, so it is read from the later-built services at each call.
class UserControllerSyncPorts : public HomeSyncPorts {
public:
  explicit UserControllerSyncPorts(const LaterServices& later) : m_later(later) {}
  [[nodiscard]] bool isSignedIn() const override;
  [[nodiscard]] std::optional<qint64> lastSyncTime() const override;
  [[nodiscard]] bool isSyncRunning() const override;
  QCoro::Task<void> waitSyncEnd() override;
  QCoro::Task<bool> manualSync() override;
  [[nodiscard]] QString failureText() const override;
  QCoro::Task<void> reloadAll() override;

private:
  [[nodiscard]] std::shared_ptr<UserController> controller() const;
  const LaterServices& m_later;
};
