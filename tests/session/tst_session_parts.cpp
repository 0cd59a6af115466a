// The App's neighbours as the program wires them: a sign-in registers the session's state
// holders and loads them, a sign-out or a user switch removes them, the sync reloads them,
// and a version-1 move keeps its shopping list and gets the default meal times.

#include "app/app.h"
#include "app/app_services.h"
#include "app/later_services.h"
#include "base/service/i_config.h"
#include "functionality/image/i_disk_image_manager.h"
#include "app/session/app_session_parts.h"
#include "base/file/app_file_manager.h"
#include "controller/session_holders.h"
#include "data/info/record_limits.h"
#include "functionality/share/cb_file_help.h"
#include "functionality/share/i_cook_file_pages.h"
#include "functionality/share/i_share_recipe_store.h"
#include "recipe_builder.h"
#include "sync/sync_help.h"
#include "controller/user_controller.h"
#include "data/db/daos.h"
#include "data/db/my_database.h"
#include "data/settings/kv_data.h"
#include "local_user.h"
#include "no_auth_fixture.h"
#include "recipe_db_v1_to_v2/v1_migration.h"
#include "run_task.h"
#include "app_test_env.h"
#include "v1_fixture.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

template <typename T> bool registered() { return ServiceRegistry::global().isRegistered<T>(); }

}  // namespace

class TestSessionParts : public QObject {
  Q_OBJECT

  std::unique_ptr<AppTestEnv> m_env;
  std::shared_ptr<App> m_app;
  std::shared_ptr<AppSessionParts> m_parts;

  void signIn(qint64 id) { QVERIFY(signInLocally(*m_parts, id)); }

private Q_SLOTS:
  void init() {
    m_env = std::make_unique<AppTestEnv>();
    m_app = App::instance();
    m_parts = startProgramSession(*m_env);
    QVERIFY(m_parts);  // the composition root's own
  }
  void cleanup() {
    m_parts.reset();
    m_app.reset();
    m_env.reset();
  }

  void signInRegistersAndLoadsHolders() {
    QVERIFY(!m_parts->holders());
    signIn(7);
    QVERIFY(m_parts->isLogin());
    QCOMPARE(m_parts->userId(), 7);
    QCOMPARE(m_app->homeEntryPath, u"login"_s);
    SessionHolders* holders = m_parts->holders();
    QCOMPARE(ServiceRegistry::global().find<RecipeController>().get(), &holders->recipes);
    QCOMPARE(ServiceRegistry::global().find<MealTimeController>().get(), &holders->mealTimes);
    int held = 0;
    holders->forEachObject([&](auto& member) {
      using T = std::remove_reference_t<decltype(member)>;
      QCOMPARE(ServiceRegistry::global().find<T>().get(), &member);
      ++held;
    });
    QCOMPARE(held, 8);
    // The sync reloads each holder by the name its answer flags give.
    QStringList reloads;
    holders->forEachHolder([&](auto& holder) { reloads << holderKey<std::remove_reference_t<decltype(holder)>>(); });
    AppControllerUpdateInfo all;
    all.refRecipe = all.refPlanCondition = all.refTag = all.refPlan = all.refBuyTodo = all.refMealTime =
        all.refInventory = true;
    QCOMPARE(reloads, all.holderNames());
    for (const QString& name : reloads)
      QVERIFY2(ServiceRegistry::global().isRegistered<ISyncReloadTarget>(name), qPrintable(name));
    QCOMPARE(holders->recipes.pagerState(), HolderState::PagerState::ok);
    QCOMPARE(holders->tags.pagerState(), HolderState::PagerState::ok);
    QVERIFY(m_app->database());
    QVERIFY(m_app->database()->path().endsWith(u"/7/db.sqlite"_s));
    QVERIFY(IImageUploadDriver::isRegistered());  // the sync uploads pictures first
  }

  void signOutRemovesHolders() {
    signIn(7);
    m_app->startTasksStarted = true;
    QPointer<QObject> recipes = &m_parts->holders()->recipes;
    auto users = UserController::instance();
    runTask(users->logout());
    QVERIFY(!UserController::instance()->isLogin());
    QVERIFY(!m_parts->holders());
    QVERIFY(recipes.isNull());  // nothing keeps the old holders alive
    QVERIFY(!registered<RecipeController>());
    QVERIFY(!registered<BuyTodoController>());
    QVERIFY(!ServiceRegistry::global().isRegistered<ISyncReloadTarget>(u"TagController"_s));
    QVERIFY(!m_app->database());
    QVERIFY(!m_app->startTasksStarted);
    QVERIFY(!KVData::instance().loginUserJson());

    // The next sign-in builds a new set over its own database.
    signIn(9);
    QVERIFY(m_parts->holders());
    QVERIFY(m_app->database()->path().endsWith(u"/9/db.sqlite"_s));
  }

  // Preparing the signed-in user's session again keeps its holders and registers nothing a
  // second time (a second registration stops a test).
  void preparingTheSameSessionAgainKeepsItsHolders() {
    signIn(7);
    SessionHolders* holders = m_parts->holders();
    runTask(m_app->prepareUserSession(7));
    QCOMPARE(m_parts->holders(), holders);
    QCOMPARE(ServiceRegistry::global().find<RecipeController>().get(), &holders->recipes);
  }

  // What the start-up and the session build after the root reaches the root's owner as it is
  // built, and what belongs to a session goes with it.
  void laterServicesAreHandedToTheRoot() {
    const LaterServices& later = *m_env->services().later;
    QVERIFY(later.config);  // the release settings of stage "no_auth_init"
    QCOMPARE(later.config.get(), IConfig::instance().get());
    QVERIFY(later.diagnostics);
    QCOMPARE(later.user.get(), UserController::instance().get());
    QVERIFY(!later.images);  // nobody signed in yet
    signIn(7);
    QVERIFY(later.images);
    QCOMPARE(later.images.get(), IDiskImageManager::instance().get());
    const UserController* before = later.user.get();
    runTask(UserController::instance()->logout());
    QVERIFY(!later.images);
    QVERIFY(later.user.get() != before);  // the sign-out built a fresh controller
    QCOMPARE(later.user.get(), UserController::instance().get());
  }

  void userSwitchGivesNewHolders() {
    signIn(7);
    QPointer<QObject> first = &m_parts->holders()->plans;
    m_parts->holders()->mealTimes.addMealTime(u"brunch"_s);
    signIn(9);
    QVERIFY(first.isNull());
    QVERIFY(m_parts->holders());
    QVERIFY(m_parts->holders()->mealTimes.mealTimeList().isEmpty());  // 7's meal time stays with 7
  }

  // Recipe files store through the session's recipe holder: all of a batch or none, shown in
  // the lists at once, and nothing of the store outlives the session.
  void recipeFilesStoreThroughTheHolder() {
    QVERIFY(ICookFilePages::isRegistered());  // the composition root's pages
    signIn(7);
    auto& recipes = m_parts->holders()->recipes;
    const qsizetype before = recipes.showRecipeList().size();

    QList<RecipeInfo> batch{RecipeBuilder(u"f1"_s).name(u"Soup"_s).build(),
                            RecipeBuilder(u"f2"_s).name(u"Bread"_s).build()};
    runTask(CBFileHelp::saveCookFileRecipes(batch, QString()));
    QCOMPARE(recipes.showRecipeList().size(), before + 2);
    QCOMPARE(recipes.showRecipeList().first()->id, u"f2"_s);  // the newest first
    QVERIFY(m_app->database()->recipeDao().queryBean(u"f1"_s, false));
    const QStringList ids = IShareRecipeStore::instance()->allRecipeIds();
    QVERIFY(ids.contains(u"f1"_s) && ids.contains(u"f2"_s));

    // A recipe over a limit refuses the whole batch: nothing stored, the lists unchanged.
    QList<RecipeInfo> refused{RecipeBuilder(u"f3"_s).name(u"Tea"_s).build(),
                              RecipeBuilder(u"f4"_s).name(QString(RecordLimits::kMaxName + 1, u'x')).build()};
    bool threw = false;
    try {
      runTask(IShareRecipeStore::instance()->insertRecipes(refused));
    } catch (const std::exception&) {
      threw = true;
    }
    QVERIFY(threw);
    QVERIFY(!m_app->database()->recipeDao().queryBean(u"f3"_s, false));
    QCOMPARE(recipes.showRecipeList().size(), before + 2);

    runTask(UserController::instance()->logout());
    QVERIFY(!registered<IShareRecipeStore>());
  }

  void syncReloadsFlaggedHolders() {
    signIn(7);
    // A meal time written behind the holder's back shows after the sync's reload.
    m_app->database()->otherDao().updateOrNewMealTime(
        u"[{\"planMealTimeName\":\"tea\",\"isShow\":true,\"index\":\"0.5\",\"usn\":0}]"_s);
    QVERIFY(m_parts->holders()->mealTimes.mealTimeList().isEmpty());
    AppControllerUpdateInfo flags;
    flags.refMealTime = true;
    runTask(UserController::instance()->host().allRef(flags));
    QCOMPARE(m_parts->holders()->mealTimes.mealTimeList().size(), 1);
  }

  void defaultMealTimes_data() {
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("empty gets the three") << QStringList{} << QStringList{u"早"_s, u"中"_s, u"晚"_s};
    QTest::newRow("own list stays") << QStringList{u"tea"_s} << QStringList{u"tea"_s};
  }
  void defaultMealTimes() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    signIn(7);
    MealTimeController& mealTimes = m_parts->holders()->mealTimes;
    for (const QString& name : before) mealTimes.addMealTime(name);
    mealTimes.addDefMealTime();
    mealTimes.load();  // what was stored, not only what is held
    QStringList names;
    for (const auto& m : mealTimes.mealTimeList()) names << m.planMealTimeName;
    QCOMPARE(names, after);
  }

  // The move writes through the session's holders: the shopping list and the meal times
  // arrive in them and in the database.
  void v1MoveKeepsShoppingAndMealTimes() {
    signIn(7);
    const QString root = AppFileManager::instance().platformDocumentsPath();
    V1Fixture::build(root);
    KVData::instance().saveBuyTodoJson(QString::fromUtf8(V1Fixture::kShopping));
    V1MigrationPorts hooks = V1MigrationPorts::fromServices();
    hooks.refreshUser = [](qint64) -> QCoro::Task<std::optional<v1::User>> { co_return std::nullopt; };
    V1MigrationDriver driver(root, hooks);
    runTask(driver.init());
    runTask(driver.migration());
    QCOMPARE(driver.errorText(), QString());
    QVERIFY(KVData::instance().v1MigrationOk());

    SessionHolders* holders = m_parts->holders();
    holders->buyTodo.load();
    holders->mealTimes.load();
    QCOMPARE(holders->buyTodo.buyTodoInfoList().size(), 2);
    QCOMPARE(holders->mealTimes.mealTimeList().size(), 3);
    QCOMPARE(holders->recipes.pagerState(), HolderState::PagerState::ok);
  }
};

QTEST_GUILESS_MAIN(TestSessionParts)
#include "tst_session_parts.moc"
