#pragma once

#include "base/json/json_util.h"
#include "image_compression/compression_types.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// A server answer about pictures that the program must not act on; the message is one of
// the fixed check texts.
class ImageUploadFormatError : public std::runtime_error {
public:
  explicit ImageUploadFormatError(const QString& message)
      : std::runtime_error(message.toStdString()), m_message(message) {}
  [[nodiscard]] const QString& message() const { return m_message; }

private:
  QString m_message;
};

// One picture announced to the prepare call.
struct ImageResourceUploadItem {
  std::optional<QString> clientLocalId, fileName, sourceMd5, sourceSha256;
  std::optional<qint64> sourceSizeBytes;
  std::optional<QString> sourceContentType, compressedMd5, compressedSha256;
  std::optional<qint64> compressedSizeBytes;
  std::optional<QString> compressedContentType, format;
  std::optional<int> width, height;
  std::optional<QString> compressPolicy;
  std::optional<QJsonObject> compressParams;

  // The facts of an upload asset, copied unchanged.
  static ImageResourceUploadItem fromAsset(const CompressionUploadAsset& asset);
  [[nodiscard]] QJsonObject toJson() const;
};

struct ImagePrepareUploadSendInfo {
  QList<ImageResourceUploadItem> items;
  [[nodiscard]] QJsonObject toJson() const;
};

// One answered picture of the prepare and complete calls.
struct ImagePrepareUploadItem {
  std::optional<QString> clientLocalId;
  std::optional<qint64> assetId, objectId;
  std::optional<bool> uploadRequired, reused;
  std::optional<QString> url, cacheKey, uploadSessionId, uploadUrl;
  std::optional<QList<QPair<QString, QString>>> uploadHeaders;
  std::optional<QString> uploadUrlExpiresAt, uploadSessionExpiresAt;

  // Throws ImageUploadFormatError when a value has the wrong JSON kind.
  static ImagePrepareUploadItem fromJson(const QJsonObject& json);
  [[nodiscard]] QJsonObject toJson() const;
};

struct ImagePrepareUploadResult {
  std::optional<QList<ImagePrepareUploadItem>> items;
  static ImagePrepareUploadResult fromJson(const QJsonObject& json);
};

struct ImageCompleteUploadItem {
  std::optional<QString> clientLocalId, uploadSessionId;
  [[nodiscard]] QJsonObject toJson() const;
};

struct ImageCompleteUploadSendInfo {
  QList<ImageCompleteUploadItem> items;
  [[nodiscard]] QJsonObject toJson() const;
};

// The checks the program makes on the server's picture answers before acting on them.
class ImageUploadProtocol {
public:
  static constexpr qint64 kUrlMarginSeconds = 30;
  static inline const QStringList kSignedHeaders{QStringLiteral("content-type"), QStringLiteral("content-md5"),
                                                 QStringLiteral("x-oss-meta-upload-session-id")};

  static QHash<QString, ImagePrepareUploadItem> validatePrepareResponse(
      const QStringList& requestIds, const QDateTime& now, const std::optional<ImagePrepareUploadResult>& result);
  static QHash<QString, ImagePrepareUploadItem> validateCompleteResponse(
      const QMap<QString, QString>& sessions, const std::optional<ImagePrepareUploadResult>& result);

  static QHash<QString, ImagePrepareUploadItem> validateExactItems(
      const QStringList& requestIds, const std::optional<ImagePrepareUploadResult>& result);
  static void requireCanonicalResult(const ImagePrepareUploadItem& item, const QString& label);
  static void requireHttpsUrl(const QString& text, const QString& label);
  // An https address; in development builds also an http one to a loopback host
  // (LoopbackHttp).
  static bool isSecureAddress(const QString& text);
  static QString required(const std::optional<QString>& text, const QString& label);

  // The picture's identity: SHA-256 of the canonical JSON of its facts.
  static QString clientLocalId(const CompressionUploadAsset& asset);
  // Compact JSON with every object's keys sorted by UTF-16 code units, at every depth.
  static std::string canonicalJson(const OrderedJson& value);
  static OrderedJson metaIdentity(const CompressionUploadFileMeta& meta);
};
