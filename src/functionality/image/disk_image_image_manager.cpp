/*
 * Brings pictures into the app's local picture store from the picker, a web address or an unpacked
 * recipe folder. The routes meet in importImageFile, which checks size and content, copies the
 * file under a new name, verifies the copy and queues it for compression. Callers get a reference
 * made of the local prefix and the name, not a file path, and nullopt when nothing was imported.
 * The routes differ mainly in the onReject callback, which decides whether an unreadable picture
 * shows a notice, is collected or is counted by the caller. The capped download at the end feeds
 * the web route through a temporary file.
 */
#include "functionality/image/disk_image_image_manager.h"

#include "base/file/app_file_manager.h"
#include "base/file/safe_file_writer.h"
#include "base/service/i_logger.h"
#include "controller/user_controller.h"
#include "data/info/user_info.h"
#include "data/net/net_request.h"
#include "functionality/image/image_util.h"
#include "image_compression/compression_exceptions.h"
#include "image_compression/image_compression_task_manager.h"
#include "image_compression/image_file_validator.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
// The stored extension of a validated picture; HEIF-family content is stored as "heic".
QString extensionOf(const QString& format) {
  // The extension follows the detected content, not the source's name: a JPEG called "a.png" is
  // stored as "jpg". An empty result makes importImageFile reject the picture.
  if (format == u"jpeg") return u"jpg"_s;
  if (format == u"png" || format == u"gif" || format == u"webp" || format == u"bmp" || format == u"heic") return format;
  return {};
}

void logError(const QString& message, const std::exception& e) {
  ILogger::ifRegistered([&](ILogger& log) { log.error(message, QString::fromUtf8(e.what())); });
}
}  // namespace

DiskImageImageManager::Ports DiskImageImageManager::Ports::defaults() {
  Ports hooks;
  hooks.enqueue = [](QString path) -> QCoro::Task<void> {
    auto task = ImageCompressionTaskManager::instance().enqueue(std::move(path));
    co_await std::move(task);
  };
  hooks.snackBar = [](const QString& text) {
    // Without a user controller the message is dropped.
    if (auto user = UserController::instance()) user->host().showSnackBar(text);
  };
  hooks.download = [](QString address, QString target) -> QCoro::Task<void> {
    auto task = downloadCapped(std::move(address), std::move(target), kMaxDownloadBytes);
    co_await std::move(task);
  };
  hooks.currentUid = &ImageUtil::signedInUid;
  return hooks;
}

// Empty hooks are filled in because they are called without a check, so a caller may supply only
// the ones it wants to replace. The picker has no default; both picking methods return nullopt
// without one.
DiskImageImageManager::DiskImageImageManager(Ports hooks) : m_hooks(std::move(hooks)) {
  const Ports fallback = Ports::defaults();
  if (!m_hooks.enqueue) m_hooks.enqueue = fallback.enqueue;
  if (!m_hooks.snackBar) m_hooks.snackBar = fallback.snackBar;
  if (!m_hooks.download) m_hooks.download = fallback.download;
  if (!m_hooks.currentUid) m_hooks.currentUid = fallback.currentUid;
}

QString DiskImageImageManager::unsupportedNotice() { return qtTrId("图片为空、损坏或当前设备无法读取，已跳过"); }
// The number is put in after translation, so a translated text must keep "%s". It is only display
// text: the limit itself is applied through ImageUtil::isFileTooLarge and has to be changed along
// with it.
QString DiskImageImageManager::tooLargeNotice() { return qtTrId("图片文件过大(最大%sMb)").replace(u"%s"_s, u"20.0"_s); }

void DiskImageImageManager::showUnsupported() const { m_hooks.snackBar(unsupportedNotice()); }

// True means "do not go on", not just "too large": a missing file also gives true, but shows no
// message.
bool DiskImageImageManager::isFileTooLargeAndShowSnackBar(const QString& file) const {
  if (!QFileInfo(file).isFile()) return true;
  if (!ImageUtil::isFileTooLarge(file)) return false;
  m_hooks.snackBar(tooLargeNotice());
  return true;
}

void DiskImageImageManager::logPickerError(const std::exception& e) const { logError(QString(), e); }

// Only the permission check and the pick run inside the session; the import starts after it has
// ended. Refused permission, a cancelled pick and a logged picker error all give nullopt.
QCoro::Task<std::optional<QString>> DiskImageImageManager::getSingleImage(ImageResType kind,
                                                                          std::optional<int> maxWidth,
                                                                          std::optional<int> maxHeight) {
  if (!m_hooks.picker) co_return std::nullopt;
  std::optional<QString> picked;
  std::exception_ptr failure;
  try {
    auto task =
        m_session.run<std::optional<QString>>([this, maxWidth, maxHeight]() -> QCoro::Task<std::optional<QString>> {
          if (!co_await getCatchPermissions()) co_return std::nullopt;
          // Without a given width the picker is asked for 1200; the height stays open unless the
          // caller sets it.
          auto pick = m_hooks.picker->pickImage(maxWidth.value_or(1200), maxHeight);
          co_return co_await std::move(pick);
        });
    auto result = co_await std::move(task);
    // There are two optionals here: the outer one is the session's, the inner one the picker's.
    // Either being empty leaves picked empty.
    if (result) picked = *result;
  } catch (const ImagePickerError& e) {
    // The message is compared word for word. A pick displaced by a newer one is expected, so it is
    // not logged.
    if (e.message() != u"Cancelled by a second request") logPickerError(e);
  } catch (const std::logic_error&) {
    // logic_error derives from std::exception, so this handler must stay above the general one,
    // which would log the error and report it as nothing picked.
    failure = std::current_exception();  // a programming error
  } catch (const std::exception& e) {
    logPickerError(e);
  }
  if (failure) std::rethrow_exception(failure);
  if (!picked) co_return std::nullopt;
  auto import = imageFileToLocalFile(*picked, kind);
  co_return co_await std::move(import);
}

// nullopt means no picker or no permission. An empty list means that nothing was picked, that a
// picker error was logged or that no file could be imported.
QCoro::Task<std::optional<QStringList>> DiskImageImageManager::getMultiImage(int limit, ImageResType kind) {
  if (!m_hooks.picker) co_return std::nullopt;
  bool refused = false;
  QStringList files;
  std::exception_ptr failure;
  try {
    auto task = m_session.run<QStringList>([this, limit, &refused]() -> QCoro::Task<QStringList> {
      if (!co_await getCatchPermissions()) {
        // An empty list alone could not tell refusal from an empty pick. The captured reference
        // stays valid because the task is awaited in this function.
        refused = true;
        co_return QStringList();
      }
      auto pick = m_hooks.picker->pickMultiImage(limit, 1200);
      co_return co_await std::move(pick);
    });
    auto result = co_await std::move(task);
    if (result) files = *result;
  } catch (const ImagePickerError& e) {
    if (e.message() != u"Cancelled by a second request") logPickerError(e);
  } catch (const std::logic_error&) {
    failure = std::current_exception();
  } catch (const std::exception& e) {
    logPickerError(e);
  }
  if (failure) std::rethrow_exception(failure);
  if (refused) co_return std::nullopt;
  bool rejected = false;
  QStringList references;
  for (const QString& file : std::as_const(files)) {
    // Unreadable files only set the flag, so five picks with two unreadable ones give three
    // references and a single notice. Files that are too large do not set it; importImageFile
    // reports each of those itself.
    auto import = importImageFile(file, kind, [&rejected] { rejected = true; });
    if (auto reference = co_await std::move(import)) references << *reference;
  }
  if (rejected) showUnsupported();
  co_return references;
}

QCoro::Task<std::optional<QString>> DiskImageImageManager::imageFileToLocalFile(QString file, ImageResType kind) {
  auto task = importImageFile(std::move(file), kind, [this] { showUnsupported(); });
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<QString>> DiskImageImageManager::downNetImageToLocal(QString address) {
  // Declared outside the try so that the handler can remove a partial download. It is still empty
  // if building the path failed.
  QString target;
  try {
    target = AppFileManager::instance().temporaryPath() + u'/' + ImageUtil::getImaName();
    auto task = m_hooks.download(address, target);
    co_await std::move(task);
  } catch (const std::exception& e) {
    logError(u"saveNetImage catch"_s, e);
    if (!target.isEmpty()) QFile::remove(target);
    co_return std::nullopt;
  }
  auto import = importImageFile(target, ImageResType::recipe, [this] { showUnsupported(); });
  std::optional<QString> reference;
  std::exception_ptr failure;
  try {
    reference = co_await std::move(import);
  } catch (...) {
    // The temporary file must go on this path too, so the exception is held until after the
    // removal and then rethrown.
    QFile::remove(target);
    failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  // The stored copy is what counts; the download is not kept in the temporary folder.
  QFile::remove(target);
  co_return reference;
}

// With no unpack folder, fileName is resolved as a reference to the local store. Otherwise it must
// be a plain file name before it is joined to the folder, so that it cannot point elsewhere.
QCoro::Task<std::optional<QString>> DiskImageImageManager::saveCookImage(QString unpackFolder, QString fileName,
                                                                         std::function<void()> onReject) {
  std::optional<QString> path;
  if (unpackFolder.isEmpty()) {
    path = PathExtension::cbLocalPath(fileName);
  } else if (PathExtension::isPlainFileName(fileName)) {
    path = unpackFolder + u'/' + fileName;
  }
  // A picture the file names but does not hold cannot be read: it is counted as such (the
  // import alone would take it for one too large and say nothing).
  if (!path || !QFileInfo(*path).isFile()) {
    if (onReject) onReject();
    co_return std::nullopt;
  }
  auto task = importImageFile(*path, ImageResType::recipe, std::move(onReject));
  co_return co_await std::move(task);
}

// onReject is called for content that cannot be read or stored, but not for a missing or oversized
// file, which ends at the first check. Only the two exception types caught below count as a bad
// picture; others reach the caller.
QCoro::Task<std::optional<QString>> DiskImageImageManager::importImageFile(QString file, ImageResType kind,
                                                                           std::function<void()> onReject) {
  auto reject = [&onReject] {
    if (onReject) onReject();
  };
  if (isFileTooLargeAndShowSnackBar(file)) co_return std::nullopt;
  CompressionUploadFileMeta meta;
  try {
    auto read = ImageFileValidator::read(file);
    meta = co_await std::move(read);
  } catch (const ImageCompressionException&) {
    reject();
    co_return std::nullopt;
  } catch (const FileSystemError&) {
    reject();
    co_return std::nullopt;
  }
  const QString extension = extensionOf(meta.format);
  if (extension.isEmpty()) {
    reject();
    co_return std::nullopt;
  }
  const QString name = ImageUtil::createImaName(kind, m_hooks.currentUid()) + u'.' + extension;
  const auto target = PathExtension::newLocalPath(name);
  if (!target) {
    reject();
    co_return std::nullopt;
  }
  // The reject lambda refers to this coroutine's onReject parameter, so the task has to be awaited
  // here and must not be handed on.
  auto copyTask = supported_image_file_detector::copyValidatedImageForImport(*target, reject, file, meta);
  const auto copy = co_await std::move(copyTask);
  if (!copy) co_return std::nullopt;
  // Compression is queued only for a copy that has been verified, never for the source file.
  auto enqueue = m_hooks.enqueue(*copy);
  co_await std::move(enqueue);
  co_return QString(PathExtension::kLocalPrefix.toString() + name);
}

namespace supported_image_file_detector {

void removeRejectedImageCopy(const QString& target) {
  if (QFileInfo::exists(target)) QFile::remove(target);
}

QCoro::Task<std::optional<QString>> copyValidatedImageForImport(QString target, std::function<void()> onReject,
                                                                QString source, CompressionUploadFileMeta sourceMeta) {
  auto reject = [&onReject] {
    if (onReject) onReject();
  };
  // This test stays outside the try: the cleanup at the end deletes target, which here would be
  // the source itself or a picture that was already stored.
  if (QFileInfo(source).absoluteFilePath() == QFileInfo(target).absoluteFilePath() || QFileInfo::exists(target)) {
    reject();
    co_return std::nullopt;
  }
  try {
    if (!QFile::copy(source, target)) throw FileSystemError("cannot copy " + source.toStdString());
    auto read = ImageFileValidator::read(target);
    const CompressionUploadFileMeta copyMeta = co_await std::move(read);
    // The copy is read again and compared with the hash from validation, so a source that changed
    // in between is not imported under the old result.
    if (copyMeta.sha256 != sourceMeta.sha256)
      throw InvalidInputImageException(u"Image changed during import."_s, u"invalid_input_image"_s);
    co_return target;
  } catch (const ImageCompressionException&) {
  } catch (const FileSystemError&) {
  }
  // Reached only through the two handlers above, since success has already returned.
  removeRejectedImageCopy(target);
  reject();
  co_return std::nullopt;
}

}  // namespace supported_image_file_detector

// Streams the body to a file and gives up once it exceeds maxBytes. Failures are thrown, and the
// target is committed only after the size, write and status checks have passed.
QCoro::Task<void> downloadCapped(QString address, QString target, qint64 maxBytes) {
  const QUrl url(address);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != u"http" && scheme != u"https")) throw NetTransportError("not an http(s) address", 0);
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  // Redirects may go from http to https but not from https back to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  // The 60 seconds limit a stall without any data, not the whole download.
  request.setTransferTimeout(60000);
  QPointer<QNetworkReply> reply = manager.get(request);
  SafeFileWriter file(target);
  if (!file.open()) {
    // The request is already running, so it is stopped and released before the writer's error is
    // thrown.
    reply->abort();
    reply->deleteLater();
    file.throwIfFailed();
  }
  qint64 received = 0;
  bool tooLarge = false;
  bool writeFailed = false;
  QObject::connect(reply.data(), &QNetworkReply::readyRead, reply.data(), [&] {
    // Once a limit or write error is noted, later data is ignored. The flags also keep the real
    // cause, because after abort the reply reports only a cancelled operation.
    if (tooLarge || writeFailed) return;
    const QByteArray chunk = reply->readAll();
    // The size is counted before writing: with a limit of 100 and 90 received, a chunk of 20 makes
    // 110 and is not written.
    received += chunk.size();
    if (received > maxBytes) {
      tooLarge = true;
      reply->abort();
      return;
    }
    if (!file.write(chunk)) {
      writeFailed = true;
      reply->abort();
    }
  });
  co_await qCoro(reply.data()).waitForFinished();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const auto error = reply->error();
  if (!tooLarge && !writeFailed && error == QNetworkReply::NoError) {
    // Data may still be buffered when the reply finishes, so the remainder is taken here under the
    // same limit.
    const QByteArray rest = reply->readAll();
    received += rest.size();
    if (received > maxBytes)
      tooLarge = true;
    else if (!file.write(rest))
      writeFailed = true;
  }
  reply->deleteLater();
  // The flags are tested before the reply's error; otherwise an abort made above would be reported
  // as a plain failed download.
  if (tooLarge) throw NetTransportError("download larger than the picture limit", status);
  if (writeFailed) file.throwIfFailed();
  if (error != QNetworkReply::NoError || status < 200 || status >= 300)
    throw NetTransportError("download failed", status);
  if (!file.commit()) file.throwIfFailed();
}
