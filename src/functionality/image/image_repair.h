#pragma once

#include "base/time/micro_time.h"
#include "functionality/image/image_sync_driver.h"
#include "functionality/image/shared_pass.h"
#include "image_compression/compression_types.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class AppFileManager;
class ImageCompressionTaskManager;
class ImageFileValidator;
class ImageMappingService;

class MyDatabase;

// One use of one unusable local picture, as the repair page lists it.
struct BrokenImageReference {
  enum class Kind { cover, step, experience, plan };
  Kind kind = Kind::cover;
  QString uid;
  QString path;
  int index = 0;
  QString title;
  std::optional<QString> recipeId;
  std::optional<qint64> planTimeUtc;
  std::optional<QString> mealTimeName;
  std::optional<MicroTime> recordTime;
  MicroTime updateTime;
  qint64 usn = 0;
  std::optional<QString> imageSnapshot;
  QString reason;
  bool operator==(const BrokenImageReference&) const = default;
};
QString brokenImageKindName(BrokenImageReference::Kind kind);

// The broken-picture scan of one session: every function is bound to that session and the
// scan ends in ImageRepairChanged once the session is gone.
class ImageRepairService {
public:
  struct Functions {
    std::function<bool()> isCurrent;
    std::function<bool()> canWrite;
    std::function<qint64()> nextUsn;
    std::function<QString(const QString&)> resolvePath;
    std::function<QCoro::Task<std::optional<CompressionUploadAsset>>(QString reference)> uploadAssetOf;
    std::function<QCoro::Task<CompressionUploadFileMeta>(QString file)> readFacts;
  };
  ImageRepairService(MyDatabase& db, Functions functions) : m_db(db), m_fn(std::move(functions)) {}

  void checkSession() const {
    if (!m_fn.isCurrent()) throw ImageRepairChanged();
  }
  [[nodiscard]] bool isCurrent() const { return m_fn.isCurrent(); }
  [[nodiscard]] bool canWrite() const { return m_fn.canWrite(); }
  [[nodiscard]] MyDatabase& database() const { return m_db; }
  [[nodiscard]] const Functions& functions() const { return m_fn; }

  // The broken references in scan order; onProgress gets the count of distinct references
  // validated so far.
  QCoro::Task<QList<BrokenImageReference>> scan(std::function<void(int)> onProgress = {});
  // The failure code of a local reference, or none when its picture (or its compression
  // output) is usable.
  QCoro::Task<std::optional<QString>> failureReason(QString reference);

  // Takes the reference out of its row with a new usn and update time, in one transaction.
  // Throws ImageRepairChanged, writing nothing, when a sync runs, the session ended, the
  // picture became usable again or the row is no longer as scanned.
  QCoro::Task<void> repair(BrokenImageReference reference);
  // The session is current and no sync runs (else ImageRepairChanged).
  void checkWritable() const;
  // The list without the reference's entry, which must stand at its index.
  static QStringList changeList(const std::optional<QStringList>& list, const BrokenImageReference& reference);

private:
  void writeRepair(const BrokenImageReference& reference);

  MyDatabase& m_db;
  Functions m_fn;
};

// Collects the tables written in one event-loop turn and hands them over as one batch.
class DatabaseTableWatcher : public QObject {
  Q_OBJECT
public:
  explicit DatabaseTableWatcher(MyDatabase& db, QObject* parent = nullptr);
  ~DatabaseTableWatcher() override;
  // Called by whoever writes; the SQLite update hook does it for this database.
  void noteChanged(const QString& table);

Q_SIGNALS:
  void tablesChanged(const QSet<QString>& tables);

private:
  MyDatabase& m_db;
  QSet<QString> m_pending;
  bool m_scheduled = false;
};

// The broken-picture list of the signed-in session, kept current: rescanned after session
// activation, after changes to recipe, experience and plan rows (500 ms debounce), after each
// finished compression task and on request. One scan at a time; later callers join it.
class ImageRepairController : public QObject {
  Q_OBJECT
  Q_PROPERTY(int brokenCount READ brokenCount NOTIFY brokenReferencesChanged)
  Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
  Q_PROPERTY(bool isScanFailed READ isScanFailed NOTIFY isScanFailedChanged)
  Q_PROPERTY(int sessionVersion READ sessionVersion NOTIFY sessionVersionChanged)
public:
  static constexpr int kDebounceMs = 500;
  struct Ports {
    std::function<MyDatabase*()> database;
    std::function<std::optional<qint64>()> userId;  // none when no user state exists
    std::function<qint64()> nextUsn;
    std::function<QString()> imageFolder;
    std::function<QCoro::Task<std::optional<CompressionUploadAsset>>(QString reference)> uploadAssetOf;
    std::function<QCoro::Task<CompressionUploadFileMeta>(QString file)> readFacts;
    std::function<QCoro::Task<void>()> reconcileMappings;
    std::function<bool()> mappingRunning;
    std::function<bool()> isSyncing;
    // The object whose completedTask signal announces finished compression tasks.
    QObject* compressionManager = nullptr;
    static Ports defaults(AppFileManager& files, ImageFileValidator& validator, ImageCompressionTaskManager& compression,
                          ImageMappingService& mapping);
  };

  // The composition root's controller.
  static std::shared_ptr<ImageRepairController> instance();

  explicit ImageRepairController(Ports hooks, QObject* parent = nullptr);
  ~ImageRepairController() override;

  [[nodiscard]] const QList<BrokenImageReference>& brokenReferences() const { return m_broken; }
  [[nodiscard]] int brokenCount() const { return int(m_broken.size()); }
  [[nodiscard]] bool isScanning() const { return m_scanning; }
  [[nodiscard]] bool isScanFailed() const { return m_scanFailed; }
  [[nodiscard]] int sessionVersion() const { return m_sessionVersion; }
  [[nodiscard]] const std::shared_ptr<ImageRepairService>& service() const { return m_service; }
  [[nodiscard]] bool isScanRunning() const { return m_coordinator.isRunning(); }

  // Binds to the open session unless already bound to it.
  void attach();
  // Runs or joins a scan (after mapping finished outputs when reconcile).
  QCoro::Task<void> refresh(bool reconcile = true, std::function<void(int)> onProgress = {});
  // What the window offers the prompt after a manual sync: the question (true: open the
  // page; none shown: false) and the repair page, awaited until it closes.
  struct PromptUi {
    std::function<bool()> canShow;
    std::function<QCoro::Task<bool>(int count)> ask;
    std::function<QCoro::Task<void>()> openPage;
  };
  void setPromptUi(PromptUi ui) { m_promptUi = std::move(ui); }
  // After a manual sync that stopped on broken pictures: asks whether to look at them and
  // opens the repair page on yes. One such question at a time.
  QCoro::Task<void> showImageRepairAfterManualSync();

  // refresh() for QML (the entry tile once it is drawn); its end is not awaited.
  Q_INVOKABLE void scanNow();
  // Back to detached: the running scan is dropped, the list emptied.
  void reset();
  // The running scan does one more pass; false when none runs.
  bool invalidate() { return m_coordinator.invalidate(); }

Q_SIGNALS:
  void brokenReferencesChanged();
  void isScanningChanged();
  void isScanFailedChanged();
  void sessionVersionChanged();

private Q_SLOTS:
  void onTaskCompleted();

private:
  QCoro::Task<void> runRefresh(std::shared_ptr<ImageRepairService> service, std::function<void(int)> report);
  void onTablesChanged(const QSet<QString>& tables);
  bool syncing() const;
  void setScanning(bool v);
  void setScanFailed(bool v);

  Ports m_hooks;
  MyDatabase* m_attached = nullptr;
  std::shared_ptr<ImageRepairService> m_service;
  std::unique_ptr<DatabaseTableWatcher> m_watcher;
  QMetaObject::Connection m_taskConnection;
  QTimer m_debounce;
  int m_generation = 0;
  int m_scanRun = 0;
  int m_sessionVersion = 0;
  QList<BrokenImageReference> m_broken;
  bool m_scanning = false;
  bool m_scanFailed = false;
  SharedPassCoordinator<int> m_coordinator{true};
  PromptUi m_promptUi;
  bool m_promptOpen = false;
};
