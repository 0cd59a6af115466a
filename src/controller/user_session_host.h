#pragma once

#include "base/service/service_interface.h"

#include <QCoroTask>
#include <QString>

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class MyDatabase;
class UserController;
struct AppControllerUpdateInfo;

// How the home page was reached after a sign-in, kept for the home page's analytics.
enum class HomeEntryPath { login, register_, migration, local_session };

// What the user controller needs of the App around a session: the per-user set-up and
// activation, the open database, and the screen steps of a sign-out. The App implements
// it; tests and tools use BasicUserSessionHost.
class IUserSessionHost {
public:
  virtual ~IUserSessionHost() = default;
  // Closes the previous user's database, sets up the user's folders, key-value box and
  // lazily opened database, and registers the state holders.
  virtual QCoro::Task<void> prepareUserSession(qint64 userId) = 0;
  virtual QCoro::Task<void> activateUserSession(HomeEntryPath path) = 0;
  // The App's open database, or none.
  virtual MyDatabase* openDatabase() = 0;
  // Whether the user's database file exists (the restore test).
  virtual bool userDatabaseExists(qint64 userId) = 0;
  // Sign-out steps before the user is dropped: reset picture state, close the per-user
  // boxes, show the loading page, remove the per-user holders from the registry.
  virtual QCoro::Task<void> beforeSignOut() = 0;
  // Tells analytics about the sign-out when it runs.
  virtual QCoro::Task<void> analyticsSignedOut() { co_return; }
  virtual void closeDatabase() = 0;
  virtual void deleteUserFolder() = 0;
  virtual void markUserPathsNotSetUp() = 0;
  // A sign-out ends with a fresh controller for the next user; the program hands it on.
  virtual void userControllerBuilt(const std::shared_ptr<UserController>& controller) { Q_UNUSED(controller); }
  // Sign-out steps after: the re-login notice (expired session), the start-tasks flag and
  // the sign-in page.
  virtual QCoro::Task<void> afterSignOut(bool isTokeExp) = 0;
  // Reloads the holders the flags name, then records the usage snapshot "sync_complete".
  virtual QCoro::Task<void> allRef(const AppControllerUpdateInfo& flags) = 0;
  virtual void recordUsageSnapshot(const QString& name) { Q_UNUSED(name); }
  virtual void showSnackBar(const QString& text) { Q_UNUSED(text); }
  virtual void closeDialog() {}
  virtual void showForceUpdatePage() {}
  // Shown after a failed manual pass when broken pictures are listed.
  virtual QCoro::Task<void> imageRepairPrompt() { co_return; }
};

// A state holder that reloads after a sync answer touched its data. The App registers one
// per holder under the holder's type name ("TagController", "RecipeController", …).
class ISyncReloadTarget {
public:
  virtual ~ISyncReloadTarget() = default;
  virtual QCoro::Task<void> reloadAfterSync() = 0;
};

// The picture hand-off before rows go out: none when every waiting picture is uploaded,
// else the failure text. Without a registered driver there is nothing to upload.
class IImageUploadDriver : public ServiceInterface<IImageUploadDriver> {
public:
  virtual ~IImageUploadDriver() = default;
  virtual QCoro::Task<std::optional<QString>> uploadAllImage(std::function<void(const QString&)> progress) = 0;
};

// The session host of tools and tests: the user's folders, key-value box and database
// file, with no screens. Holders to reload may be registered as ISyncReloadTarget.
class BasicUserSessionHost : public IUserSessionHost {
public:
  ~BasicUserSessionHost() override;
  QCoro::Task<void> prepareUserSession(qint64 userId) override;
  QCoro::Task<void> activateUserSession(HomeEntryPath path) override;
  MyDatabase* openDatabase() override { return m_db.get(); }
  bool userDatabaseExists(qint64 userId) override;
  QCoro::Task<void> beforeSignOut() override;
  void closeDatabase() override;
  void deleteUserFolder() override;
  void markUserPathsNotSetUp() override;
  QCoro::Task<void> afterSignOut(bool isTokeExp) override;
  QCoro::Task<void> allRef(const AppControllerUpdateInfo& flags) override;
  void recordUsageSnapshot(const QString& name) override { snapshots.append(name); }

  QStringList snapshots;
  std::optional<HomeEntryPath> lastEntryPath;

private:
  std::unique_ptr<MyDatabase> m_db;
};
