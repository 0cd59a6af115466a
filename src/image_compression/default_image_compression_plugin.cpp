/*
 * Takes in pictures for compression, follows them as stored tasks and returns assets ready for
 * upload. An upload request is matched to a task by its path or saved as a new one; the queue runs
 * it, a polling loop watches the store until it finishes, and the record is then turned into an
 * asset with file metadata. The store is the shared state: queue, executor and guard are all built
 * over it, and a retry is a reset of the record followed by scheduling. Simultaneous enqueues of
 * one path are joined, and only one batch preparation runs at a time.
 */
#include "image_compression/default_image_compression_plugin.h"

#include "base/uuid.h"
#include "image_compression/active_budget.h"
#include "image_compression/compression_exceptions.h"
#include "image_compression/image_file_validator.h"
#include "image_compression/image_worker.h"

#include <QCoroTimer>
#include <QDir>
#include <QFileInfo>
#include <QPromise>
#include <QTimer>

namespace {
[[noreturn]] void missing(const QString& message) {
  throw InvalidInputImageException(message, u"image_file_missing"_s);
}

bool imageFileExists(const QString& file) { return QFileInfo::exists(file); }

OrderedJson passthroughParams(const CompressionTaskRecord& task) {
  return OrderedJson{{"taskId", task.taskId.toStdString()}, {"retryCount", task.retryCount}};
}

// Suspends the coroutine without blocking the thread, so the thread needs a running event loop.
// The timer lives in the coroutine's frame until the wait is over.
QCoro::Task<void> sleepMs(qint64 ms) {
  QTimer timer;
  timer.setSingleShot(true);
  timer.start(static_cast<int>(ms));
  co_await timer;
}
}  // namespace

// The state shared by the callers enqueuing one path. The gate carries no value, only the end of
// the work; `result` or `error` must be set before it finishes, because waiters read them straight
// afterwards.
struct DefaultImageCompressionPlugin::PendingEnqueue {
  QPromise<void> gate;
  std::optional<CompressionTaskSnapshot> result;
  std::exception_ptr error;
  PendingEnqueue() { gate.start(); }
};

DefaultImageCompressionPlugin::~DefaultImageCompressionPlugin() = default;

std::unique_ptr<DefaultImageCompressionPlugin> DefaultImageCompressionPlugin::create(const QString& runtimeVersion,
                                                                                     const QString& storageDirectory,
                                                                                     Parts parts) {
  // The store and the guard's file both live in this folder, so it must exist before either is
  // made.
  if (!QDir().mkpath(storageDirectory)) throw std::runtime_error("cannot create the compression folder");
  std::unique_ptr<DefaultImageCompressionPlugin> plugin(new DefaultImageCompressionPlugin());
  plugin->m_store = StoreCompressionTaskRepository::open(storageDirectory);
  plugin->m_guard = std::make_unique<PersistentCompressionRuntimeGuard>(
      *plugin->m_store, runtimeVersion, QDir(storageDirectory).filePath(PersistentCompressionRuntimeGuard::kFileName));
  // An empty engine list means the defaults, not a plugin without engines.
  if (parts.engines.empty())
    parts.engines = {std::make_shared<PixelmillEngine>(), std::make_shared<ImagePackageEngine>()};
  if (!parts.analyzer) parts.analyzer = std::make_shared<DefaultImageAnalyzer>();
  // The executor keeps references to the store and the guard, so both must exist by now and
  // outlive it.
  plugin->m_executor = std::make_unique<DefaultCompressionExecutor>(
      parts.analyzer, parts.engines, std::make_shared<DefaultCompressionPolicy>(), *plugin->m_store, *plugin->m_guard);
  plugin->m_queue = std::make_unique<SerialCompressionQueueManager>(*plugin->m_store, *plugin->m_executor);
  // Recovery runs once all the parts stand and before the caller gets the plugin, so no new task
  // can be enqueued ahead of it.
  plugin->m_guard->recoverAfterLaunch();
  return plugin;
}

// Checks the settings before anything is stored, so a rejected request leaves no task behind. The
// source file is not opened here; enqueueUploadInternal reads it before calling. The id is
// returned without waiting for the compression.
QString DefaultImageCompressionPlugin::enqueue(const CompressionJobRequest& request) {
  const auto invalid = [](const QString& m) { throw InvalidInputImageException(m, u"invalid_input_image"_s); };
  if (request.originalFileName.trimmed().isEmpty()) invalid(u"originalFileName cannot be empty."_s);
  if (request.lossyQuality < 1 || request.lossyQuality > 100) invalid(u"lossyQuality must be between 1 and 100."_s);
  if (request.maxDimension && *request.maxDimension <= 0) invalid(u"maxDimension must be > 0 when provided."_s);
  const QString taskId = Uuid::v4();
  // Saved before scheduling, so that the task is already in the store when the queue looks for
  // work.
  m_store->save(CompressionTaskRecord::create(CompressionTime::now(), request, taskId));
  m_queue->schedule();
  return taskId;
}

// A second call for a path still being enqueued waits for the first and shares its result or its
// error. The options and folder of the second call are then not used. Paths are compared in
// normalized form.
QCoro::Task<std::optional<CompressionTaskSnapshot>> DefaultImageCompressionPlugin::enqueueUpload(
    CompressionUploadRequest request, CompressionUploadOptions options, QString folder) {
  const QString key = StoreCompressionTaskRepository::normalizePath(request.filePath);
  if (const auto it = m_pendingEnqueues.constFind(key); it != m_pendingEnqueues.constEnd()) {
    // Held by its own pointer: the first caller removes the map entry before this one resumes, and
    // the iterator must not be used after the wait.
    const std::shared_ptr<PendingEnqueue> pending = *it;
    QFuture<void> done = pending->gate.future();
    co_await done;
    if (pending->error) std::rethrow_exception(pending->error);
    // A copy: the result is shared by every caller of this path.
    std::optional<CompressionTaskSnapshot> shared = pending->result;
    co_return shared;
  }
  auto pending = std::make_shared<PendingEnqueue>();
  // Inserted before the first suspension; otherwise another call for the path could slip in and
  // create a second task.
  m_pendingEnqueues.insert(key, pending);
  try {
    auto task = enqueueUploadInternal(request, options, folder);
    pending->result = co_await std::move(task);
  } catch (...) {
    // Kept rather than thrown at once, so that the entry is removed and the gate finished on
    // failure too. Without that, waiters would never resume.
    pending->error = std::current_exception();
  }
  // The entry goes before the gate opens, so a waiter that resumes and enqueues the path again
  // starts afresh instead of joining finished work. The comparison makes sure that only this
  // call's own entry is removed.
  if (m_pendingEnqueues.value(key) == pending) m_pendingEnqueues.remove(key);
  pending->gate.finish();
  if (pending->error) std::rethrow_exception(pending->error);
  std::optional<CompressionTaskSnapshot> own = pending->result;
  co_return own;
}

// Finds an earlier task by source path, then by output path, so handing in an already compressed
// picture leads back to its task instead of compressing it again. A succeeded task is reused only
// after its output has been checked; one in another status is returned as it stands, without a
// retry.
QCoro::Task<std::optional<CompressionTaskSnapshot>> DefaultImageCompressionPlugin::enqueueUploadInternal(
    CompressionUploadRequest request, CompressionUploadOptions options, QString folder) {
  std::optional<CompressionTaskRecord> task = m_store->findBySourcePath(request.filePath);
  if (!task) task = m_store->findByOutputPath(request.filePath);
  if (!task) {
    // The metadata is dropped; the read is awaited so that an exception from it ends the call
    // before a task is saved.
    auto check = ImageFileValidator::read(request.filePath);
    co_await std::move(check);
    CompressionJobRequest job;
    job.sourceFile = request.filePath;
    job.originalFileName = request.originalFileName;
    job.tempDirectory = folder;
    job.forceWebpOutput = options.forceWebpOutput;
    job.lossyQuality = options.lossyQuality;
    job.maxDimension = options.maxDimension;
    job.allowLosslessForAlphaGraphics = options.allowLosslessForAlphaGraphics;
    job.enableFallback = options.enableFallback;
    job.allowNativeEngine = options.allowNativeEngine;
    job.businessTag = options.businessTag;
    job.compressPolicy = options.compressPolicy;
    if (options.compressParams) job.compressParams = CompressionParams::copyParams(*options.compressParams);
    const QString id = enqueue(job);
    co_return getTask(id);
  }
  if (task->status == CompressionTaskStatus::succeeded) {
    bool damaged = false;
    try {
      auto check = metaFromTaskOutput(*task);
      co_await std::move(check);
    } catch (const ImageCompressionException&) {
      // Only noted here, because C++ does not allow co_await inside a handler and the repair below
      // has to wait for a read.
      damaged = true;
    }
    if (damaged) {
      // The source is read before the reset: if that throws, the record keeps its present state
      // instead of being queued without a usable picture.
      auto source = ImageFileValidator::read(task->sourceFilePath);
      co_await std::move(source);
      // A damaged output is not a failed attempt, so the task starts again with a retry count of
      // 0.
      resetTaskForQueue(task->taskId, true);
      m_queue->schedule();
    }
  }
  co_return getTask(task->taskId);
}

// Returns a record to its state before a run, dropping the engine, errors, output and measurements
// of the last one. The retry count survives unless its reset is asked for. The caller must
// schedule the queue afterwards.
void DefaultImageCompressionPlugin::resetTaskForQueue(const QString& taskId, bool resetRetryCount) {
  CompressionTaskUpdate u;
  u.status = CompressionTaskStatus::queued;
  u.stage = CompressionStage::waitingInQueue;
  u.clearSelectedEngine = u.clearCompressionMode = u.clearErrorCode = u.clearErrorMessage = true;
  u.clearOutputFilePath = u.clearInputFormat = u.clearOutputFormat = u.clearHasAlpha = true;
  u.clearOriginalBytes = u.clearOutputBytes = u.clearOriginalWidth = u.clearOriginalHeight = true;
  u.clearOutputWidth = u.clearOutputHeight = u.clearCompressionElapsedMs = true;
  // Digests must go with the rest: metaFromTaskOutput would compare a new output with the old
  // ones, and metaFromTaskSource can answer from stored values without reading the file.
  u.clearSourceFileMd5 = u.clearOutputFileMd5 = u.clearSourceFileSha256 = u.clearOutputFileSha256 = true;
  if (resetRetryCount) u.retryCount = 0;
  u.fallbackUsed = false;
  u.nativeCrashSuspected = false;
  m_store->updateTask(taskId, u);
}

// Only a retryable failure or a cancelled task is queued again; for other statuses the call does
// nothing, so a task that is running or done is not disturbed. An unknown id throws. The retry
// count is kept.
void DefaultImageCompressionPlugin::retryTask(const QString& taskId) {
  const auto task = m_store->findById(taskId);
  if (!task) throw InvalidInputImageException(u"Task not found: "_s + taskId, u"invalid_input_image"_s);
  if (task->status != CompressionTaskStatus::failedRetryable && task->status != CompressionTaskStatus::cancelled)
    return;
  resetTaskForQueue(taskId);
  m_queue->schedule();
}

// Resets the retryable failures before resuming, so that they are waiting when the queue starts
// again. The queue is resumed even when no retries are asked for.
void DefaultImageCompressionPlugin::recoverAndResume(bool retryRetryableTasks) {
  if (retryRetryableTasks) {
    for (const auto& task : m_store->findPendingTasks())
      if (task.status == CompressionTaskStatus::failedRetryable) retryTask(task.taskId);
  }
  m_queue->resume();
}

std::optional<CompressionTaskSnapshot> DefaultImageCompressionPlugin::getTask(const QString& taskId) const {
  const auto task = m_store->findById(taskId);
  if (!task) return std::nullopt;
  return task->toSnapshot();
}

QList<CompressionTaskSnapshot> DefaultImageCompressionPlugin::getAllTasks() const {
  QList<CompressionTaskSnapshot> out;
  for (const auto& t : m_store->findAll()) out.append(t.toSnapshot());
  return out;
}

QList<CompressionTaskSnapshot> DefaultImageCompressionPlugin::getPendingTasks() const {
  QList<CompressionTaskSnapshot> out;
  for (const auto& t : m_store->findPendingTasks()) out.append(t.toSnapshot());
  return out;
}

// Listens to the saves of all tasks and passes on those of one. The present state is not delivered
// on connecting, only later saves; getTask gives the starting point. The watch ends when `context`
// is destroyed or the returned connection is cut. Without `onError`, an exception from `fn` is
// dropped.
QMetaObject::Connection DefaultImageCompressionPlugin::watchTask(
    const QString& taskId, QObject* context, std::function<void(const CompressionTaskSnapshot&)> fn,
    std::function<void(std::exception_ptr)> onError) {
  return QObject::connect(m_store.get(), &StoreCompressionTaskRepository::taskSaved, context,
                          [taskId, fn = std::move(fn), onError = std::move(onError)](const CompressionTaskRecord& record) {
                            if (record.taskId != taskId) return;
                            // A watcher's error ends at the watch, never in the save that announced it.
                            try {
                              fn(record.toSnapshot());
                            } catch (...) {
                              if (onError) onError(std::current_exception());
                            }
                          });
}

// Collects the files that tasks still depend on: the source until its task is finished, and the
// output once it has succeeded. A finished task no longer protects its source, though another task
// may.
QSet<QString> DefaultImageCompressionPlugin::getProtectedFilePaths() const {
  QSet<QString> out;
  for (const auto& t : m_store->findAll()) {
    if (!isFinished(t.status)) out.insert(t.sourceFilePath);
    if (t.status == CompressionTaskStatus::succeeded && t.outputFilePath) out.insert(*t.outputFilePath);
  }
  return out;
}

// Reads the output afresh and holds it against the digests stored at completion, so a file
// replaced or altered since then ends in an exception instead of an upload.
QCoro::Task<CompressionUploadFileMeta> DefaultImageCompressionPlugin::metaFromTaskOutput(CompressionTaskRecord task) {
  if (!task.outputFilePath) missing(u"Compression output is missing."_s);
  auto read = ImageFileValidator::read(*task.outputFilePath);
  const CompressionUploadFileMeta meta = co_await std::move(read);
  // Only digests that were recorded are compared, and one mismatch is enough. A record without
  // digests passes.
  if ((task.outputFileSha256 && *task.outputFileSha256 != meta.sha256) ||
      (task.outputFileMd5 && *task.outputFileMd5 != meta.md5))
    throw InvalidInputImageException(u"Compression output changed after completion."_s, u"image_file_changed"_s);
  // The digests just read become the reference for later calls. The record held by the caller is a
  // copy and does not gain them.
  if (!task.outputFileSha256 || !task.outputFileMd5) {
    CompressionTaskUpdate u;
    u.outputFileMd5 = meta.md5;
    u.outputFileSha256 = meta.sha256;
    m_store->updateTask(task.taskId, u);
  }
  co_return meta;
}

QCoro::Task<CompressionUploadFileMeta> DefaultImageCompressionPlugin::metaFromTaskSource(CompressionTaskRecord task) {
  // A complete record answers without touching the file, so the source may be gone by then. A size
  // of 0 or an unknown format counts as incomplete and leads to a read.
  if (task.sourceFileMd5 && task.sourceFileSha256 && task.originalBytes.value_or(0) > 0 && task.inputFormat &&
      *task.inputFormat != ImageFormat::unknown) {
    co_return CompressionUploadFileMeta{
        *task.sourceFileMd5,         *task.sourceFileSha256, *task.originalBytes, contentTypeOf(*task.inputFormat),
        enumName(*task.inputFormat), task.originalWidth,     task.originalHeight};
  }
  auto read = ImageFileValidator::read(task.sourceFilePath);
  const CompressionUploadFileMeta meta = co_await std::move(read);
  CompressionTaskUpdate u;
  u.sourceFileMd5 = meta.md5;
  u.sourceFileSha256 = meta.sha256;
  m_store->updateTask(task.taskId, u);
  co_return meta;
}

// The file is uploaded as it is, so one read serves as the metadata of both source and upload.
QCoro::Task<CompressionUploadAsset> DefaultImageCompressionPlugin::passthroughAssetFromTask(CompressionTaskRecord task,
                                                                                            QString file,
                                                                                            QString reason) {
  auto read = ImageFileValidator::read(file);
  const CompressionUploadFileMeta meta = co_await std::move(read);
  co_return CompressionUploadAsset{task.taskId, task.status, task.sourceFilePath,     file, task.originalFileName, meta,
                                   meta,        reason,      passthroughParams(task), true};
}

// Serves a path without a task, hence no task id and no parameters. The status is succeeded
// although nothing was compressed, since nothing remains to be done.
QCoro::Task<CompressionUploadAsset> DefaultImageCompressionPlugin::passthroughAsset(QString file) {
  auto read = ImageFileValidator::read(file);
  const CompressionUploadFileMeta meta = co_await std::move(read);
  co_return CompressionUploadAsset{std::nullopt,
                                   CompressionTaskStatus::succeeded,
                                   file,
                                   file,
                                   QFileInfo(file).fileName(),
                                   meta,
                                   meta,
                                   u"passthrough"_s,
                                   std::nullopt,
                                   true};
}

// A succeeded task gives its compressed output, and a permanently failed or cancelled one its
// original picture. An empty result means that the task is not ready yet. Errors from reading the
// files are left to getUploadAsset.
QCoro::Task<std::optional<CompressionUploadAsset>> DefaultImageCompressionPlugin::assetFromTask(
    CompressionTaskRecord task) {
  if (task.status == CompressionTaskStatus::succeeded && task.outputFilePath) {
    auto outputMeta = metaFromTaskOutput(task);
    const CompressionUploadFileMeta uploadMeta = co_await std::move(outputMeta);
    // Asked before metaFromTaskSource, which could only read a file that is no longer there. With
    // neither a digest nor a file to describe the source, the output stands in for both sides.
    if (!task.sourceFileSha256 && !imageFileExists(task.sourceFilePath)) {
      co_return CompressionUploadAsset{task.taskId,
                                       task.status,
                                       *task.outputFilePath,
                                       *task.outputFilePath,
                                       task.originalFileName,
                                       uploadMeta,
                                       uploadMeta,
                                       u"legacy_output_passthrough"_s,
                                       OrderedJson{{"reason", "source_missing_sha256"}},
                                       true};
    }
    auto sourceMeta = metaFromTaskSource(task);
    const CompressionUploadFileMeta source = co_await std::move(sourceMeta);
    co_return CompressionUploadAsset{task.taskId,           task.status, task.sourceFilePath, *task.outputFilePath,
                                     task.originalFileName, source,      uploadMeta,          task.compressPolicy,
                                     task.compressParams,   false};
  }
  if (task.status == CompressionTaskStatus::failedPermanent || task.status == CompressionTaskStatus::cancelled) {
    const QString reason = task.status == CompressionTaskStatus::failedPermanent ? u"failed_permanent_passthrough"_s
                                                                                 : u"cancelled_passthrough"_s;
    auto pass = passthroughAssetFromTask(task, task.sourceFilePath, reason);
    co_return co_await std::move(pass);
  }
  co_return std::nullopt;
}

// The two flags cover different gaps: `allowUntrackedPassthrough` is for a path without a task,
// `passthroughWhenUnready` for a task that is unfinished or whose files fail. For a task still
// queued, the second flag gives the untouched source marked "unready_passthrough"; without it the
// result is empty.
QCoro::Task<std::optional<CompressionUploadAsset>> DefaultImageCompressionPlugin::getUploadAsset(
    QString path, bool allowUntrackedPassthrough, bool passthroughWhenUnready) {
  std::optional<CompressionTaskRecord> task = m_store->findBySourcePath(path);
  if (!task) task = m_store->findByOutputPath(path);
  if (!task) {
    if (!allowUntrackedPassthrough) co_return std::nullopt;
    auto pass = passthroughAsset(path);
    co_return co_await std::move(pass);
  }
  bool unready = false;
  std::exception_ptr failure;
  try {
    auto fromTask = assetFromTask(*task);
    std::optional<CompressionUploadAsset> asset = co_await std::move(fromTask);
    if (asset) co_return asset;
    if (!passthroughWhenUnready) co_return std::nullopt;
    unready = true;
  } catch (const ImageCompressionException&) {
    failure = std::current_exception();
  }
  // Raised outside the handler: no rethrow inside a coroutine's handler (GCC 12).
  if (failure && !passthroughWhenUnready) std::rethrow_exception(failure);
  if (unready || failure) {
    // The task may have been updated with digests meanwhile; its identity is what matters.
    const CompressionTaskRecord current = m_store->findById(task->taskId).value_or(*task);
    auto pass = passthroughAssetFromTask(current, current.sourceFilePath, u"unready_passthrough"_s);
    co_return co_await std::move(pass);
  }
  co_return std::nullopt;
}

// Works in two passes: every distinct picture is enqueued first, then each is awaited in the same
// order. The queue can thus go on with later pictures while an earlier one is awaited. Assets
// follow the order of first appearance, so there may be fewer of them than requests.
QCoro::Task<QList<CompressionUploadAsset>> DefaultImageCompressionPlugin::prepareUploadAssets(
    QList<CompressionUploadRequest> requests, std::function<void(const CompressionPreparationProgress&)> onProgress,
    CompressionUploadOptions options, QString folder, std::function<bool()> isActive) {
  if (m_preparing) throw CompressionStateError(u"Image preparation already running"_s);
  // Nothing suspends between the test and this line, so two calls on one thread cannot both get
  // through.
  m_preparing = true;
  // Clears the flag on every way out, exceptions included; otherwise one failed batch would block
  // all later ones. It refers to a member, so the plugin must outlive this coroutine.
  struct Clear {
    bool& flag;
    ~Clear() { flag = false; }
  } clear{m_preparing};
  // Without an `isActive` callback the session counts as active throughout.
  const auto checkActive = [isActive] {
    if (isActive && !isActive()) throw CompressionStateError(u"Image preparation session ended"_s);
  };
  const auto report = [&onProgress](CompressionPreparationProgress p) {
    if (onProgress) onProgress(p);
  };

  QList<CompressionUploadRequest> distinct;
  QSet<QString> seen;
  for (const auto& r : requests) {
    // Blank paths are skipped without an error. Of several requests for one normalized path the
    // first wins, along with its original file name.
    if (r.filePath.trimmed().isEmpty()) continue;
    const QString key = StoreCompressionTaskRepository::normalizePath(r.filePath);
    if (seen.contains(key)) continue;
    seen.insert(key);
    distinct.append({key, r.originalFileName});
  }
  QList<std::pair<QString, QString>> pairs;
  for (qsizetype i = 0; i < distinct.size(); ++i) {
    checkActive();
    // Reported before the work, so three pictures show 0, 1 and 2 done out of 3.
    report({u"queueing"_s, int(distinct.size()), int(i), 0, std::nullopt, 0});
    auto enqueueTask = enqueueUpload(distinct[i], options, folder);
    const std::optional<CompressionTaskSnapshot> snapshot = co_await std::move(enqueueTask);
    if (!snapshot) missing(u"Image source missing."_s);
    pairs.append({distinct[i].filePath, snapshot->taskId});
  }
  // This covers the whole store, so retryable failures from outside this batch are queued again as
  // well.
  recoverAndResume(true);

  QList<CompressionUploadAsset> assets;
  int passthroughs = 0;
  const int total = int(pairs.size());
  for (const auto& [filePath, taskId] : pairs) {
    checkActive();
    const int done = int(assets.size());
    // The callback refers to locals of this loop pass; they stay valid because the wait is
    // finished before the pass ends.
    auto wait = waitForUploadAsset(filePath, taskId, checkActive, [&](const CompressionTaskSnapshot& s) {
      report({u"preparing"_s, total, done, passthroughs, enumName(s.stage), s.retryCount});
    });
    CompressionUploadAsset asset = co_await std::move(wait);
    // The session may have ended during the last wait, in which case the asset is neither counted
    // nor reported.
    checkActive();
    if (asset.isPassthrough) ++passthroughs;
    assets.append(std::move(asset));
    report({u"preparing"_s, total, int(assets.size()), passthroughs, std::nullopt, 0});
  }
  co_return assets;
}

// Polls the store until the task is finished, putting it back in the queue after each retryable
// failure. The number of attempts is not limited here: the loop ends by a finished status, an
// ended session, a vanished task or a stalled store.
QCoro::Task<CompressionUploadAsset> DefaultImageCompressionPlugin::waitForUploadAsset(
    QString filePath, QString taskId, std::function<void()> checkActive,
    std::function<void(const CompressionTaskSnapshot&)> onSnapshot) {
  // A watchdog, not a deadline: every store change gives the queue a full budget again.
  ActiveBudget budget(ImageWorkLimits::current().uploadWait);
  // Empty at first, so the first pass restarts the budget. If the save count is then 41 and still
  // 41 on the next pass, expiry is tested; at 42 the budget starts over, even if another task made
  // the save.
  std::optional<qint64> lastSeen;
  while (true) {
    checkActive();
    const auto snapshot = getTask(taskId);
    if (!snapshot) missing(u"Image task missing."_s);
    if (onSnapshot) onSnapshot(*snapshot);
    if (isFinished(snapshot->status)) break;
    if (snapshot->status == CompressionTaskStatus::failedRetryable) {
      retryTask(taskId);
      m_queue->resume();
    }
    const qint64 count = m_store->saveCount();
    if (lastSeen == count) {
      if (budget.hasExpired()) {
        throw CompressionStateError(u"Image queue stalled: pending="_s +
                                    QString::number(m_store->findPendingTasks().size()) + u" stage="_s +
                                    enumName(snapshot->stage) + u" retries="_s + QString::number(snapshot->retryCount));
      }
    } else {
      budget.restart();
      lastSeen = count;
    }
    auto pause = sleepMs(ImageWorkLimits::current().uploadPoll.count());
    co_await std::move(pause);
  }
  // With both flags off, file errors reach the caller as they are, and a task without an asset is
  // reported as missing.
  auto assetTask = getUploadAsset(filePath, false, false);
  const std::optional<CompressionUploadAsset> asset = co_await std::move(assetTask);
  if (!asset) missing(u"No usable image asset."_s);
  co_return *asset;
}
