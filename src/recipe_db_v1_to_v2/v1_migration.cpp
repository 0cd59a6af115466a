/*
 * Moves version-1 data into the current user's database as a small state machine, whose changed
 * signal tells observers to read the state again. init leads to prepare or error; migration clears
 * an old folder, settles the account through migrationUser, copies the pictures, reads the old
 * data and passes both to v1WriteToV2Local. The done flag and the recorded user id are kept in
 * KVData rather than in the driver, so a later driver knows whether to offer the move and which
 * folder to clear. The surrounding program is reached through hooks, which fromServices binds to
 * the real services.
 */
#include "recipe_db_v1_to_v2/v1_migration.h"

#include "base/file/app_file_manager.h"
#include "base/service/i_logger.h"
#include "base/service/service_registry.h"
#include "controller/buy_todo_controller.h"
#include "controller/meal_time_controller.h"
#include "controller/user_controller.h"
#include "data/db/dao_factory.h"
#include "data/db/my_database.h"
#include "data/net/api_clients.h"
#include "data/net/net_api_config.h"
#include "data/net/release_net_settings.h"
#include "data/settings/kv_data.h"
#include "recipe_db_v1_to_v2/v1_recipe_extension.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kMovedCode = 126;

void logError(const QString& message, const QString& error) {
  ILogger::ifRegistered([&](ILogger& log) { log.error(message, error, std::nullopt); });
}
}  // namespace

V1MigrationDriver::V1MigrationDriver(QString v1RootPath, V1MigrationPorts hooks, QObject* parent)
    : QObject(parent), m_files(std::move(v1RootPath)), m_hooks(std::move(hooks)) {
  // The constructor does not throw for a bad account. It leaves a non-empty error text as a
  // marker, which init tests and then replaces with the page's message.
  try {
    m_user = v1::User::fromJsonText(KVData::instance().getV1UserText());
  } catch (const std::exception&) {
    // An unreadable stored account fails the initialisation below.
    m_errorText = u"user"_s;
  }
}

bool V1MigrationDriver::hasV1DataToMigrate(const QString& v1RootPath) {
  KVData& kv = KVData::instance();
  // The flag is tested before the disk, so a version-1 database still lying there after a finished
  // run is not offered again. When no database is found the flag is set, and later calls stop at
  // this test.
  if (kv.v1MigrationOk()) return false;
  if (V1DatabaseManager(v1RootPath).dbExists()) return true;
  kv.setV1MigrationOk(true);
  return false;
}

void V1MigrationDriver::setState(MigrationPagerType state) {
  m_state = state;
  Q_EMIT changed();
}

// Text and skip flag are stored before setState emits changed, so a slot that reads them sees this
// failure's values. Leaving canSkip at its default also withdraws an earlier offer to skip.
void V1MigrationDriver::fail(const QString& text, bool canSkip) {
  m_errorText = text;
  m_canSkip = canSkip;
  setState(MigrationPagerType::error);
}

QString V1MigrationDriver::copyErrorText(const QString& error, const QString& stack) {
  return u"迁移发生错误"_s + u'\n' + error + u'\n' + stack;
}

QCoro::Task<void> V1MigrationDriver::init() {
  try {
    if (!m_errorText.isEmpty()) throw std::runtime_error("stored version-1 account cannot be read");
    // An empty answer keeps the stored account and the start goes on. An exception from the call
    // ends in the error state through the handler below.
    if (m_user && m_user->id && m_hooks.refreshUser) {
      auto task = m_hooks.refreshUser(*m_user->id);
      if (auto fresh = co_await std::move(task)) {
        m_user = *fresh;
        KVData::instance().saveUserJson(fresh->toJsonText());
      }
    }
    m_files.initDB();
    // The presence of an account decides, not the success of the refresh: a stored account that
    // could not be refreshed still makes this a net run.
    m_type = m_user ? MigrationType::net : MigrationType::local;
    setState(MigrationPagerType::prepare);
  } catch (const std::exception& e) {
    logError(u"migration init error"_s, QString::fromUtf8(e.what()));
    fail(qtTrId("初始化失败"));
  }
}

void V1MigrationDriver::delFile() {
  // Only the program's own per-user folder of the recorded account, and never while that
  // account's session is open: an earlier run's half-copied pictures go, nothing else.
  const qint64 id = KVData::instance().migrationUserId();
  if (id < 0 || !m_hooks.userFolderOf) return;
  if (m_hooks.signedInUserId && m_hooks.signedInUserId() == id) return;
  const QString folder = m_hooks.userFolderOf(id);
  // isDir also reports true for a symbolic link to a folder, so links are ruled out separately;
  // otherwise the removal could work on a folder elsewhere.
  if (folder.isEmpty() || !QFileInfo(folder).isDir() || QFileInfo(folder).isSymLink()) return;
  QDir(folder).removeRecursively();
}

// Gives true when the run may go on. Before giving false it has either set the error state or
// asked the page to close, so migration simply returns.
QCoro::Task<bool> V1MigrationDriver::migrationUser() {
  // Without a version-1 uid there is nothing to ask the server about, so the sign-in page decides.
  // This path leaves the recorded migration user id as it was.
  if (!m_user || !m_user->uid || m_user->uid->isEmpty()) {
    bool signedIn = false;
    if (m_hooks.openSignIn) {
      auto task = m_hooks.openSignIn();
      signedIn = co_await std::move(task);
    }
    if (signedIn) co_return true;
    fail(qtTrId("登录失败"));
    if (m_hooks.showErrorSnack) m_hooks.showErrorSnack(qtTrId("登录失败"));
    co_return false;
  }
  Result<UserInfo> answer;
  if (m_hooks.migrationV1User) {
    auto task = m_hooks.migrationV1User(*m_user->uid);
    answer = co_await std::move(task);
  } else {
    answer.code = Result<UserInfo>::kOther;
  }
  if (m_hooks.closeDialog) m_hooks.closeDialog();
  // Recorded as soon as the server names the account, before sign-in and copying, so delFile in a
  // later run can find a folder that this run leaves half filled.
  if (answer.data) KVData::instance().setMigrationUserId(answer.data->id);
  // A code counts only together with account data. Codes 0 and 125 sign in and go on to the copy;
  // 126 signs in too, but then records the move as done and closes the page.
  if (answer.data && (answer.code == 0 || answer.code == 125 || answer.code == kMovedCode)) {
    if (m_hooks.loginNet) {
      auto task = m_hooks.loginNet(*answer.data);
      co_await std::move(task);
    }
    if (answer.code != kMovedCode) co_return true;
    // The account was moved before: its data is on the server already.
    KVData::instance().setV1MigrationOk(true);
    Q_EMIT closeRequested();
    co_return false;
  }
  fail(qtTrId("登录失败"));
  if (m_hooks.showErrorSnack)
    m_hooks.showErrorSnack(answer.msg && !answer.msg->isEmpty() ? *answer.msg : qtTrId("网络请求异常"));
  co_return false;
}

QCoro::Task<void> V1MigrationDriver::migration() {
  // The awaits below let the UI thread handle other events, so a second call can arrive during a
  // run. The migrating state is set before the first await, and that call returns here.
  if (KVData::instance().v1MigrationOk() || m_state == MigrationPagerType::migrating) co_return;
  // This must come before migrationUser: once the recorded account is signed in, delFile spares
  // its folder and the leftovers of an earlier run would stay.
  delFile();
  m_canSkip = false;
  m_progress = qtTrId("迁移数据库中");
  setState(MigrationPagerType::migrating);
  auto userTask = migrationUser();
  if (!co_await std::move(userTask)) co_return;
  KVData::instance().setV1LocalLogin(true);
  try {
    const QString target = m_hooks.userImagePath ? m_hooks.userImagePath() : QString();
    if (target.isEmpty()) throw std::runtime_error("no signed-in user picture folder");
    // The pictures go first because the returned names decide which picture references the recipes
    // may keep.
    const QSet<QString> copied = m_files.migrationImageToNewFile(target);
    const V1AllDataInfo data = m_files.getAllData();
    MyDatabase* db = m_hooks.database ? m_hooks.database() : nullptr;
    if (!db) throw std::runtime_error("no open user database");
    v1WriteToV2Local(*db, data, copied, KVData::instance().getBuyTodoJson(), m_hooks);
    // Reached only after recipes, meal times and shopping entries went through without an
    // exception. A failure before this point leaves the flag unset, so the move is offered again.
    KVData::instance().setV1MigrationOk(true);
    m_progress.reset();
    Q_EMIT changed();
    Q_EMIT closeRequested();
  } catch (const V1NoDataError& e) {
    logError(u"migration error "_s, QString::fromUtf8(e.what()));
    fail(qtTrId("版本 1 的数据库里没有可迁移的菜谱"), true);
  } catch (const std::exception& e) {
    logError(u"migration error "_s, QString::fromUtf8(e.what()));
    fail(copyErrorText(QString::fromUtf8(e.what()), QString()));
  }
}

void V1MigrationDriver::skip() {
  KVData::instance().setV1MigrationOk(true);
  Q_EMIT closeRequested();
}

void V1MigrationDriver::clearMigrationFlag() { KVData::instance().setV1MigrationOk(false); }

QCoro::Task<void> V1MigrationDriver::clearMigration() {
  clearMigrationFlag();
  const AppFileManager& files = AppFileManager::instance();
  // The path is taken before the logout, because afterwards the user path may no longer be ready.
  const QString folder = files.isUserPathReady() ? files.userPath() : QString();
  if (auto users = UserController::instance()) {
    auto task = users->logout();
    co_await std::move(task);
  }
  if (!folder.isEmpty() && QFileInfo(folder).isDir() && !QFileInfo(folder).isSymLink())
    QDir(folder).removeRecursively();
  // quit only asks the event loop to end, so this coroutine still completes normally.
  QCoreApplication::quit();
}

void V1MigrationDriver::v1WriteToV2Local(MyDatabase& db, const V1AllDataInfo& data, const QSet<QString>& copiedPictures,
                                         const std::optional<QString>& shoppingText, const V1MigrationPorts& hooks) {
  // Read the shopping list first: a broken one fails the run before anything is written.
  v1::BuyTodoListV1 shopping;
  if (shoppingText && !shoppingText->trimmed().isEmpty())
    shopping = v1::BuyTodoListV1::fromMap(Json::parse(*shoppingText));

  // Recipes are written before the shopping entries because this map is filled on the way. If
  // version-1 row 12 gets a new uid, a shopping group with recipeId 12 is pointed at that uid by
  // toV2.
  QHash<qint64, QString> ids;
  db.transaction([&] {
    for (const V1RecipeRow& row : data.recipes) {
      V1MigratedRecipe migrated = V1RecipeExtension::toV2Data(row.recipe, copiedPictures);
      db.recipeDao().addBean(migrated.recipe);
      for (ExperienceInfo& note : migrated.notes) db.experienceDao().addBean(note);
      ids.insert(row.v1Id, migrated.recipe.uid);
    }
  });
  if (hooks.addDefMealTime) hooks.addDefMealTime();
  if (!shopping.buyTodoList || !hooks.addShoppingEntry) return;
  // Each entry goes to the front, so taking them last to first keeps version 1's order.
  const auto& entries = *shopping.buyTodoList;
  // Entries A, B, C are handed over as C, B, A, which leaves A at the front.
  for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
    if (!*it) continue;
    // An entry whose type is neither single nor recipe converts to nothing and is left out.
    if (auto entry = (*it)->toV2(ids)) hooks.addShoppingEntry(*entry);
  }
}

// showErrorSnack and closeDialog are not filled here. The driver tests each hook before calling
// it, so an empty one is passed over.
V1MigrationPorts V1MigrationPorts::fromServices() {
  V1MigrationPorts h;
  auto manager = std::make_shared<QNetworkAccessManager>();
  // The coroutine reaches manager through the stored lambda, not through a copy in its own frame,
  // so the hook must outlive the task. The driver ensures this during init by holding it in
  // m_hooks.
  h.refreshUser = [manager](qint64 id) -> QCoro::Task<std::optional<v1::User>> {
    const auto net = ReleaseNetSettings::load(AppFileManager::instance().configPath());
    // api lives in this coroutine's frame and therefore stays alive until the awaited request has
    // finished.
    v1::V1SyncApi api(manager.get(), net.v1ApiBaseUrl, net.v1SignSalt);
    auto task = api.getUser(id);
    co_return co_await std::move(task);
  };
  h.openSignIn = []() -> QCoro::Task<bool> {
    // The sign-in page route arrives with the UI kit; until then the current state decides.
    auto users = UserController::instance();
    co_return users && users->isLogin();
  };
  h.migrationV1User = [](QString uid) -> QCoro::Task<Result<UserInfo>> {
    auto api = ApiCache::find<UserApi>();
    auto task = api->migrationV1User(std::move(uid));
    co_return co_await std::move(task);
  };
  h.loginNet = [](UserInfo user) -> QCoro::Task<void> {
    auto task = UserController::instance()->loginNet(std::move(user), HomeEntryPath::migration);
    co_await std::move(task);
  };
  h.signedInUserId = []() -> qint64 {
    auto users = UserController::instance();
    // The value -1 cannot match a recorded id in delFile, which has already turned back on
    // negative ids.
    return users && users->isLogin() ? users->user()->id : -1;
  };
  h.database = []() -> MyDatabase* { return &DaoFactory::instance().db(); };
  h.userImagePath = []() -> QString {
    const AppFileManager& files = AppFileManager::instance();
    return files.isUserPathReady() ? files.imagePath() : QString();
  };
  h.userFolderOf = [](qint64 id) -> QString {
    // Built from the number alone, so it also names the folder of a user who is not signed in: id
    // 42 gives the documents path followed by /42.
    return AppFileManager::instance().documentsPath() + u'/' + QString::number(id);
  };
  h.addDefMealTime = [] {
    if (ServiceRegistry::global().isRegistered<MealTimeController>())
      ServiceRegistry::global().find<MealTimeController>()->addDefMealTime();
  };
  h.addShoppingEntry = [](const BuyTodoInfo& entry) {
    if (ServiceRegistry::global().isRegistered<BuyTodoController>())
      ServiceRegistry::global().find<BuyTodoController>()->addFoodToList(entry);
  };
  return h;
}
