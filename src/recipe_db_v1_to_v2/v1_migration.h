#pragma once

#include "data/info/buy_todo_info.h"
#include "data/info/user_info.h"
#include "data/net/result.h"
#include "recipe_db_v1_to_v2/v1_database_manager.h"
#include "recipe_db_v1_to_v2/v1_sync_api.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class MyDatabase;

enum class MigrationType { local, net };
enum class MigrationPagerType { init, error, prepare, migrating };

// What one migration needs of the program around it. The app wires the real services
// (V1MigrationPorts::fromServices); tests hand in fakes. Hooks left empty do nothing.
struct V1MigrationPorts {
  // The version-1 account from the version-1 server, or none (kept as it was).
  std::function<QCoro::Task<std::optional<v1::User>>(qint64)> refreshUser;
  // Opens the sign-in page, waits for it to close, gives whether a user is signed in.
  std::function<QCoro::Task<bool>()> openSignIn;
  // The current server's answer for a version-1 account uid.
  std::function<QCoro::Task<Result<UserInfo>>(QString)> migrationV1User;
  // Signs the account in (entry path "migration").
  std::function<QCoro::Task<void>(UserInfo)> loginNet;
  // The signed-in user's id (-1 for none), its database and picture folder.
  std::function<qint64()> signedInUserId;
  std::function<MyDatabase*()> database;
  std::function<QString()> userImagePath;
  // The program's own per-user folder of a user id (it may not exist).
  std::function<QString(qint64)> userFolderOf;
  std::function<void()> addDefMealTime;
  // Puts one entry at the front of the current shopping list.
  std::function<void(const BuyTodoInfo&)> addShoppingEntry;
  std::function<void(const QString&)> showErrorSnack;
  std::function<void()> closeDialog;

  static V1MigrationPorts fromServices();
};

// The logic behind the migration page: when the move is offered, the page's start, one run
// (clean-up, user step, picture copy, reading, one-transaction write) and the flags that
// record the outcome. Runs on the UI thread; each step is awaited before the next.
class V1MigrationDriver : public QObject {
  Q_OBJECT

public:
  V1MigrationDriver(QString v1RootPath, V1MigrationPorts hooks, QObject* parent = nullptr);

  // The start page's check: false once the move is done or when there is no version-1
  // database (which marks the move done).
  static bool hasV1DataToMigrate(const QString& v1RootPath);

  [[nodiscard]] MigrationPagerType state() const { return m_state; }
  [[nodiscard]] std::optional<MigrationType> migrationType() const { return m_type; }
  [[nodiscard]] const QString& errorText() const { return m_errorText; }
  [[nodiscard]] const std::optional<QString>& progressText() const { return m_progress; }
  // The error is that version 1 left nothing to move: the page offers to skip.
  [[nodiscard]] bool canSkip() const { return m_canSkip; }
  [[nodiscard]] const std::optional<v1::User>& v1User() const { return m_user; }
  // A run with an account asks for confirmation first.
  [[nodiscard]] bool needsConfirmation() const { return m_type == MigrationType::net; }

  QCoro::Task<void> init();
  // One run; does nothing once the move is recorded as done.
  QCoro::Task<void> migration();
  // Records the move as done without moving anything (no version-1 data, recovery page).
  void skip();

  // The write step: every recipe with its lines, steps and notes in one transaction,
  // stamped so the next sync uploads them; then the meal times and the shopping list.
  static void v1WriteToV2Local(MyDatabase& db, const V1AllDataInfo& data, const QSet<QString>& copiedPictures,
                               const std::optional<QString>& shoppingText, const V1MigrationPorts& hooks);
  // The developer reset: clears the done flag, signs out, deletes the signed-in user's
  // folder and asks the program to quit.
  static QCoro::Task<void> clearMigration();
  static void clearMigrationFlag();
  static QString copyErrorText(const QString& error, const QString& stack);

Q_SIGNALS:
  void changed();
  // The page should close (the run is complete, skipped or the account was moved before).
  void closeRequested();

private:
  QCoro::Task<bool> migrationUser();
  void delFile();
  void setState(MigrationPagerType state);
  void fail(const QString& text, bool canSkip = false);

  V1DatabaseManager m_files;
  V1MigrationPorts m_hooks;
  MigrationPagerType m_state = MigrationPagerType::init;
  std::optional<MigrationType> m_type;
  QString m_errorText;
  std::optional<QString> m_progress;
  bool m_canSkip = false;
  std::optional<v1::User> m_user;
};
