#pragma once

#include "base/json/json_util.h"
#include "data/net/result.h"
#include "functionality/image/image_upload_protocol.h"
#include "image_compression/compression_types.h"

#include <QCoroTask>
#include <QDateTime>
#include <QDebug>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <type_traits>

// Where a picture upload stopped.
enum class ImageSyncStage {
  sourceScan,
  compressionPrepare,
  compressionResolve,
  prepareRequest,
  prepareProtocol,
  putObject,
  completeRequest,
  completeProtocol,
  businessReplace,
  unknown
};
QString imageSyncStageName(ImageSyncStage stage);

// A failed picture upload: the stage, the reason code and what is known of the cause. The
// cause's message is kept only in a form without addresses or signatures.
class ImageSyncFailure : public std::runtime_error {
public:
  ImageSyncFailure(ImageSyncStage stage, QString code, std::optional<QString> clientLocalId = std::nullopt,
                   std::optional<QString> taskId = std::nullopt, std::optional<QString> taskStatus = std::nullopt);
  // From a caught error: its type name, safe message, HTTP status and failure kind.
  static ImageSyncFailure fromCause(ImageSyncStage stage, QString code, const std::exception& cause,
                                    std::optional<QString> clientLocalId = std::nullopt,
                                    std::optional<QString> taskId = std::nullopt,
                                    std::optional<QString> taskStatus = std::nullopt);

  ImageSyncStage stage;
  QString code;
  std::optional<QString> clientLocalId, taskId, taskStatus, causeType, causeMessage, networkType;
  std::optional<int> httpStatus, osErrorCode;
  // Where the failure was made (for a failure from a cause: where the cause was caught,
  // or the signed upload's own trace).
  std::optional<QString> stackTrace;
};

// The stack of the calling thread, one frame a line, without this function's own frame.
QString currentStackTrace();

// A cause's message in the form logs may carry: the file-system error's message without its
// path, passed through the diagnostic redactor, every address and absolute path replaced
// ("<url:redacted>", "<path:redacted>"), at most 512 characters then "<truncated>".
QString imageSyncSafeCauseMessage(const std::exception& cause);

// The failure kind of an HTTP transport error by name ("receiveTimeout", "connectionError",
// "badResponse", "unknown"), from the reply's QNetworkReply::NetworkError (a cancelled request
// is a time-out).
QString networkFailureKind(int networkError, bool answered);

// The code of a compression error, or the type name of any other error.
QString imageCompressionFailureCode(const std::exception& error);
// The name of an error's type as failure records carry it ("NetTransportError", "StateError").
QString imageSyncTypeName(const std::exception& error);

// Throws error again: a sync failure or a session change unchanged, anything else as a
// failure of the stage (code from imageCompressionFailureCode).
[[noreturn]] void rethrowAtStage(const std::exception_ptr& error, ImageSyncStage stage);

// Awaits the action; its errors leave as failures of the stage.
template <typename T> QCoro::Task<T> imageSyncAtStage(ImageSyncStage stage, QCoro::Task<T> action) {
  std::exception_ptr error;
  try {
    if constexpr (std::is_void_v<T>) {
      co_await std::move(action);
      co_return;
    } else {
      co_return co_await std::move(action);
    }
  } catch (...) {
    error = std::current_exception();
  }
  // Outside the handler: a rethrow inside a coroutine's handler is not safe here.
  rethrowAtStage(error, stage);
}

// A PUT to a signed address that did not succeed; the target never holds the query.
class SignedImageUploadException : public std::runtime_error {
public:
  SignedImageUploadException(std::optional<int> status, QString target, QString network = {}, QString cause = {})
      : std::runtime_error(describe(status, target).toStdString()),
        statusCode(status),
        safeTarget(std::move(target)),
        networkType(std::move(network)),
        causeType(std::move(cause)),
        stackTrace(currentStackTrace()) {}
  // "Signed image upload failed status=403 target=https://host/path" ("status=network" when
  // no answer came); also what() gives it.
  [[nodiscard]] QString toString() const { return describe(statusCode, safeTarget); }
  std::optional<int> statusCode;
  QString safeTarget, networkType, causeType, stackTrace;

private:
  static QString describe(std::optional<int> status, const QString& target) {
    return u"Signed image upload failed status="_s + (status ? QString::number(*status) : u"network"_s) +
           u" target="_s + target;
  }
};

// Streams one file to a signed address with exactly the signed headers.
class HttpSignedImageObjectUploader {
public:
  using Progress = std::function<void(qint64 sent, qint64 total)>;
  static QCoro::Task<void> put(QString file, QList<QPair<QString, QString>> headers, QString address,
                               Progress progress = {});
  // Scheme, host and path only: no port, query or user information.
  static QString safeTarget(const QString& address);
};

// One picture of a batch, written by the batch as it moves through prepare, PUT and
// complete. Several entries may share one picture identity.
struct ImageUploadEntry {
  QString reference;  // the "local_" reference the rows hold
  std::optional<QString> clientLocalId;
  QString fileName;
  QString filePath;
  std::optional<CompressionUploadAsset> asset;
  bool uploadRequired = true;
  bool objectUploaded = false;
  std::optional<QString> url, uploadSessionId, uploadUrl, uploadUrlExpiresAt;
  std::optional<QList<QPair<QString, QString>>> uploadHeaders;

  // "WaitUploadImageInfo{md5Text: …, url: …, fileName: …, filePath: …, size: …}": the source's
  // MD5 and its size in MiB, for logs and debugging.
  [[nodiscard]] QString toString() const;
};
QDebug operator<<(QDebug debug, const ImageUploadEntry& entry);

struct ImageUploadProgress {
  QString phase;  // "validating", "requesting", "uploading", "confirming"
  int completed = 0;
  int total = 0;
  qint64 sentBytes = 0;
  qint64 totalBytes = 0;
  bool retrying = false;
};

// Runs prepare, the PUTs and complete for a list of entries, one run at a time.
class ImageUploadBatchCoordinator {
public:
  struct Calls {
    std::function<QCoro::Task<Result<OrderedJson>>(OrderedJson)> prepare, complete;
    std::function<QCoro::Task<void>(QString file, QList<QPair<QString, QString>> headers, QString address,
                                    HttpSignedImageObjectUploader::Progress progress)>
        put;
    std::function<QDateTime()> now;
  };
  explicit ImageUploadBatchCoordinator(Calls calls);

  // Fails with std::logic_error "Image upload already running" while a run is on.
  QCoro::Task<void> run(QList<ImageUploadEntry>& entries, std::function<void(const ImageUploadProgress&)> sink,
                        std::function<void()> sessionCheck);
  [[nodiscard]] bool isRunning() const { return m_running; }

  static ImageResourceUploadItem toImageResourceUploadItem(const ImageUploadEntry& entry);
  static std::optional<QString> base64Md5(const QString& md5);

private:
  QCoro::Task<void> runOnce(QList<ImageUploadEntry>& entries);
  QCoro::Task<void> prepare(QList<ImageUploadEntry>& entries);
  QCoro::Task<void> putAll(QList<ImageUploadEntry>& entries, bool retrying);
  QCoro::Task<void> complete(QList<ImageUploadEntry>& entries);
  QCoro::Task<void> validateUploadFile(const ImageUploadEntry& entry, ImageSyncStage stage);
  QList<int> uniqueIndexes(const QList<ImageUploadEntry>& entries) const;
  void report(const ImageUploadProgress& progress) const;
  void check() const;

  Calls m_calls;
  bool m_running = false;
  std::function<void(const ImageUploadProgress&)> m_sink;
  std::function<void()> m_check;
};
