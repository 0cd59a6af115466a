/*
 * Connects picture references to one compression engine, which is made on first need. A reference
 * becomes a file path in realPath(), the path becomes a request, and the engine's snapshot of the
 * task goes to watchTaskSnapshot(), which follows it until it finishes and emits completedTask()
 * on success. The coroutines reach the engine through plugin(), which hands out the finished
 * engine or rethrows the stored creation error. Watches belong to one open database and one
 * session number; resetSession() ends them and leaves the queue alone.
 */
#include "image_compression/image_compression_task_manager.h"

#include "app/diagnostics/diagnostic_log_service.h"
#include "base/file/app_file_manager.h"
#include "base/service/i_config.h"
#include "base/service/i_logger.h"
#include "base/service/root_service.h"
#include "base/service/service_registry.h"
#include "controller/user_controller.h"
#include "data/settings/kv_data.h"
#include "functionality/image/image_upload_batch.h"
#include "image_compression/compression_exceptions.h"

#include <QCoroFuture>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>

#include <map>

// Lets callers of plugin() wait for a creation already under way. The gate carries no result or
// error; waiters read the outcome from the manager's members.
struct ImageCompressionTaskManager::Creation {
  QPromise<void> gate;
  Creation() { gate.start(); }
};

// The functions keep the addresses of files and settings, so both must outlive any manager that
// holds these ports.
CompressionManagerPorts CompressionManagerPorts::defaults(AppFileManager& files, KVData& settings) {
  CompressionManagerPorts h;
  // Explicit QString results: a deduced string builder would outlive its temporaries.
  h.storageFolder = [f = &files]() -> QString { return f->noSqlPath() + u"compress_store"_s; };
  h.runtimeVersion = []() -> QString {
    const auto config = IConfig::instance();
    // Version name 2.3.1 with build number 45 gives "2.3.1+45:client_webp_v1".
    return config->versionName() + u'+' + QString::number(config->buildNumber()) + u":client_webp_v1"_s;
  };
  h.imageFolder = [f = &files] { return f->imagePath(); };
  h.openDatabase = []() -> const void* {
    // Finished tasks are announced only while a user's database is open.
    if (!ServiceRegistry::global().isRegistered<UserController>()) return nullptr;
    auto user = UserController::instance();
    // Used as an identity only: watchTaskSnapshot() compares the pointer and never reads through
    // it.
    return user ? user->host().openDatabase() : nullptr;
  };
  h.compressionEnabled = [s = &settings] { return s->imageCompressionEnabled(); };
  h.setCompressionEnabled = [s = &settings](bool v) { s->setImageCompressionEnabled(v); };
  h.parts = [] { return DefaultImageCompressionPlugin::Parts{}; };
  return h;
}

ImageCompressionTaskManager& ImageCompressionTaskManager::instance() {
  return *rootService<ImageCompressionTaskManager>("ImageCompressionTaskManager");
}

ImageCompressionTaskManager::ImageCompressionTaskManager(CompressionManagerPorts hooks) : m_hooks(std::move(hooks)) {}
namespace {

// An engine whose queue was still running when its manager went: it stays until the drain
// has ended, since the running task's steps still use its store.
struct RetiredEngine : QObject {
  std::unique_ptr<DefaultImageCompressionPlugin> plugin;
};

}  // namespace

// Watches go first, as their callbacks hold this manager. An engine whose queue is not draining is
// destroyed with the members; a draining one moves into an object that deletes itself.
ImageCompressionTaskManager::~ImageCompressionTaskManager() {
  cancelWatches();
  if (m_plugin && m_plugin->queue().isDraining()) {
    m_plugin->pauseQueue();
    auto* retired = new RetiredEngine;
    retired->plugin = std::move(m_plugin);
    // The queued call and deleteLater both put the deletion off to the event loop, so the queue is
    // not destroyed while it is still emitting idle.
    QObject::connect(&retired->plugin->queue(), &SerialCompressionQueueManager::idle, retired, &QObject::deleteLater,
                     Qt::QueuedConnection);
  }
}

// Creation has no suspension point, so the waiting branch serves calls that arrive while create()
// itself is running. Later calls find either the engine or the stored error.
QCoro::Task<DefaultImageCompressionPlugin*> ImageCompressionTaskManager::plugin() {
  if (m_plugin) co_return m_plugin.get();
  // A failed creation stays failed until the program restarts.
  if (m_creationError) std::rethrow_exception(m_creationError);
  if (m_creation) {
    // The local copy keeps the gate alive while this coroutine is suspended.
    const auto creation = m_creation;
    QFuture<void> done = creation->gate.future();
    co_await done;
    if (m_creationError) std::rethrow_exception(m_creationError);
    co_return m_plugin.get();
  }
  m_creation = std::make_shared<Creation>();
  try {
    m_plugin =
        DefaultImageCompressionPlugin::create(m_hooks.runtimeVersion(), m_hooks.storageFolder(),
                                              m_hooks.parts ? m_hooks.parts() : DefaultImageCompressionPlugin::Parts{});
  } catch (...) {
    // Covers the hooks too, since they are called inside the try block.
    m_creationError = std::current_exception();
  }
  // Comes after the engine or the error is stored, because woken callers read those members
  // straight away.
  m_creation->gate.finish();
  if (m_creationError) std::rethrow_exception(m_creationError);
  co_return m_plugin.get();
}

std::optional<QString> ImageCompressionTaskManager::realPath(const QString& reference) const {
  if (reference.trimmed().isEmpty() || reference.startsWith(u"http"_s)) return std::nullopt;
  if (reference.startsWith(PathExtension::kLocalPrefix)) {
    // Only "local_" plus one plain file name ever becomes a path.
    const QString name = PathExtension::localFileName(reference);
    // Folder and name are joined as plain text, so a name with path parts in it could lead out of
    // the picture folder.
    if (!PathExtension::isPlainFileName(name)) return std::nullopt;
    // No separator is added here: the folder must already end in "/".
    return m_hooks.imageFolder() + name;
  }
  return reference;
}

QCoro::Task<void> ImageCompressionTaskManager::init() {
  if (!m_hooks.compressionEnabled()) co_return;
  auto get = plugin();
  DefaultImageCompressionPlugin* p = co_await std::move(get);
  // Watches are set before the queue is resumed, so a task that finishes quickly is still
  // announced.
  for (const auto& snapshot : p->getPendingTasks()) watchTaskSnapshot(snapshot);
  p->recoverAndResume(true);
}

QCoro::Task<void> ImageCompressionTaskManager::enqueue(QString reference) {
  if (!m_hooks.compressionEnabled()) co_return;
  const auto path = realPath(reference);
  // An unusable reference or a missing file ends the call quietly, before an engine is made for
  // it.
  if (!path || !QFileInfo(*path).isFile()) co_return;
  auto get = plugin();
  DefaultImageCompressionPlugin* p = co_await std::move(get);
  // The part after the last separator: "/pics/a.png" has "/" at 5 and no backslash (-1), so the
  // name starts at 6. With neither separator the start is 0 and the whole text is the name.
  const QString name = path->mid(std::max(path->lastIndexOf(u'/'), path->lastIndexOf(u'\\')) + 1);
  auto queued = p->enqueueUpload({*path, name}, CompressionUploadOptions::uploadProfile(), m_hooks.imageFolder());
  const std::optional<CompressionTaskSnapshot> snapshot = co_await std::move(queued);
  if (snapshot) watchTaskSnapshot(*snapshot);
  // False leaves out the retry of retryable tasks that init() and resumeQueue() ask for.
  p->recoverAndResume(false);
}

QCoro::Task<void> ImageCompressionTaskManager::setEnabled(bool enabled) {
  // Stored before any engine work, so the choice holds even if plugin() throws.
  m_hooks.setCompressionEnabled(enabled);
  if (enabled) {
    auto start = init();
    co_await std::move(start);
    co_return;
  }
  // Switching off does not make an engine just to pause it, but one still being created is waited
  // for and then paused.
  if (m_plugin || m_creation) {
    auto get = plugin();
    DefaultImageCompressionPlugin* p = co_await std::move(get);
    p->pauseQueue();
  }
}

// Makes the engine if there is none yet, as do the other calls below that go straight to plugin().
QCoro::Task<void> ImageCompressionTaskManager::pauseQueue() {
  auto get = plugin();
  (co_await std::move(get))->pauseQueue();
}

// Unlike init(), this does not look at the compression setting and adds no watches.
QCoro::Task<void> ImageCompressionTaskManager::resumeQueue() {
  auto get = plugin();
  (co_await std::move(get))->recoverAndResume(true);
}

QCoro::Task<void> ImageCompressionTaskManager::cancelTask(QString taskId) {
  auto get = plugin();
  (co_await std::move(get))->cancelTask(taskId);
}

QCoro::Task<void> ImageCompressionTaskManager::retryTask(QString taskId) {
  auto get = plugin();
  DefaultImageCompressionPlugin* p = co_await std::move(get);
  // The task is put back before the queue is resumed, so that the resumed queue can find it.
  p->retryTask(taskId);
  p->recoverAndResume(false);
}

QCoro::Task<ImageCompressionDebugInfo> ImageCompressionTaskManager::debugInfo() {
  auto get = plugin();
  DefaultImageCompressionPlugin* p = co_await std::move(get);
  co_return ImageCompressionDebugInfo{m_hooks.compressionEnabled(), p->getRuntimeStatus(), p->getAllTasks(),
                                      p->getPendingTasks(), p->getProtectedFilePaths()};
}

// Equal names from different folders become one entry: "/a/x.webp" and "/b/x.webp" both give
// "x.webp".
QCoro::Task<QSet<QString>> ImageCompressionTaskManager::protectedImageFileNames() {
  auto get = plugin();
  DefaultImageCompressionPlugin* p = co_await std::move(get);
  QSet<QString> names;
  for (const QString& path : p->getProtectedFilePaths())
    names.insert(path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1));
  co_return names;
}

QCoro::Task<std::optional<CompressionUploadAsset>> ImageCompressionTaskManager::getUploadAsset(QString reference) {
  const auto path = realPath(reference);
  if (!path) co_return std::nullopt;
  auto get = plugin();
  DefaultImageCompressionPlugin* p = co_await std::move(get);
  // Read after the wait for the engine, so a switch made meanwhile counts. When off,
  // passthroughWhenUnready is true, as setEnabled(false) pauses the queue and a waiting task may
  // not get finished.
  const bool off = !m_hooks.compressionEnabled();
  auto asset = p->getUploadAsset(*path, true, off);
  co_return co_await std::move(asset);
}

QCoro::Task<QList<CompressionUploadAsset>> ImageCompressionTaskManager::prepareForSync(
    QStringList references, std::function<void(const CompressionPreparationProgress&)> onPreparationProgress,
    std::function<bool()> isActive) {
  if (!m_hooks.compressionEnabled()) co_return {};
  QList<CompressionUploadRequest> requests;
  for (const QString& reference : references) {
    const auto path = realPath(reference);
    // Skipped references leave no gap, so positions in requests need not match those in
    // references.
    if (!path) continue;
    requests.append({*path, path->mid(std::max(path->lastIndexOf(u'/'), path->lastIndexOf(u'\\')) + 1)});
  }
  if (requests.isEmpty()) co_return {};
  auto get = plugin();
  DefaultImageCompressionPlugin* p = co_await std::move(get);
  // Started once the engine is there, so the time of its creation is not part of elapsedMs.
  QElapsedTimer stopwatch;
  stopwatch.start();
  recordQueueSummary(u"start"_s, 0);
  QList<CompressionUploadAsset> assets;
  std::exception_ptr failure;
  try {
    auto prepare = p->prepareUploadAssets(requests, onPreparationProgress, CompressionUploadOptions::uploadProfile(),
                                          m_hooks.imageFolder(), isActive);
    assets = co_await std::move(prepare);
  } catch (...) {
    // Kept so that the summary is recorded before the same exception goes on to the caller.
    failure = std::current_exception();
  }
  if (failure) {
    recordQueueSummary(u"failed"_s, stopwatch.elapsed());
    std::rethrow_exception(failure);
  }
  recordQueueSummary(u"ready"_s, stopwatch.elapsed());
  co_return assets;
}

void ImageCompressionTaskManager::recordQueueSummary(const QString& phase, qint64 elapsedMs) {
  try {
    if (!m_plugin || !DiagnosticLogService::isRunning()) return;
    // Ordered by the status's numeric value, so the parts come in a fixed order; a status without
    // tasks is left out.
    std::map<int, int> counts;
    for (const auto& t : m_plugin->store().findAll()) ++counts[int(t.status)];
    QStringList parts;
    for (const auto& [status, count] : counts)
      parts.append(enumName(CompressionTaskStatus(status)) + u": "_s + QString::number(count));
    const bool native = m_plugin->getRuntimeStatus().nativeEnabled;
    // Straight to the diagnostic log: the general logger would keep only the event name.
    DiagnosticLogService::instance()->record(
        DiagnosticLogLevel::info,
        u"compression_summary phase="_s + phase + u" elapsedMs="_s + QString::number(elapsedMs) +
            u" nativeEnabled="_s + (native ? u"true"_s : u"false"_s) + u" counts={"_s + parts.join(u", "_s) + u'}',
        u"image_sync"_s);
  } catch (...) {
    // The summary never fails its caller.
  }
}

void ImageCompressionTaskManager::watchTaskSnapshot(const CompressionTaskSnapshot& snapshot) {
  const void* database = m_hooks.openDatabase();
  if (!database || !m_plugin) return;
  const QString folder = QDir::cleanPath(m_hooks.imageFolder());
  // The "/" added after cleaning marks the folder's end: for "/u/1/image", a file in
  // "/u/1/image2/" does not match.
  if (!StoreCompressionTaskRepository::normalizePath(snapshot.sourceFilePath).startsWith(folder + u'/')) return;
  if (database != m_watchDatabase) {
    cancelWatches();
    m_watchDatabase = database;
  }
  // A second watch would replace the stored connection and leave the first one active with no
  // handle to end it.
  if (m_watches.contains(snapshot.taskId) || isFinished(snapshot.status)) return;
  const int generation = m_sessionGeneration;
  const QString taskId = snapshot.taskId;
  m_watches.insert(
      taskId, m_plugin->watchTask(
                  taskId, &m_watchContext,
                  [this, generation, database, taskId](const CompressionTaskSnapshot& s) {
                    // The number catches a session reset, the pointer a change of database without
                    // one.
                    if (generation != m_sessionGeneration || database != m_hooks.openDatabase()) return;
                    if (!isFinished(s.status)) return;
                    // Removed before the signal, so slots see the watch already gone. Any finished
                    // status ends the watch, but only success is announced.
                    QObject::disconnect(m_watches.take(taskId));
                    if (s.status == CompressionTaskStatus::succeeded) Q_EMIT completedTask();
                  },
                  [this, generation, taskId](const std::exception_ptr& error) {
                    if (generation != m_sessionGeneration) return;
                    QObject::disconnect(m_watches.take(taskId));
                    // The task goes on; the next mapping pass still picks up its outcome.
                    const DiagnosticErrorDetail detail = DiagnosticErrorDetail::fromException(error);
                    ILogger::ifRegistered([&](ILogger& log) {
                      log.error(u"image_task_watch_failed"_s, detail.text, currentStackTrace(), false);
                    });
                  }));
}

void ImageCompressionTaskManager::cancelWatches() {
  // Dropping a connection handle does not disconnect it, so clearing the hash alone would leave
  // the callbacks active.
  for (const auto& c : std::as_const(m_watches)) QObject::disconnect(c);
  m_watches.clear();
}

void ImageCompressionTaskManager::resetSession() {
  // A database opened later may get the old one's address, so the number is needed to tell the
  // sessions apart.
  ++m_sessionGeneration;
  m_watchDatabase = nullptr;
  cancelWatches();
}
