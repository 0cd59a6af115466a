#pragma once

#include "base/json/json_util.h"
#include "data/info/user_info.h"
#include "data/net/result.h"
#include "functionality/image/image_upload_batch.h"

#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>

// Uploads the signed-in user's avatar through a signed address: prepare (at most twice),
// PUT the prepared file with exactly the signed headers, complete. Every failure is an
// ImageSyncFailure; nothing is stored before completion succeeds.
class AvatarSignedUploadClient {
public:
  struct Calls {
    std::function<QCoro::Task<Result<OrderedJson>>(OrderedJson)> prepare;
    std::function<QCoro::Task<Result<UserInfo>>(OrderedJson)> complete;
    std::function<QCoro::Task<void>(QString file, QList<QPair<QString, QString>> headers, QString address,
                                    HttpSignedImageObjectUploader::Progress progress)>
        put;
    std::function<QDateTime()> now;
    // The user's picture folder: only a file inside it is ever sent.
    std::function<QString()> imageFolder;
    // The signed-in user's uid (empty without one): their avatar is named "<uid>-h-…".
    std::function<QString()> userUid;
    static Calls defaults();
  };
  explicit AvatarSignedUploadClient(Calls calls = Calls::defaults()) : m_calls(std::move(calls)) {}

  // The updated user; file is the avatar picture imported for the current user.
  QCoro::Task<UserInfo> upload(QString file);
  // By extension: jpeg, png, webp, gif, heic; anything else is refused.
  static QString contentType(const QString& fileName);
  // SHA-256 of the sorted compact JSON of the avatar's facts.
  static QString clientLocalId(const QString& contentType, const QString& fileName, const QString& md5,
                               const QString& sha256, qint64 sizeBytes);

private:
  Calls m_calls;
};
