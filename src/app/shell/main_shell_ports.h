#pragma once

#include "data/db/notebook_check.h"
#include "data/info/recipe_info.h"
#include "data/info/update_info.h"
#include "data/net/result.h"
#include "recipe_db_v1_to_v2/v1_migration.h"
#include "recipe_web_importer/recipe_import_options.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class AppFileManager;
class HomeSyncPorts;
class IShareUi;
class KVData;
class Navigator;
class NoSqlData;

// What the main window and the home page use of their neighbours: the settings, the
// navigator, the sync's pull-to-refresh port, the start tasks, the recipe holder, the web
// importer and the recipe pages (analytics, the clipboard and sync requests come as the
// window's services). The composition root makes the program's one (AppShellPorts);
// pages are handed it as a property (the QML singleton ShellPorts); tests hand a fake.
class MainShellPorts : public QObject {
  Q_OBJECT
public:
  MainShellPorts(KVData& settings, NoSqlData& userSettings, Navigator& navigator, AppFileManager& files,
                 QObject* parent = nullptr)
      : QObject(parent), m_settings(settings), m_userSettings(userSettings), m_navigator(navigator), m_files(files) {}

  // The device's settings.
  [[nodiscard]] KVData& settings() const { return m_settings; }
  // The signed-in user's settings.
  [[nodiscard]] NoSqlData& userSettings() const { return m_userSettings; }
  [[nodiscard]] Navigator& navigator() const { return m_navigator; }
  // The program's folders and temporary files.
  [[nodiscard]] AppFileManager& files() const { return m_files; }

  // Now, in milliseconds since the Unix epoch.
  [[nodiscard]] virtual qint64 nowMs() const = 0;
  // The sync as the home cards' pull-to-refresh sees it.
  [[nodiscard]] virtual HomeSyncPorts& homeSync() = 0;
  // The start tasks of a signed-in home; they run once per sign-in.
  virtual QCoro::Task<void> startAppOKInit() = 0;
  // The number of entries of the recipe holder's display list; 0 without a session.
  [[nodiscard]] virtual int recipeCount() = 0;
  // A new recipe: starts a manual capture at entry "home" and opens the editor.
  virtual void addRecipe() = 0;
  // The end of a web import: the stored recipe, or none with the importer's message for the
  // user (empty when it gave none, or when the import was cancelled).
  struct ImportOutcome {
    std::optional<RecipeInfo> recipe;
    QString message;
  };
  // The web import of a pasted text.
  virtual QCoro::Task<ImportOutcome> importRecipe(QString text, RecipeImportOptions options) = 0;
  virtual void openRecipeDetail(const QString& recipeId) = 0;
  virtual void openEditRecipe(const RecipeInfo& recipe) = 0;
  // Lets the user pick a recipe file and imports it; completes when the import has ended.
  virtual QCoro::Task<void> pickRecipeFile() = 0;
  // The usage guide at its entry on adding a recipe from a web address.
  virtual void openUsageGuide(const QString& docType) = 0;

  // The diagnostic log (started by stage "no_auth_init" unless the user stopped it) and its
  // bundle of the recent log for sending.
  [[nodiscard]] virtual bool diagnosticLogRunning() const = 0;
  virtual QCoro::Task<QString> exportDiagnosticBundle() = 0;
  // The screen's snack bars, clipboard and file dialogs, made by the host; null before.
  [[nodiscard]] virtual IShareUi* shareUi() = 0;

  // The second start-up half (App.init) and the saved sign-in (true when someone is
  // signed in afterwards).
  virtual QCoro::Task<void> appInit() = 0;
  virtual QCoro::Task<bool> loginLocal() = 0;
  // Why the signed-in user's notebook did not open; none when it did (or nobody is signed in).
  virtual std::optional<NotebookCheck::Problem> notebookProblem() { return std::nullopt; }
  // Puts that problem's backup in the notebook's place and opens the session over it; throws
  // when it could not.
  virtual QCoro::Task<void> restoreNotebook() { co_return; }
  // A tourist account made and signed in; when it failed, what the user is told.
  struct SignInOutcome {
    bool signedIn = false;
    QString error;
  };
  virtual QCoro::Task<SignInOutcome> touristSignIn() = 0;
  // When the user last agreed to the privacy policy and when it last changed (ms; 0: never).
  struct PrivacyTimes {
    qint64 allowed = 0;
    qint64 updated = 0;
  };
  [[nodiscard]] virtual PrivacyTimes privacyTimes() = 0;

  // Where the version-1 files are (the platform documents folder) and what a move from
  // them needs of the program.
  [[nodiscard]] virtual QString v1Root() = 0;
  [[nodiscard]] virtual V1MigrationPorts v1MigrationPorts() = 0;

  // The update card's outside parts: the running build, the server's notice and a forced
  // update (its download link opens through Links).
  [[nodiscard]] virtual int buildNumber() const = 0;
  [[nodiscard]] virtual QString versionName() const = 0;
  virtual QCoro::Task<Result<UpdateInfo>> fetchUpdateInfo() = 0;
  virtual void forceUpdate(const UpdateInfo& info) = 0;

  // The update card's state for the signed-in session: card pages made again during the
  // session show the same card and the server is asked once; it goes when the session ends.
  [[nodiscard]] QObject* sessionUpdateCard() const { return m_sessionUpdateCard.get(); }
  void setSessionUpdateCard(std::shared_ptr<QObject> state) { m_sessionUpdateCard = std::move(state); }
  // A sign-out or the next session's preparation.
  void endSession() { m_sessionUpdateCard.reset(); }

private:
  KVData& m_settings;
  NoSqlData& m_userSettings;
  Navigator& m_navigator;
  AppFileManager& m_files;
  std::shared_ptr<QObject> m_sessionUpdateCard;
};
