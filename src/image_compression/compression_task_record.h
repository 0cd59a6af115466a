#pragma once

#include "base/json/json_util.h"
#include "base/time/micro_time.h"
#include "image_compression/compression_enums.h"

#include <QList>
#include <QString>

#include <optional>
#include <utility>

// The caller's free labels of a task (text to text, in order).
using CompressionMetadata = QList<std::pair<QString, QString>>;

// The settings of one job: what enqueue takes and toRequest rebuilds from a task.
struct CompressionJobRequest {
  QString sourceFile;
  QString originalFileName;
  QString tempDirectory;
  CompressionIntent intent = CompressionIntent::auto_;
  bool forceWebpOutput = true;
  int lossyQuality = 80;
  std::optional<int> maxDimension;
  bool allowLosslessForAlphaGraphics = true;
  bool enableFallback = true;
  bool allowNativeEngine = true;
  std::optional<CompressionEngine> preferredEngine;
  std::optional<QString> businessTag;
  CompressionMetadata metadata;
  std::optional<QString> compressPolicy;
  std::optional<OrderedJson> compressParams;
};

// The read-only view of a task handed to callers; a value, later changes do not reach it.
struct CompressionTaskSnapshot {
  QString taskId;
  CompressionTaskStatus status = CompressionTaskStatus::pending;
  CompressionStage stage = CompressionStage::created;
  std::optional<CompressionEngine> selectedEngine;
  std::optional<CompressionMode> compressionMode;
  QString originalFileName;
  QString sourceFilePath;
  std::optional<QString> outputFilePath;
  std::optional<qint64> compressionElapsedMs;
  int retryCount = 0;
  std::optional<QString> errorCode;
  std::optional<QString> errorMessage;
  MicroTime createdAt;
  MicroTime updatedAt;
  std::optional<QString> sourceFileMd5;
  std::optional<qint64> originalBytes;
  std::optional<QString> outputFileMd5;
  std::optional<qint64> outputBytes;
  std::optional<int> outputWidth;
  std::optional<int> outputHeight;
  std::optional<QString> compressPolicy;
};

// The changes of one updateTask / copyWith: a set value replaces the field; a clear flag
// empties a clearable field whatever value is given beside it.
struct CompressionTaskUpdate {
  std::optional<CompressionTaskStatus> status;
  std::optional<CompressionStage> stage;
  std::optional<MicroTime> updatedAt;
  std::optional<int> retryCount;
  std::optional<bool> fallbackUsed;
  std::optional<bool> nativeCrashSuspected;
  std::optional<QString> compressPolicy;
  std::optional<OrderedJson> compressParams;

  std::optional<CompressionEngine> selectedEngine;
  bool clearSelectedEngine = false;
  std::optional<CompressionMode> compressionMode;
  bool clearCompressionMode = false;
  std::optional<QString> outputFilePath;
  bool clearOutputFilePath = false;
  std::optional<qint64> compressionElapsedMs;
  bool clearCompressionElapsedMs = false;
  std::optional<QString> sourceFileMd5;
  bool clearSourceFileMd5 = false;
  std::optional<QString> sourceFileSha256;
  bool clearSourceFileSha256 = false;
  std::optional<QString> outputFileMd5;
  bool clearOutputFileMd5 = false;
  std::optional<QString> outputFileSha256;
  bool clearOutputFileSha256 = false;
  std::optional<QString> errorCode;
  bool clearErrorCode = false;
  std::optional<QString> errorMessage;
  bool clearErrorMessage = false;
  std::optional<ImageFormat> inputFormat;
  bool clearInputFormat = false;
  std::optional<ImageFormat> outputFormat;
  bool clearOutputFormat = false;
  std::optional<bool> hasAlpha;
  bool clearHasAlpha = false;
  std::optional<qint64> originalBytes;
  bool clearOriginalBytes = false;
  std::optional<qint64> outputBytes;
  bool clearOutputBytes = false;
  std::optional<int> originalWidth;
  bool clearOriginalWidth = false;
  std::optional<int> originalHeight;
  bool clearOriginalHeight = false;
  std::optional<int> outputWidth;
  bool clearOutputWidth = false;
  std::optional<int> outputHeight;
  bool clearOutputHeight = false;
};

// One compression task, complete and persistent. Immutable in use: every change is a new
// record made with copyWith.
struct CompressionTaskRecord {
  QString taskId;
  CompressionTaskStatus status = CompressionTaskStatus::pending;
  CompressionStage stage = CompressionStage::created;
  std::optional<CompressionEngine> selectedEngine;
  std::optional<CompressionMode> compressionMode;
  QString originalFileName;
  QString sourceFilePath;
  QString tempDirectoryPath;
  CompressionIntent intent = CompressionIntent::auto_;
  bool forceWebpOutput = true;
  int lossyQuality = 80;
  std::optional<int> maxDimension;
  bool allowLosslessForAlphaGraphics = true;
  bool enableFallback = true;
  bool allowNativeEngine = true;
  std::optional<CompressionEngine> preferredEngine;
  std::optional<QString> businessTag;
  CompressionMetadata metadata;
  std::optional<QString> outputFilePath;
  std::optional<qint64> compressionElapsedMs;
  std::optional<QString> sourceFileMd5;
  std::optional<QString> sourceFileSha256;
  std::optional<QString> outputFileMd5;
  std::optional<QString> outputFileSha256;
  std::optional<QString> compressPolicy;
  std::optional<OrderedJson> compressParams;
  int retryCount = 0;
  bool fallbackUsed = false;
  bool nativeCrashSuspected = false;
  std::optional<QString> errorCode;
  std::optional<QString> errorMessage;
  MicroTime createdAt;
  MicroTime updatedAt;
  std::optional<ImageFormat> inputFormat;
  std::optional<ImageFormat> outputFormat;
  std::optional<bool> hasAlpha;
  std::optional<qint64> originalBytes;
  std::optional<qint64> outputBytes;
  std::optional<int> originalWidth;
  std::optional<int> originalHeight;
  std::optional<int> outputWidth;
  std::optional<int> outputHeight;

  static CompressionTaskRecord create(MicroTime now, const CompressionJobRequest& request, const QString& taskId);
  // The 42 keys, always all written, null for absent values.
  [[nodiscard]] OrderedJson toMap() const;
  // Throws JsonTypeError for a missing required text or a value of the wrong kind.
  static CompressionTaskRecord fromMap(const OrderedJson& map);
  [[nodiscard]] CompressionTaskRecord copyWith(const CompressionTaskUpdate& update) const;
  [[nodiscard]] CompressionJobRequest toRequest() const;
  [[nodiscard]] CompressionTaskSnapshot toSnapshot() const;

  bool operator==(const CompressionTaskRecord&) const = default;
};

namespace CompressionParams {
// A deep copy of a parameter map keeping only text keys; none when the value is not a map.
std::optional<OrderedJson> copyParams(const OrderedJson& value);
OrderedJson normalizeParamValue(const OrderedJson& value);
}  // namespace CompressionParams

namespace CompressionTime {
// Local ISO-8601 without zone: milliseconds always, microseconds only when not zero.
QString toIso(MicroTime t);
// Any ISO-8601 date-time; none when it does not parse.
std::optional<MicroTime> parseIso(const QString& text);
MicroTime now();
}  // namespace CompressionTime
