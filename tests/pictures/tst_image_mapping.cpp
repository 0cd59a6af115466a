#include "data/db/experience_dao.h"
#include "data/db/recipe_dao.h"
#include "functionality/image/image_mapping.h"
#include "image_compression/image_compression_task_manager.h"
#include "image_compression/image_file_validator.h"
#include "image_compression/local_image_reference_replacer.h"

#include "compression_fixtures.h"
#include "../image_compression/fake_engines.h"
#include "storage_fixture.h"
#include "../support/recipe_builder.h"
#include "../support/run_task.h"
#include "../sync/test_fakes.h"

#include <QCoroTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {
using Coordinator = SharedPassCoordinator<MappingProgress>;

// A work function that reports (1, 2), waits until its round is let through, then reports
// (2, 2).
struct GatedWork {
  int runs = 0;
  int letThrough = 0;  // rounds allowed to finish
  std::optional<QString> failWith;
  Coordinator::Work work() {
    return [this](Coordinator::Report report) -> QCoro::Task<void> {
      const int round = ++runs;
      report({1, 2});
      while (letThrough < round) co_await QCoro::sleepFor(5ms);
      report({2, 2});
      if (failWith) throw std::runtime_error(failWith->toStdString());
    };
  }
};

RecipeInfo recipe(const QString& uid) { return RecipeBuilder(uid).name(uid).build(); }

// A real compression manager with a fake engine over a temporary picture folder, a user
// database and a mapping service bound to them.
struct Rig {
  AppStorageFixture f;
  QString pictures = f.env.root() + u"/pics/"_s;
  int generationUser = 7;
  bool databaseOpen = true;
  int usns = 0;
  int refreshes = 0;
  std::unique_ptr<ImageCompressionTaskManager> manager;
  std::unique_ptr<ImageMappingService> service;
  std::shared_ptr<RecordingLogger> logger = std::make_shared<RecordingLogger>();

  Rig() {
    ILogger::registerInstance(logger);
    QDir().mkpath(pictures);
    CompressionManagerPorts hooks;
    hooks.storageFolder = [this] { return f.env.root() + u"/store"_s; };
    hooks.runtimeVersion = [] { return u"1.0+1:client_webp_v1"_s; };
    hooks.imageFolder = [this] { return pictures; };
    hooks.openDatabase = [this]() -> const void* { return databaseOpen ? f.db.get() : nullptr; };
    hooks.compressionEnabled = [] { return true; };
    hooks.setCompressionEnabled = [](bool) {};
    hooks.parts = [] {
      return DefaultImageCompressionPlugin::Parts{
          {std::make_shared<FakeEngine>(CompressionEngine::pixelmill, FakeEngine::Mode::writeWebp)}, nullptr};
    };
    manager = std::make_unique<ImageCompressionTaskManager>(hooks);
    ImageMappingService::Ports m;
    m.database = [this]() -> MyDatabase* { return databaseOpen ? f.db.get() : nullptr; };
    m.userId = [this]() -> std::optional<qint64> { return generationUser; };
    m.imageFolder = [this] { return pictures; };
    m.compressionEnabled = [] { return true; };
    m.nextUsn = [this] { return qint64(++usns); };
    m.refreshViews = [this](const std::function<void()>&) { ++refreshes; };
    service = std::make_unique<ImageMappingService>(*manager, m);
  }
  ~Rig() {
    if (manager->pluginIfCreated()) manager->pluginIfCreated()->pauseQueue();
  }
  // Imports a picture and waits until its compression finished.
  void compressed(const QString& name) {
    CompressionFixtures::writePicture(pictures + name, 40, 30, "png");
    QSignalSpy done(manager.get(), &ImageCompressionTaskManager::completedTask);
    runTask(manager->init());
    runTask(manager->enqueue(u"local_"_s + name));
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 10000);
  }
  QString outputOf(const QString& name) {
    const auto asset = runTask(manager->getUploadAsset(u"local_"_s + name));
    return u"local_"_s + QFileInfo(asset->uploadFilePath).fileName();
  }
};
}  // namespace

class TestImageMapping : public QObject {
  Q_OBJECT

private Q_SLOTS:

  // Two callers share one pass; the later one first hears the last progress.
  void joinersShareOnePass() {
    ImageMappingCoordinator coordinator;
    GatedWork gate;
    int db = 0;
    QList<MappingProgress> first, second;
    bool firstDone = false, secondDone = false;
    auto run = [&](QList<MappingProgress>& seen, bool& done) -> QCoro::Task<void> {
      auto pass = coordinator.run(&db, gate.work(), [&seen](int d, int t) { seen.append({d, t}); });
      co_await std::move(pass);
      done = true;
    };
    runDetached(run(first, firstDone));
    QTRY_COMPARE(first.size(), 1);
    runDetached(run(second, secondDone));
    QCOMPARE(second, (QList<MappingProgress>{{1, 2}}));
    gate.letThrough = 1;
    QTRY_VERIFY(firstDone && secondDone);
    QCOMPARE(gate.runs, 1);
    QCOMPARE(first, (QList<MappingProgress>{{1, 2}, {2, 2}}));
    QCOMPARE(second, (QList<MappingProgress>{{1, 2}, {2, 2}}));
    QVERIFY(!coordinator.isRunning());
  }

  // A task finishing during a pass runs the work once more; a request during that second
  // round joins it instead of starting a third.
  void invalidatedPassRunsAgain() {
    ImageMappingCoordinator coordinator;
    GatedWork gate;
    int db = 0;
    int finished = 0;
    auto run = [&]() -> QCoro::Task<void> {
      auto pass = coordinator.run(&db, gate.work());
      co_await std::move(pass);
      ++finished;
    };
    runDetached(run());
    QTRY_COMPARE(gate.runs, 1);
    coordinator.invalidate();
    coordinator.invalidate();  // twice in one round is still one more round
    gate.letThrough = 1;
    QTRY_COMPARE(gate.runs, 2);
    runDetached(run());
    gate.letThrough = 2;
    QTRY_COMPARE(finished, 2);
    QCOMPARE(gate.runs, 2);
  }

  void failureReachesEveryJoinedCaller() {
    ImageMappingCoordinator coordinator;
    GatedWork gate;
    gate.failWith = u"disk gone"_s;
    int db = 0;
    QStringList errors;
    auto run = [&]() -> QCoro::Task<void> {
      try {
        auto pass = coordinator.run(&db, gate.work());
        co_await std::move(pass);
      } catch (const std::exception& e) {
        errors << QString::fromUtf8(e.what());
      }
    };
    runDetached(run());
    runDetached(run());
    gate.letThrough = 1;
    QTRY_COMPARE(errors, (QStringList{u"disk gone"_s, u"disk gone"_s}));
  }

  // A new database (session change) drops the old pass: it stops reporting, and a caller
  // of the new database gets a pass of its own.
  void newDatabaseDropsThePass() {
    ImageMappingCoordinator coordinator;
    GatedWork old, fresh;
    fresh.letThrough = 1;
    int a = 0, b = 0;
    QList<MappingProgress> oldSeen;
    bool oldDone = false;
    auto first = [&]() -> QCoro::Task<void> {
      auto pass = coordinator.run(&a, old.work(), [&](int d, int t) { oldSeen.append({d, t}); });
      co_await std::move(pass);
      oldDone = true;
    };
    runDetached(first());
    QTRY_COMPARE(oldSeen.size(), 1);
    runTask(coordinator.run(&b, fresh.work()));
    QCOMPARE(fresh.runs, 1);
    old.letThrough = 1;
    QTRY_VERIFY(oldDone);
    QCOMPARE(oldSeen.size(), 1);  // nothing after the reset
    QCOMPARE(old.runs, 1);
  }

  // A cover and two steps naming one picture are rewritten in one row update; a succeeded
  // task no unsent row names is left alone.
  void mapsFinishedOutputsIntoRows() {
    Rig rig;
    rig.compressed(u"a.png"_s);
    rig.compressed(u"unused.png"_s);
    RecipeInfo r = recipe(u"r1"_s);
    r.coverUri = u"local_a.png"_s;
    r.stepType = 0;
    r.stepList = QList<StepInfo>{StepInfo(u"local_a.png"_s, u"one"_s), StepInfo(u"local_a.png"_s, u"two"_s)};
    rig.f.db->recipeDao().addBean(r, false);
    QList<MappingProgress> seen;
    runTask(rig.service->reconcileMappings([&](int d, int t) { seen.append({d, t}); }));

    const QString output = rig.outputOf(u"a.png"_s);
    QVERIFY(output.endsWith(u".webp"_s));
    const auto stored = rig.f.db->recipeDao().queryBean(u"r1"_s);
    QCOMPARE(*stored->coverUri, output);
    QCOMPARE(*stored->stepList->at(0).imageUri, output);
    QCOMPARE(*stored->stepList->at(1).imageUri, output);
    QCOMPARE(rig.usns, 1);  // one row, one usn
    QCOMPARE(rig.refreshes, 1);
    QCOMPARE(seen, (QList<MappingProgress>{{0, 1}, {1, 1}}));  // the unused picture is not counted
    // A second pass finds nothing left to map.
    runTask(rig.service->reconcileMappings());
    QCOMPARE(rig.usns, 1);
  }

  // An output deleted after its task succeeded is skipped with a logged code and nothing
  // is rewritten.
  void missingOutputIsSkipped() {
    Rig rig;
    rig.compressed(u"a.png"_s);
    const QString output = rig.outputOf(u"a.png"_s);
    QVERIFY(QFile::remove(rig.pictures + output.mid(6)));
    ImageFileValidator::instance().forgetForTests();
    ExperienceInfo note;
    note.uid = u"n1"_s;
    note.usn = 1;
    note.updateTime = MicroTime::fromSeconds(1000);
    note.createTime = MicroTime::fromSeconds(1000);
    note.imageUris = QStringList{u"local_a.png"_s};
    rig.f.db->experienceDao().addBean(note, false);
    runTask(rig.service->reconcileMappings());
    QCOMPARE(rig.usns, 0);
    QCOMPARE(rig.f.db->experienceDao().getNoUploadImageList().first().imageUris, QStringList{u"local_a.png"_s});
    QCOMPARE(rig.logger->errors.size(), 1);
    QVERIFY2(rig.logger->errors[0].startsWith(u"image_mapping_skipped taskId="_s), qPrintable(rig.logger->errors[0]));
    QVERIFY2(rig.logger->errors[0].contains(u" status=succeeded code=image_file_"_s),
             qPrintable(rig.logger->errors[0]));
  }

  void noDatabaseDoesNothing() {
    Rig rig;
    rig.databaseOpen = false;
    QList<MappingProgress> seen;
    runTask(rig.service->reconcileMappings([&](int d, int t) { seen.append({d, t}); }));
    QVERIFY(seen.isEmpty());
    QVERIFY(!rig.manager->pluginIfCreated());  // the engine was not even made
    QVERIFY_THROWS_EXCEPTION(ImageRepairChanged, runTask(rig.service->prepareLocalImagesForSync({}, {}, {})));
  }

  // The sync's picture step compresses what was never compressed and rewrites the rows to
  // the prepared files; a sync that stops wanting the work ends in ImageRepairChanged.
  void preparesEveryLocalPicture() {
    Rig rig;
    CompressionFixtures::writePicture(rig.pictures + u"b.png"_s, 30, 20, "png");
    RecipeInfo r = recipe(u"r1"_s);
    r.coverUri = u"local_b.png"_s;
    rig.f.db->recipeDao().addBean(r, false);
    QVERIFY_THROWS_EXCEPTION(ImageRepairChanged,
                             runTask(rig.service->prepareLocalImagesForSync({}, {}, [] { return false; })));
    QCOMPARE(rig.f.db->recipeDao().queryBean(u"r1"_s)->coverUri, u"local_b.png"_s);

    QList<MappingProgress> seen;
    runTask(rig.service->prepareLocalImagesForSync(
        [&](int d, int t) {
          seen.append({d, t});
        },
        {}, [] { return true; }));
    const QString output = rig.outputOf(u"b.png"_s);
    QCOMPARE(rig.f.db->recipeDao().queryBean(u"r1"_s)->coverUri, output);
    QVERIFY(seen.endsWith(MappingProgress{1, 1}));
  }

  // Only a file directly inside the session's picture folder is a picture the rows may name.
  void outsideTheFolderMapsToNoReference_data() {
    QTest::addColumn<QString>("path");  // "<f>" is the picture folder, with its "/"
    QTest::addColumn<QString>("reference");
    QTest::newRow("inside") << u"<f>a.png"_s << u"local_a.png"_s;
    QTest::newRow("elsewhere") << u"/elsewhere/a.png"_s << QString();
    QTest::newRow("parent") << u"<f>../a.png"_s << QString();
    QTest::newRow("sub-folder") << u"<f>sub/a.png"_s << QString();
    QTest::newRow("sibling named alike") << u"<f>../pics2/a.png"_s << QString();
    QTest::newRow("sibling of the same length") << u"<f>../picz/a.png"_s << QString();
    QTest::newRow("the folder itself") << u"<f>"_s << QString();
  }
  void outsideTheFolderMapsToNoReference() {
    QFETCH(QString, path);
    QFETCH(QString, reference);
    Rig rig;
    const auto mapped = rig.service->toAppImagePath(path.replace(u"<f>"_s, rig.pictures));
    QCOMPARE(mapped.value_or(QString()), reference);
  }

  // Prepared files pair with the rows' references by position: a batch with fewer files is
  // refused before any row is written.
  void shortPreparedBatchChangesNoRow() {
    Rig rig;
    for (const QString& name : {u"b"_s, u"c"_s}) {
      CompressionFixtures::writePicture(rig.pictures + name + u".png"_s, name == u"b" ? 30 : 31, 20, "png");
      RecipeInfo r = recipe(u"r-"_s + name);
      r.coverUri = u"local_"_s + name + u".png"_s;
      rig.f.db->recipeDao().addBean(r, false);
    }
    ImageMappingService::Ports hooks;
    hooks.database = [&rig]() -> MyDatabase* { return rig.f.db.get(); };
    hooks.userId = []() -> std::optional<qint64> { return 7; };
    hooks.imageFolder = [&rig] { return rig.pictures; };
    hooks.compressionEnabled = [] { return true; };
    hooks.nextUsn = [&rig] { return qint64(++rig.usns); };
    hooks.prepareForSync = [&rig](QStringList references,
                                  std::function<void(const CompressionPreparationProgress&)> progress,
                                  std::function<bool()> isActive) -> QCoro::Task<QList<CompressionUploadAsset>> {
      auto prepare = rig.manager->prepareForSync(references, progress, isActive);
      QList<CompressionUploadAsset> assets = co_await std::move(prepare);
      assets.removeFirst();  // b's file is missing from the answer
      co_return assets;
    };
    ImageMappingService service(*rig.manager, hooks);
    QVERIFY_THROWS_EXCEPTION(CompressionStateError, runTask(service.prepareLocalImagesForSync({}, {}, [] { return true; })));
    QCOMPARE(*rig.f.db->recipeDao().queryBean(u"r-b"_s)->coverUri, u"local_b.png"_s);
    QCOMPARE(*rig.f.db->recipeDao().queryBean(u"r-c"_s)->coverUri, u"local_c.png"_s);
    QCOMPARE(rig.usns, 0);
  }

  // A user change between the start of a pass and its row writes stops it before a write.
  void sessionChangeStopsThePass() {
    Rig rig;
    rig.compressed(u"a.png"_s);
    RecipeInfo r = recipe(u"r1"_s);
    r.coverUri = u"local_a.png"_s;
    rig.f.db->recipeDao().addBean(r, false);
    auto pass = rig.service->reconcileMappings([&](int, int) { rig.generationUser = 8; });
    QVERIFY_THROWS_EXCEPTION(ImageRepairChanged, runTask(std::move(pass)));
    QCOMPARE(rig.f.db->recipeDao().queryBean(u"r1"_s)->coverUri, u"local_a.png"_s);
    QCOMPARE(rig.usns, 0);
  }
};

QTEST_GUILESS_MAIN(TestImageMapping)
#include "tst_image_mapping.moc"
