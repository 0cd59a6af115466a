/*
 * Tests the replacement of one local image reference by another in stored recipes, notes and
 * plans, and the gathering of rows with images waiting for upload. Rows fills a notebook with
 * matching and non-matching references, then moves the clock and the next usn, so a rewritten row
 * can be told from an untouched one by its stamps. The replacer gets two callbacks, a check that
 * may throw to stop the work and a source of numbers, and the tests count or fail them to see how
 * far it went.
 */
#include "data/db/experience_dao.h"
#include "data/db/plan_dao.h"
#include "data/db/recipe_dao.h"
#include "image_compression/local_image_reference_replacer.h"

#include "storage_fixture.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
RecipeInfo recipe(const QString& uid) {
  RecipeInfo r;
  r.uid = uid;
  // A low usn and an old time mark a row as untouched; the tests look for 1 to prove that it was
  // not written.
  r.usn = 1;
  r.updateTime = MicroTime::fromSeconds(1000);
  r.createTime = MicroTime::fromSeconds(1000);
  r.recipeName = uid;
  return r;
}
ExperienceInfo note(const QString& uid, QStringList images) {
  ExperienceInfo e;
  e.uid = uid;
  e.usn = 1;
  e.updateTime = MicroTime::fromSeconds(1000);
  e.createTime = MicroTime::fromSeconds(1000);
  e.recipeId = u"r1"_s;
  e.imageUris = std::move(images);
  return e;
}
PlanInfo plan(const QString& uid, QStringList images) {
  PlanInfo p;
  p.uid = uid;
  p.usn = 1;
  p.updateTime = MicroTime::fromSeconds(1000);
  p.index = u"100000000"_s;
  p.type = 1;
  p.planTimeUtc = 86400000;
  p.mealTimeName = u"lunch"_s;
  p.image = std::move(images);
  return p;
}

struct Rows {
  StorageFixture f;
  Rows() {
    RecipeInfo covered = recipe(u"r1"_s);
    covered.coverUri = u"local_old.jpg"_s;
    f.db->recipeDao().addBean(covered, false);
    RecipeInfo stepped = recipe(u"r2"_s);
    stepped.stepType = 0;
    // The old reference stands first and third with another between them, so stopping at the first
    // match or overwriting the whole list would both show.
    stepped.stepList = QList<StepInfo>{StepInfo(u"local_old.jpg"_s, u"one"_s), StepInfo(u"local_other.jpg"_s, u"two"_s),
                                       StepInfo(u"local_old.jpg"_s, u"three"_s)};
    f.db->recipeDao().addBean(stepped, false);
    ExperienceInfo n = note(u"n1"_s, {u"https://x/a.webp"_s, u"local_old.jpg"_s});
    f.db->experienceDao().addBean(n, false);
    PlanInfo p = plan(u"p1"_s, {u"local_old.jpg"_s});
    f.db->planDao().addBean(p, false);
    RecipeInfo longer = recipe(u"r3"_s);
    longer.coverUri = u"local_old.jpg.bak"_s;  // a longer text is not the reference
    f.db->recipeDao().addBean(longer, false);
    // Set after the rows are stored, so that they keep usn 1 and a later rewrite takes 42. The
    // clock moves on by 10 seconds for the same reason.
    f.usn->next = 42;
    f.env.clock().advanceMs(10000);
  }
};
}  // namespace

class TestLocalImageReferences : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void replacesEveryRowInOneGo();
  void equalReferencesWriteNothing();
  void sessionChangeLeavesNothing();
  void waitUploadGroup();
};

void TestLocalImageReferences::replacesEveryRowInOneGo() {
  Rows rows;
  int checks = 0, usns = 0;
  // Both callbacks are counted. The numbers returned here, 1 to 4, are not what the rows carry as
  // usn: those show the fixture's 42.
  LocalImageReferenceReplacer replacer(
      *rows.f.db, [&] { ++checks; }, [&] { return qint64(++usns); });
  QVERIFY(replacer.replace(u"local_old.jpg"_s, u"local_new.webp"_s));
  auto& db = *rows.f.db;
  const auto r1 = db.recipeDao().queryBean(u"r1"_s);
  QCOMPARE(r1->coverUri, u"local_new.webp"_s);
  QCOMPARE(r1->usn, 42);
  // The 10000 ms added by Rows are 10000000 microseconds; dividing by 1000000 gives the whole
  // seconds kept in the row.
  QCOMPARE(r1->updateTime.toRowSeconds(), (TestEnv::kDefaultNowUs + 10000000) / 1000000);
  const auto r2 = db.recipeDao().queryBean(u"r2"_s);
  QCOMPARE((*r2->stepList)[0].imageUri, u"local_new.webp"_s);
  QCOMPARE((*r2->stepList)[1].imageUri, u"local_other.jpg"_s);
  QCOMPARE((*r2->stepList)[2].imageUri, u"local_new.webp"_s);
  QCOMPARE(r2->usn, 42);
  QCOMPARE(db.recipeDao().queryBean(u"r3"_s)->coverUri, u"local_old.jpg.bak"_s);
  QCOMPARE(db.recipeDao().queryBean(u"r3"_s)->usn, 1);
  const auto notes = db.experienceDao().getNoUploadImageList();
  QCOMPARE(notes.first().imageUris, (QStringList{u"https://x/a.webp"_s, u"local_new.webp"_s}));
  QCOMPARE(notes.first().usn, 42);
  QCOMPARE(db.planDao().getNoUploadPlanList().first().image, (QStringList{u"local_new.webp"_s}));
  // The four are r1, r2, n1 and p1. The two matching steps of r2 share one stamp, and r3 takes
  // none.
  QCOMPARE(usns, 4);  // one stamp per rewritten row
  QVERIFY(checks >= 6);
}

void TestLocalImageReferences::equalReferencesWriteNothing() {
  Rows rows;
  LocalImageReferenceReplacer replacer(
      *rows.f.db, [] {}, [] { return qint64(1); });
  // The first call names a reference that r1 does hold, so the refusal comes from old and new
  // being equal; the second finds no row.
  QVERIFY(!replacer.replace(u"local_old.jpg"_s, u"local_old.jpg"_s));
  QVERIFY(!replacer.replace(u"local_absent.jpg"_s, u"local_new.webp"_s));
  QCOMPARE(rows.f.db->recipeDao().queryBean(u"r1"_s)->usn, 1);
}

void TestLocalImageReferences::sessionChangeLeavesNothing() {
  Rows rows;
  int checks = 0;
  LocalImageReferenceReplacer replacer(
      *rows.f.db,
      [&] {
        // A complete run makes at least six checks, as the first test requires, so throwing at the
        // fourth interrupts the work before its end. The exception has to leave replace(), and r1
        // must then read as before.
        if (++checks == 4) throw ImageRepairChanged();
      },
      [] { return qint64(1); });
  QVERIFY_THROWS_EXCEPTION(ImageRepairChanged, replacer.replace(u"local_old.jpg"_s, u"local_new.webp"_s));
  QCOMPARE(rows.f.db->recipeDao().queryBean(u"r1"_s)->coverUri, u"local_old.jpg"_s);
  QCOMPARE(rows.f.db->recipeDao().queryBean(u"r1"_s)->usn, 1);
}

void TestLocalImageReferences::waitUploadGroup() {
  Rows rows;
  const auto group = WaitUploadImageSourceGroup::checkImage(*rows.f.db);
  QVERIFY(!group.isEmpty());
  // r3 counts here as well: its longer text is not the replaced reference, but the recipe is still
  // gathered for upload.
  QCOMPARE(group.recipes->size(), 3);
  QCOMPARE(group.experiences->size(), 1);
  QCOMPARE(group.plans->size(), 1);
  QVERIFY(WaitUploadImageSourceGroup{}.isEmpty());
  // Lists that are present but hold nothing count as empty, just like the absent plans beside
  // them.
  QVERIFY((WaitUploadImageSourceGroup{QList<RecipeInfo>{}, QList<ExperienceInfo>{}, std::nullopt}.isEmpty()));
}

QTEST_GUILESS_MAIN(TestLocalImageReferences)
#include "tst_local_image_references.moc"
