// The composition root: every process-wide service is made in declaration order from the
// ones before it, is reached through the registry while the root lives, and a look-up
// before the root ran fails with its name.

#include "app/app_services.h"
#include "base/file/app_file_manager.h"
#include "base/service/refresh_hub.h"
#include "controller/show_recipe_source.h"
#include "data/db/dao_factory.h"
#include "data/settings/base_kv_data_data.h"
#include "data/settings/box_store.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_data.h"
#include "data/settings/no_sql_table_manager.h"
#include "data/settings/preference_file.h"
#include "app/app.h"
#include "app/theme/theme_model.h"
#include "app/window/desktop_window_manager.h"
#include "data/net/http_net_client.h"
#include "data/net/net_api_config.h"
#include "data/net/oauth_login_help.h"
#include "app/session/session_parts.h"
#include "functionality/image/image_mapping.h"
#include "functionality/image/image_repair.h"
#include "functionality/share/share_manager.h"
#include "image_compression/image_compression_task_manager.h"
#include "image_compression/image_file_validator.h"
#include "recipe_web_importer/import_network.h"
#include "app_test_env.h"

#include <QSet>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

// Qt runs init and cleanup around each test function and each data row, so every case starts with
// a new environment and root. Cases may therefore clear the global registry or drop the root
// without disturbing the next one.
class TestAppServices : public QObject {
  Q_OBJECT

  using Reach = std::function<void()>;

private Q_SLOTS:
  void init() { m_env = std::make_unique<AppTestEnv>(); }
  void cleanup() { m_env.reset(); }

  // Compares addresses, not contents: the accessor and the root's member must be one object, since
  // a second instance of a service would keep a state of its own.
  void theAccessorsReachTheRootsOwnServices() {
    auto& services = m_env->services();
    QCOMPARE(&DaoFactory::instance(), services.daos.get());
    QCOMPARE(ServiceRegistry::global().find<RefreshHub>(), services.refreshHub);
    QCOMPARE(&ImageCompressionTaskManager::instance(), services.imageCompression.get());
    QCOMPARE(&ImageFileValidator::instance(), services.imageValidator.get());
    QCOMPARE(&ImportNetwork::instance(), services.importNetwork.get());
    QCOMPARE(App::instance(), services.app);
  }

  // The root adopts an entry it finds in the registry instead of making its own. When the root
  // goes, it takes away what it registered and leaves the adopted entry alone.
  void aTestsOwnServiceRegisteredBeforeTheRootServes() {
    // The root from init has to go first, and the registry is then emptied, so that the service
    // put in below is the only entry the new root finds.
    m_env.reset();
    ServiceRegistry::global().clear();
    auto mine = std::make_shared<ShareManager>();
    ServiceRegistry::global().put<ShareManager>(mine, {}, true);
    {
      // The inner block ends this root's life before the checks that follow it.
      AppServices services;
      QCOMPARE(services.share, mine);
      QCOMPARE(&ShareManager::instance(), mine.get());
    }
    // Gone with the root are only the registrations the root made.
    QCOMPARE(&ShareManager::instance(), mine.get());
    // The counterpart to ShareManager: this entry was made by the root, so it has to vanish with
    // it.
    QVERIFY(!ServiceRegistry::global().isRegistered<DaoFactory>());
    QVERIFY(!AppServices::isCreated());
  }

  // Weak pointers watch the services without owning them. A shared pointer here would keep them
  // alive and hide an owner that still holds on after the root is gone.
  void theRootTakesItsServicesAlongWhenItGoes() {
    std::weak_ptr<DaoFactory> daos = m_env->services().daos;
    std::weak_ptr<ImageCompressionTaskManager> compression = m_env->services().imageCompression;
    QVERIFY(AppServices::isCreated());
    m_env.reset();
    QVERIFY(daos.expired());
    QVERIFY(compression.expired());
    QVERIFY(!AppServices::isCreated());
  }

  // The first column is the text the error has to contain, the second a call that looks the
  // service up and drops the result. Wrapping the call lets accessors that return references and
  // ones that return shared pointers share one column type.
  void everyAccessorFailsBeforeTheRootAndWorksAfter_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<Reach>("reach");
    QTest::newRow("AppFileManager") << u"AppFileManager"_s << Reach([] { (void)AppFileManager::instance(); });
    QTest::newRow("PreferenceFile") << u"PreferenceFile"_s << Reach([] { (void)PreferenceFile::instance(); });
    QTest::newRow("BoxStore") << u"BoxStore"_s << Reach([] { (void)BoxStore::instance(); });
    QTest::newRow("KVData") << u"KVData"_s << Reach([] { (void)KVData::instance(); });
    QTest::newRow("BaseKvDataData") << u"BaseKvDataData"_s << Reach([] { (void)BaseKvDataData::instance(); });
    QTest::newRow("NoSqlData") << u"NoSqlData"_s << Reach([] { (void)NoSqlData::instance(); });
    QTest::newRow("UploadOkImageDao") << u"UploadOkImageDao"_s << Reach([] { (void)UploadOkImageDao::instance(); });
    QTest::newRow("DeletedRecipeDao") << u"DeletedRecipeDao"_s << Reach([] { (void)DeletedRecipeDao::instance(); });
    QTest::newRow("DaoFactory") << u"DaoFactory"_s << Reach([] { (void)DaoFactory::instance(); });
    QTest::newRow("ShowRecipeSource") << u"ShowRecipeSource"_s << Reach([] { (void)ShowRecipeSource::instance(); });
    // Looked up through the registry directly, as in the other cases here, and expected to fail
    // with the same kind of error as the accessors.
    QTest::newRow("RefreshHub") << u"RefreshHub"_s << Reach([] { (void)ServiceRegistry::global().find<RefreshHub>(); });
    QTest::newRow("ImageFileValidator") << u"ImageFileValidator"_s
                                        << Reach([] { (void)ImageFileValidator::instance(); });
    QTest::newRow("ImageCompressionTaskManager")
        << u"ImageCompressionTaskManager"_s << Reach([] { (void)ImageCompressionTaskManager::instance(); });
    QTest::newRow("HttpClientCache") << u"HttpClientCache"_s << Reach([] { (void)HttpClientCache::instance(); });
    QTest::newRow("ApiCache") << u"ApiCache"_s << Reach([] { (void)ApiCache::instance(); });
    QTest::newRow("OauthLoginHelp") << u"OauthLoginHelp"_s << Reach([] { (void)OauthLoginHelp::instance(); });
    QTest::newRow("ShareManager") << u"ShareManager"_s << Reach([] { (void)ShareManager::instance(); });
    QTest::newRow("ImportNetwork") << u"ImportNetwork"_s << Reach([] { (void)ImportNetwork::instance(); });
    QTest::newRow("ImageMappingService") << u"ImageMappingService"_s
                                         << Reach([] { (void)ImageMappingService::instance(); });
    QTest::newRow("ImageRepairController") << u"ImageRepairController"_s
                                           << Reach([] { (void)ImageRepairController::instance(); });
    QTest::newRow("SessionParts") << u"SessionParts"_s << Reach([] { (void)SessionParts::current(); });
  }
  void everyAccessorFailsBeforeTheRootAndWorksAfter() {
    QFETCH(QString, name);
    QFETCH(Reach, reach);
    // The root from init is still alive at this point. Emptying the registry is enough to bring
    // the look-ups back to the state before any root ran.
    ServiceRegistry::global().clear();
    try {
      reach();
      QFAIL("reached a service that was never created");
    } catch (const ServiceNotFoundError& e) {
      const QString what = QString::fromUtf8(e.what());
      // The name only has to occur in the message, so its wording can change without breaking the
      // rows.
      QVERIFY2(what.contains(name), qPrintable(what));
    }
    // Made only after the failed look-up, and has to register everything again in the emptied
    // registry. It lives to the end of the row, so the second look-up finds it.
    AppServices services;
    // PreferenceFile cannot be reached before the folders are set, so the step is done for all
    // rows alike.
    AppFileManager::instance().initPath();
    // There is nothing to compare: an exception escaping from here fails the row.
    reach();
  }

  // Covers both directions: the second root takes over the first one's services, and its end does
  // not remove them from the registry.
  void aSecondRootKeepsTheInstances() {
    auto* files = &AppFileManager::instance();
    auto* daos = &DaoFactory::instance();
    auto hub = ServiceRegistry::global().find<RefreshHub>();
    {
      AppServices second;
      QCOMPARE(second.daos.get(), daos);
    }
    QCOMPARE(&AppFileManager::instance(), files);
    QCOMPARE(&DaoFactory::instance(), daos);
    QCOMPARE(ServiceRegistry::global().find<RefreshHub>(), hub);
  }

  void preferenceFileWaitsForTheFolders() {
    // Registered by the root, read at the first look-up: before initPath that look-up fails
    // and a later one, after initPath, still succeeds.
    QVERIFY(ServiceRegistry::global().isRegistered<PreferenceFile>());
    // Must come before initPath. It is the failed first attempt that the later look-up has to
    // recover from.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, PreferenceFile::instance());
    AppFileManager::instance().initPath();
    auto file = PreferenceFile::instance();
    QVERIFY(file);
    // The path is built on the support folder, which is why the look-up depends on initPath.
    QCOMPARE(file->path(), AppFileManager::instance().supportPath() + u"/shared_preferences.json"_s);
  }

  // Guards against an accessor that caches its instance in a static of its own: it would agree
  // with the registry at first and then outlive the environment.
  void theStaticsAreTheRegisteredInstances() {
    QCOMPARE(&DaoFactory::instance(), ServiceRegistry::global().find<DaoFactory>().get());
    QCOMPARE(&KVData::instance(), ServiceRegistry::global().find<KVData>().get());
    QCOMPARE(BoxStore::instance(), ServiceRegistry::global().find<BoxStore>());
    // A fresh registry gives fresh instances: nothing is kept on the side.
    std::weak_ptr<DaoFactory> before = ServiceRegistry::global().find<DaoFactory>();
    std::weak_ptr<KVData> beforeKv = ServiceRegistry::global().find<KVData>();
    // The right side is built first, so the new environment starts while the old one still exists,
    // and the assignment then destroys the old one. If the new root had taken over the old
    // services, the weak pointers would not expire.
    m_env = std::make_unique<AppTestEnv>();
    QVERIFY(before.expired());
    QVERIFY(beforeKv.expired());
  }

private:
  // Null once a case or cleanup has dropped it; resetting it again does no harm.
  std::unique_ptr<AppTestEnv> m_env;
};

QTEST_GUILESS_MAIN(TestAppServices)
#include "tst_app_services.moc"
