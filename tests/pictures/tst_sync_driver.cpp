/*
 * Runs ImageSyncDriver on the fixture's database with the server replaced by coroutines, and
 * checks which rows, failures and progress texts come out. Rig wires the ports: the driver takes
 * waiting rows from the database, gets each picture's file from uploadAsset, sends the batch
 * request to prepare and writes the answered addresses back into the rows. Since prepare answers
 * that no upload is required, no PUT is wired. Tests fill the database and set the Rig's hooks
 * first, then call upload(), then read the driver's attempt count and last failure.
 */
#include "data/db/experience_dao.h"
#include "data/db/plan_dao.h"
#include "data/db/recipe_dao.h"
#include "functionality/image/image_sync_driver.h"
#include "image_compression/image_file_validator.h"

#include "compression_fixtures.h"

#include "storage_fixture.h"
#include "../support/run_task.h"

#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// A row with usn 1, so a test can tell by a changed usn that the driver has written it; the uid
// serves as the name too.
RecipeInfo recipe(const QString& uid) {
  RecipeInfo r;
  r.uid = uid;
  r.usn = 1;
  r.updateTime = MicroTime::fromSeconds(1000);
  r.createTime = MicroTime::fromSeconds(1000);
  r.recipeName = uid;
  return r;
}

// Every picture is already on the server: the answers reuse it under a fixed address.
struct Rig {
  AppStorageFixture f;
  int prepares = 0;
  std::optional<qint64> prepareCode;
  // Runs inside each prepare call, before the answer is made, so a test can change the database in
  // the middle of an attempt.
  std::function<void()> onPrepare;
  std::function<QCoro::Task<bool>()> flushReceipts;
  QStringList progress;
  std::unique_ptr<ImageSyncDriver> driver;

  Rig() {
    AppFileManager::instance().initPath();
    AppFileManager::instance().initUserPath(u"7"_s);
    ImageSyncDriver::Ports hooks;
    // The ports capture this, so a Rig must stay where it was built and must not be moved.
    hooks.database = [this] { return f.db.get(); };
    // Each picture is made on first use, a different size per name so identities differ.
    hooks.uploadAsset = [](QString reference) -> QCoro::Task<std::optional<CompressionUploadAsset>> {
      const QString path = *PathExtension::localPath(reference);
      // The width is 8 to 57: a hash of 123 gives 8 + 23 = 31. A file that exists is kept, so a
      // reference used twice keeps the same content.
      if (!QFile::exists(path)) CompressionFixtures::writePicture(path, 8 + int(qHash(reference) % 50), 8, "png");
      CompressionUploadAsset asset;
      // Drops the six characters of the local_ prefix: local_c.png becomes c.png, the name the
      // tests expect in the answered address.
      asset.originalFileName = reference.mid(6);
      asset.sourceFilePath = asset.uploadFilePath = path;
      asset.sourceMeta = co_await ImageFileValidator::read(path);
      asset.uploadMeta = asset.sourceMeta;
      asset.compressPolicy = u"passthrough"_s;
      co_return asset;
    };
    hooks.batch.prepare = [this](OrderedJson request) -> QCoro::Task<Result<OrderedJson>> {
      ++prepares;
      if (onPrepare) onPrepare();
      if (prepareCode) co_return Result<OrderedJson>{*prepareCode, std::nullopt, std::nullopt};
      OrderedJson items = OrderedJson::array();
      for (const auto& item : request["items"])
        items.push_back({{"clientLocalId", item["clientLocalId"]},
                         {"assetId", 1},
                         {"objectId", 1},
                         {"uploadRequired", false},
                         {"reused", true},
                         {"url", "https://cdn.example/" + item["fileName"].get<std::string>()}});
      co_return Result<OrderedJson>{0, std::nullopt, OrderedJson{{"items", items}}};
    };
    hooks.batch.complete = [](OrderedJson) -> QCoro::Task<Result<OrderedJson>> {
      co_return Result<OrderedJson>{0, std::nullopt, std::nullopt};
    };
    hooks.flushReceipts = [this]() -> QCoro::Task<bool> {
      if (!flushReceipts) co_return true;
      auto flush = flushReceipts();
      co_return co_await std::move(flush);
    };
    driver = std::make_unique<ImageSyncDriver>(hooks);
  }
  // No value means success; otherwise the result is a text, and the details are left in the
  // driver's lastFailure().
  std::optional<QString> upload() {
    return runTask(driver->uploadAllImage([this](const QString& text) { progress << text; }));
  }
  // All notes belong to recipe r1, which is how the tests find them again with
  // queryBeansByRecipeId.
  void addNote(const QString& uid, QStringList images) {
    ExperienceInfo e;
    e.uid = uid;
    e.usn = 1;
    e.updateTime = MicroTime::fromSeconds(1000);
    e.createTime = MicroTime::fromSeconds(1000);
    e.recipeId = u"r1"_s;
    e.imageUris = std::move(images);
    f.db->experienceDao().addBean(e, false);
  }
};
}  // namespace

class TestSyncDriver : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void referenceKinds_data() {
    QTest::addColumn<QString>("reference");
    QTest::addColumn<int>("kind");
    QTest::newRow("https") << u"https://cdn.example/a.webp"_s << int(ImageReferenceKind::remote);
    QTest::newRow("HTTP upper case") << u"HTTP://10.0.0.1:8080/a.png"_s << int(ImageReferenceKind::remote);
    QTest::newRow("local") << u"local_abc.png"_s << int(ImageReferenceKind::local);
    // An absolute path is neither an address nor a local_ name, so it counts as broken and not as
    // local.
    QTest::newRow("path") << u"/home/u/a.png"_s << int(ImageReferenceKind::broken);
    QTest::newRow("empty") << QString() << int(ImageReferenceKind::empty);
  }
  void referenceKinds() {
    QFETCH(QString, reference);
    QFETCH(int, kind);
    QCOMPARE(int(classifyImageReference(reference)), kind);
  }

  void rewritesEveryRowAndStops() {
    Rig rig;
    RecipeInfo r = recipe(u"r1"_s);
    r.coverUri = u"local_c.png"_s;
    r.stepType = 0;
    // local_c.png is also the cover, so one picture has to be replaced in two places of the same
    // row.
    r.stepList = QList<StepInfo>{StepInfo(u"local_s.png"_s, u"one"_s), StepInfo(u"local_c.png"_s, u"two"_s)};
    rig.f.db->recipeDao().addBean(r, false);
    // The first picture is already remote and must come through unchanged, in its place before the
    // new one.
    rig.addNote(u"n1"_s, {u"https://cdn.example/old.png"_s, u"local_n.png"_s});
    PlanInfo p;
    p.uid = u"p1"_s;
    p.usn = 1;
    p.updateTime = MicroTime::fromSeconds(1000);
    p.index = u"100000000"_s;
    p.type = 1;
    p.planTimeUtc = 86400000;
    p.mealTimeName = u"lunch"_s;
    p.image = QStringList{u"local_p.png"_s};
    rig.f.db->planDao().addBean(p, false);

    QCOMPARE(rig.upload(), std::nullopt);
    QCOMPARE(rig.driver->lastAttempts(), 1);
    const auto stored = rig.f.db->recipeDao().queryBean(u"r1"_s);
    QCOMPARE(*stored->coverUri, u"https://cdn.example/c.png"_s);
    QVERIFY(stored->usn != 1);  // sent by this same pass
    QCOMPARE(*rig.f.db->experienceDao().queryBeansByRecipeId(u"r1"_s).first().imageUris,
             (QStringList{u"https://cdn.example/old.png"_s, u"https://cdn.example/n.png"_s}));
    QVERIFY(WaitUploadImageSourceGroup::checkImage(*rig.f.db).plans->isEmpty());
  }

  // A step text that merely mentions "local_" holds no picture: nothing to upload.
  void localTextInStepIsNoPicture() {
    Rig rig;
    RecipeInfo r = recipe(u"r1"_s);
    r.stepType = 0;
    r.stepList = QList<StepInfo>{StepInfo(u"https://cdn.example/s.png"_s, u"see local_ market"_s)};
    rig.f.db->recipeDao().addBean(r, false);
    // The row check does list this recipe, so it is the later look at the actual pictures that
    // finds nothing to send.
    QVERIFY(!WaitUploadImageSourceGroup::checkImage(*rig.f.db).recipes->isEmpty());
    QCOMPARE(rig.upload(), std::nullopt);
    QCOMPARE(rig.prepares, 0);
  }

  void givesUpAfterElevenAttempts() {
    Rig rig;
    rig.addNote(u"n0"_s, {u"local_0.png"_s});
    int added = 0;
    // A picture added during every attempt keeps a row waiting.
    rig.onPrepare = [&] {
      // The first attempt sends local_0.png and meanwhile adds local_x1.png, the second sends that
      // and adds local_x2.png, and so on, so no attempt ends without a waiting row.
      rig.addNote(u"n"_s + QString::number(++added), {u"local_x"_s + QString::number(added) + u".png"_s});
    };
    const auto text = rig.upload();
    QVERIFY(text);
    QCOMPARE(rig.driver->lastAttempts(), ImageSyncDriver::kMaxAttempts);
    QCOMPARE(rig.prepares, ImageSyncDriver::kMaxAttempts);
  }

  void serverRefusalEndsThePass() {
    Rig rig;
    rig.addNote(u"n0"_s, {u"local_0.png"_s});
    // A code other than 0 becomes server_ plus the code and is not tried again: one attempt, and
    // the row keeps its local reference.
    rig.prepareCode = 9999;
    QVERIFY(rig.upload());
    QCOMPARE(rig.driver->lastAttempts(), 1);
    QCOMPARE(rig.driver->lastFailure()->code, u"server_9999"_s);
    QCOMPARE(rig.driver->lastFailure()->stage, ImageSyncStage::prepareRequest);
    QCOMPARE(*rig.f.db->experienceDao().queryBeansByRecipeId(u"r1"_s).first().imageUris, QStringList{u"local_0.png"_s});
  }

  // Receipts of older versions go up as one list and are cleared only after the server took
  // them; an empty store makes no call.
  void legacyReceiptFlush() {
    // The second receipt has no MD5, file name or size; those keys must be missing from the JSON,
    // not null.
    QList<UploadOkImage> receipts{{u"m1"_s, u"https://cdn.example/1.png"_s, u"1.png"_s, 12.5},
                                  {std::nullopt, u"https://cdn.example/2.png"_s, std::nullopt, std::nullopt}};
    std::optional<OrderedJson> sent;
    qint64 code = 0;
    int clears = 0;
    auto save = [&](OrderedJson receipt) -> QCoro::Task<Result<QString>> {
      sent = receipt;
      co_return Result<QString>{code, std::nullopt, u"ok"_s};
    };
    QVERIFY(runTask(ImageSyncDriver::flushUploadReceipts(receipts, save, [&] { ++clears; }, {})));
    const OrderedJson expected = OrderedJson::parse(
        "{\"imageList\":[{\"md5Text\":\"m1\",\"url\":\"https://cdn.example/1.png\",\"fileName\":\"1.png\","
        "\"size\":12.5},{\"url\":\"https://cdn.example/2.png\"}]}");
    QCOMPARE(sent->dump(), expected.dump());  // key order too
    QCOMPARE(clears, 1);
    code = 7;
    // A refused save returns false and leaves the count at 1, so the receipts are kept for a later
    // try.
    QVERIFY(!runTask(ImageSyncDriver::flushUploadReceipts(receipts, save, [&] { ++clears; }, {})));
    QCOMPARE(clears, 1);
    sent.reset();
    QVERIFY(runTask(ImageSyncDriver::flushUploadReceipts({}, save, [&] { ++clears; }, {})));
    QVERIFY(!sent);
  }

  // A refused receipt flush ends the attempt before any picture is announced.
  void refusedReceiptsStopTheUpload() {
    Rig rig;
    rig.addNote(u"n0"_s, {u"local_0.png"_s});
    rig.flushReceipts = []() -> QCoro::Task<bool> { co_return false; };
    QVERIFY(rig.upload());
    QCOMPARE(rig.driver->lastFailure()->code, u"legacy_receipt_upload_failed"_s);
    QCOMPARE(rig.driver->lastFailure()->stage, ImageSyncStage::prepareRequest);
    QCOMPARE(rig.prepares, 0);
    QVERIFY(!rig.progress.isEmpty());  // "requesting" was shown before the flush
  }
};

QTEST_GUILESS_MAIN(TestSyncDriver)
#include "tst_sync_driver.moc"
