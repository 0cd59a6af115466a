// The composition root: every process-wide service is created in an order its needs allow,
// lives only in the registry, and a look-up before the root ran fails with its name.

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
#include "app_test_env.h"

#include <QSet>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

class TestAppServices : public QObject {
  Q_OBJECT

  using Reach = std::function<void()>;

private Q_SLOTS:
  void init() { m_env = std::make_unique<AppTestEnv>(); }
  void cleanup() { m_env.reset(); }

  void entriesComeAfterWhatTheyNeed() {
    QSet<QString> seen;
    for (const auto& entry : AppServices::entries()) {
      for (const auto& need : entry.needs)
        QVERIFY2(seen.contains(need), qPrintable(QString(entry.name + u" before "_s + need)));
      QVERIFY2(!seen.contains(entry.name), qPrintable(entry.name));
      seen.insert(entry.name);
    }
  }

  void aMisorderedRootStopsWithTheNames() {
    ServiceRegistry::global().clear();
    auto entries = AppServices::entries();
    // Move the preference file ahead of the file manager it needs.
    const auto preferences = entries.takeAt(1);
    QCOMPARE(preferences.name, u"PreferenceFile"_s);
    entries.prepend(preferences);
    try {
      AppServices::createFrom(entries);
      QFAIL("no error");
    } catch (const std::logic_error& e) {
      QCOMPARE(QString::fromUtf8(e.what()), u"PreferenceFile needs AppFileManager, which is not created yet"_s);
    }
    QVERIFY(!ServiceRegistry::global().isRegistered<PreferenceFile>());
    QVERIFY(!AppServices::isCreated());
  }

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
    QTest::newRow("RefreshHub") << u"RefreshHub"_s << Reach([] { (void)ServiceRegistry::global().find<RefreshHub>(); });
  }
  void everyAccessorFailsBeforeTheRootAndWorksAfter() {
    QFETCH(QString, name);
    QFETCH(Reach, reach);
    ServiceRegistry::global().clear();
    try {
      reach();
      QFAIL("reached a service that was never created");
    } catch (const ServiceNotFoundError& e) {
      const QString what = QString::fromUtf8(e.what());
      QVERIFY2(what.contains(name), qPrintable(what));
    }
    AppServices::create();
    AppFileManager::instance().initPath();
    reach();
  }

  void aRepeatedRunKeepsTheInstances() {
    auto* files = &AppFileManager::instance();
    auto* daos = &DaoFactory::instance();
    auto hub = ServiceRegistry::global().find<RefreshHub>();
    AppServices::create();
    QCOMPARE(&AppFileManager::instance(), files);
    QCOMPARE(&DaoFactory::instance(), daos);
    QCOMPARE(ServiceRegistry::global().find<RefreshHub>(), hub);
  }

  void preferenceFileWaitsForTheFolders() {
    // Registered by the root, read at the first look-up: before initPath that look-up fails
    // and a later one, after initPath, still succeeds.
    QVERIFY(ServiceRegistry::global().isRegistered<PreferenceFile>());
    QVERIFY_THROWS_EXCEPTION(std::logic_error, PreferenceFile::instance());
    AppFileManager::instance().initPath();
    auto file = PreferenceFile::instance();
    QVERIFY(file);
    QCOMPARE(file->path(), AppFileManager::instance().supportPath() + u"/shared_preferences.json"_s);
  }

  void theStaticsAreTheRegisteredInstances() {
    QCOMPARE(&DaoFactory::instance(), ServiceRegistry::global().find<DaoFactory>().get());
    QCOMPARE(&KVData::instance(), ServiceRegistry::global().find<KVData>().get());
    QCOMPARE(BoxStore::instance(), ServiceRegistry::global().find<BoxStore>());
    // A fresh registry gives fresh instances: nothing is kept on the side.
    std::weak_ptr<DaoFactory> before = ServiceRegistry::global().find<DaoFactory>();
    std::weak_ptr<KVData> beforeKv = ServiceRegistry::global().find<KVData>();
    m_env = std::make_unique<AppTestEnv>();
    QVERIFY(before.expired());
    QVERIFY(beforeKv.expired());
  }

private:
  std::unique_ptr<AppTestEnv> m_env;
};

QTEST_GUILESS_MAIN(TestAppServices)
#include "tst_app_services.moc"
