#pragma once

#include "image_compression/default_image_compression_plugin.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class AppFileManager;
class KVData;

// What the picture compression needs of the program around it; the defaults read the
// configuration, the given file manager and settings. Tests replace them.
struct CompressionManagerPorts {
  std::function<QString()> storageFolder;     // <nosql>/compress_store
  std::function<QString()> runtimeVersion;    // version name + "+" + build + ":client_webp_v1"
  std::function<QString()> imageFolder;       // the signed-in user's picture folder, "/" at the end
  std::function<const void*()> openDatabase;  // identity of the open user database, null when none
  std::function<bool()> compressionEnabled;   // "_imageCompressionEnabled", true when unset
  std::function<void(bool)> setCompressionEnabled;
  std::function<DefaultImageCompressionPlugin::Parts()> parts;
  static CompressionManagerPorts defaults(AppFileManager& files, KVData& settings);
};

// What the developer page shows.
struct ImageCompressionDebugInfo {
  bool enabled = true;
  CompressionRuntimeStatus runtimeStatus;
  QList<CompressionTaskSnapshot> allTasks;
  QList<CompressionTaskSnapshot> pendingTasks;
  QSet<QString> protectedPaths;
};

// The program's one entry to picture compression: makes the engine on first use, turns
// picture references into compression requests, watches the session's tasks and announces
// finished ones, switches compression on and off, and answers which file is uploaded for a
// picture. The engine and its tasks outlive sessions; watches do not.
class ImageCompressionTaskManager : public QObject {
  Q_OBJECT

public:
  static ImageCompressionTaskManager& instance();
  explicit ImageCompressionTaskManager(CompressionManagerPorts hooks);
  ~ImageCompressionTaskManager() override;

  QCoro::Task<void> init();
  // Queues the picture of a reference ("local_" name or full path) for compression.
  QCoro::Task<void> enqueue(QString reference);
  QCoro::Task<void> setEnabled(bool enabled);
  QCoro::Task<void> pauseQueue();
  QCoro::Task<void> resumeQueue();
  QCoro::Task<void> cancelTask(QString taskId);
  QCoro::Task<void> retryTask(QString taskId);
  QCoro::Task<ImageCompressionDebugInfo> debugInfo();
  QCoro::Task<QSet<QString>> protectedImageFileNames();
  QCoro::Task<QList<CompressionUploadAsset>> prepareForSync(
      QStringList references, std::function<void(const CompressionPreparationProgress&)> onPreparationProgress,
      std::function<bool()> isActive);
  QCoro::Task<std::optional<CompressionUploadAsset>> getUploadAsset(QString reference);
  // Drops everything tied to the signed-in session; the engine and its queue stay.
  void resetSession();

  [[nodiscard]] int sessionGeneration() const { return m_sessionGeneration; }
  [[nodiscard]] int watchCount() const { return int(m_watches.size()); }
  // none for blank and "http" references, the picture folder + name for "local_" ones
  // (none when the name is not one plain file name), the text itself otherwise.
  [[nodiscard]] std::optional<QString> realPath(const QString& reference) const;
  // The engine, if it was made.
  [[nodiscard]] DefaultImageCompressionPlugin* pluginIfCreated() const { return m_plugin.get(); }
  QCoro::Task<DefaultImageCompressionPlugin*> plugin();

Q_SIGNALS:
  // One per watched task of this session that succeeded.
  void completedTask();

private:
  void watchTaskSnapshot(const CompressionTaskSnapshot& snapshot);
  void cancelWatches();
  void recordQueueSummary(const QString& phase, qint64 elapsedMs);

  struct Creation;
  CompressionManagerPorts m_hooks;
  std::unique_ptr<DefaultImageCompressionPlugin> m_plugin;
  std::exception_ptr m_creationError;
  std::shared_ptr<Creation> m_creation;
  QHash<QString, QMetaObject::Connection> m_watches;
  const void* m_watchDatabase = nullptr;
  int m_sessionGeneration = 0;
  QObject m_watchContext;
};
