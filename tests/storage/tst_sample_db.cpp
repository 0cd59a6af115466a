#include "sample_db_generator.h"
#include "storage_fixture.h"
#include "sync/sync_upload.h"

#include <QTest>

using namespace Qt::StringLiterals;

// The generator that the tool, the benchmarks and the search tests share.
class TestSampleDb : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void fillsEveryTableThroughTheDaos();
};

void TestSampleDb::fillsEveryTableThroughTheDaos() {
  StorageFixture f;
  f.usn->next = 3;
  const auto stats = SampleDb::fill(*f.db, SampleDb::Options{30, 7, true});
  auto& db = *f.db;
  QCOMPARE(stats.recipes, 30);
  QCOMPARE(db.recipeDao().queryAllBeanCount(), 30 - stats.deletedRecipes);
  QVERIFY(stats.deletedRecipes > 0);
  QVERIFY(!db.delDao().getDelList(DelType::recipe).isEmpty());
  QVERIFY(!db.delDao().getDelList(DelType::inventory).isEmpty());
  QVERIFY(!db.planDao().getAllPlan().empty());
  QVERIFY(db.tagDao().queryAllTag());
  QVERIFY(db.otherDao().getMealTime());
  QVERIFY(db.otherDao().getBuyTodo());
  QCOMPARE(db.planConditionDao().queryAllBean().size(), 3);
  QVERIFY(!db.recipeDao().getNoUploadImageList().isEmpty());
  // Everything was written with the session's usn, so all of it is due for upload.
  const auto upload = SyncUpload::build(db);
  QCOMPARE(upload.recipes.size(), db.recipeDao().queryAllBeanCount());
  QCOMPARE(SyncUpload::localMaxUsn(db), 3);
  // Same seed, same content.
  StorageFixture g;
  g.usn->next = 3;
  SampleDb::fill(*g.db, SampleDb::Options{30, 7, true});
  QCOMPARE(g.db->recipeDao().queryAllShowRecipe().size(), db.recipeDao().queryAllShowRecipe().size());
  QCOMPARE(g.db->recipeDao().queryFoodUnit(u"鸡蛋"_s).size(), db.recipeDao().queryFoodUnit(u"鸡蛋"_s).size());
}

QTEST_GUILESS_MAIN(TestSampleDb)
#include "tst_sample_db.moc"
