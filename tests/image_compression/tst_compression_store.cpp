/*
 * Checks that compression task records keep their meaning when turned into ordered JSON and back,
 * and that the repository finds, lists and updates them correctly, even after its database is
 * reopened. Record tests work in memory through create, toMap, fromMap and copyWith. Repository
 * tests open a store in a folder under the TestEnv root, save records built by makeTask, then
 * query them. Restart tests close one store in an inner scope and open a second on the same
 * folder, so the second can answer only from what was written.
 */
#include "image_compression/compression_document_store.h"
#include "image_compression/store_compression_task_repository.h"

#include "test_env.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The creation time is explicit, so ordering tests need not depend on a clock. Small values such
// as 10 and 20 are microseconds and matter only relative to each other.
CompressionTaskRecord makeTask(const QString& id, const QString& source, qint64 createdUs) {
  CompressionJobRequest request;
  request.sourceFile = source;
  request.originalFileName = u"a.jpg"_s;
  request.tempDirectory = u"/tmp/out"_s;
  return CompressionTaskRecord::create(MicroTime::fromUs(createdUs), request, id);
}
}  // namespace

// Qt Test runs each private slot as a test, except that recordRoundTrip_data supplies the rows for
// recordRoundTrip, matched by its name suffix. The slots share no fields, so each builds its own
// records and store.
class TestCompressionStore : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void recordRoundTrip_data();
  void recordRoundTrip();
  void fromMapDefaultsAndUnknownNames();
  void fromMapRefusesWrongKinds();
  void paramsAndMetadataAreNormalised();
  void copyWithClearsAndKeepsFixedFields();
  void isoTimeForm();
  void outputAliasesSurviveRestart();
  void findersNormalisePaths();
  void updateTaskOnMissingTaskWritesNothing();
  void pendingAndRunnableListsOldestFirst();
  void unreadableTaskIsSkippedNotFatal();
  void sourceIndexPrefersNewestSucceededAcrossRestart();
};

void TestCompressionStore::recordRoundTrip_data() {
  QTest::addColumn<int>("index");
  // Nine rows cover the largest enumerations, status and stage; smaller ones wrap round by modulo
  // in the test body.
  for (int i = 0; i < 9; ++i) QTest::addRow("member %d", i) << i;
}

void TestCompressionStore::recordRoundTrip() {
  // Every member of every enumeration goes through the map and back.
  QFETCH(int, index);
  TestEnv env;
  CompressionTaskRecord r = makeTask(u"t1"_s, u"/pics/a.jpg"_s, TestEnv::kDefaultNowUs);
  r.status = CompressionTaskStatus(index % 9);
  r.stage = CompressionStage(index % 9);
  r.selectedEngine = CompressionEngine(index % 2);
  // Offsetting by one keeps the two engines different in every row, so swapping their keys in the
  // map would fail the comparison. The formats use an offset of 3 for the same reason: index 5
  // gives input 5 and output 1.
  r.preferredEngine = CompressionEngine((index + 1) % 2);
  r.compressionMode = CompressionMode(index % 3);
  r.intent = CompressionIntent(index % 3);
  r.inputFormat = ImageFormat(index % 7);
  r.outputFormat = ImageFormat((index + 3) % 7);
  r.maxDimension = 2560;
  r.metadata = {{u"k"_s, u"v"_s}};
  // A number, a mixed list and a nested object check that parameters survive as structured JSON,
  // not only as flat text values.
  r.compressParams = OrderedJson{{"quality", 80}, {"list", {"a", 1}}, {"nested", {{"b", true}}}};
  r.outputFilePath = u"/out/x.webp"_s;
  r.hasAlpha = index % 2 == 0;
  r.outputWidth = 100;
  r.updatedAt = MicroTime::fromUs(TestEnv::kDefaultNowUs + 1500);  // carries microseconds
  const OrderedJson map = r.toMap();
  // The exact key count and the first key pin the map's layout. Adding a field to toMap means
  // changing this number as well as extending fromMap.
  QCOMPARE(map.size(), size_t(42));
  QCOMPARE(map.begin().key(), std::string("taskId"));
  QCOMPARE(CompressionTaskRecord::fromMap(map), r);
}

void TestCompressionStore::fromMapDefaultsAndUnknownNames() {
  TestEnv env;
  // Fields left out here, such as lossyQuality and retryCount, test the defaults, while the bad
  // enumeration names and time test the fallbacks. Neither kind of problem may throw.
  OrderedJson map{{"taskId", "t"},           {"status", "PENDINGX"},          {"stage", "nope"},
                  {"originalFileName", "a"}, {"sourceFilePath", "/a"},        {"tempDirectoryPath", "/o"},
                  {"intent", "x"},           {"selectedEngine", "Pixelmill"}, {"createdAt", "garbage"}};
  const auto r = CompressionTaskRecord::fromMap(map);
  QCOMPARE(r.status, CompressionTaskStatus::pending);
  QCOMPARE(r.stage, CompressionStage::created);
  QCOMPARE(r.intent, CompressionIntent::auto_);
  QVERIFY(!r.selectedEngine);  // names are case-sensitive
  QCOMPARE(r.lossyQuality, 80);
  QVERIFY(r.forceWebpOutput);
  QCOMPARE(r.retryCount, 0);
  QCOMPARE(r.createdAt.us(), TestEnv::kDefaultNowUs);  // unreadable time: the time of reading
}

void TestCompressionStore::fromMapRefusesWrongKinds() {
  TestEnv env;
  // Each case below copies this valid map and spoils one key, so the exception can come only from
  // that key. Unlike an unknown name, a value of the wrong JSON kind is refused, with no
  // conversion of "80" to 80.
  OrderedJson base = makeTask(u"t"_s, u"/a"_s, 1).toMap();
  OrderedJson noId = base;
  noId.erase("taskId");
  QVERIFY_THROWS_EXCEPTION(JsonTypeError, CompressionTaskRecord::fromMap(noId));
  OrderedJson textQuality = base;
  textQuality["lossyQuality"] = "80";
  QVERIFY_THROWS_EXCEPTION(JsonTypeError, CompressionTaskRecord::fromMap(textQuality));
  OrderedJson numberText = base;
  numberText["errorCode"] = 5;
  QVERIFY_THROWS_EXCEPTION(JsonTypeError, CompressionTaskRecord::fromMap(numberText));
}

void TestCompressionStore::paramsAndMetadataAreNormalised() {
  OrderedJson map = makeTask(u"t"_s, u"/a"_s, 1).toMap();
  // Metadata is filtered entry by entry, so the number is dropped and the text kept. Parameters
  // are all or nothing: an array in place of an object leaves them unset.
  map["metadata"] = {{"keep", "yes"}, {"drop", 3}};
  map["compressParams"] = OrderedJson::array({1, 2});
  auto r = CompressionTaskRecord::fromMap(map);
  QCOMPARE(r.metadata, (CompressionMetadata{{u"keep"_s, u"yes"_s}}));
  QVERIFY(!r.compressParams);
  // The request's map is copied, not shared.
  CompressionJobRequest request;
  request.originalFileName = u"a"_s;
  request.compressParams = OrderedJson{{"q", 1}};
  auto created = CompressionTaskRecord::create(MicroTime::fromUs(5), request, u"x"_s);
  (*request.compressParams)["q"] = 2;
  QVERIFY((*created.compressParams)["q"] == OrderedJson(1));
}

void TestCompressionStore::copyWithClearsAndKeepsFixedFields() {
  auto r = makeTask(u"t"_s, u"/a"_s, 10);
  r.outputFilePath = u"/o/1"_s;
  r.errorCode = u"x"_s;
  CompressionTaskUpdate u;
  u.outputFilePath = u"/o/2"_s;
  // When an update carries both a new value and its clear flag, the flag wins.
  u.clearOutputFilePath = true;
  u.errorCode = u"y"_s;
  u.clearErrorCode = true;
  u.status = CompressionTaskStatus::queued;
  const auto c = r.copyWith(u);
  QVERIFY(!c.outputFilePath);
  QVERIFY(!c.errorCode);
  QCOMPARE(c.status, CompressionTaskStatus::queued);
  QCOMPARE(c.createdAt, r.createdAt);
  QCOMPARE(c.taskId, r.taskId);
  QCOMPARE(r.status, CompressionTaskStatus::pending);  // the original is unchanged
  QCOMPARE(r.toSnapshot().status, CompressionTaskStatus::pending);
}

void TestCompressionStore::isoTimeForm() {
  const auto ms = MicroTime::fromUs(TestEnv::kDefaultNowUs - 456);  // .123000
  QVERIFY(CompressionTime::toIso(ms).endsWith(u".123"_s));
  const auto us = MicroTime::fromUs(TestEnv::kDefaultNowUs);  // .123456
  QVERIFY(CompressionTime::toIso(us).endsWith(u".123456"_s));
  QCOMPARE(CompressionTime::parseIso(CompressionTime::toIso(us)), us);
  // A single fractional digit means tenths of a second, so .5 must become 500000 microseconds
  // rather than 5.
  QCOMPARE(CompressionTime::parseIso(u"2024-03-07T04:05:06.5Z"_s)->us(), 1709784306500000LL);
  QVERIFY(!CompressionTime::parseIso(u"not a time"_s));
}

void TestCompressionStore::outputAliasesSurviveRestart() {
  TestEnv env;
  const QString folder = env.root() + u"/store"_s;
  {
    auto store = StoreCompressionTaskRepository::open(folder);
    auto t = makeTask(u"t1"_s, u"/pics/a.jpg"_s, 1);
    t.outputFilePath = u"/out/first.webp"_s;
    store->save(t);
    store->save(t);  // same output path: no alias
    // Replacing the path turns first.webp into an alias, so files written earlier still lead back
    // to their task.
    t.outputFilePath = u"/out/second.webp"_s;
    store->save(t);
    t.outputFilePath.reset();
    store->save(t);  // clearing keeps the old path as an alias
    QCOMPARE(store->saveCount(), 4);
    QCOMPARE(store->findByOutputPath(u"/out/first.webp"_s)->taskId, u"t1"_s);
    QCOMPARE(store->findByOutputPath(u"/out/second.webp"_s)->taskId, u"t1"_s);
  }
  auto reopened = StoreCompressionTaskRepository::open(folder);
  QVERIFY(QFileInfo::exists(folder + u"/compression_tasks.db"_s));
  QCOMPARE(reopened->findByOutputPath(u"/out/first.webp"_s)->taskId, u"t1"_s);
  QCOMPARE(reopened->findByOutputPath(u"/out/second.webp"_s)->taskId, u"t1"_s);
  QCOMPARE(reopened->findBySourcePath(u"/pics/a.jpg"_s)->taskId, u"t1"_s);
  // The count belongs to the open instance and covers save calls only; loading existing records
  // does not raise it.
  QCOMPARE(reopened->saveCount(), 0);
}

void TestCompressionStore::findersNormalisePaths() {
  TestEnv env;
  auto store = StoreCompressionTaskRepository::open(env.root() + u"/store"_s);
  auto t = makeTask(u"t1"_s, env.root() + u"/pics/a.jpg"_s, 1);
  t.outputFilePath = env.root() + u"/out/o.webp"_s;
  store->save(t);
  QVERIFY(store->findByOutputPath(env.root() + u"/out/../out//o.webp"_s));
  QVERIFY(store->findBySourcePath(env.root() + u"/pics/./a.jpg"_s));
  QVERIFY(QDir::setCurrent(env.root()));
  // A relative path is resolved against the working directory, which is why that was set to the
  // root first.
  QVERIFY(store->findBySourcePath(u"pics/a.jpg"_s));
  // Normalising leaves letter case alone, so A.jpg and a.jpg are different sources.
  QVERIFY(!store->findBySourcePath(env.root() + u"/pics/A.jpg"_s));
}

void TestCompressionStore::updateTaskOnMissingTaskWritesNothing() {
  TestEnv env;
  auto store = StoreCompressionTaskRepository::open(env.root() + u"/store"_s);
  CompressionTaskUpdate u;
  u.status = CompressionTaskStatus::queued;
  store->updateTask(u"nobody"_s, u);
  QCOMPARE(store->saveCount(), 0);
  QVERIFY(store->findAll().isEmpty());
  store->save(makeTask(u"t"_s, u"/a"_s, 1));
  env.clock().advanceMs(5);
  u.errorCode = u"x"_s;
  u.clearErrorCode = true;
  store->updateTask(u"t"_s, u);
  const auto t = store->findById(u"t"_s);
  QVERIFY(!t->errorCode);
  // The update stamps the time from the test clock: 5 ms forward is 5000 microseconds.
  QCOMPARE(t->updatedAt.us(), TestEnv::kDefaultNowUs + 5000);
}

void TestCompressionStore::pendingAndRunnableListsOldestFirst() {
  TestEnv env;
  auto store = StoreCompressionTaskRepository::open(env.root() + u"/store"_s);
  const QList<std::pair<QString, CompressionTaskStatus>> tasks{
      {u"z-newest"_s, CompressionTaskStatus::queued},    {u"a-oldest"_s, CompressionTaskStatus::pending},
      {u"m-done"_s, CompressionTaskStatus::succeeded},   {u"b-failed"_s, CompressionTaskStatus::failedRetryable},
      {u"c-cancel"_s, CompressionTaskStatus::cancelled}, {u"d-perm"_s, CompressionTaskStatus::failedPermanent}};
  // Times pair with the tasks by index and differ from insertion order: z-newest is saved first
  // but created at 50, so it must come last.
  const QList<qint64> created{50, 10, 20, 30, 40, 60};
  for (qsizetype i = 0; i < tasks.size(); ++i) {
    auto t = makeTask(tasks[i].first, u"/p/"_s + tasks[i].first, created[i]);
    t.status = tasks[i].second;
    store->save(t);
  }
  QStringList pending, runnable;
  for (const auto& t : store->findPendingTasks()) pending << t.taskId;
  for (const auto& t : store->findRunnableTasks()) runnable << t.taskId;
  // A retryable failure counts as pending but not as runnable, so b-failed appears only in the
  // first list.
  QCOMPARE(pending, (QStringList{u"a-oldest"_s, u"b-failed"_s, u"z-newest"_s}));
  QCOMPARE(runnable, (QStringList{u"a-oldest"_s, u"z-newest"_s}));
}

void TestCompressionStore::unreadableTaskIsSkippedNotFatal() {
  TestEnv env;
  const QString folder = env.root() + u"/store"_s;
  {
    auto store = StoreCompressionTaskRepository::open(folder);
    store->save(makeTask(u"good"_s, u"/p/good.jpg"_s, 1));
  }
  {
    // Writing through the document store bypasses the record type, which is how a numeric taskId
    // gets into the file. The scope closes this handle before the repository opens the same
    // database.
    CompressionDocumentStore raw(folder + u"/compression_tasks.db"_s);
    raw.put(u"compression_tasks"_s, u"bad"_s, OrderedJson{{"taskId", 7}});
  }
  auto store = StoreCompressionTaskRepository::open(folder);  // must not throw
  QCOMPARE(store->findAll().size(), 1);
  QVERIFY(!store->findById(u"bad"_s));
  QCOMPARE(store->findPendingTasks().first().taskId, u"good"_s);
}

void TestCompressionStore::sourceIndexPrefersNewestSucceededAcrossRestart() {
  TestEnv env;
  const QString folder = env.root() + u"/store"_s;
  QString chosen;
  {
    auto store = StoreCompressionTaskRepository::open(folder);
    // Keys sort opposite to creation order, so key order would pick differently.
    auto older = makeTask(u"b-older"_s, u"/p/a.jpg"_s, 10);
    older.status = CompressionTaskStatus::succeeded;
    auto newer = makeTask(u"a-newer"_s, u"/p/a.jpg"_s, 20);
    newer.status = CompressionTaskStatus::succeeded;
    // The failed task is both the newest and the last saved, so choosing by time or save order
    // alone would return it. Success is considered first, then creation time, which leaves 20
    // ahead of 10.
    auto failed = makeTask(u"0-failed"_s, u"/p/a.jpg"_s, 30);
    failed.status = CompressionTaskStatus::failedPermanent;
    store->save(older);
    store->save(newer);
    store->save(failed);
    chosen = store->findBySourcePath(u"/p/a.jpg"_s)->taskId;
    QCOMPARE(chosen, u"a-newer"_s);
  }
  auto reopened = StoreCompressionTaskRepository::open(folder);
  // The choice must be the same when the index comes from stored records as when it was built up
  // save by save.
  QCOMPARE(reopened->findBySourcePath(u"/p/a.jpg"_s)->taskId, chosen);
}

// The guiless main creates a core application without a GUI, so the tests need no display.
QTEST_GUILESS_MAIN(TestCompressionStore)
#include "tst_compression_store.moc"
