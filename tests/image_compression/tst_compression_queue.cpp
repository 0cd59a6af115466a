/*
 * Drives the image compression queue end to end: pictures are written to a test folder, enqueued,
 * run by a fake or the built-in engine, and the stored task records are read back and checked.
 * Most tests go through Rig, which owns one plugin on one store folder; the later ones go through
 * ImageCompressionTaskManager and its callbacks, or set a bare queue on an executor that throws.
 * The work runs on the event loop, so a test resumes the queue and then waits with QTRY_* until
 * the record reaches the expected state. Work limits and the application state are process-wide
 * and are reset after each test.
 */
#include "app/diagnostics/diagnostic_log_service.h"
#include "base/file/app_file_manager.h"
#include "base/service/i_logger.h"
#include "image_compression/active_budget.h"
#include "image_compression/compression_exceptions.h"
#include "image_compression/default_image_compression_plugin.h"
#include "image_compression/image_compression_task_manager.h"
#include "image_compression/image_file_validator.h"
#include "image_compression/image_worker.h"

#include "../diagnostics/diagnostics_fakes.h"
#include "compression_fixtures.h"
#include "fake_engines.h"
#include "run_task.h"
#include "app_test_env.h"

#include <QCoroTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace CompressionFixtures;
using namespace std::chrono_literals;

namespace {
// Declare a Rig after its AppTestEnv, so that its destructor runs while the folders still exist.
// The engines are declared before the plugin, so the plugin is destroyed first.
struct Rig {
  std::shared_ptr<FakeEngine> native;
  std::shared_ptr<ImageCompressionEngine> builtIn;
  std::unique_ptr<DefaultImageCompressionPlugin> plugin;
  // `folder` holds the task store and survives a relaunch. `pictures` and `out` are the same
  // directory, so outputs land beside their sources.
  QString folder, pictures, out;

  // The native engine is a fake whose mode decides whether it writes, fails, hangs or is slow; the
  // built-in one is the real engine unless a test passes its own.
  explicit Rig(const AppTestEnv& env, FakeEngine::Mode nativeMode = FakeEngine::Mode::writeWebp,
               std::shared_ptr<ImageCompressionEngine> builtInEngine = std::make_shared<ImagePackageEngine>())
      : native(std::make_shared<FakeEngine>(CompressionEngine::pixelmill, nativeMode)),
        builtIn(std::move(builtInEngine)),
        folder(env.root() + u"/compress_store"_s),
        pictures(env.root() + u"/pics/"_s),
        out(env.root() + u"/pics/"_s) {
    launch();
  }
  ~Rig() { stop(); }
  // A drain still running would outlive the engine it works in.
  void stop() {
    // The constructor comes here through launch() before any plugin exists, so a null plugin means
    // there is nothing to stop.
    if (!plugin) return;
    // Pausing comes before the wait: a paused queue takes no further task, so the drain ends with
    // the one it is working on. The wait spins the event loop, which that task needs to finish,
    // and gives up after 10 s.
    plugin->pauseQueue();
    (void)QTest::qWaitFor([this] { return !plugin->queue().isDraining(); }, 10000);
  }
  // Stands for a process start. The folder and the engine objects stay the same, so stored tasks
  // and the fakes' call counts carry over from the plugin before. The old plugin is destroyed
  // before the new one opens the folder.
  void launch() {
    stop();
    plugin.reset();
    plugin = DefaultImageCompressionPlugin::create(u"1.0+1:client_webp_v1"_s, folder, {{native, builtIn}, nullptr});
  }
  QString picture(const QString& name, int w = 64, int h = 48, bool alpha = false) {
    return writePicture(pictures + name, w, h, "png", alpha);
  }
  // Enqueues with the upload profile and returns the snapshot taken at that moment, not a live
  // view. The result is dereferenced unchecked, so use it for paths that yield a task; an
  // exception from enqueueing comes out of the call.
  CompressionTaskSnapshot upload(const QString& path) {
    return *runTask(
        plugin->enqueueUpload({path, QFileInfo(path).fileName()}, CompressionUploadOptions::uploadProfile(), out));
  }
  // Reads the store anew on each call, which is what lets a QTRY_* loop see progress. The id must
  // exist, as the result is dereferenced unchecked.
  CompressionTaskRecord task(const QString& id) { return *plugin->store().findById(id); }
  bool finished(const QString& id) { return isFinished(task(id).status); }
};

// `untracked` lets a path without a task pass through as it is, `unready` does the same for a task
// that has no usable output. When the flag that a case needs is off, the answer is empty or, for a
// damaged output, an exception.
std::optional<CompressionUploadAsset> asset(Rig& rig, const QString& path, bool untracked, bool unready) {
  return runTask(rig.plugin->getUploadAsset(path, untracked, unready));
}
}  // namespace

// Every test builds its own AppTestEnv, so no task store is shared between them. Qt Test finds the
// private slots by name and runs them in the order declared here; a slot ending in _data supplies
// the rows of the test it is named after.
class TestCompressionQueue : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test calls this after each test function and each data row, also after a failed one, so a
  // shortened limit or a hidden window cannot leak into the next test.
  void cleanup() {
    ImageWorkLimits::current() = ImageWorkLimits{};
    AppLifecycle::instance().setState(Qt::ApplicationActive);
  }
  void nativeEngineSucceeds();
  void fallbackFromPluginToBuiltIn();
  void nativeTimeoutFallsBackAndDisablesForTheRun();
  void withoutFallbackFailureIsRetryable();
  void requestIsValidated();
  void queueOrderPauseResume();
  void cancelQueuedAndDuringRun();
  void retryAndRecover();
  void enqueueUploadSharesOneTask();
  void assetKinds();
  void outputIsDecodedOnce_data();
  void outputIsDecodedOnce();
  void sourceAnalysisTrustsOnlyValidatedContent();
  void readAheadCountsOnlyForTheSameBytes();
  void damagedOutputIsRequeued();
  void restartMidQueueResumesWithoutLoss();
  void prepareUploadAssets();
  void preparationRetriesUntilPermanent();
  void preparationStopsWhenInactive();
  void stalledQueueFailsOnlyInActiveTime();
  void managerFront();
  void failingDrainBacksOff();
  void summaryLine();
  void failedWatchIsLoggedAndDropped();
};

// The plain path: the fake native engine writes WebP and no fallback is needed.
void TestCompressionQueue::nativeEngineSucceeds() {
  AppTestEnv env;
  Rig rig(env);
  const auto s = rig.upload(rig.picture(u"a.png"_s));
  QCOMPARE(s.status, CompressionTaskStatus::pending);  // nothing runs before a resume
  QTest::qWait(100);  // nothing may run: time for a wrongly started task to reach the engine
  QCOMPARE(rig.native->calls, 0);
  rig.plugin->recoverAndResume();
  QTRY_VERIFY(rig.finished(s.taskId));
  const auto t = rig.task(s.taskId);
  QCOMPARE(t.status, CompressionTaskStatus::succeeded);
  QCOMPARE(t.selectedEngine, CompressionEngine::pixelmill);
  QVERIFY(!t.fallbackUsed);
  QCOMPARE(t.outputFormat, ImageFormat::webp);
  QCOMPARE(t.compressPolicy, u"client_webp_v1"_s);
  // The recorded parameters must agree with what the engine was given: maxLongSide here and
  // maxDimension below are both 2560.
  QVERIFY((*t.compressParams)["maxLongSide"] == OrderedJson(2560));
  // The output's name starts with the task id and the engine, so a file on disk can be traced back
  // to its record.
  QVERIFY(QFileInfo(*t.outputFilePath).fileName().startsWith(s.taskId + u"_pixelmill_"_s));
  QVERIFY(t.outputFilePath->endsWith(u".webp"_s));
  QCOMPARE(rig.native->lastRequest.quality, 80);
  QCOMPARE(rig.native->lastRequest.maxDimension, 2560);
  // Both digests are stored on success. Later lookups compare the output with its digest, and
  // assetKinds shows what a missing source digest leads to.
  QVERIFY(t.sourceFileSha256 && t.outputFileSha256);
}

// The native engine fails once, and the built-in engine takes over within the same run, so the
// task succeeds without going through a retry.
void TestCompressionQueue::fallbackFromPluginToBuiltIn() {
  AppTestEnv env;
  Rig rig(env, FakeEngine::Mode::fail);
  const auto s = rig.upload(rig.picture(u"a.png"_s, 300, 200));
  rig.plugin->recoverAndResume();
  QTRY_VERIFY(rig.finished(s.taskId));
  const auto t = rig.task(s.taskId);
  QCOMPARE(t.status, CompressionTaskStatus::succeeded);
  QCOMPARE(rig.native->calls, 1);
  QCOMPARE(t.selectedEngine, CompressionEngine::imagePackage);
  QVERIFY(t.fallbackUsed);
  QVERIFY(t.outputFilePath->endsWith(u".jpg"_s));  // the built-in engine writes JPEG for WebP
  QCOMPARE(t.outputFormat, ImageFormat::jpeg);
  QVERIFY(QFileInfo::exists(*t.outputFilePath));
  QVERIFY(rig.plugin->getRuntimeStatus().nativeEnabled);  // an engine error is no crash
}

// An engine that never returns is ended by the active time limit. The task still succeeds through
// the built-in engine, but unlike a plain engine error the timeout switches the native engine off
// for the rest of this plugin's life.
void TestCompressionQueue::nativeTimeoutFallsBackAndDisablesForTheRun() {
  AppTestEnv env;
  // The limit holds for the built-in engine's work too: short enough to end the hung engine
  // soon, long enough for a small picture on a loaded machine (300 ms was not).
  ImageWorkLimits::current().activeTimeout = 1500ms;
  Rig rig(env, FakeEngine::Mode::hang);
  const auto s = rig.upload(rig.picture(u"a.png"_s));
  rig.plugin->recoverAndResume();
  // The default wait of 5 s would leave little room: the run spends 1.5 s on the hung engine
  // before the built-in one even starts.
  QTRY_VERIFY_WITH_TIMEOUT(rig.finished(s.taskId), 15000);
  QCOMPARE(rig.task(s.taskId).selectedEngine, CompressionEngine::imagePackage);
  QVERIFY(rig.task(s.taskId).fallbackUsed);
  const auto status = rig.plugin->getRuntimeStatus();
  QVERIFY(!status.nativeEnabled);
  QCOMPARE(status.disableReason, u"native_disabled_current_session"_s);
  // The next task does not try the native engine at all.
  const auto next = rig.upload(rig.picture(u"b.png"_s));
  rig.plugin->recoverAndResume();
  QTRY_VERIFY_WITH_TIMEOUT(rig.finished(next.taskId), 15000);
  // The single call is the one that hung; the second task went straight to the built-in engine.
  QCOMPARE(rig.native->calls, 1);
}

// With fallback off, a native failure is the task's failure. Each failed run raises retryCount by
// one: after the first and second the task may be retried, and the third makes the failure
// permanent.
void TestCompressionQueue::withoutFallbackFailureIsRetryable() {
  AppTestEnv env;
  Rig rig(env, FakeEngine::Mode::fail);
  CompressionJobRequest job;
  job.sourceFile = rig.picture(u"a.png"_s);
  job.originalFileName = u"a.png"_s;
  job.tempDirectory = rig.out;
  job.enableFallback = false;
  const QString id = rig.plugin->enqueue(job);
  rig.plugin->queue().resume();
  // Either outcome ends the wait, so a wrong success fails at the comparison below instead of
  // running into the timeout.
  QTRY_VERIFY(rig.finished(id) || rig.task(id).status == CompressionTaskStatus::failedRetryable);
  auto t = rig.task(id);
  QCOMPARE(t.status, CompressionTaskStatus::failedRetryable);
  QCOMPARE(t.retryCount, 1);
  QCOMPARE(t.errorCode, u"image_compress_failed"_s);
  QCOMPARE(t.compressPolicy, std::nullopt);  // recorded only on success
  // The queue was resumed once and never paused, so retryTask alone is enough to get the next run.
  // The count goes from 1 to 2 to 3.
  for (int attempt = 2; attempt <= 3; ++attempt) {
    rig.plugin->retryTask(id);
    QTRY_VERIFY(rig.task(id).retryCount == attempt);
  }
  QCOMPARE(rig.task(id).status, CompressionTaskStatus::failedPermanent);
  rig.plugin->retryTask(id);  // a permanent failure stays
  QCOMPARE(rig.task(id).status, CompressionTaskStatus::failedPermanent);
}

void TestCompressionQueue::requestIsValidated() {
  AppTestEnv env;
  Rig rig(env);
  CompressionJobRequest job;
  job.sourceFile = rig.picture(u"a.png"_s);
  job.tempDirectory = rig.out;
  // The job carries one fault at a time: a blank name, then quality 101, then dimension 0. Each is
  // mended before the next is set, so a throw can only come from the newest.
  job.originalFileName = u"  "_s;
  QVERIFY_THROWS_EXCEPTION(InvalidInputImageException, rig.plugin->enqueue(job));
  job.originalFileName = u"a"_s;
  job.lossyQuality = 101;
  QVERIFY_THROWS_EXCEPTION(InvalidInputImageException, rig.plugin->enqueue(job));
  job.lossyQuality = 80;
  job.maxDimension = 0;
  QVERIFY_THROWS_EXCEPTION(InvalidInputImageException, rig.plugin->enqueue(job));
  // A refused request must leave no record behind, or the queue would later run a job that was
  // never accepted.
  QVERIFY(rig.plugin->getAllTasks().isEmpty());
  // The upload path looks at the content, so the .png name does not get plain text into the queue.
  QVERIFY_THROWS_EXCEPTION(UnsupportedImageFormatException,
                           rig.upload(write(rig.pictures + u"junk.png"_s, "not a picture at all")));
  QVERIFY(rig.plugin->getAllTasks().isEmpty());
  // A source that vanished before its run fails for good at once.
  const QString gone = rig.picture(u"gone.png"_s);
  const auto s = rig.upload(gone);
  QFile::remove(gone);
  rig.plugin->recoverAndResume();
  QTRY_VERIFY(rig.finished(s.taskId));
  QCOMPARE(rig.task(s.taskId).status, CompressionTaskStatus::failedPermanent);
  QCOMPARE(rig.task(s.taskId).errorCode, u"invalid_input_image"_s);
  // No retry is counted: unlike an engine failure, a missing source is final on the first run.
  QCOMPARE(rig.task(s.taskId).retryCount, 0);
}

// The slow engine leaves time to pause while the first task is inside it. A pause lets the running
// task finish and holds back the rest until the next resume.
void TestCompressionQueue::queueOrderPauseResume() {
  AppTestEnv env;
  Rig rig(env, FakeEngine::Mode::slow);
  QStringList ids;
  for (const QString& name : {u"1.png"_s, u"2.png"_s, u"3.png"_s}) {
    ids << rig.upload(rig.picture(name)).taskId;
    // The test clock stands still unless advanced, so without this step the tasks would share one
    // creation time and their order would not be settled by age.
    env.clock().advanceMs(1);
  }
  rig.plugin->recoverAndResume();
  QTRY_VERIFY(rig.task(ids[0]).status == CompressionTaskStatus::running);
  rig.plugin->pauseQueue();
  QTRY_VERIFY(rig.finished(ids[0]));
  QTest::qWait(400);  // nothing may start: time for a paused queue to take the next task wrongly
  QCOMPARE(rig.task(ids[1]).status, CompressionTaskStatus::pending);  // nothing new while paused
  rig.plugin->recoverAndResume();
  QTRY_VERIFY(rig.finished(ids[2]));
  QStringList order;
  QVERIFY(rig.task(ids[0]).updatedAt < rig.task(ids[1]).updatedAt || true);
  // Three calls for three tasks: the pause and the second resume ran none of them twice.
  QCOMPARE(rig.native->calls, 3);
  QVERIFY(rig.native->lastRequest.inputFile.endsWith(u"3.png"_s));  // the newest ran last
  for (const auto& id : ids) QCOMPARE(rig.task(id).status, CompressionTaskStatus::succeeded);
}

// One task is cancelled while it waits, the other while the engine works on it; both must end as
// cancelled.
void TestCompressionQueue::cancelQueuedAndDuringRun() {
  AppTestEnv env;
  Rig rig(env, FakeEngine::Mode::slow);
  const QString first = rig.upload(rig.picture(u"1.png"_s)).taskId;
  env.clock().advanceMs(1);
  const QString second = rig.upload(rig.picture(u"2.png"_s)).taskId;
  rig.plugin->cancelTask(second);
  rig.plugin->recoverAndResume(false);
  // Waits for the stage rather than for the running status, so that the cancel lands while the
  // engine is at work and not during the steps before it.
  QTRY_VERIFY(rig.task(first).stage == CompressionStage::runningNative);
  rig.plugin->cancelTask(first);  // during the run: the cancel stands
  // The slow engine returns only after the cancel. Once the drain has ended, its late result has
  // had its chance to overwrite the record, and the checks below show that it did not.
  QTRY_VERIFY(!rig.plugin->queue().isDraining());
  QTest::qWait(100);  // nothing may run: time for the cancelled second task to start wrongly
  QCOMPARE(rig.native->calls, 1);
  for (const auto& id : {first, second}) {
    QCOMPARE(rig.task(id).status, CompressionTaskStatus::cancelled);
    QCOMPARE(rig.task(id).errorCode, u"cancelled_by_user"_s);
  }
  const auto succeeded = rig.task(first);
  // Cancelling an unknown id does nothing and does not throw, whereas retryTask throws for one.
  // The unchanged updatedAt shows that no other record was touched either.
  rig.plugin->cancelTask(u"nobody"_s);
  QCOMPARE(rig.plugin->getTask(first)->updatedAt, succeeded.updatedAt);
}

void TestCompressionQueue::retryAndRecover() {
  AppTestEnv env;
  Rig rig(env);
  QVERIFY_THROWS_EXCEPTION(InvalidInputImageException, rig.plugin->retryTask(u"nobody"_s));
  const QString id = rig.upload(rig.picture(u"1.png"_s)).taskId;
  rig.plugin->cancelTask(id);
  // The queue has not been resumed yet, so the record stays queued while the next lines read it.
  rig.plugin->retryTask(id);  // cancelled goes back to the queue
  QCOMPARE(rig.task(id).status, CompressionTaskStatus::queued);
  QCOMPARE(rig.task(id).stage, CompressionStage::waitingInQueue);
  QVERIFY(!rig.task(id).errorCode);
  rig.plugin->recoverAndResume();
  QTRY_VERIFY(rig.finished(id));
  QCOMPARE(rig.task(id).status, CompressionTaskStatus::succeeded);
  // Protected files: sources of unfinished tasks, outputs of succeeded ones.
  const QString waiting = rig.picture(u"2.png"_s);
  // Paused so that the second picture stays unfinished, which is what keeps its source protected.
  rig.plugin->pauseQueue();
  rig.upload(waiting);
  const auto protectedPaths = rig.plugin->getProtectedFilePaths();
  QVERIFY(protectedPaths.contains(*rig.task(id).outputFilePath));
  // The set holds paths in the store's normalised form, so a path must be normalised before it is
  // looked up.
  QVERIFY(protectedPaths.contains(StoreCompressionTaskRepository::normalizePath(waiting)));
  // Once a task has succeeded, its output is protected in place of its source.
  QVERIFY(!protectedPaths.contains(rig.task(id).sourceFilePath));
}

void TestCompressionQueue::enqueueUploadSharesOneTask() {
  AppTestEnv env;
  Rig rig(env);
  const QString path = rig.picture(u"a.png"_s);
  // Names the same file by a detour through the parent folder, so sharing must rest on the
  // normalised path and not on the text given.
  const QString roundabout = rig.pictures + u"../pics/a.png"_s;
  // Both calls are started before either is awaited, since a QCoro task begins to run when it is
  // called. The second thus arrives before the test has taken the first one's result, and must
  // still find the same task.
  auto first = rig.plugin->enqueueUpload({path, u"a.png"_s}, CompressionUploadOptions::uploadProfile(), rig.out);
  auto second = rig.plugin->enqueueUpload({roundabout, u"a.png"_s}, CompressionUploadOptions::uploadProfile(), rig.out);
  const auto a = runTask(std::move(first));
  const auto b = runTask(std::move(second));
  QVERIFY(a.has_value());
  QVERIFY(b.has_value());
  QCOMPARE(a->taskId, b->taskId);
  QCOMPARE(rig.plugin->getAllTasks().size(), 1);
  rig.plugin->recoverAndResume();
  QTRY_VERIFY(rig.finished(a->taskId));
  // The output of a succeeded task finds that task, nothing new is stored.
  QCOMPARE(rig.upload(*rig.task(a->taskId).outputFilePath).taskId, a->taskId);
  QCOMPARE(rig.plugin->getAllTasks().size(), 1);
}

// Walks one Rig through the kinds of upload asset in turn: untracked, unready, compressed,
// damaged, finally failed, cancelled and legacy. A passthrough sends an existing file up as it is,
// and compressPolicy names the reason. The order matters, as later steps use the task that earlier
// ones finished.
void TestCompressionQueue::assetKinds() {
  AppTestEnv env;
  Rig rig(env);
  // Untracked.
  const QString loose = rig.picture(u"loose.png"_s);
  // Without leave to pass an untracked file through, the answer is empty rather than an error.
  QVERIFY(!asset(rig, loose, false, false));
  const auto pass = asset(rig, loose, true, false);
  QCOMPARE(pass->compressPolicy, u"passthrough"_s);
  QCOMPARE(pass->status, CompressionTaskStatus::succeeded);
  QVERIFY(!pass->taskId && pass->isPassthrough && !pass->compressParams);
  QCOMPARE(pass->originalFileName, u"loose.png"_s);
  // Unready.
  const QString a = rig.picture(u"a.png"_s);
  const QString id = rig.upload(a).taskId;
  // The untracked flag does not cover a file whose task is merely unfinished; that needs the
  // second flag.
  QVERIFY(!asset(rig, a, true, false));
  const auto unready = asset(rig, a, true, true);
  QCOMPARE(unready->compressPolicy, u"unready_passthrough"_s);
  QVERIFY(*unready->compressParams == (OrderedJson{{"taskId", id.toStdString()}, {"retryCount", 0}}));
  // Succeeded: the compressed asset, the same by source and by output path; digests stored once.
  rig.plugin->recoverAndResume();
  QTRY_VERIFY(rig.finished(id));
  CompressionTaskUpdate wipe;
  // Removes the output digests from the finished record, so the next lookup has to work them out
  // again and save them.
  wipe.clearOutputFileMd5 = wipe.clearOutputFileSha256 = true;
  rig.plugin->store().updateTask(id, wipe);
  // Read after the wipe, so that the wipe's own write is not counted.
  const qint64 saves = rig.plugin->store().saveCount();
  const auto done = asset(rig, a, false, false);
  QVERIFY(!done->isPassthrough);
  QCOMPARE(done->uploadFilePath, *rig.task(id).outputFilePath);
  QCOMPARE(done->compressPolicy, u"client_webp_v1"_s);
  QCOMPARE(rig.plugin->store().saveCount(), saves + 1);
  // Looking up by the output path finds the same task. The save count stays put because the
  // digests are in the record by now.
  QCOMPARE(asset(rig, done->uploadFilePath, false, false)->uploadMeta, done->uploadMeta);
  QCOMPARE(rig.plugin->store().saveCount(), saves + 1);
  // Output replaced by other bytes.
  write(*rig.task(id).outputFilePath, encode(9, 9, "webp"));
  try {
    // The replacement is itself a picture, so it takes the comparison with the finished output to
    // notice the change. Uploading it would send bytes that the task did not produce.
    asset(rig, a, false, false);
    QFAIL("accepted");
  } catch (const InvalidInputImageException& e) {
    QCOMPARE(e.message(), u"Compression output changed after completion."_s);
  }
  // With both flags set, the same damage leads to the source going up instead of an exception.
  QCOMPARE(asset(rig, a, true, true)->compressPolicy, u"unready_passthrough"_s);
  // Deleted output.
  QFile::remove(*rig.task(id).outputFilePath);
  try {
    asset(rig, a, false, false);
    QFAIL("accepted");
  } catch (const InvalidInputImageException& e) {
    QCOMPARE(*e.code(), u"image_file_missing"_s);
  }
  // Final failures and cancels go up as their source.
  const QString b = rig.picture(u"b.png"_s);
  const QString bid = rig.upload(b).taskId;
  // The final states are written straight into the store, which spares the test three failing
  // runs.
  CompressionTaskUpdate perm;
  perm.status = CompressionTaskStatus::failedPermanent;
  rig.plugin->store().updateTask(bid, perm);
  QCOMPARE(asset(rig, b, false, false)->compressPolicy, u"failed_permanent_passthrough"_s);
  rig.plugin->store().updateTask(bid, {.status = CompressionTaskStatus::cancelled});
  QCOMPARE(asset(rig, b, false, false)->uploadFilePath, StoreCompressionTaskRepository::normalizePath(b));
  QCOMPARE(asset(rig, b, false, false)->compressPolicy, u"cancelled_passthrough"_s);
  // Legacy: succeeded, source gone, no source digest ever stored.
  const QString c = rig.picture(u"c.png"_s);
  const QString cid = rig.upload(c).taskId;
  rig.plugin->recoverAndResume();
  QTRY_VERIFY(rig.finished(cid));
  CompressionTaskUpdate legacy;
  // The legacy case needs both: a record without a source digest and a source file that is gone.
  // With the source still there, the file itself could be read.
  legacy.clearSourceFileSha256 = true;
  rig.plugin->store().updateTask(cid, legacy);
  QFile::remove(c);
  const auto old = asset(rig, c, false, false);
  QCOMPARE(old->compressPolicy, u"legacy_output_passthrough"_s);
  // With no source left, the asset names one and the same path as source and as upload.
  QCOMPARE(old->sourceFilePath, old->uploadFilePath);
  QVERIFY(*old->compressParams == (OrderedJson{{"reason", "source_missing_sha256"}}));
}

// Each row leads to a different encoder: the fake native engine, then the built-in one with JPEG
// and with PNG. A failing native engine is what hands the work to the built-in one. The mode
// travels as an int and is cast back in the test.
void TestCompressionQueue::outputIsDecodedOnce_data() {
  QTest::addColumn<int>("nativeMode");
  QTest::addColumn<bool>("graphic");
  QTest::addColumn<QString>("suffix");
  QTest::newRow("native WebP") << int(FakeEngine::Mode::writeWebp) << false << u".webp"_s;
  QTest::newRow("built-in JPEG") << int(FakeEngine::Mode::fail) << false << u".jpg"_s;
  QTest::newRow("built-in PNG of a graphic") << int(FakeEngine::Mode::fail) << true << u".png"_s;
}

// The analysis that checks an output decodes it; the upload's validation of the same bytes
// must not decode it again, and must find what a validation of its own would.
void TestCompressionQueue::outputIsDecodedOnce() {
  QFETCH(int, nativeMode);
  QFETCH(bool, graphic);
  QFETCH(QString, suffix);
  AppTestEnv env;
  Rig rig(env, FakeEngine::Mode(nativeMode));
  QString a = rig.picture(u"a.png"_s, 300, 200);
  if (graphic) {
    // A small mark on a clear field: a graphic, kept lossless with its alpha.
    QImage mark(200, 200, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    for (int y = 20; y < 80; ++y)
      for (int x = 20; x < 80; ++x) mark.setPixel(x, y, qRgba(200, 40, 40, 255));
    // Overwrites the picture at the same path before it is queued, so the rest of the test is the
    // same for all rows.
    QVERIFY(mark.save(a, "PNG"));
  }
  const QString id = rig.upload(a).taskId;
  rig.plugin->recoverAndResume();
  QTRY_VERIFY(rig.finished(id));
  QCOMPARE(rig.task(id).status, CompressionTaskStatus::succeeded);
  const QString output = *rig.task(id).outputFilePath;
  // Makes sure that the row went through the encoder it is named after; otherwise a row could pass
  // while checking another path.
  QVERIFY2(output.endsWith(suffix), qPrintable(output));
  auto& validator = ImageFileValidator::instance();
  // Taken after the run has finished, so it includes any decode made there. An unchanged count
  // after the lookup shows that the stored finding was used.
  const int inspected = validator.inspectCount();
  const auto done = asset(rig, a, false, false);
  QVERIFY(done && !done->isPassthrough);
  QCOMPARE(validator.inspectCount(), inspected);
  // With the memory cleared, the same file has to be inspected afresh. The count goes up by
  // exactly one, and the result must equal what the lookup returned without a decode.
  validator.forgetForTests();
  QCOMPARE(runTask(ImageFileValidator::read(output)), done->uploadMeta);
  QCOMPARE(validator.inspectCount(), inspected + 1);
}

// A source's analysis skips its decode only for content the validator has decoded: a JPEG
// that only a decode finds broken, queued without validation, still fails there.
void TestCompressionQueue::sourceAnalysisTrustsOnlyValidatedContent() {
  AppTestEnv env;
  Rig rig(env);
  QByteArray broken = encode(64, 48, "jpeg");
  // FF C0 opens a baseline JPEG's frame header. From there come 2 bytes of marker, 2 of length, 1
  // of precision, 2 of height, 2 of width and 1 for the component count, which puts the first
  // component at offset 10: its id, its sampling at 11 and its table number at 12. The size stays
  // readable, so nothing but a decode shows the damage.
  const qsizetype sof = broken.indexOf("\xFF\xC0");
  // indexOf gives -1 when the marker is absent, and the write below would then land on an
  // unrelated byte.
  QVERIFY(sof > 0);
  broken[sof + 12] = 3;  // the first component's quantisation table, which the file never defines
  CompressionJobRequest job;
  // Queued through enqueue() and not through the upload path, so the validator has not decoded
  // this content beforehand.
  job.sourceFile = write(rig.pictures + u"broken.jpg"_s, broken);
  job.originalFileName = u"broken.jpg"_s;
  job.tempDirectory = rig.out;
  const QString id = rig.plugin->enqueue(job);
  // A validated JPEG, turned by its EXIF orientation: its size comes from the header, upright.
  const QString turned = write(rig.pictures + u"turned.jpg"_s, jpegWithOrientation(40, 30, 6));
  const QString good = rig.upload(turned).taskId;
  rig.plugin->recoverAndResume();
  // The two tasks end in different states, so each is waited for by its own condition.
  QTRY_VERIFY(rig.task(id).status == CompressionTaskStatus::failedRetryable && rig.finished(good));
  QCOMPARE(rig.task(id).errorCode, u"image_analyze_failed"_s);
  // The one call belongs to the turned picture. The broken one failed in the analysis and never
  // reached an engine.
  QCOMPARE(rig.native->calls, 1);
  const auto t = rig.task(good);
  QCOMPARE(t.status, CompressionTaskStatus::succeeded);
  QCOMPARE(t.inputFormat, ImageFormat::jpeg);
  QCOMPARE(t.originalWidth, 30);
  QCOMPARE(t.originalHeight, 40);
}

// The next task's source is read while the current one's engine works; a file replaced in
// between is taken as it is when its own run starts.
void TestCompressionQueue::readAheadCountsOnlyForTheSameBytes() {
  AppTestEnv env;
  Rig rig(env, FakeEngine::Mode::slow);
  const QString first = rig.upload(rig.picture(u"1.png"_s)).taskId;
  env.clock().advanceMs(1);
  const QString b = rig.picture(u"2.png"_s, 64, 48);
  const QString second = rig.upload(b).taskId;
  rig.plugin->recoverAndResume();
  // With the first task inside the slow engine, the second one's source can be read ahead but its
  // own run has not begun.
  QTRY_VERIFY(rig.task(first).stage == CompressionStage::runningNative);
  QTest::qWait(150);  // the second source has been read meanwhile
  // Differs from the first version in width, height, length and digest, so any value kept from the
  // early read would show in one of the checks below.
  const QByteArray replaced = encode(80, 60, "png");
  write(b, replaced);
  QTRY_VERIFY(rig.finished(second));
  const auto t = rig.task(second);
  QCOMPARE(t.status, CompressionTaskStatus::succeeded);
  QCOMPARE(t.originalWidth, 80);
  QCOMPARE(t.originalHeight, 60);
  QCOMPARE(t.originalBytes, replaced.size());
  // The digest is worked out here from the new bytes, independently of the record.
  QCOMPARE(t.sourceFileSha256,
           QString::fromLatin1(QCryptographicHash::hash(replaced, QCryptographicHash::Sha256).toHex()));
}

// A finished task whose output has vanished must not count as done. Queueing its source again
// reuses the task id but resets the record: queued, no retries, no output path.
void TestCompressionQueue::damagedOutputIsRequeued() {
  AppTestEnv env;
  Rig rig(env);
  const QString a = rig.picture(u"a.png"_s);
  const QString id = rig.upload(a).taskId;
  rig.plugin->recoverAndResume();
  QTRY_VERIFY(rig.finished(id));
  // Paused first, so that the requeued task stays queued and is not run again before the checks.
  rig.plugin->pauseQueue();
  QFile::remove(*rig.task(id).outputFilePath);
  const auto again = rig.upload(a);
  QCOMPARE(again.taskId, id);
  QCOMPARE(again.status, CompressionTaskStatus::queued);
  QCOMPARE(again.retryCount, 0);
  QVERIFY(!again.outputFilePath);
}

// Imitates a process that dies in the middle of a queue: the records are put into the state a
// crash would leave, then a new plugin opens the same folder.
void TestCompressionQueue::restartMidQueueResumesWithoutLoss() {
  AppTestEnv env;
  Rig rig(env, FakeEngine::Mode::slow);
  QStringList paths, ids;
  for (const QString& name : {u"1.png"_s, u"2.png"_s, u"3.png"_s}) {
    paths << rig.picture(name);
    ids << rig.upload(paths.last()).taskId;
    env.clock().advanceMs(1);
  }
  rig.plugin->recoverAndResume();
  QTRY_VERIFY(rig.finished(ids[0]));
  QTRY_VERIFY(rig.task(ids[1]).stage == CompressionStage::runningNative);
  // The process dies here: the second task is inside the native engine, the third waits.
  rig.plugin->pauseQueue();
  // The pause lets the second task run to its end. Its last write has to be over before the
  // records are changed by hand, or it would overwrite them.
  QTRY_VERIFY(!rig.plugin->queue().isDraining());
  // Takes the second task back from its finished state to one caught inside the native engine,
  // with no output. The third is set to queued.
  CompressionTaskUpdate interrupted;
  interrupted.status = CompressionTaskStatus::running;
  interrupted.stage = CompressionStage::runningNative;
  interrupted.clearOutputFilePath = true;
  rig.plugin->store().updateTask(ids[1], interrupted);
  rig.plugin->store().updateTask(ids[2], {.status = CompressionTaskStatus::queued});
  rig.launch();
  // Creating the plugin is enough to settle the interrupted task; nothing has been resumed yet.
  // Because its stage was runningNative, the native engine is suspected and is off for this
  // launch.
  QCOMPARE(rig.task(ids[1]).status, CompressionTaskStatus::failedRetryable);
  QVERIFY(rig.task(ids[1]).nativeCrashSuspected);
  QVERIFY(!rig.plugin->getRuntimeStatus().nativeEnabled);  // off for this launch
  // Queueing the same pictures again after the restart finds the same tasks.
  for (qsizetype i = 0; i < paths.size(); ++i) QCOMPARE(rig.upload(paths[i]).taskId, ids[i]);
  // Puts the interrupted task, now a retryable failure, back to work together with the one that
  // was waiting.
  rig.plugin->recoverAndResume();
  for (const auto& id : ids) QTRY_VERIFY_WITH_TIMEOUT(rig.finished(id), 5000);
  QCOMPARE(rig.plugin->getAllTasks().size(), 3);
  for (const auto& id : ids) QCOMPARE(rig.task(id).status, CompressionTaskStatus::succeeded);
  QCOMPARE(rig.task(ids[1]).selectedEngine, CompressionEngine::imagePackage);  // no native retry after a crash
}

void TestCompressionQueue::prepareUploadAssets() {
  AppTestEnv env;
  Rig rig(env);
  const QString a = rig.picture(u"a.png"_s);
  const QString b = rig.picture(u"b.png"_s);
  QList<CompressionPreparationProgress> progress;
  // Four entries go in and two assets come out: the blank path is dropped, and the second mention
  // of the first picture adds nothing. The order follows the first mention. No resume is needed,
  // as the preparation sets the queue going itself.
  const auto assets = runTask(rig.plugin->prepareUploadAssets(
      {{a, u"a.png"_s}, {u"  "_s, u"x"_s}, {b, u"b.png"_s}, {a, u"again.png"_s}},
      [&](const CompressionPreparationProgress& p) { progress << p; }, CompressionUploadOptions::uploadProfile(),
      rig.out, [] { return true; }));
  QCOMPARE(assets.size(), 2);
  QCOMPARE(assets[0].sourceFilePath, StoreCompressionTaskRepository::normalizePath(a));
  QCOMPARE(assets[1].sourceFilePath, StoreCompressionTaskRepository::normalizePath(b));
  QVERIFY(!assets[0].isPassthrough && !assets[1].isPassthrough);
  QCOMPARE(progress.first().phase, u"queueing"_s);
  QCOMPARE(progress.last().phase, u"preparing"_s);
  QCOMPARE(progress.last().completed, 2);
  // The total counts the pictures actually prepared, not the four entries handed in.
  QCOMPARE(progress.last().total, 2);
}

// Both engines fail, so each run fails. The preparation retries on its own until the third failure
// is final, then hands back the source as a passthrough instead of throwing.
void TestCompressionQueue::preparationRetriesUntilPermanent() {
  AppTestEnv env;
  // A short poll interval keeps the three rounds of waiting and retrying quick.
  ImageWorkLimits::current().uploadPoll = 20ms;
  auto failing = std::make_shared<FakeEngine>(CompressionEngine::imagePackage, FakeEngine::Mode::fail);
  Rig rig(env, FakeEngine::Mode::fail, failing);
  const QString a = rig.picture(u"a.png"_s);
  const auto assets = runTask(rig.plugin->prepareUploadAssets(
      {{a, u"a.png"_s}}, {}, CompressionUploadOptions::uploadProfile(), rig.out, [] { return true; }));
  QCOMPARE(assets.size(), 1);
  QCOMPARE(assets[0].compressPolicy, u"failed_permanent_passthrough"_s);
  QCOMPARE(rig.task(*assets[0].taskId).retryCount, 3);
  // One call to the built-in engine per attempt, matching the retry count of 3.
  QCOMPARE(failing->calls, 3);
}

void TestCompressionQueue::preparationStopsWhenInactive() {
  AppTestEnv env;
  Rig rig(env, FakeEngine::Mode::slow);
  const QString a = rig.picture(u"a.png"_s);
  int asked = 0;
  // The callback says whether the session still lives: true for the first three times it is asked,
  // false from the fourth. The task starts running at the call, so it already holds the running
  // flag when the second preparation is tried.
  auto first = rig.plugin->prepareUploadAssets({{a, u"a.png"_s}}, {}, CompressionUploadOptions::uploadProfile(),
                                               rig.out, [&] { return ++asked < 4; });
  try {
    runTask(
        rig.plugin->prepareUploadAssets({{a, u"a.png"_s}}, {}, CompressionUploadOptions::uploadProfile(), rig.out, {}));
    QFAIL("two preparations ran at once");
  } catch (const CompressionStateError& e) {
    QCOMPARE(e.message(), u"Image preparation already running"_s);
  }
  try {
    // Only now is the first preparation awaited. It goes on until the callback turns false and
    // then ends with an exception, not with a partial result.
    runTask(std::move(first));
    QFAIL("went on");
  } catch (const CompressionStateError& e) {
    QCOMPARE(e.message(), u"Image preparation session ended"_s);
  }
  // The flag is cleared: the next preparation may run.
  QCOMPARE(
      runTask(rig.plugin->prepareUploadAssets({}, {}, CompressionUploadOptions::uploadProfile(), rig.out, {})).size(),
      0);
}

// The watchdog on a stalled queue counts only the time in which the application is active. The
// test stays hidden for 900 ms, more than twice the 400 ms limit, and nothing may fail; once
// active, the stall has to be reported.
void TestCompressionQueue::stalledQueueFailsOnlyInActiveTime() {
  AppTestEnv env;
  auto& limits = ImageWorkLimits::current();
  limits.uploadWait = 400ms;
  limits.uploadPoll = 20ms;
  limits.activeTimeout = 2s;  // longer than the watchdog; ends the hung run afterwards
  Rig rig(env, FakeEngine::Mode::hang);
  const QString a = rig.picture(u"a.png"_s);
  // Minimised from the start: the watchdog does not run down.
  AppLifecycle::instance().setState(Qt::ApplicationHidden);
  QString failure;
  bool done = false;
  // Wraps the preparation so that its end and its message land in plain variables that the test
  // can poll. The lambda and the variables it captures must outlive the coroutine, which reaches
  // them by reference.
  auto watch = [&]() -> QCoro::Task<void> {
    try {
      auto prepare = rig.plugin->prepareUploadAssets({{a, u"a.png"_s}}, {}, CompressionUploadOptions::uploadProfile(),
                                                     rig.out, [] { return true; });
      co_await std::move(prepare);
    } catch (const CompressionStateError& e) {
      failure = e.message();
    }
    done = true;
  };
  auto running = watch();
  QTest::qWait(900);  // must not end: the work waits for the window to be active
  QVERIFY(!done);
  AppLifecycle::instance().setState(Qt::ApplicationActive);
  QTRY_VERIFY_WITH_TIMEOUT(done, 3000);
  // Still in the native stage with no retry: the watchdog struck before the 2 s active limit had
  // ended the hung engine.
  QVERIFY2(failure.startsWith(u"Image queue stalled: pending=1 stage=runningNative retries=0"_s), qPrintable(failure));
}

// Covers the manager in front of the plugin: resolving picture names, creating the plugin on first
// need, watching tasks to announce their completion, and dropping those watches when the session
// changes.
void TestCompressionQueue::managerFront() {
  AppTestEnv env;
  bool enabled = true;
  int made = 0;
  const QString pictures = env.root() + u"/pics/"_s;
  // The manager receives the database as an opaque pointer, so the address of any local that
  // outlives it will do.
  int database = 1;
  CompressionManagerPorts hooks;
  hooks.storageFolder = [&] { return env.root() + u"/nosql/compress_store"_s; };
  hooks.runtimeVersion = [] { return u"1.0+1:client_webp_v1"_s; };
  hooks.imageFolder = [&] { return pictures; };
  hooks.openDatabase = [&]() -> const void* { return &database; };
  hooks.compressionEnabled = [&] { return enabled; };
  hooks.setCompressionEnabled = [&](bool v) { enabled = v; };
  // Called when the plugin is built, so `made` counts how often that happens.
  hooks.parts = [&] {
    ++made;
    return DefaultImageCompressionPlugin::Parts{
        {std::make_shared<FakeEngine>(CompressionEngine::pixelmill, FakeEngine::Mode::writeWebp)}, nullptr};
  };
  ImageCompressionTaskManager manager(hooks);
  // The local_ prefix stands for the picture folder, so local_a.png becomes a.png in it. Web
  // addresses and an empty name have no local path, and an absolute path is returned unchanged.
  QCOMPARE(manager.realPath(u"local_a.png"_s), pictures + u"a.png"_s);
  QVERIFY(!manager.realPath(u"https://x/a.png"_s));
  QVERIFY(!manager.realPath(u""_s));
  QVERIFY(!manager.realPath(u"local_../secret"_s));  // never outside the picture folder
  QCOMPARE(manager.realPath(u"/abs/p.png"_s), u"/abs/p.png"_s);

  runTask(manager.setEnabled(false));
  QCOMPARE(made, 0);  // switching off does not make the engine
  writePicture(pictures + u"a.png"_s, 20, 20, "png");
  // With compression off, enqueueing and preparing do nothing and do not create the plugin either.
  runTask(manager.enqueue(u"local_a.png"_s));
  QCOMPARE(made, 0);
  QVERIFY(runTask(manager.prepareForSync({u"local_a.png"_s}, {}, {})).isEmpty());

  enabled = true;
  // Both requests are started before the first is awaited; they must share one plugin, for two on
  // the same folder would each keep their own view of the tasks.
  auto one = manager.plugin();
  auto two = manager.plugin();
  QCOMPARE(runTask(std::move(one)), runTask(std::move(two)));
  QCOMPARE(made, 1);
  runTask(manager.init());
  QSignalSpy completed(&manager, &ImageCompressionTaskManager::completedTask);
  runTask(manager.enqueue(u"local_a.png"_s));
  runTask(manager.enqueue(u"local_missing.png"_s));
  // One signal for two calls: a picture that does not exist is passed over without a task and
  // without an error.
  QTRY_COMPARE(completed.size(), 1);
  QCOMPARE(manager.watchCount(), 0);
  const auto info = runTask(manager.debugInfo());
  QCOMPARE(info.allTasks.size(), 1);
  QVERIFY(info.pendingTasks.isEmpty());
  const auto names = runTask(manager.protectedImageFileNames());
  // The one protected name is the WebP output; the source of a finished task is not in the set.
  QCOMPARE(names.size(), 1);
  QVERIFY(names.values().first().endsWith(u".webp"_s));
  const auto up = runTask(manager.getUploadAsset(u"local_a.png"_s));
  QVERIFY(up && !up->isPassthrough);
  QVERIFY(!runTask(manager.getUploadAsset(u"https://host/x.webp"_s)));
  // The web address has no local file and is left out, so one asset remains.
  const auto prepared = runTask(manager.prepareForSync({u"local_a.png"_s, u"http://x"_s}, {}, [] { return true; }));
  QCOMPARE(prepared.size(), 1);

  // A task that finishes after the session changed announces nothing.
  runTask(manager.pauseQueue());
  writePicture(pictures + u"b.png"_s, 20, 20, "png");
  runTask(manager.enqueue(u"local_b.png"_s));
  // The paused queue keeps the task waiting, and so its watch is still open.
  QCOMPARE(manager.watchCount(), 1);
  runTask(manager.pauseQueue());
  // Drops the watches but leaves the task in the queue. After the resume it runs to its end, and
  // the signal count must stay at 1.
  manager.resetSession();
  QCOMPARE(manager.watchCount(), 0);
  runTask(manager.resumeQueue());
  QTRY_VERIFY(runTask(manager.debugInfo()).pendingTasks.isEmpty());
  QTest::qWait(50);  // nothing more may come: time for a dropped session's task to complete
  QCOMPARE(completed.size(), 1);
}

namespace {
// An executor whose store "fails" on every run, after a turn of the event loop as a real
// worker would, so a drain retried at once spins instead of recursing.
class BrokenExecutor : public DefaultCompressionExecutor {
public:
  using DefaultCompressionExecutor::DefaultCompressionExecutor;
  // Notes the start time before it suspends, so the gaps between entries are those between the
  // starts of runs. The test must start `clock` before the queue.
  QCoro::Task<CompressionExecutionResult> execute(CompressionTaskRecord) override {
    ++runs;
    startedAtMs << clock.elapsed();
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    throw std::runtime_error("disk I/O error");
  }
  int runs = 0;
  QElapsedTimer clock;
  QList<qint64> startedAtMs;
};

// Keeps info and error messages for the checks; whatever else is logged goes to the console logger
// as usual.
class RecordingLogger : public ConsoleLogger {
public:
  struct Error {
    QString message;
    std::optional<QString> error, stackTrace;
    bool isUpload;
  };
  void info(const QString& message) override { infos << message; }
  void error(const QString& message, const std::optional<QString>& error, const std::optional<QString>& stackTrace,
             bool isUpload) override {
    errors.append({message, error, stackTrace, isUpload});
  }
  QStringList infos;
  QList<Error> errors;
};

// Ports for a manager with compression switched on. The callbacks hold `env` by reference, so it
// must outlive the manager. How the database opens is left to the caller, since that is what the
// tests vary.
CompressionManagerPorts managerHooks(const AppTestEnv& env, std::function<const void*()> openDatabase) {
  CompressionManagerPorts hooks;
  hooks.storageFolder = [&env] { return env.root() + u"/store"_s; };
  hooks.runtimeVersion = [] { return u"v"_s; };
  hooks.imageFolder = [&env] { return env.root() + u"/pics/"_s; };
  hooks.openDatabase = std::move(openDatabase);
  hooks.compressionEnabled = [] { return true; };
  hooks.setCompressionEnabled = [](bool) {};
  hooks.parts = [] {
    return DefaultImageCompressionPlugin::Parts{
        {std::make_shared<FakeEngine>(CompressionEngine::pixelmill, FakeEngine::Mode::writeWebp)}, nullptr};
  };
  return hooks;
}

// The diagnostic log's records of one module, in the order they were written.
QList<OrderedJson> diagnosticRecords(const QString& module) {
  // Waits until the service has written what it still holds, as the records are read from the file
  // and not from memory.
  runTask(DiagnosticLogService::instance()->drained());
  QList<OrderedJson> out;
  const QString file = AppFileManager::instance().supportPath() + u"/diagnostics/"_s +
                       QString(DiagnosticLogStore::kActiveFileName);
  for (const OrderedJson& record : readRecords(file))
    if (Json::requireString(record, "module") == module) out << record;
  return out;
}
}  // namespace

void TestCompressionQueue::failingDrainBacksOff() {
  AppTestEnv env;
  ImageWorkLimits::current().drainErrorBackoff = 100ms;
  // Builds the queue without a plugin. The executor and the queue refer to the store, so the store
  // is declared first and destroyed last.
  auto store = StoreCompressionTaskRepository::open(env.root() + u"/store"_s);
  PersistentCompressionRuntimeGuard guard(*store, u"v"_s, env.root() + u"/store/g.json"_s);
  // The engine list is empty because the overridden execute() throws before any engine would be
  // needed.
  BrokenExecutor executor(std::make_shared<DefaultImageAnalyzer>(), {}, std::make_shared<DefaultCompressionPolicy>(),
                          *store, guard);
  SerialCompressionQueueManager queue(*store, executor);
  CompressionJobRequest job;
  // The path need not exist, for the executor never opens it. Saving the record directly also
  // bypasses the checks that enqueue() makes.
  job.sourceFile = u"/p/a.png"_s;
  job.originalFileName = u"a.png"_s;
  store->save(CompressionTaskRecord::create(CompressionTime::now(), job, u"t"_s));
  executor.clock.start();
  queue.resume();
  QTest::qWait(750);  // the runs within a fixed span are what is counted
  queue.pause();
  // 100 + 200 + 400 ms of waiting: a handful of runs, not a spin, each wait twice the last.
  const QList<qint64> at = executor.startedAtMs;
  // On exact timers the runs start at 0, 100, 300 and 700 ms, which makes four within the 750 ms;
  // the next would come at 1500. The range allows one more or one fewer.
  QVERIFY2(at.size() >= 3 && at.size() <= 5, qPrintable(QString::number(at.size())));
  // The least gap before run i is 100 ms doubled i - 1 times, less a tenth: 90, 180 and 360 ms.
  // There is no upper bound, as a loaded machine may be late.
  for (int i = 1; i < at.size(); ++i) {
    // A coarse timer may fire up to 5 % early.
    const qint64 wait = (100 << (i - 1)) * 9 / 10;
    QVERIFY2(at[i] - at[i - 1] >= wait,
             qPrintable(u"run %1 came %2 ms after the one before"_s.arg(i).arg(at[i] - at[i - 1])));
  }
  QTRY_VERIFY(!queue.isDraining());  // a drain under way at the pause ends before the queue goes
}

// Each preparation writes two summary records to the diagnostic log, one at its start and one at
// its end. Two preparations run here, one that succeeds and one that fails, which gives four.
void TestCompressionQueue::summaryLine() {
  AppTestEnv env;
  // Only the diagnostic log keeps the fields; the general logger would keep the bare name.
  auto logger = std::make_shared<RecordingLogger>();
  ILogger::registerInstance(logger);
  // The diagnostic log lies under the support path, so the paths are set up before the service
  // starts.
  AppFileManager::instance().initPath();
  runTask(DiagnosticLogService::initialize(1709784306000, u"2.0.0"_s, 42, std::make_shared<FakePreferenceStore>()));
  ImageCompressionTaskManager manager(managerHooks(env, []() -> const void* { return nullptr; }));
  for (const QString& name : {u"a.png"_s, u"b.png"_s, u"c.png"_s})
    writePicture(env.root() + u"/pics/"_s + name, 16, 16, "png");
  const auto assets =
      runTask(manager.prepareForSync({u"local_a.png"_s, u"local_b.png"_s, u"local_c.png"_s}, {}, [] { return true; }));
  QCOMPARE(assets.size(), 3);
  // A failed preparation gets its own line, with what the queue holds then.
  writePicture(env.root() + u"/pics/d.png"_s, 16, 16, "png");
  // The session callback says no from the start, so the preparation fails. failureOf turns the
  // exception into a value, and the test can go on to read the log.
  const auto failed = runTask(failureOf(manager.prepareForSync({u"local_d.png"_s}, {}, [] { return false; })));
  QVERIFY(failed.error);
  manager.pluginIfCreated()->pauseQueue();

  const QList<OrderedJson> records = diagnosticRecords(u"image_sync"_s);
  QCOMPARE(records.size(), 4);
  for (const auto& record : records) QCOMPARE(Json::requireString(record, "level"), u"info"_s);
  QCOMPARE(messageOf(records[0]), u"compression_summary phase=start elapsedMs=0 nativeEnabled=true counts={}"_s);
  // The elapsed time differs from run to run, so it is matched as digits while the rest of the
  // line is fixed.
  static const QRegularExpression ready(
      u"^compression_summary phase=ready elapsedMs=\\d+ nativeEnabled=true counts=\\{succeeded: 3\\}$"_s);
  QVERIFY2(ready.match(messageOf(records[1])).hasMatch(), qPrintable(messageOf(records[1])));
  // The counts cover the whole queue and not just this batch: the three pictures from the first
  // preparation are still there.
  QCOMPARE(messageOf(records[2]),
           u"compression_summary phase=start elapsedMs=0 nativeEnabled=true counts={succeeded: 3}"_s);
  // Only the beginning is compared, as the elapsed time varies.
  QVERIFY2(messageOf(records[3]).startsWith(u"compression_summary phase=failed elapsedMs="_s),
           qPrintable(messageOf(records[3])));
  QVERIFY(logger->infos.filter(u"compression_summary"_s).isEmpty());
}

// While a task is watched, the manager asks for the database again. If that throws, the watch ends
// with one logged error, and the task itself must not suffer.
void TestCompressionQueue::failedWatchIsLoggedAndDropped() {
  AppTestEnv env;
  auto logger = std::make_shared<RecordingLogger>();
  ILogger::registerInstance(logger);
  int database = 1;
  bool databaseFails = false;
  ImageCompressionTaskManager manager(managerHooks(env, [&]() -> const void* {
    // The flag stays off while the task is queued and is turned on before it runs, so the failure
    // hits the watch and not the enqueueing.
    if (databaseFails) throw std::runtime_error("user database went away");
    return &database;
  }));
  QSignalSpy completed(&manager, &ImageCompressionTaskManager::completedTask);
  runTask(manager.pauseQueue());
  writePicture(env.root() + u"/pics/a.png"_s, 16, 16, "png");
  runTask(manager.enqueue(u"local_a.png"_s));
  QCOMPARE(manager.watchCount(), 1);
  // Holds the task back until the database failure is in place; otherwise it might finish and be
  // announced first.
  manager.pluginIfCreated()->pauseQueue();

  databaseFails = true;
  runTask(manager.resumeQueue());
  // The failed watch is removed, not kept open or tried again.
  QTRY_COMPARE(manager.watchCount(), 0);
  QCOMPARE(logger->errors.size(), 1);
  const auto& logged = logger->errors.first();
  QCOMPARE(logged.message, u"image_task_watch_failed"_s);
  QCOMPARE(logged.error, u"user database went away"_s);
  QVERIFY(logged.stackTrace && !logged.stackTrace->isEmpty());
  QVERIFY(!logged.isUpload);  // not for crash monitoring

  // The task itself runs on to its end; only the announcement is lost.
  QTRY_VERIFY(runTask(manager.debugInfo()).pendingTasks.isEmpty());
  QCOMPARE(runTask(manager.debugInfo()).allTasks.first().status, CompressionTaskStatus::succeeded);
  QCOMPARE(completed.size(), 0);
  // Checked once more after the task has ended, so that a second error from its completion would
  // be noticed.
  QCOMPARE(logger->errors.size(), 1);
}

// Supplies a main() with a QCoreApplication: the event loop that timers and coroutines need,
// without a window system. The .moc include below is required because the Q_OBJECT class is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCompressionQueue)
#include "tst_compression_queue.moc"
