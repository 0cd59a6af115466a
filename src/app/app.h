#pragma once

#include "app/config/installed_app_version.h"
#include "app/i18n/language_info.h"
#include "data/db/notebook_check.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class BinaryMessenger;
class MyDatabase;

// The application object: holds what the whole program shares (the per-user database, the
// chosen language, the command line, how the home was reached), runs the start-up halves,
// switches user sessions and runs the start tasks of a signed-in home once per sign-in.
struct LaterServices;
class App : public QObject {
  Q_OBJECT
public:
  explicit App(QObject* parent = nullptr);
  ~App() override;
  static std::shared_ptr<App> instance();

  // The command line without the program path; the recipe-file start task empties it.
  QStringList mainArguments;
  std::optional<LanguageInfo> languageInfo;
  bool startTasksStarted = false;
  QString homeEntryPath = QStringLiteral("local_session");
  qint64 launchMs = 0;
  // Where the start-up steps hand what they build (the root's; none in tests that make an App alone).
  LaterServices* later = nullptr;

  [[nodiscard]] MyDatabase* database() const { return m_database.get(); }
  // Why the session's notebook did not open when it was prepared; none when it did.
  [[nodiscard]] const std::optional<NotebookCheck::Problem>& notebookProblem() const { return m_notebookProblem; }
  // Puts the problem's backup in the notebook's place (the unreadable file kept beside it)
  // and prepares and activates the session again over it. Throws when the copy failed; the
  // session then goes on over the file as it was.
  QCoro::Task<void> restoreNotebookBackup();
  // The user whose session was prepared last, 0 before the first.
  [[nodiscard]] qint64 sessionUserId() const { return m_sessionUserId; }

  // Stage "no_auth_init": the nine steps that need no signed-in user, safe to repeat.
  QCoro::Task<void> noAuthInitWithVersion(InstalledAppVersion version);
  // The window step of "no_auth_init" (placement is scheduled, not awaited).
  std::function<QCoro::Task<void>()> initDesktopWindow;
  // The recipe-file hand-over; CBChannel::openFile (waits for a signed-in user) when unset.
  std::function<QCoro::Task<void>(const QString& path)> openRecipeFile;
  // The host's channels; the host sets it before App.init runs.
  BinaryMessenger* messenger = nullptr;

  // The second start-up half, after the privacy agreement.
  QCoro::Task<void> init();
  QCoro::Task<void> prepareUserSession(qint64 userId);
  QCoro::Task<void> activateUserSession();
  QCoro::Task<void> initUser(qint64 userId);
  QCoro::Task<void> allRef();
  QCoro::Task<void> startAppOKInit();
  // The session's part of sign-out: holders and page states removed, database closed,
  // user folders reset, start tasks armed again.
  QCoro::Task<void> endUserSession();
  [[nodiscard]] bool isChSCUi() const;

  // An existing regular file with suffix ".cb1" (any case), absolute and canonical; none
  // for anything else.
  static std::optional<QString> recipeFilePath(const QString& argument);
  // The file a start names (its process arguments, the program first): the first argument that
  // is not an option (everything after "--" counts as a file), made absolute against the folder
  // the process started in. Empty when none.
  static QString launchFile(const QStringList& arguments);
  // Keeps the file this process's start names, to open when the home page first shows.
  void takeLaunchArguments(const QStringList& arguments);

Q_SIGNALS:
  // A session was prepared or ended: holders and page states may be other objects now.
  void sessionChanged();

private:
  QCoro::Task<void> initWindowsFile();
  QCoro::Task<void> pictureWork(quint64 generation, qint64 userId);

  std::unique_ptr<MyDatabase> m_database;
  std::optional<NotebookCheck::Problem> m_notebookProblem;
  qint64 m_sessionUserId = 0;
  // Bumped by every preparation and sign-out: a pending activation compares it, not the
  // database's address (a new database can be made at a freed one's address).
  quint64 m_sessionGeneration = 0;
};
