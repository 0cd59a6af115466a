#include "data/db/experience_dao.h"
#include "data/db/plan_dao.h"
#include "data/db/recipe_dao.h"
#include "functionality/image/image_repair.h"
#include "image_compression/image_compression_task_manager.h"
#include "image_compression/image_file_validator.h"

#include "compression_fixtures.h"
#include "storage_fixture.h"
#include "../support/recipe_builder.h"
#include "../support/run_task.h"

#include <QCoroTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
RecipeInfo recipe(const QString& uid, const std::optional<QString>& cover = std::nullopt) {
  return RecipeBuilder(uid).name(uid + u" name"_s).cover(cover).build();
}

ExperienceInfo note(const QString& uid, const std::optional<QString>& recipeId, QStringList images) {
  ExperienceInfo e;
  e.uid = uid;
  e.usn = 1;
  e.updateTime = MicroTime::fromSeconds(1000);
  e.createTime = MicroTime::fromSeconds(2000);
  e.recipeId = recipeId;
  e.imageUris = std::move(images);
  return e;
}

PlanInfo plan(const QString& uid, std::optional<QString> recipeId, std::optional<QString> recipeName,
              std::optional<QString> mealTime, QStringList images) {
  PlanInfo p;
  p.uid = uid;
  p.usn = 1;
  p.updateTime = MicroTime::fromSeconds(1000);
  p.index = u"100000000"_s;
  p.type = PlanInfo::kTypeNote;
  p.planTimeUtc = 86400000;
  p.recipeId = std::move(recipeId);
  p.recipeName = std::move(recipeName);
  p.mealTimeName = std::move(mealTime);
  p.image = std::move(images);
  return p;
}

// A repair controller over an in-memory database, a temporary picture folder and the real
// validator; the compression outputs are a map the test fills.
struct Rig {
  AppStorageFixture f;
  QString pictures = f.env.root() + u"/pics/"_s;
  std::optional<qint64> user = 7;
  bool syncing = false;
  int validations = 0;
  int reconciles = 0;
  std::optional<QString> validatorFailure;  // an error that is no compression exception
  std::function<QCoro::Task<void>()> beforeValidation;
  QHash<QString, QString> outputs;  // reference → compressed file
  ImageCompressionTaskManager manager{CompressionManagerHooks{}};
  std::unique_ptr<ImageRepairController> controller;

  Rig() {
    QDir().mkpath(pictures);
    ImageRepairController::Hooks h;
    h.database = [this]() -> MyDatabase* { return f.db.get(); };
    h.userId = [this] { return user; };
    h.nextUsn = [] { return qint64(5); };
    h.imageFolder = [this] { return pictures; };
    h.uploadAssetOf = [this](QString reference) -> QCoro::Task<std::optional<CompressionUploadAsset>> {
      if (!outputs.contains(reference)) co_return std::nullopt;
      CompressionUploadAsset asset;
      asset.uploadFilePath = outputs.value(reference);
      co_return asset;
    };
    h.readFacts = [this](QString file) -> QCoro::Task<CompressionUploadFileMeta> {
      ++validations;
      if (beforeValidation) {
        auto wait = beforeValidation();
        co_await std::move(wait);
      }
      if (validatorFailure) throw std::runtime_error(validatorFailure->toStdString());
      auto read = ImageFileValidator::read(file);
      co_return co_await std::move(read);
    };
    h.reconcileMappings = [this]() -> QCoro::Task<void> {
      ++reconciles;
      co_return;
    };
    h.mappingRunning = [] { return false; };
    h.isSyncing = [this] { return syncing; };
    h.compressionManager = &manager;
    controller = std::make_unique<ImageRepairController>(h);
  }
  // Rows as the user's edits write them (kept usn, no stamp).
  template <typename Dao, typename Row> void add(Dao& dao, Row row) { dao.addBean(row, false); }
  QString picture(const QString& name) { return CompressionFixtures::writePicture(pictures + name, 12, 10, "png"); }
  QList<BrokenImageReference> scan(QList<int>* progress = nullptr) {
    controller->attach();
    return runTask(controller->service()->scan([progress](int n) {
      if (progress) progress->append(n);
    }));
  }
};
}  // namespace

class TestImageRepair : public QObject {
  Q_OBJECT

private Q_SLOTS:

  void failureReasons_data() {
    QTest::addColumn<QByteArray>("content");  // "<none>": no file
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("outputUsable");
    QTest::addColumn<QString>("reason");  // empty: not broken
    const QByteArray png = CompressionFixtures::encode(12, 10, "png");
    QTest::newRow("usable") << png << u"local_a.png"_s << false << QString();
    QTest::newRow("missing") << QByteArray("<none>") << u"local_a.png"_s << false << u"image_file_missing"_s;
    QTest::newRow("empty") << QByteArray() << u"local_a.png"_s << false << u"image_file_empty"_s;
    QTest::newRow("not a picture") << QByteArray("plain text, no picture") << u"local_a.png"_s << false
                                   << u"unsupported_image_format"_s;
    QTest::newRow("header without pixels")
        << CompressionFixtures::pngHeaderOnly(12, 10) << u"local_a.png"_s << false << u"image_decode_failed"_s;
    QTest::newRow("name leaving the folder") << png << u"local_../a.png"_s << false << u"image_file_missing"_s;
    QTest::newRow("missing, output usable") << QByteArray("<none>") << u"local_a.png"_s << true << QString();
  }
  void failureReasons() {
    QFETCH(QByteArray, content);
    QFETCH(QString, reference);
    QFETCH(bool, outputUsable);
    QFETCH(QString, reason);
    Rig rig;
    if (content != "<none>") CompressionFixtures::write(rig.pictures + u"a.png"_s, content);
    if (outputUsable) rig.outputs.insert(reference, rig.picture(u"out.webp.png"_s));
    rig.add(rig.f.db->recipeDao(), recipe(u"r1"_s, reference));
    const auto broken = rig.scan();
    if (reason.isEmpty()) {
      QVERIFY(broken.isEmpty());
    } else {
      QCOMPARE(broken.size(), 1);
      QCOMPARE(broken[0].reason, reason);
      QCOMPARE(broken[0].kind, BrokenImageReference::Kind::cover);
      QCOMPARE(broken[0].imageSnapshot, reference);
    }
  }

  // Two rows using one missing file: two entries, one validation, progress up by one.
  void eachReferenceValidatedOnce() {
    Rig rig;
    RecipeInfo r = recipe(u"r1"_s, u"local_gone.png"_s);
    r.stepType = 0;
    r.stepList = QList<StepInfo>{StepInfo(std::nullopt, u"no picture"_s), StepInfo(u"local_gone.png"_s, u"two"_s),
                                 StepInfo(u"https://cdn.example/s.png"_s, u"three"_s)};
    rig.f.db->recipeDao().addBean(r, false);
    QList<int> progress;
    const auto broken = rig.scan(&progress);
    QCOMPARE(broken.size(), 2);
    QCOMPARE(rig.validations, 1);
    QCOMPARE(progress, (QList<int>{0, 1}));
    QCOMPARE(broken[1].kind, BrokenImageReference::Kind::step);
    QCOMPARE(broken[1].index, 1);  // steps without pictures count
    QCOMPARE(broken[1].title, u"r1 name"_s);
    QCOMPARE(broken[1].recipeId, u"r1"_s);
    QVERIFY(broken[1].imageSnapshot->contains(u"local_gone.png"_s));
  }

  // Titles and recipe ids of notes and plan entries whose recipe rows may be gone.
  void titlesOfNotesAndPlans() {
    Rig rig;
    rig.add(rig.f.db->recipeDao(), recipe(u"r1"_s));
    rig.add(rig.f.db->experienceDao(), note(u"n1"_s, u"r1"_s, {u"https://x/a.png"_s, u"local_x.png"_s}));
    rig.add(rig.f.db->experienceDao(), note(u"n2"_s, u"deleted"_s, {u"local_x.png"_s}));
    rig.add(rig.f.db->planDao(), plan(u"p1"_s, u"deleted"_s, u"soup"_s, u"lunch"_s, {u"local_x.png"_s}));
    rig.add(rig.f.db->planDao(), plan(u"p2"_s, std::nullopt, std::nullopt, u"dinner"_s, {u"local_x.png"_s}));
    rig.add(rig.f.db->planDao(), plan(u"p3"_s, u"r1"_s, u"old"_s, u"lunch"_s, {u"local_x.png"_s}));
    QHash<QString, BrokenImageReference> byUid;
    for (const auto& b : rig.scan()) byUid.insert(b.uid, b);
    QCOMPARE(byUid.size(), 5);
    QCOMPARE(byUid[u"n1"_s].title, u"r1 name"_s);
    QCOMPARE(byUid[u"n1"_s].index, 1);
    QCOMPARE(byUid[u"n1"_s].recordTime, MicroTime::fromSeconds(2000));
    QCOMPARE(byUid[u"n2"_s].title, QString());
    QCOMPARE(byUid[u"n2"_s].recipeId, std::nullopt);
    QCOMPARE(byUid[u"p1"_s].title, u"soup"_s);
    QCOMPARE(byUid[u"p1"_s].recipeId, std::nullopt);
    QCOMPARE(byUid[u"p2"_s].title, u"dinner"_s);
    QCOMPARE(byUid[u"p3"_s].title, u"r1 name"_s);
    QCOMPARE(byUid[u"p3"_s].recipeId, u"r1"_s);
    QCOMPARE(byUid[u"p3"_s].planTimeUtc, 86400000);
    QCOMPARE(byUid[u"p3"_s].mealTimeName, u"lunch"_s);
  }

  // Three quick saves to plan rows within the debounce start one scan.
  void burstOfChangesStartsOneScan() {
    Rig rig;
    rig.controller->attach();
    QSignalSpy lists(rig.controller.get(), &ImageRepairController::brokenReferencesChanged);
    for (int i = 0; i < 3; ++i) {
      rig.add(rig.f.db->planDao(),
              plan(u"p"_s + QString::number(i), std::nullopt, std::nullopt, u"lunch"_s, {u"local_gone.png"_s}));
      QTest::qWait(100);
    }
    QTRY_COMPARE_WITH_TIMEOUT(lists.size(), 1, 3000);
    QTest::qWait(700);
    QCOMPARE(lists.size(), 1);
    QCOMPARE(rig.controller->brokenCount(), 3);
    QCOMPARE(rig.reconciles, 1);
    // Writes of other tables and writes during a sync start nothing.
    rig.syncing = true;
    rig.add(rig.f.db->planDao(), plan(u"p9"_s, std::nullopt, std::nullopt, u"x"_s, {u"local_gone.png"_s}));
    QTest::qWait(700);
    QCOMPARE(lists.size(), 1);
  }

  // Editing a recipe while a scan runs makes that scan run once more; both callers get
  // the one final list.
  void changeDuringScanRunsItAgain() {
    Rig rig;
    rig.add(rig.f.db->recipeDao(), recipe(u"r1"_s, u"local_a.png"_s));
    bool hold = true;
    rig.beforeValidation = [&]() -> QCoro::Task<void> {
      while (hold) co_await QCoro::sleepFor(5ms);
    };
    QSignalSpy lists(rig.controller.get(), &ImageRepairController::brokenReferencesChanged);
    bool done = false;
    auto first = [&]() -> QCoro::Task<void> {
      auto refresh = rig.controller->refresh();
      co_await std::move(refresh);
      done = true;
    };
    runDetached(first());
    QTRY_COMPARE(rig.validations, 1);
    QVERIFY(rig.controller->isScanning());
    rig.add(rig.f.db->recipeDao(), recipe(u"r2"_s, u"local_b.png"_s));
    QTest::qWait(50);  // the table batch arrives and marks the running scan
    hold = false;
    QTRY_VERIFY(done);
    QCOMPARE(lists.size(), 2);  // two passes of one scan
    QCOMPARE(rig.controller->brokenCount(), 2);
    QVERIFY(!rig.controller->isScanning());
    QTest::qWait(700);  // and no debounced scan after it
    QCOMPARE(lists.size(), 2);
  }

  // Signing out while a scan runs: the old pass ends without touching the new state.
  void resetDuringScanKeepsTheNewStateClean() {
    Rig rig;
    rig.add(rig.f.db->recipeDao(), recipe(u"r1"_s, u"local_a.png"_s));
    bool hold = true;
    rig.beforeValidation = [&]() -> QCoro::Task<void> {
      while (hold) co_await QCoro::sleepFor(5ms);
    };
    bool done = false;
    auto first = [&]() -> QCoro::Task<void> {
      auto refresh = rig.controller->refresh(false);
      co_await std::move(refresh);
      done = true;
    };
    runDetached(first());
    QTRY_COMPARE(rig.validations, 1);
    const int version = rig.controller->sessionVersion();
    rig.user = 8;
    rig.controller->reset();
    QVERIFY(!rig.controller->isScanning());
    hold = false;
    QTRY_VERIFY(done);
    QTest::qWait(50);
    QCOMPARE(rig.controller->brokenCount(), 0);
    QVERIFY(!rig.controller->isScanning());
    QVERIFY(!rig.controller->isScanFailed());
    QCOMPARE(rig.controller->sessionVersion(), version + 1);
  }

  // A failing scan sets the flag and keeps the previous list; the next good one clears it.
  void failedScanKeepsTheList() {
    Rig rig;
    rig.add(rig.f.db->recipeDao(), recipe(u"r1"_s, u"local_a.png"_s));
    runTask(rig.controller->refresh(false));
    QCOMPARE(rig.controller->brokenCount(), 1);
    rig.validatorFailure = u"database is locked"_s;
    rig.add(rig.f.db->recipeDao(), recipe(u"r2"_s, u"local_b.png"_s));
    runTask(rig.controller->refresh(false));
    QVERIFY(rig.controller->isScanFailed());
    QCOMPARE(rig.controller->brokenCount(), 1);
    rig.validatorFailure.reset();
    runTask(rig.controller->refresh(false));
    QVERIFY(!rig.controller->isScanFailed());
    QCOMPARE(rig.controller->brokenCount(), 2);
  }

  // A finished compression task rescans, unless a sync runs.
  void finishedTaskRescans() {
    Rig rig;
    rig.add(rig.f.db->recipeDao(), recipe(u"r1"_s, u"local_a.png"_s));
    rig.controller->attach();
    QSignalSpy lists(rig.controller.get(), &ImageRepairController::brokenReferencesChanged);
    Q_EMIT rig.manager.completedTask();
    QTRY_COMPARE(lists.size(), 1);
    rig.syncing = true;
    Q_EMIT rig.manager.completedTask();
    QTest::qWait(100);
    QCOMPARE(lists.size(), 1);
  }

  void withoutUserNothingAttaches() {
    Rig rig;
    rig.user.reset();
    runTask(rig.controller->refresh());
    QVERIFY(!rig.controller->service());
    QCOMPARE(rig.reconciles, 0);
  }
};

QTEST_GUILESS_MAIN(TestImageRepair)
#include "tst_image_repair.moc"
