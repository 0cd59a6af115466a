#pragma once

#include "base/json/json_util.h"
#include "base/time/micro_time.h"
#include "image_compression/compression_enums.h"

#include <QList>
#include <QString>

#include <optional>

// The validated facts of a picture file.
struct CompressionUploadFileMeta {
  QString md5;
  QString sha256;
  qint64 sizeBytes = 0;
  QString contentType;  // "image/" + format
  QString format;       // ImageFormat member name
  std::optional<int> width;
  std::optional<int> height;
  bool operator==(const CompressionUploadFileMeta&) const = default;
};

// The file chosen for upload for one picture, with its facts.
struct CompressionUploadAsset {
  std::optional<QString> taskId;
  CompressionTaskStatus status = CompressionTaskStatus::succeeded;
  QString sourceFilePath;
  QString uploadFilePath;
  QString originalFileName;
  CompressionUploadFileMeta sourceMeta;
  CompressionUploadFileMeta uploadMeta;
  std::optional<QString> compressPolicy;  // profile name, or the passthrough reason
  std::optional<OrderedJson> compressParams;
  bool isPassthrough = false;
};

struct CompressionUploadRequest {
  QString filePath;
  QString originalFileName;
};

// The job settings of pictures that will be uploaded.
struct CompressionUploadOptions {
  std::optional<QString> businessTag;
  std::optional<QString> compressPolicy;
  std::optional<OrderedJson> compressParams;
  bool forceWebpOutput = true;
  int lossyQuality = 80;
  std::optional<int> maxDimension;
  bool allowLosslessForAlphaGraphics = true;
  bool enableFallback = true;
  bool allowNativeEngine = true;

  // The one profile the program uploads with.
  static CompressionUploadOptions uploadProfile() {
    CompressionUploadOptions o;
    o.businessTag = u"recipe_image"_s;
    o.compressPolicy = u"client_webp_v1"_s;
    o.compressParams = OrderedJson{{"quality", 80}, {"format", "webp"}, {"maxLongSide", 2560}};
    o.maxDimension = 2560;
    return o;
  }
};

// The native engine's health as the guard reports it.
struct CompressionRuntimeStatus {
  bool nativeEnabled = true;
  int suspectedNativeCrashCount = 0;
  std::optional<MicroTime> nativeDisabledUntil;
  std::optional<QString> disableReason;
};

// Reported while pictures are prepared for upload.
struct CompressionPreparationProgress {
  QString phase;  // "queueing" or "preparing"
  int total = 0;
  int completed = 0;
  int passthroughCount = 0;
  std::optional<QString> stage;
  int retries = 0;
};

struct ImageAnalysisResult {
  ImageFormat format = ImageFormat::unknown;
  int width = 0;
  int height = 0;
  qint64 fileSize = 0;
  bool hasAlpha = false;
  ImageContentKind contentKind = ImageContentKind::photo;
};

struct CompressionPlan {
  ImageFormat targetFormat = ImageFormat::webp;
  CompressionMode mode = CompressionMode::lossyWebp;
  std::optional<int> maxDimension;
  int quality = 80;
  bool keepAlpha = false;
  QList<CompressionEngine> enginePriority;
};

struct EngineCompressRequest {
  QString inputFile;
  QString outputPath;
  ImageFormat targetFormat = ImageFormat::webp;
  CompressionMode mode = CompressionMode::lossyWebp;
  std::optional<int> maxDimension;
  int quality = 80;
};

// Carries nothing a caller reads; the outcome lives in the task record.
struct CompressionExecutionResult {};

// "image/jpeg" for jpeg and so on.
inline QString contentTypeOf(ImageFormat f) { return u"image/"_s + enumName(f); }
