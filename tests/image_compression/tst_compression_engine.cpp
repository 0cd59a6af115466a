/*
 * Exercises the image compression pieces one by one: budgets of active time, worker threads, the
 * guard that turns the native engine off after suspected crashes, the native and built-in engines,
 * and the analyzer. Coroutine tasks go through runTask, which brings their result or exception
 * back to the test, so cases read as straight-line code. Life-cycle state, work limits and the
 * native engine's platform are shared by the whole process: cleanup() restores the first two, and
 * the cases that register a platform clear it at their end. The guard cases keep their state in
 * files under a TestEnv, and its clock decides when a ban runs out.
 */
#include "base/channel/binary_messenger.h"
#include "base/channel/method_channel.h"
#include "image_compression/active_budget.h"
#include "image_compression/compression_engines.h"
#include "image_compression/compression_exceptions.h"
#include "image_compression/default_image_analyzer.h"
#include "image_compression/image_worker.h"
#include "image_compression/persistent_compression_runtime_guard.h"

#include "compression_fixtures.h"
#include "run_task.h"
#include "test_env.h"

#include <QCoroTimer>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;
using namespace CompressionFixtures;
using namespace std::chrono_literals;

namespace {
// Waits by suspending on a timer, not by sleeping, so the event loop keeps running and a competing
// budget timer on the same thread can fire first.
QCoro::Task<int> slowValue(int ms, int value) {
  QTimer t;
  t.setSingleShot(true);
  t.start(ms);
  co_await t;
  co_return value;
}

// Answers channel calls like the codec plug-in, recording what it was sent.
class RecordingMessenger : public BinaryMessenger {
public:
  // Replies before returning, so an engine call finishes without a real plug-in. Channel names add
  // up over calls, while only the latest decoded call is kept.
  void send(const QString& channel, const QByteArray& message, Reply reply) override {
    channels << channel;
    call = sl::decodeMethodCall(sl_qt::bytes(message));
    reply(sl_qt::bytes(sl::encodeReply(answer)));
  }
  void setMessageHandler(const QString&, Handler) override {}
  QStringList channels;
  sl::MethodCall call;
  // The default reply names a path that differs from the one requested, which shows whether the
  // engine returns the plug-in's answer or its own request.
  sl::MethodReply answer = sl::MethodReply::success(sl::Value(std::string("/out/target.webp")));
};

// Places a record in the middle of a run without running anything: create() builds a valid one,
// then the fields a test cares about are overwritten. The id doubles as file name, so records with
// different ids also have different sources.
CompressionTaskRecord makeTask(const QString& id, CompressionTaskStatus status, CompressionStage stage,
                               std::optional<CompressionEngine> engine = std::nullopt, int retries = 0) {
  CompressionJobRequest request;
  request.sourceFile = u"/p/"_s + id;
  request.originalFileName = id;
  request.tempDirectory = u"/o"_s;
  auto t = CompressionTaskRecord::create(CompressionTime::now(), request, id);
  t.status = status;
  t.stage = stage;
  t.selectedEngine = engine;
  t.retryCount = retries;
  return t;
}

// Reads the disk afresh on each call, so a test sees what the guard has really written and not
// what it holds in memory.
OrderedJson readJson(const QString& file) {
  QFile f(file);
  f.open(QIODevice::ReadOnly);
  return Json::parse(f.readAll());
}

// Turns an expected failure into its text so that one line can check it. An exception of another
// type passes through and fails the case; a task that succeeds yields "no failure", which none of
// the searched texts match.
template <typename E> QString failureOf(QCoro::Task<QString>&& task) {
  try {
    runTask(std::move(task));
  } catch (const E& e) {
    return QString::fromUtf8(e.what());
  }
  return u"no failure"_s;
}
}  // namespace

// A slot ending in _data fills the table for the slot of the same name, which then runs once per
// row.
class TestCompressionEngine : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs after each case and each table row, also after a failed one, so a state left inactive or
  // a shortened budget cannot stall or time out the next case.
  void cleanup() {
    AppLifecycle::instance().setState(Qt::ApplicationActive);
    ImageWorkLimits::current() = ImageWorkLimits{};
  }
  // budgets and workers
  void budgetCountsOnlyActiveTime();
  void budgetMadeInactiveWaitsForActivity();
  void activeTimeoutRacesWork();
  void workerCarriesFailureKindAndTimesOut();
  // guard
  void guardEscalatesOverLaunches();
  void guardRecoveryRequeuesOthers();
  void guardResetsOnOtherVersionAndDamage_data();
  void guardResetsOnOtherVersionAndDamage();
  void guardTwentyFourHoursExpire();
  void guardRefusesBlankVersion();
  // engines
  void targetSize_data();
  void targetSize();
  void nativeSizingUsesUprightSides();
  // analysis
  void jpegAnalysis_data();
  void jpegAnalysis();
  void webpAnalysis_data();
  void webpAnalysis();
  void channelCallArguments();
  void channelClientChecksBeforeCalling();
  void builtInEngineOutputs_data();
  void builtInEngineOutputs();
  void builtInEngineRefusesHugePictures();
};

// Follows one budget through active, inactive and active again. At the second check about 600 ms
// of wall time have passed, but only 150 + 50 = 200 ms of them were active.
void TestCompressionEngine::budgetCountsOnlyActiveTime() {
  auto& life = AppLifecycle::instance();
  ActiveBudget budget(300ms);
  QSignalSpy expired(&budget, &ActiveBudget::expired);
  QTest::qWait(150);  // active time is what is counted: half the budget passes
  life.setState(Qt::ApplicationInactive);
  QTest::qWait(400);  // would have expired by wall time
  QVERIFY(!budget.hasExpired());
  life.setState(Qt::ApplicationActive);
  QTest::qWait(50);  // must not expire yet: 200 of its 300 active ms
  QVERIFY(!budget.hasExpired());
  QTRY_VERIFY_WITH_TIMEOUT(budget.hasExpired(), 1000);
  // Expiry is signalled once for the run, and restart() must work even after it.
  QCOMPARE(expired.size(), 1);
  budget.restart();  // a fresh budget after progress
  QVERIFY(!budget.hasExpired());
  QTRY_VERIFY_WITH_TIMEOUT(budget.hasExpired(), 1000);
}

// The state is set before the budget is made, so this covers a budget that starts out stopped,
// whereas the case above stops one that is already running.
void TestCompressionEngine::budgetMadeInactiveWaitsForActivity() {
  AppLifecycle::instance().setState(Qt::ApplicationHidden);
  ActiveBudget budget(100ms);
  QTest::qWait(300);  // must not expire: hidden time is not counted
  QVERIFY(!budget.hasExpired());
  // Exactly zero, not just a small number: no time at all may be counted before the first
  // activity.
  QCOMPARE(budget.activeMs(), 0);
  AppLifecycle::instance().setState(Qt::ApplicationActive);
  QTRY_VERIFY_WITH_TIMEOUT(budget.hasExpired(), 1000);
  budget.dispose();
}

// Covers both outcomes of the race: work of 50 ms beats a budget of 500 ms and its value comes
// through, while work of 600 ms loses to 200 ms and the caller gets ImageTimeoutError.
void TestCompressionEngine::activeTimeoutRacesWork() {
  QCOMPARE(runTask(withActiveTimeout(slowValue(50, 7), 500ms)), 7);
  try {
    runTask(withActiveTimeout(slowValue(600, 7), 200ms));
    QFAIL("no time-out");
  } catch (const ImageTimeoutError& e) {
    QCOMPARE(e.message(), u"Image work stalled"_s);
  }
  // 300 ms of work with a 250 ms budget succeeds when 200 ms of it are spent inactive.
  QTimer::singleShot(50, [] { AppLifecycle::instance().setState(Qt::ApplicationInactive); });
  // Active time runs from 0 to 50 ms and from 250 to 300 ms, about 100 ms in all. Counted by the
  // wall clock, the budget would run out at 250 ms, before the work ends.
  QTimer::singleShot(250, [] { AppLifecycle::instance().setState(Qt::ApplicationActive); });
  QCOMPARE(runTask(withActiveTimeout(slowValue(300, 9), 250ms)), 9);
}

// Checks what crosses the thread border: a result, a typed exception with its code, and a time-out
// raised on the waiting side.
void TestCompressionEngine::workerCarriesFailureKindAndTimesOut() {
  const Qt::HANDLE mainThread = QThread::currentThreadId();
  const Qt::HANDLE workerThread = runTask(runImageWorker([] { return QThread::currentThreadId(); }));
  QVERIFY(workerThread != mainThread);
  try {
    // The explicit int return type is needed because a lambda that only throws would be deduced as
    // void. Catching the same class with its code intact shows that the failure was not flattened
    // to a plain message.
    runTask(runImageWorker([]() -> int { throw InvalidInputImageException(u"bad"_s, u"image_file_changed"_s); }));
    QFAIL("no failure");
  } catch (const InvalidInputImageException& e) {
    QCOMPARE(*e.code(), u"image_file_changed"_s);
    QCOMPARE(e.message(), u"bad"_s);
  }
  // The limit is process-wide and stays at 100 ms until cleanup() puts the defaults back.
  ImageWorkLimits::current().workerBudget = 100ms;
  try {
    runTask(runImageWorker([] {
      // A real sleep blocks the worker thread and cannot be interrupted, so the time-out has to
      // come from the waiting side. The lambda captures nothing, so it may still be running after
      // the caller has moved on.
      QThread::msleep(400);
      return 1;
    }));
    QFAIL("no time-out");
  } catch (const ImageTimeoutError& e) {
    QCOMPARE(e.message(), u"Image worker stalled"_s);
  }
}

// Plays three launches in a row on one store and one state file. Each leaves a task marked as
// running natively, as a crash would, and the penalty grows from this launch only, to 24 hours, to
// a ban until the version changes.
void TestCompressionEngine::guardEscalatesOverLaunches() {
  TestEnv env;
  const QString folder = env.root() + u"/store"_s;
  const QString file = folder + u"/runtime_guard_state.json"_s;
  auto store = StoreCompressionTaskRepository::open(folder);
  QList<OrderedJson> files;
  for (int launch = 1; launch <= 3; ++launch) {
    const QString id = u"t%1"_s.arg(launch);
    // Saved before the guard exists, because recoverAfterLaunch() judges the tasks it finds still
    // running. Tasks of earlier rounds are failedRetryable by then and are not counted again.
    store->save(
        makeTask(id, CompressionTaskStatus::running, CompressionStage::runningNative, CompressionEngine::pixelmill));
    if (launch == 1)  // two interrupted tasks in one launch count once
      store->save(makeTask(u"t1b"_s, CompressionTaskStatus::running, CompressionStage::validatingOutput,
                           CompressionEngine::pixelmill));
    PersistentCompressionRuntimeGuard guard(*store, u"1.0+1:client_webp_v1"_s, file);
    guard.recoverAfterLaunch();
    // Copied in each round since the next launch overwrites the file; the stages are compared
    // after the loop.
    files << readJson(file);
    QVERIFY(!guard.canUseNativeEngine());
    QVERIFY(store->findById(id)->nativeCrashSuspected);
    QCOMPARE(store->findById(id)->errorCode, u"native_crash_suspected"_s);
    QCOMPARE(store->findById(id)->status, CompressionTaskStatus::failedRetryable);
  }
  QVERIFY(store->findById(u"t1b"_s)->nativeCrashSuspected);
  QCOMPARE(files[0]["suspectedNativeCrashCount"], OrderedJson(1));
  QVERIFY(files[0]["disableReason"].is_null());  // the launch-only reason never stands in the file
  QCOMPARE(files[1]["suspectedNativeCrashCount"], OrderedJson(2));
  QCOMPARE(files[1]["disableReason"], OrderedJson("native_disabled_24h"));
  // The end of the ban is stored as ISO text, so it is parsed back before comparing. It must lie
  // 86,400 s, given here in microseconds, after the test clock's start.
  const auto until = CompressionTime::parseIso(Json::str(files[1]["nativeDisabledUntil"].get<std::string>()));
  QCOMPARE(until->us(), TestEnv::kDefaultNowUs + 86400LL * 1000000);
  QCOMPARE(files[2]["suspectedNativeCrashCount"], OrderedJson(3));
  QCOMPARE(files[2]["disableReason"], OrderedJson("native_disabled_until_version_upgrade"));
  // A ban until the next version has no end time, so the 24-hour date from the second launch must
  // be gone.
  QVERIFY(files[2]["nativeDisabledUntil"].is_null());
  QCOMPARE(files[2]["schemaVersion"], OrderedJson(2));
  QVERIFY(files[2]["activeNativeTaskId"].is_null());

  // A good native run wipes the history.
  PersistentCompressionRuntimeGuard guard(*store, u"1.0+1:client_webp_v1"_s, file);
  // Entering writes the task id to the file at once, so that a process dying inside native code
  // leaves a trace of what it was doing.
  guard.markTaskEnteringNative(u"x"_s);
  QCOMPARE(readJson(file)["activeNativeTaskId"], OrderedJson("x"));
  // Success takes the count from 3 to 0 and lifts even the ban that was to last until a new
  // version.
  guard.markTaskLeavingNativeSuccessfully(u"x"_s);
  QVERIFY(guard.canUseNativeEngine());
  QCOMPARE(readJson(file)["suspectedNativeCrashCount"], OrderedJson(0));
}

// Sorts out what a launch finds in the store. Only a running task on the native engine is
// suspected of a crash; a running built-in task and a paused one go back to the queue, and one
// that had already failed stays as it is.
void TestCompressionEngine::guardRecoveryRequeuesOthers() {
  TestEnv env;
  const QString folder = env.root() + u"/store"_s;
  auto store = StoreCompressionTaskRepository::open(folder);
  store->save(makeTask(u"perm"_s, CompressionTaskStatus::running, CompressionStage::runningNative,
                       CompressionEngine::pixelmill, 2));
  store->save(makeTask(u"builtin"_s, CompressionTaskStatus::running, CompressionStage::validatingOutput,
                       CompressionEngine::imagePackage));
  store->save(makeTask(u"paused"_s, CompressionTaskStatus::paused, CompressionStage::created));
  store->save(makeTask(u"retry"_s, CompressionTaskStatus::failedRetryable, CompressionStage::completed));
  PersistentCompressionRuntimeGuard guard(*store, u"v"_s, folder + u"/g.json"_s);
  guard.recoverAfterLaunch();
  QCOMPARE(store->findById(u"perm"_s)->status, CompressionTaskStatus::failedPermanent);
  // The suspected crash costs a retry: 2 becomes 3 and the task fails for good, whereas tasks that
  // start from 0 retries stay retryable in the escalation case.
  QCOMPARE(store->findById(u"perm"_s)->retryCount, 3);
  QCOMPARE(store->findById(u"builtin"_s)->status, CompressionTaskStatus::queued);
  QVERIFY(!store->findById(u"builtin"_s)->nativeCrashSuspected);
  QCOMPARE(store->findById(u"paused"_s)->status, CompressionTaskStatus::queued);
  QCOMPARE(store->findById(u"paused"_s)->stage, CompressionStage::waitingInQueue);
  QCOMPARE(store->findById(u"retry"_s)->status, CompressionTaskStatus::failedRetryable);
  // A native time-out turns the engine off for this run only, without touching the file.
  PersistentCompressionRuntimeGuard clean(*store, u"v2"_s, folder + u"/g2.json"_s);
  // A new state file means no history, so the engine starts enabled even though the store still
  // holds a task suspected of a crash.
  QVERIFY(clean.canUseNativeEngine());
  // A missing file counts as empty text, so the comparison also notices a file being created. The
  // dumped string lives until the end of the full expression, long enough for QByteArray to copy
  // it.
  const QByteArray before =
      QFile(folder + u"/g2.json"_s).exists() ? readJson(folder + u"/g2.json"_s).dump().c_str() : "";
  clean.temporarilyDisableNativeEngine();
  QVERIFY(!clean.getStatus().nativeEnabled);
  QCOMPARE(clean.getStatus().disableReason, u"native_disabled_current_session"_s);
  const QByteArray after =
      QFile(folder + u"/g2.json"_s).exists() ? readJson(folder + u"/g2.json"_s).dump().c_str() : "";
  QCOMPARE(after, before);
}

// Each row is a state file the guard finds at start. The guard runs as version "v", and in each
// row it must begin enabled with a count of 0.
void TestCompressionEngine::guardResetsOnOtherVersionAndDamage_data() {
  QTest::addColumn<QByteArray>("content");
  QTest::addColumn<bool>("rewritten");
  QTest::newRow("other version")
      << QByteArray(
             R"({"runtimeVersion":"old","suspectedNativeCrashCount":3,"disableReason":"native_disabled_until_version_upgrade"})")
      << true;
  QTest::newRow("not json") << QByteArray("{broken") << true;
  // The version matches here, so the old ban could only be dropped because the count is text
  // instead of a number.
  QTest::newRow("wrong kind")
      << QByteArray(
             R"({"runtimeVersion":"v","suspectedNativeCrashCount":"three","disableReason":"native_disabled_until_version_upgrade"})")
      << true;
  // Blank text and an array also lead to the default state, but these rows make no claim about
  // what the file holds afterwards.
  QTest::newRow("blank") << QByteArray("  ") << false;
  QTest::newRow("not an object") << QByteArray("[1]") << false;
}

void TestCompressionEngine::guardResetsOnOtherVersionAndDamage() {
  QFETCH(QByteArray, content);
  QFETCH(bool, rewritten);
  TestEnv env;
  const QString folder = env.root() + u"/store"_s;
  auto store = StoreCompressionTaskRepository::open(folder);
  const QString file = write(folder + u"/g.json"_s, content);
  PersistentCompressionRuntimeGuard guard(*store, u"v"_s, file);
  const auto status = guard.getStatus();
  QVERIFY(status.nativeEnabled);
  QCOMPARE(status.suspectedNativeCrashCount, 0);
  QVERIFY(!status.disableReason);
  // When false, the file check is just skipped; the row does not assert that the file stayed
  // unchanged.
  if (rewritten) {
    QCOMPARE(readJson(file)["runtimeVersion"], OrderedJson("v"));
    QCOMPARE(readJson(file)["suspectedNativeCrashCount"], OrderedJson(0));
  }
}

// Checks the exact end of the 24-hour ban, read back from the file by a second guard as after a
// restart.
void TestCompressionEngine::guardTwentyFourHoursExpire() {
  TestEnv env;
  const QString folder = env.root() + u"/store"_s;
  auto store = StoreCompressionTaskRepository::open(folder);
  const QString file = folder + u"/g.json"_s;
  {
    PersistentCompressionRuntimeGuard guard(*store, u"v"_s, file);
    // Two suspected crashes reach the 24-hour step; the scope then ends this guard, so the next
    // one has only the file to go by.
    guard.recordCrashSuspected(u"a"_s);
    guard.recordCrashSuspected(u"b"_s);
    QVERIFY(!guard.canUseNativeEngine());
  }
  PersistentCompressionRuntimeGuard guard(*store, u"v"_s, file);
  // One millisecond short of 24 hours the ban still holds; at exactly 24 hours it is over.
  env.clock().advanceMs(86400LL * 1000 - 1);
  QVERIFY(!guard.canUseNativeEngine());
  env.clock().advanceMs(1);
  QVERIFY(guard.canUseNativeEngine());
  const auto json = readJson(file);
  // Expiry clears the reason and the date but keeps the count at 2, so another suspected crash
  // would be the third and not a fresh first.
  QCOMPARE(json["suspectedNativeCrashCount"], OrderedJson(2));
  QVERIFY(json["disableReason"].is_null());
  QVERIFY(json["nativeDisabledUntil"].is_null());
}

// A version of spaces alone is as bad as none: the guard compares versions to decide whether old
// state still applies, so the constructor throws.
void TestCompressionEngine::guardRefusesBlankVersion() {
  TestEnv env;
  auto store = StoreCompressionTaskRepository::open(env.root() + u"/s"_s);
  QVERIFY_THROWS_EXCEPTION(CompressionArgumentError,
                           PersistentCompressionRuntimeGuard(*store, u"  "_s, env.root() + u"/g"_s));
}

void TestCompressionEngine::targetSize_data() {
  QTest::addColumn<QSize>("source");
  QTest::addColumn<int>("maxDimension");
  QTest::addColumn<QSize>("expected");
  // The long side becomes 2560 and the other follows: 3000 × 2560 / 4000 = 1920.
  QTest::newRow("landscape") << QSize(4000, 3000) << 2560 << QSize(2560, 1920);
  // A long side equal to the limit already fits, so the size comes back unchanged.
  QTest::newRow("fits") << QSize(2560, 1000) << 2560 << QSize(2560, 1000);
  QTest::newRow("no limit") << QSize(4000, 3000) << 0 << QSize(4000, 3000);
  // 1 × 2560 / 10000 is 0.256 and would round to 0, which is no valid picture side, so it is held
  // at 1.
  QTest::newRow("thin keeps one pixel") << QSize(10000, 1) << 2560 << QSize(2560, 1);
  QTest::newRow("halves round up") << QSize(5, 3) << 2 << QSize(2, 1);
}

void TestCompressionEngine::targetSize() {
  QFETCH(QSize, source);
  QFETCH(int, maxDimension);
  QFETCH(QSize, expected);
  // The table uses 0 for "no limit" as its column is a plain int; the function itself takes an
  // empty optional for that.
  QCOMPARE(scaledToLongSide(source, maxDimension > 0 ? std::optional<int>(maxDimension) : std::nullopt), expected);
}

void TestCompressionEngine::nativeSizingUsesUprightSides() {
  // Stored 300×400 turned by orientation 6 stands 400×300: its long side is the width.
  TestEnv env;
  const QString rotated = write(env.root() + u"/r.jpg"_s, jpegWithOrientation(300, 400, 6));
  // The upright 400×300 is scaled to a width of 256, and 300 × 256 / 400 = 192. Using the stored
  // sides would give 192×256, the picture lying on its side.
  QCOMPARE(PixelmillEngine::readTargetSize(rotated, 256), QSize(256, 192));
  const QString plain = write(env.root() + u"/p.jpg"_s, jpegWithOrientation(300, 400, 1));
  QCOMPARE(PixelmillEngine::readTargetSize(plain, 256), QSize(192, 256));
  // Bytes that are no picture have no size to scale, so the call throws instead of returning an
  // empty size.
  QVERIFY_THROWS_EXCEPTION(ImageAnalyzeFailedException,
                           PixelmillEngine::readTargetSize(write(env.root() + u"/x"_s, "nothing"), 256));
}

// A JPEG is analysed without its pixels mattering: decoded at an eighth only to prove it
// readable, its size the header's turned upright, a photo without alpha.
void TestCompressionEngine::jpegAnalysis_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("expected");
  // Neither side is a multiple of 8, so a size worked back from the reduced decode could not come
  // out as 403×301.
  const QByteArray jpeg = encode(403, 301, "jpeg");
  QTest::newRow("plain") << jpeg << u"jpeg 403x301 opaque photo"_s;
  QTest::newRow("orientation 6 stands upright") << jpegWithOrientation(300, 400, 6) << u"jpeg 400x300 opaque photo"_s;
  QTest::newRow("orientation 3 keeps its sides") << jpegWithOrientation(300, 400, 3) << u"jpeg 300x400 opaque photo"_s;
  QTest::newRow("one pixel") << encode(1, 1, "jpeg") << u"jpeg 1x1 opaque photo"_s;
  // 200 bytes end before the header is complete, so there is no size to report and the input
  // itself is called invalid.
  QTest::newRow("cut inside its header") << jpeg.left(200) << u"invalid"_s;
}

namespace {
// Boils an analysis down to one string, so a table row can hold either a result or a kind of
// failure. The file is named .pic, which gives no hint of the format, so that has to come from the
// bytes.
QString analysisOf(const QByteArray& bytes) {
  TestEnv env;
  const QString file = write(env.root() + u"/a.pic"_s, bytes);
  try {
    const ImageAnalysisResult r = DefaultImageAnalyzer::analyzeNow(file);
    // Checked apart from the summary, as the encoded length is not known when the expected strings
    // are written.
    if (r.fileSize != bytes.size()) return u"wrong file size"_s;
    return u"%1 %2x%3 %4 %5"_s.arg(enumName(r.format))
        .arg(r.width)
        .arg(r.height)
        .arg(r.hasAlpha ? u"alpha"_s : u"opaque"_s,
             r.contentKind == ImageContentKind::photo ? u"photo"_s : u"graphic"_s);
  } catch (const ImageAnalyzeFailedException&) {
    return u"decode failed"_s;
  } catch (const InvalidInputImageException&) {
    return u"invalid"_s;
  }
}
}  // namespace

void TestCompressionEngine::jpegAnalysis() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, expected);
  QCOMPARE(analysisOf(bytes), expected);
}

// A still WebP without alpha (the codec's output) is decoded by libwebp alone; any other
// WebP, and one libwebp cannot decode, goes through the toolkit's reader.
void TestCompressionEngine::webpAnalysis_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("expected");
  const QByteArray opaque = encode(403, 301, "webp");
  QTest::newRow("opaque") << opaque << u"webp 403x301 opaque photo"_s;
  // The alpha channel sends this one through the toolkit's reader, so the rows cover both ways of
  // decoding.
  QTest::newRow("with alpha") << encode(64, 48, "webp", 90, true) << u"webp 64x48 alpha photo"_s;
  // Half the file still announces a WebP, but its picture data ends early. That is reported as a
  // failed decode, unlike the JPEG cut in its header, which is invalid input.
  QTest::newRow("cut in its data") << opaque.left(opaque.size() / 2) << u"decode failed"_s;
}

void TestCompressionEngine::webpAnalysis() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, expected);
  QCOMPARE(analysisOf(bytes), expected);
}

// Pins the call the plug-in receives, argument by argument, since the list is positional and a
// shifted entry would be read as something else. Then it feeds back bad answers.
void TestCompressionEngine::channelCallArguments() {
  TestEnv env;
  RecordingMessenger messenger;
  // Installs the platform that PixelmillEngine finds by itself, as the engine is given no
  // messenger. It sends through a local object, so it has to be cleared before this case ends.
  PixelmillWindows::registerWith(messenger);
  const QString source = writePicture(env.root() + u"/s.png"_s, 40, 30, "png");
  // GIF together with lossless is chosen so that one call shows two substitutions: the format sent
  // is WebP and the quality of 80 is replaced.
  EngineCompressRequest request{
      source, env.root() + u"/out/o.webp"_s, ImageFormat::gif, CompressionMode::losslessWebp, 20, 80};
  PixelmillEngine engine;
  QCOMPARE(runTask(engine.compress(request)), u"/out/target.webp"_s);
  QCOMPARE(messenger.channels, QStringList{u"pixelmill"_s});
  QCOMPARE(messenger.call.method, std::string("compressWithFileAndGetFile"));
  const auto& args = messenger.call.arguments.list();
  QCOMPARE(args.size(), size_t(11));
  QCOMPARE(sl_qt::str(args[0]), source);
  QCOMPARE(args[1].toInt(), 20);  // 40×30 scaled to a long side of 20
  QCOMPARE(args[2].toInt(), 15);
  QCOMPARE(args[3].toInt(), 100);  // lossless sends quality 100
  QCOMPARE(args[6].toBool(), true);
  QCOMPARE(args[7].toInt(), 3);  // a GIF target goes out as WebP
  QCOMPARE(args[8].toBool(), false);
  // A successful reply without a path is still a failure, because the caller would have no file to
  // go on with.
  messenger.answer = sl::MethodReply::success(sl::Value());
  QVERIFY(failureOf<ImageCompressFailedException>(engine.compress(request))
              .contains(u"Native engine returned null output."_s));
  messenger.answer = sl::MethodReply::error("compress_error", std::string("boom"));
  QVERIFY(
      failureOf<ImageCompressFailedException>(engine.compress(request)).startsWith(u"Native compression failed: "_s));
  // With no platform registered the engine fails in the same exception class, so callers need only
  // one handler for a native engine that is missing or broken.
  PixelmillPlatform::setInstance(nullptr);
  QVERIFY(failureOf<ImageCompressFailedException>(engine.compress(request)).contains(u"UnimplementedError"_s));
}

// Bad requests must be stopped on this side of the channel; the empty channel list at the end
// proves it for all of them together.
void TestCompressionEngine::channelClientChecksBeforeCalling() {
  TestEnv env;
  RecordingMessenger messenger;
  PixelmillWindows::registerWith(messenger);
  const QString source = writePicture(env.root() + u"/s.png"_s, 40, 30, "png");
  PixelmillEngine engine;
  QVERIFY(failureOf<ImageCompressFailedException>(
              engine.compress({source, source, ImageFormat::webp, CompressionMode::lossyWebp, 20, 80}))
              .contains(u"Target path and source path cannot be the same."_s));
  const QString gone = env.root() + u"/gone.png"_s;
  QFile::copy(source, gone);
  // Calling the client directly shows its own exception types, which the engine would have wrapped
  // in ImageCompressFailedException.
  PixelmillWindows windows(messenger);
  try {
    QFile::remove(gone);
    runTask(windows.compressAndGetFile(gone, env.root() + u"/t.webp"_s, CompressFormat::webp, 10, 10, 80));
    QFAIL("accepted");
  } catch (const CompressError& e) {
    QCOMPARE(QString::fromUtf8(e.what()), u"CompressError: Image file does not exist in "_s + gone + u"."_s);
  }
  // A width of 0 and, below, a quality of 101 each sit just outside what is accepted, with the
  // other arguments valid so that only one can be to blame.
  QVERIFY_THROWS_EXCEPTION(PixelmillArgumentError,
                           runTask(windows.compressAndGetFile(source, u"/t"_s, CompressFormat::webp, 0, 10, 80)));
  QVERIFY_THROWS_EXCEPTION(PixelmillArgumentError,
                           runTask(windows.compressAndGetFile(source, u"/t"_s, CompressFormat::webp, 10, 10, 101)));
  // Also covers the engine call at the top, whose source and target were the same file.
  QVERIFY(messenger.channels.isEmpty());
  PixelmillPlatform::setInstance(nullptr);
}

// Enums travel as int because a table column needs a type Qt's meta system knows; the test casts
// them back.
void TestCompressionEngine::builtInEngineOutputs_data() {
  QTest::addColumn<int>("target");
  QTest::addColumn<int>("mode");
  QTest::addColumn<QString>("outputName");
  QTest::addColumn<QString>("expectedName");
  QTest::addColumn<QByteArray>("format");
  // The built-in engine writes no WebP here: lossy falls back to JPEG and lossless to PNG. The
  // extension changes with it, so the name does not lie about the contents.
  QTest::newRow("webp lossy writes jpeg")
      << int(ImageFormat::webp) << int(CompressionMode::lossyWebp) << u"o.webp"_s << u"o.jpg"_s << QByteArray("jpeg");
  QTest::newRow("webp lossless writes png")
      << int(ImageFormat::webp) << int(CompressionMode::losslessWebp) << u"o.webp"_s << u"o.png"_s << QByteArray("png");
  // The suffix already suits JPEG when case is ignored, so it is kept as written and not turned
  // into .jpg.
  QTest::newRow("capital JPG kept") << int(ImageFormat::jpeg) << int(CompressionMode::lossyWebp) << u"o.JPG"_s
                                    << u"o.JPG"_s << QByteArray("jpeg");
  QTest::newRow("png") << int(ImageFormat::png) << int(CompressionMode::lossyWebp) << u"o"_s << u"o.png"_s
                       << QByteArray("png");
}

void TestCompressionEngine::builtInEngineOutputs() {
  QFETCH(int, target);
  QFETCH(int, mode);
  QFETCH(QString, outputName);
  QFETCH(QString, expectedName);
  QFETCH(QByteArray, format);
  TestEnv env;
  const QString source = writePicture(env.root() + u"/s.png"_s, 300, 200, "png");
  ImagePackageEngine engine;
  // The path returned may differ from the one requested, so a caller must go on with the returned
  // one.
  const QString written = runTask(engine.compress(
      {source, env.root() + u"/out/"_s + outputName, ImageFormat(target), CompressionMode(mode), 150, 80}));
  QCOMPARE(written, env.root() + u"/out/"_s + expectedName);
  QImageReader reader(written);
  QCOMPARE(reader.format(), format);
  // 300×200 limited to a long side of 150 gives 200 × 150 / 300 = 100.
  QCOMPARE(reader.size(), QSize(150, 100));
  // Smaller than the limit: its own size.
  const QString small = runTask(
      engine.compress({source, env.root() + u"/out/s.png"_s, ImageFormat::png, CompressionMode::lossyWebp, 1000, 80}));
  // The limit of 1000 exceeds the long side of 300, and pictures are never enlarged to reach it
  // here.
  QCOMPARE(QImageReader(small).size(), QSize(300, 200));
}

void TestCompressionEngine::builtInEngineRefusesHugePictures() {
  TestEnv env;
  ImagePackageEngine engine;
  // The file has a header but no pixels. At 12001 × 2 it declares only 24,002 pixels, so it is the
  // length of the side that is huge, not the area.
  const QString huge = write(env.root() + u"/huge.png"_s, pngHeaderOnly(12001, 2));
  QVERIFY_THROWS_EXCEPTION(
      InvalidInputImageException,
      runTask(engine.compress({huge, env.root() + u"/o.png"_s, ImageFormat::png, CompressionMode::lossyWebp, {}, 80})));
  // This source is small and readable, so the refusal can only be about HEIC as a target.
  const QString source = writePicture(env.root() + u"/s.png"_s, 30, 20, "png");
  QVERIFY_THROWS_EXCEPTION(
      UnsupportedImageFormatException,
      runTask(
          engine.compress({source, env.root() + u"/o.heic"_s, ImageFormat::heic, CompressionMode::lossyWebp, {}, 80})));
}

// A QCoreApplication is enough: timers and coroutines need its event loop, and no display is
// required. The cases set the application state themselves through AppLifecycle.
QTEST_GUILESS_MAIN(TestCompressionEngine)
#include "tst_compression_engine.moc"
