#pragma once

#include "app/shell/home_sync_ports.h"
#include "app/shell/main_shell_ports.h"
#include "recipe_web_importer/html_format_helper.h"

#include <functional>

class App;
class BaseKvDataData;
class OauthLoginHelp;
class ImportNetwork;
class SessionParts;

struct LaterServices;

// What the program's web imports run with: the session's recipe holder stores the recipe, the
// session's pictures, the import network, the shared rule cache and the host's page view.
HtmlFormatHelper::Ports programImportServices(SessionParts& session, ImportNetwork& network,
                                                 const LaterServices& later,
                                                 std::function<void(const QString&)> showMessage);

// The program's shell ports over the composition root's services. What a session or a
// start-up step builds later is read as it exists: the holders through the session parts;
// the picture store, the user controller, the configuration, the diagnostic log and the
// share side from the later-built services the steps hand to the root.
struct LaterServices;
class AppShellPorts : public MainShellPorts {
  Q_OBJECT
public:
  struct Ports {
    KVData& settings;
    NoSqlData& userSettings;
    Navigator& navigator;
    AppFileManager& files;
    App& app;
    SessionParts& session;
    ImportNetwork& importNetwork;
    OauthLoginHelp& oauth;
    BaseKvDataData& privacy;
    // What start-up and session steps build later: the configuration, the diagnostic log, the
    // user controller, the session's pictures, the host's share side.
    const LaterServices& later;
  };
  explicit AppShellPorts(const Ports& services);

  qint64 nowMs() const override;
  HomeSyncPorts& homeSync() override { return m_homeSync; }
  QCoro::Task<void> startAppOKInit() override;
  int recipeCount() override;
  void addRecipe() override;
  QCoro::Task<ImportOutcome> importRecipe(QString text, RecipeImportOptions options) override;
  void openRecipeDetail(const QString& recipeId) override;
  void openEditRecipe(const RecipeInfo& recipe) override;
  QCoro::Task<void> pickRecipeFile() override;
  void openUsageGuide(const QString& docType) override;
  bool diagnosticLogRunning() const override;
  QCoro::Task<QString> exportDiagnosticBundle() override;
  IShareUi* shareUi() override;
  QString v1Root() override;
  V1MigrationPorts v1MigrationPorts() override;
  QCoro::Task<void> appInit() override;
  QCoro::Task<bool> loginLocal() override;
  std::optional<NotebookCheck::Problem> notebookProblem() override;
  QCoro::Task<void> restoreNotebook() override;
  QCoro::Task<SignInOutcome> touristSignIn() override;
  PrivacyTimes privacyTimes() override;
  int buildNumber() const override;
  QString versionName() const override;
  QCoro::Task<Result<UpdateInfo>> fetchUpdateInfo() override;
  void forceUpdate(const UpdateInfo& info) override;

private:
  App& m_app;
  SessionParts& m_session;
  ImportNetwork& m_importNetwork;
  OauthLoginHelp& m_oauth;
  BaseKvDataData& m_privacy;
  const LaterServices& m_later;
  UserControllerSyncPorts m_homeSync;
};
