#pragma once

#include "controller/user_session_host.h"
#include "data/settings/no_sql_objects.h"
#include "functionality/image/image_sync_progress.h"
#include "functionality/image/image_upload_batch.h"
#include "image_compression/local_image_reference_replacer.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class MyDatabase;

// How a stored picture reference is read: an address, a picture of the user's folder, or
// neither (left for the repair scan).
enum class ImageReferenceKind { empty, remote, local, broken };
ImageReferenceKind classifyImageReference(const std::optional<QString>& reference);

struct BrokenImageReference;
// Whether broken pictures stop the sync: only a picture of this folder that cannot be read
// does; a reference that names no file of the folder (as another device may send) is left
// to the repair page.
bool blocksSync(const QList<BrokenImageReference>& broken);

// The "local_" references the rows of a group still hold, recipes (cover, then steps),
// cooking notes, then plan entries, each once in order of first appearance.
QStringList localReferencesOf(const WaitUploadImageSourceGroup& group);

// The picture hand-off of a sync pass: uploads every picture the rows name by a local
// reference and writes the addresses into the rows, attempt after attempt until no row
// holds one (at most 11 attempts).
class ImageSyncDriver : public IImageUploadDriver {
public:
  static constexpr int kMaxAttempts = 11;
  struct Ports {
    std::function<MyDatabase*()> database;
    // Throws (ImageRepairChanged) once the session that started the pass is gone.
    std::function<void()> sessionCheck;
    // Maps finished outputs and finishes or gives up compression of every local picture
    // of the rows, rewriting rows to the prepared files (mapping progress, preparation progress).
    std::function<QCoro::Task<void>(std::function<void(int, int)>,
                                    std::function<void(const CompressionPreparationProgress&)>)>
        prepareCompression;
    // Rescans for broken pictures (progress: pictures checked) and throws ImageSyncFailure
    // "image_scan_failed" or "invalid_input_image" when the scan failed or found some.
    std::function<QCoro::Task<void>(std::function<void(int)>)> checkBroken;
    // Called after a failure that says a local picture cannot be read: the repair list refreshes.
    std::function<void()> onLocalImageUnavailable;
    std::function<QCoro::Task<std::optional<CompressionUploadAsset>>(QString reference)> uploadAsset;
    ImageUploadBatchCoordinator::Calls batch;
    // Sends stored upload receipts of older versions; false when the server refused them.
    std::function<QCoro::Task<bool>()> flushReceipts;
    // Reloads the session's recipe and plan holders after rows were rewritten.
    std::function<QCoro::Task<void>()> reloadHolders;
    // The progress log line sink (the diagnostic log by default) and the clock in ms.
    std::function<void(const QString&)> recordProgress;
    std::function<qint64()> clockMs;
    // The signed-in session's defaults: database, compression manager, sync API.
    static Ports defaults();
  };

  explicit ImageSyncDriver(Ports hooks);
  ImageSyncDriver() : ImageSyncDriver(Ports::defaults()) {}

  QCoro::Task<std::optional<QString>> uploadAllImage(std::function<void(const QString&)> progress) override;
  // One attempt; none when nothing is left, else the failure's text (the failure is logged as
  // "image_sync_failure"). Raises only a session change met in its own failure handling.
  QCoro::Task<std::optional<QString>> syncImage(std::function<void(const QString&)> progress);

  [[nodiscard]] int lastAttempts() const { return m_attempts; }
  [[nodiscard]] const std::optional<ImageSyncFailure>& lastFailure() const { return m_lastFailure; }
  static QString failureText(const ImageSyncFailure& failure);

  // Sends receipts that earlier versions stored; an empty list needs no call. The store is
  // cleared (not awaited) after the server took them.
  static QCoro::Task<bool> flushUploadReceipts(QList<UploadOkImage> receipts,
                                               std::function<QCoro::Task<Result<QString>>(OrderedJson)> save,
                                               std::function<void()> clear, std::function<void()> sessionCheck);

private:
  QCoro::Task<void> runAttempt(std::function<void(const QString&)> progress);
  static void logFailure(const QString& event, const ImageSyncFailure& failure);
  WaitUploadImageSourceGroup scan() const;
  void check() const {
    if (m_hooks.sessionCheck) m_hooks.sessionCheck();
  }

  Ports m_hooks;
  ImageUploadBatchCoordinator m_batch;
  int m_attempts = 0;
  std::optional<ImageSyncFailure> m_lastFailure;
};
