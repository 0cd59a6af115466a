#pragma once

#include "app/session/session_parts.h"
#include "controller/holder_settings.h"
#include "controller/i_analytics_recorder.h"
#include "controller/user_session_host.h"

#include <QNetworkAccessManager>

#include <memory>

class App;
class SessionHolders;
class RecipeWebImporterRuleCache;

// The holders' analytics recorder: the running product analytics, or nothing while it has
// not started (holders are built before and after it starts).
class RuntimeAnalyticsRecorder : public IAnalyticsRecorder {
public:
  [[nodiscard]] bool isStarted() const override;
  QString newActionId() override;
  void record(const AnalyticsEventDraft& event) override;
};

// The program's neighbours of the App object: the user controller over the App's sessions,
// the state holders of each session, the sync's picture driver and holder reloads, the
// picture import and compression, the recipe-file import, the share manager's file output,
// the web importer's rule cache and telemetry.
struct LaterServices;
class AppSessionParts : public SessionParts {
public:
  // later: where the session hands the user controller and its picture store (none in tests).
  explicit AppSessionParts(LaterServices* later = nullptr);
  ~AppSessionParts() override;

  [[nodiscard]] bool isLogin() const override;
  [[nodiscard]] qint64 userId() const override;

  QCoro::Task<void> imageCompressionInit() override;
  void imageRepairReset() override;
  QCoro::Task<void> reconcileMappings() override;
  QCoro::Task<void> imageRepairRefresh() override;

  void registerSessionServices() override;
  void removeSessionServices() override;
  [[nodiscard]] QList<std::function<QCoro::Task<void>()>> holderLoads() override;
  [[nodiscard]] SessionHolders* holders() const override { return m_holders.get(); }

  QCoro::Task<void> importRecipeFile(const QString& path) override;
  QCoro::Task<void> shareFile(const QString& path) override;

  QCoro::Task<void> updateUserNet() override;
  QCoro::Task<void> recordUsageSnapshot(const QString& state) override;
  QCoro::Task<void> autoSync() override;
  void updateNetPrivacyTime() override;
  QCoro::Task<void> recordHomeReady(const QString& entryPath) override;
  // The no-state configuration fetch that updateNetPrivacyTime starts.
  QCoro::Task<void> updateNoStateConfig() override;

  QCoro::Task<void> initNeighbours() override;
  // The session host the user controller is built over (made by initNeighbours).
  [[nodiscard]] std::shared_ptr<IUserSessionHost> sessionHost() const { return m_host; }
  // Builds and installs a user controller over the App's sessions (also for tests that do
  // not run the whole of initNeighbours).
  void installUserController();
  // Hands the session's user controller to the root's later-built services.
  void handUserController(const std::shared_ptr<UserController>& controller);

private:
  QCoro::Task<void> initTelemetry();

  StoredHolderSettings m_settings;
  RuntimeAnalyticsRecorder m_analytics;
  std::shared_ptr<SessionHolders> m_holders;
  std::shared_ptr<IUserSessionHost> m_host;
  QNetworkAccessManager m_network;
  LaterServices* m_later = nullptr;
};

// The App's side of a user session as the user controller sees it: the App prepares and
// activates sessions, owns the database, and the navigator shows the sign-out's pages.
class AppUserSessionHost : public BasicUserSessionHost {
public:
  AppUserSessionHost(std::shared_ptr<App> app, AppSessionParts& parts);

  QCoro::Task<void> prepareUserSession(qint64 userId) override;
  QCoro::Task<void> activateUserSession(HomeEntryPath path) override;
  MyDatabase* openDatabase() override;
  QCoro::Task<void> beforeSignOut() override;
  QCoro::Task<void> analyticsSignedOut() override;
  void closeDatabase() override;
  QCoro::Task<void> afterSignOut(bool isTokeExp) override;
  QCoro::Task<void> allRef(const AppControllerUpdateInfo& flags) override;
  void recordUsageSnapshot(const QString& name) override;
  void showSnackBar(const QString& text) override;
  void closeDialog() override;
  void showForceUpdatePage() override;
  QCoro::Task<void> imageRepairPrompt() override;
  void userControllerBuilt(const std::shared_ptr<UserController>& controller) override;

  static QString entryPathName(HomeEntryPath path);

private:
  std::weak_ptr<App> m_app;
  AppSessionParts& m_parts;
};
