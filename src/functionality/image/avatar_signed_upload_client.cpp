/*
 * Sends one avatar picture to object storage with an address signed by the server. The file is
 * checked and hashed first, and the hashes give an id that ties the prepare request, the
 * completion and most failures together. The server's answer either says that no transfer is
 * needed or carries a grant, which is checked against the local hashes before the PUT. Completion
 * then names the session of the last prepare answer and returns the updated user. Network, clock,
 * folder and user are all reached through the Calls functions, so a caller can replace them.
 */
#include "functionality/image/avatar_signed_upload_client.h"

#include "base/file/app_file_manager.h"
#include "controller/user_controller.h"
#include "data/net/api_clients.h"
#include "data/net/net_api_config.h"
#include "functionality/image/image_upload_protocol.h"
#include "functionality/image/image_util.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
// The address must outlive the present by more than this: at 12:00:00 an expiry of 12:00:30 is
// refused and 12:00:31 is accepted.
constexpr qint64 kUrlMarginSeconds = 30;

// A missing key, a null and a value of another type all give nullopt, so callers need only one
// test. The key is checked before data[key] because a const object must not be indexed by an
// absent key.
std::optional<QString> text(const OrderedJson& data, const char* key) {
  if (!data.is_object() || !data.contains(key) || !data[key].is_string()) return std::nullopt;
  return Json::str(data[key].get<std::string>());
}

// Whether the grant signs exactly our file: an address we may send to, time left, and the
// three signed headers with our values.
bool validGrant(const OrderedJson& data, const QString& sessionId, const QString& contentType, const QString& md5Base64,
                const QDateTime& now, QList<QPair<QString, QString>>& headers) {
  const auto address = text(data, "uploadUrl");
  if (!address || !ImageUploadProtocol::isSecureAddress(*address)) return false;
  const auto expires = text(data, "uploadUrlExpiresAt");
  if (!expires) return false;
  // Text without a zone is read as local time. The comparison is between instants, so the zones of
  // the two sides need not match.
  const QDateTime expiry = QDateTime::fromString(expires->trimmed(), Qt::ISODateWithMs);
  if (!expiry.isValid() || expiry <= now.addSecs(kUrlMarginSeconds)) return false;
  if (!data.contains("uploadHeaders") || !data["uploadHeaders"].is_object()) return false;
  // The lower-case map serves only the comparison; the list keeps the server's spelling and order,
  // because that is what gets sent. The list is meaningful only when the result is true, since a
  // later check can fail after it was filled.
  QHash<QString, QString> byName;
  headers.clear();
  for (const auto& [name, value] : data["uploadHeaders"].items()) {
    if (!value.is_string()) return false;
    byName.insert(Json::str(name).toLower(), Json::str(value.get<std::string>()));
    headers.append({Json::str(name), Json::str(value.get<std::string>())});
  }
  // Three distinct names and three matches together leave no room for a further signed header of
  // another name.
  return byName.size() == 3 && byName.value(u"content-type"_s) == contentType &&
         byName.value(u"content-md5"_s) == md5Base64 && byName.value(u"x-oss-meta-upload-session-id"_s) == sessionId;
}
}  // namespace

AvatarSignedUploadClient::Calls AvatarSignedUploadClient::Calls::defaults() {
  Calls c;
  // The API object is looked up at each call, not when the defaults are built.
  c.prepare = [](OrderedJson request) { return ApiCache::find<UserApi>()->prepareAvatarUpload(std::move(request)); };
  c.complete = [](OrderedJson request) { return ApiCache::find<UserApi>()->completeAvatarUpload(std::move(request)); };
  c.put = &HttpSignedImageObjectUploader::put;
  c.now = [] { return QDateTime::currentDateTimeUtc(); };
  c.imageFolder = [] { return AppFileManager::instance().imagePath(); };
  c.userUid = &ImageUtil::signedInUid;
  return c;
}

// Only the last suffix counts, in any case: "me.old.PNG" is image/png. A heif file is declared as
// image/heic. The failure carries no local id, because the id is computed from this type.
QString AvatarSignedUploadClient::contentType(const QString& fileName) {
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if (suffix == u"jpg" || suffix == u"jpeg") return u"image/jpeg"_s;
  if (suffix == u"png") return u"image/png"_s;
  if (suffix == u"webp") return u"image/webp"_s;
  if (suffix == u"gif") return u"image/gif"_s;
  if (suffix == u"heic" || suffix == u"heif") return u"image/heic"_s;
  throw ImageSyncFailure(ImageSyncStage::prepareProtocol, u"unsupported_avatar_content_type"_s);
}

// The same content, name and type give the same id on every attempt, and a change to any one fact
// gives another. The protocol text is part of the hash, so editing it changes every id.
QString AvatarSignedUploadClient::clientLocalId(const QString& type, const QString& fileName, const QString& md5,
                                                const QString& sha256, qint64 sizeBytes) {
  const OrderedJson facts{{"contentType", type.toStdString()}, {"fileName", fileName.toStdString()},
                          {"md5", md5.toStdString()},          {"protocol", "avatar-upload-v1"},
                          {"sha256", sha256.toStdString()},    {"sizeBytes", sizeBytes}};
  const std::string canonical = ImageUploadProtocol::canonicalJson(facts);
  return QString::fromLatin1(
      QCryptographicHash::hash(QByteArray::fromStdString(canonical), QCryptographicHash::Sha256).toHex());
}

QCoro::Task<UserInfo> AvatarSignedUploadClient::upload(QString file) {
  const QFileInfo info(file);
  // Only the avatar prepared for this user, inside the user's picture folder, is signed.
  const QString folder = QDir(m_calls.imageFolder()).canonicalPath();
  // An unset userUid counts as signed out, and without a uid no file is accepted.
  const QString uid = m_calls.userUid ? m_calls.userUid() : QString();
  const bool ownAvatar = !uid.isEmpty() && info.fileName().startsWith(ImageUtil::avatarNamePrefix(uid));
  // canonicalPath is empty for a folder that does not exist, hence the separate test. The paths
  // must be equal, so a file in a subfolder is refused too.
  if (!info.isFile() || info.size() <= 0 || folder.isEmpty() || info.canonicalPath() != folder || !ownAvatar)
    throw ImageSyncFailure(ImageSyncStage::compressionResolve, u"avatar_file_missing"_s);
  QFile f(info.canonicalFilePath());
  if (!f.open(QIODevice::ReadOnly))
    throw ImageSyncFailure(ImageSyncStage::compressionResolve, u"avatar_file_missing"_s);
  // Both hashes and the size come from this one buffer, so they describe the same content even if
  // the file changes afterwards.
  const QByteArray bytes = f.readAll();
  f.close();
  if (bytes.isEmpty()) throw ImageSyncFailure(ImageSyncStage::compressionResolve, u"avatar_file_missing"_s);

  const QString fileName = info.fileName();
  const QString type = contentType(fileName);
  const QByteArray md5Bytes = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
  const QString md5 = QString::fromLatin1(md5Bytes.toHex());
  // The same digest is needed twice: as hex in the request and the id, as base64 to compare with
  // the content-md5 header.
  const QString md5Base64 = QString::fromLatin1(md5Bytes.toBase64());
  const QString sha256 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
  const qint64 size = bytes.size();
  const QString id = clientLocalId(type, fileName, md5, sha256, size);
  auto fail = [&id](ImageSyncStage stage, const QString& code) { return ImageSyncFailure(stage, code, id); };

  const OrderedJson request{{"clientLocalId", id.toStdString()},
                            {"fileName", fileName.toStdString()},
                            {"md5", md5.toStdString()},
                            {"sha256", sha256.toStdString()},
                            {"sizeBytes", size},
                            {"contentType", type.toStdString()}};
  QString sessionId;
  // Both reasons for a retry share this counter. A bad grant followed by a 403 on the second round
  // therefore fails and does not start a third.
  for (int attempt = 1;; ++attempt) {
    auto prepare = imageSyncAtStage(ImageSyncStage::prepareRequest, m_calls.prepare(request));
    const Result<OrderedJson> answer = co_await std::move(prepare);
    // A reply with code 0 but no data also fails here, as "avatar_server_0".
    if (answer.code != 0 || !answer.data)
      throw fail(ImageSyncStage::prepareRequest, u"avatar_server_"_s + QString::number(answer.code));
    const OrderedJson& data = *answer.data;
    sessionId = text(data, "uploadSessionId").value_or(QString()).trimmed();
    // An answer may leave out clientLocalId, but one that names a different id is refused.
    if (text(data, "clientLocalId").value_or(id) != id || sessionId.isEmpty())
      throw fail(ImageSyncStage::prepareProtocol, u"invalid_avatar_prepare_response"_s);
    if (!data.contains("uploadRequired") || !data["uploadRequired"].is_boolean())
      throw fail(ImageSyncStage::prepareProtocol, u"avatar_upload_state_missing"_s);
    // The server needs no transfer, so the PUT is skipped; completion is still sent.
    if (!data["uploadRequired"].get<bool>()) break;
    QList<QPair<QString, QString>> headers;
    if (!validGrant(data, sessionId, type, md5Base64, m_calls.now(), headers)) {
      if (attempt == 1) continue;
      throw fail(ImageSyncStage::prepareProtocol, u"invalid_avatar_put_grant"_s);
    }
    std::optional<SignedImageUploadException> putFailure;
    try {
      // validGrant has already required uploadUrl, so the dereference always finds a value.
      auto put = m_calls.put(info.canonicalFilePath(), headers, *text(data, "uploadUrl"), {});
      co_await std::move(put);
    } catch (const SignedImageUploadException& e) {
      putFailure = e;
    }
    if (!putFailure) break;
    // A refused signature gets one fresh grant.
    if (putFailure->statusCode == 403 && attempt == 1) continue;
    throw ImageSyncFailure::fromCause(ImageSyncStage::putObject, u"avatar_put_failed"_s, *putFailure, id);
  }

  const OrderedJson completion{{"clientLocalId", id.toStdString()}, {"uploadSessionId", sessionId.toStdString()}};
  auto complete = imageSyncAtStage(ImageSyncStage::completeRequest, m_calls.complete(completion));
  const Result<UserInfo> done = co_await std::move(complete);
  // Plain http passes only when isSecureAddress accepts it. A reply with code 0 but no acceptable
  // avatar address is still a failure.
  const bool avatarOk =
      done.data && done.data->avatar &&
      (done.data->avatar->startsWith(u"https://"_s) ||
       (done.data->avatar->startsWith(u"http://"_s) && ImageUploadProtocol::isSecureAddress(*done.data->avatar)));
  if (done.code != 0 || !avatarOk)
    throw ImageSyncFailure(ImageSyncStage::completeRequest, u"avatar_server_"_s + QString::number(done.code));
  co_return *done.data;
}
