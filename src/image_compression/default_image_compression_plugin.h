#pragma once

#include "image_compression/compression_engines.h"
#include "image_compression/default_compression_executor.h"
#include "image_compression/persistent_compression_runtime_guard.h"
#include "image_compression/serial_compression_queue_manager.h"
#include "image_compression/store_compression_task_repository.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The one entry point of the compression engine: queueing, retry, cancel, pause and resume,
// reading and watching tasks, protected files, the native engine's health, and the file to
// upload for each picture.
class DefaultImageCompressionPlugin {
public:
  struct Parts {  // replaceable pieces, for tests
    std::vector<std::shared_ptr<ImageCompressionEngine>> engines;
    std::shared_ptr<DefaultImageAnalyzer> analyzer;
  };
  // Folder, store, guard, engines, analyzer, policy, executor, queue (paused), then the
  // launch recovery. Any failure fails the whole creation.
  static std::unique_ptr<DefaultImageCompressionPlugin> create(const QString& runtimeVersion,
                                                               const QString& storageDirectory, Parts parts = {});
  ~DefaultImageCompressionPlugin();

  // Validates the request and stores a new pending task; gives its id.
  QString enqueue(const CompressionJobRequest& request);
  // One task per picture: concurrent calls for the same path share one operation.
  QCoro::Task<std::optional<CompressionTaskSnapshot>> enqueueUpload(CompressionUploadRequest request,
                                                                    CompressionUploadOptions options, QString folder);
  void retryTask(const QString& taskId);
  void recoverAndResume(bool retryRetryableTasks = true);
  [[nodiscard]] std::optional<CompressionTaskSnapshot> getTask(const QString& taskId) const;
  [[nodiscard]] QList<CompressionTaskSnapshot> getAllTasks() const;
  [[nodiscard]] QList<CompressionTaskSnapshot> getPendingTasks() const;
  // Calls fn with a snapshot on every stored change of the task while context lives; an
  // error thrown by fn goes to onError.
  QMetaObject::Connection watchTask(const QString& taskId, QObject* context,
                                    std::function<void(const CompressionTaskSnapshot&)> fn,
                                    std::function<void(std::exception_ptr)> onError = {});
  [[nodiscard]] QSet<QString> getProtectedFilePaths() const;
  void pauseQueue() { m_queue->pause(); }
  void cancelTask(const QString& taskId) { m_queue->cancel(taskId); }
  CompressionRuntimeStatus getRuntimeStatus() { return m_guard->getStatus(); }

  QCoro::Task<QList<CompressionUploadAsset>> prepareUploadAssets(
      QList<CompressionUploadRequest> requests, std::function<void(const CompressionPreparationProgress&)> onProgress,
      CompressionUploadOptions options, QString folder, std::function<bool()> isActive);
  QCoro::Task<std::optional<CompressionUploadAsset>> getUploadAsset(QString path, bool allowUntrackedPassthrough,
                                                                    bool passthroughWhenUnready = false);

  [[nodiscard]] StoreCompressionTaskRepository& store() { return *m_store; }
  [[nodiscard]] SerialCompressionQueueManager& queue() { return *m_queue; }
  [[nodiscard]] PersistentCompressionRuntimeGuard& guard() { return *m_guard; }

private:
  DefaultImageCompressionPlugin() = default;
  QCoro::Task<std::optional<CompressionTaskSnapshot>> enqueueUploadInternal(CompressionUploadRequest request,
                                                                            CompressionUploadOptions options,
                                                                            QString folder);
  void resetTaskForQueue(const QString& taskId, bool resetRetryCount = false);
  QCoro::Task<std::optional<CompressionUploadAsset>> assetFromTask(CompressionTaskRecord task);
  QCoro::Task<CompressionUploadFileMeta> metaFromTaskOutput(CompressionTaskRecord task);
  QCoro::Task<CompressionUploadFileMeta> metaFromTaskSource(CompressionTaskRecord task);
  QCoro::Task<CompressionUploadAsset> passthroughAssetFromTask(CompressionTaskRecord task, QString file,
                                                               QString reason);
  QCoro::Task<CompressionUploadAsset> passthroughAsset(QString file);
  QCoro::Task<CompressionUploadAsset> waitForUploadAsset(
      QString filePath, QString taskId, std::function<void()> checkActive,
      std::function<void(const CompressionTaskSnapshot&)> onSnapshot);

  struct PendingEnqueue;
  std::unique_ptr<StoreCompressionTaskRepository> m_store;
  std::unique_ptr<PersistentCompressionRuntimeGuard> m_guard;
  std::unique_ptr<DefaultCompressionExecutor> m_executor;
  std::unique_ptr<SerialCompressionQueueManager> m_queue;
  bool m_preparing = false;
  QHash<QString, std::shared_ptr<PendingEnqueue>> m_pendingEnqueues;
};
