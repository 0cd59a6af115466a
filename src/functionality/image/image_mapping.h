#pragma once

#include "functionality/image/shared_pass.h"
#include "image_compression/compression_exceptions.h"
#include "image_compression/compression_task_record.h"
#include "image_compression/compression_types.h"

#include <QCoroTask>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class AppFileManager;
class KVData;

class ImageCompressionTaskManager;
class MyDatabase;

// Reloads the session's recipe and plan holders through the entry a sync answer uses, after
// picture references were rewritten in their rows behind them.
QCoro::Task<void> reloadPictureHolders();

// (done, total) of a mapping pass.
using MappingProgress = std::pair<int, int>;
using MappingProgressFn = std::function<void(int done, int total)>;

// One mapping pass per database at a time; a new database drops the old pass.
class ImageMappingCoordinator {
public:
  using Work = SharedPassCoordinator<MappingProgress>::Work;
  QCoro::Task<void> run(const void* database, Work work, MappingProgressFn onProgress = {});
  // The running pass does its work once more before it completes.
  void invalidate() { m_passes.invalidate(); }
  void reset();
  [[nodiscard]] bool isRunning() const { return m_passes.isRunning(); }

private:
  const void* m_database = nullptr;
  SharedPassCoordinator<MappingProgress> m_passes;
};

// What a mapping pass asks of the compression engine.
struct MappingTaskSource {
  std::function<QList<CompressionTaskSnapshot>()> allTasks;  // oldest first
  // The upload asset of a source path without untracked passthrough.
  std::function<QCoro::Task<std::optional<CompressionUploadAsset>>(QString sourcePath)> assetOf;
};

// The work of a mapping pass: every succeeded task with its own output whose source a row
// still names is handed to onAsset; tasks that cannot be mapped go to onSkipped with a code.
QCoro::Task<void> reconcileImageMappings(std::function<void()> checkSession, std::function<void(int, int)> report,
                                         std::function<void(const CompressionTaskSnapshot&, const QString&)> onSkipped,
                                         MappingTaskSource source,
                                         std::function<QCoro::Task<void>(CompressionUploadAsset)> onAsset,
                                         std::function<bool(const CompressionTaskSnapshot&)> isReferenced);

// Writes finished compression outputs into the rows of the signed-in session (the mapping
// pass) and prepares the rows' pictures before an upload: the rows then name the file that
// goes up. Session-bound: every row write is preceded by a session check.
class ImageMappingService : public QObject {
  Q_OBJECT
public:
  struct Ports {
    std::function<MyDatabase*()> database;                    // the open user database, or none
    std::function<std::optional<qint64>()> userId;            // none when no user state is registered
    std::function<QString()> imageFolder;                     // the user's picture folder
    std::function<bool()> compressionEnabled;                 // "_imageCompressionEnabled"
    std::function<qint64()> nextUsn;                          // the session's next usn
    std::function<void(std::function<void()>)> refreshViews;  // reload recipe and plan holders
    // The compression manager's prepareForSync unless set (tests change its answer).
    std::function<QCoro::Task<QList<CompressionUploadAsset>>(
        QStringList references, std::function<void(const CompressionPreparationProgress&)> onPreparation,
        std::function<bool()> isActive)>
        prepareForSync;
    static Ports defaults(AppFileManager& files, KVData& settings);
  };
  // The composition root's service.
  static std::shared_ptr<ImageMappingService> instance();

  ImageMappingService(ImageCompressionTaskManager& manager, Ports hooks, QObject* parent = nullptr);

  // Starts or joins the mapping pass; done at once when compression is off, no database is
  // open or no user is known.
  QCoro::Task<void> reconcileMappings(MappingProgressFn onProgress = {});
  // The picture step of a sync: maps finished outputs, prepares every local picture of the
  // rows and rewrites each reference whose upload file is another file. ImageRepairChanged
  // when the session changes or isActive says no.
  QCoro::Task<void> prepareLocalImagesForSync(MappingProgressFn onMappingProgress,
                                              std::function<void(const CompressionPreparationProgress&)> onPreparation,
                                              std::function<bool()> isActive);
  // Drops the running pass (session reset).
  void resetSession();

  [[nodiscard]] ImageMappingCoordinator& coordinator() { return m_coordinator; }
  // Every reference of rows that still hold a "local_" picture.
  static QSet<QString> localImageReferences(MyDatabase& db);
  // "local_" + the rest of a path inside the picture folder, else none.
  [[nodiscard]] std::optional<QString> toAppImagePath(const QString& path) const;

private:
  struct SessionKey;
  SessionKey sessionKey(std::function<bool()> isActive = {}) const;

  ImageCompressionTaskManager& m_manager;
  Ports m_hooks;
  ImageMappingCoordinator m_coordinator;
};
