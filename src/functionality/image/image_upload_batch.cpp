/*
 * Uploads the pictures of a sync pass by signed PUT requests and leaves the entries with their
 * final addresses. run() admits one batch at a time and hands it to runOnce(), which checks the
 * files and asks the server for grants in prepare(), sends the files in putAll() and has the
 * server confirm them in complete(). The entry list carries the state between these steps: first
 * the grant, then objectUploaded, then the url. Entries with the same clientLocalId share one
 * upload and one address. Failures travel as ImageSyncFailure with a stage, a code and a redacted
 * cause, and an expired signature repeats prepare() and putAll() once.
 */
#include "functionality/image/image_upload_batch.h"

#include "app/diagnostics/diagnostic_log_redactor.h"
#include "base/file/app_file_manager.h"
#include "data/net/net_request.h"
#include "image_compression/compression_exceptions.h"
#include "image_compression/image_file_validator.h"
#include "image_compression/local_image_reference_replacer.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <cxxabi.h>
#include <system_error>
#include <typeinfo>

#if __has_include(<execinfo.h>)
#include <execinfo.h>
// Set only where the header exists; elsewhere currentStackTrace() returns an empty text and
// readableFrame() is not built.
#define SAVORLARK_HAS_BACKTRACE 1
#endif

using namespace Qt::StringLiterals;

QString imageSyncStageName(ImageSyncStage stage) {
  switch (stage) {
  case ImageSyncStage::sourceScan: return u"sourceScan"_s;
  case ImageSyncStage::compressionPrepare: return u"compressionPrepare"_s;
  case ImageSyncStage::compressionResolve: return u"compressionResolve"_s;
  case ImageSyncStage::prepareRequest: return u"prepareRequest"_s;
  case ImageSyncStage::prepareProtocol: return u"prepareProtocol"_s;
  case ImageSyncStage::putObject: return u"putObject"_s;
  case ImageSyncStage::completeRequest: return u"completeRequest"_s;
  case ImageSyncStage::completeProtocol: return u"completeProtocol"_s;
  case ImageSyncStage::businessReplace: return u"businessReplace"_s;
  case ImageSyncStage::unknown: break;
  }
  return u"unknown"_s;
}

namespace {
// The first match wins, so the specific types are tested before the general std::logic_error. The
// names end up in logs as causeType, and as the failure code when imageCompressionFailureCode
// finds nothing better.
QString typeName(const std::exception& e) {
  if (const auto* c = dynamic_cast<const ImageCompressionException*>(&e)) return c->typeName();
  if (dynamic_cast<const ImageUploadFormatError*>(&e)) return u"FormatException"_s;
  if (dynamic_cast<const SignedImageUploadException*>(&e)) return u"SignedImageUploadException"_s;
  if (dynamic_cast<const ImageSyncFailure*>(&e)) return u"ImageSyncFailure"_s;
  if (dynamic_cast<const FileSystemError*>(&e) || dynamic_cast<const std::system_error*>(&e))
    return u"FileSystemException"_s;
  if (dynamic_cast<const NetTransportError*>(&e)) return QString::fromLatin1(NetTransportError::kTypeName);
  if (dynamic_cast<const std::logic_error*>(&e)) return u"StateError"_s;
  return u"Exception"_s;
}

// The operating-system error of a file-system failure, when it says one.
std::optional<int> osErrorOf(const std::exception& e) {
  if (const auto* fs = dynamic_cast<const FileSystemError*>(&e)) return fs->osErrorCode();
  if (const auto* sys = dynamic_cast<const std::system_error*>(&e)) {
    const auto& category = sys->code().category();
    // Only these two categories number their errors as the operating system or errno does; a value
    // of another category would be misread as an OS error.
    if (category == std::system_category() || category == std::generic_category()) return sys->code().value();
  }
  return std::nullopt;
}

#ifdef SAVORLARK_HAS_BACKTRACE
// "module(symbol+0x10) [0x...]" with the symbol demangled and the module's folder dropped.
QString readableFrame(const char* line) {
  QString text = QString::fromLocal8Bit(line);
  const qsizetype open = text.indexOf(u'(');
  const qsizetype plus = text.indexOf(u'+', open);
  // Needs at least one character between "(" and "+". A frame such as "lib.so(+0x10)" has no
  // symbol and keeps its text.
  if (open >= 0 && plus > open + 1) {
    const QByteArray mangled = text.mid(open + 1, plus - open - 1).toLocal8Bit();
    int status = -1;
    char* plain = abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status);
    if (status == 0 && plain) text = text.left(open + 1) + QString::fromLocal8Bit(plain) + text.mid(plus);
    // The demangler allocates its result with malloc, so it is released with free; after a failure
    // the pointer is null, which free accepts.
    std::free(plain);
  }
  // The search runs backwards from the parenthesis, so a slash inside the demangled symbol, as in
  // "operator/", is not taken for a folder separator. Without a parenthesis it starts at the end
  // of the text.
  const qsizetype slash = text.lastIndexOf(u'/', open < 0 ? -1 : open);
  return slash >= 0 ? text.mid(slash + 1) : text;
}
#endif

// Runs a step; any error that is not already a sync failure becomes one of this stage.
template <typename Fn> QCoro::Task<void> staged(ImageSyncStage stage, Fn fn) {
  auto task = imageSyncAtStage(stage, fn());
  co_await std::move(task);
}

// True when the instant lies strictly before the time in the text. A missing or unparsable text
// gives false, so putAll() treats a grant without a usable expiry as expired.
bool parseTimeBefore(const std::optional<QString>& text, const QDateTime& instant) {
  if (!text) return false;
  QDateTime t = QDateTime::fromString(text->trimmed(), Qt::ISODateWithMs);
  if (!t.isValid()) return false;
  return instant < t;
}
}  // namespace

QString currentStackTrace() {
#ifdef SAVORLARK_HAS_BACKTRACE
  void* frames[48];
  const int count = backtrace(frames, 48);
  char** lines = backtrace_symbols(frames, count);
  if (!lines) return {};
  QStringList out;
  // Frame 0 is this function itself and is left out; the numbering still starts at #0. At most 47
  // frames remain of the 48 collected.
  for (int i = 1; i < count; ++i) out << u'#' + QString::number(i - 1) + u' ' + readableFrame(lines[i]);
  // backtrace_symbols returns a single allocated block that also holds the strings, so only the
  // array is freed, and only after the last line was read.
  std::free(lines);
  return out.join(u'\n');
#else
  return {};
#endif
}

// Picks the most telling text for the type of the cause, then redacts and shortens it, since the
// result goes into log descriptions. A FileSystemError without a message falls through to the
// later cases.
QString imageSyncSafeCauseMessage(const std::exception& cause) {
  QString text;
  if (const auto* fs = dynamic_cast<const FileSystemError*>(&cause); fs && fs->message())
    text = *fs->message();
  else if (const auto* sys = dynamic_cast<const std::system_error*>(&cause))
    text = QString::fromStdString(sys->code().message());
  else if (const auto* compression = dynamic_cast<const ImageCompressionException*>(&cause))
    text = compression->toString();
  else if (const auto* format = dynamic_cast<const ImageUploadFormatError*>(&cause))
    text = format->message();
  else
    text = QString::fromUtf8(cause.what());
  text = DiagnosticLogRedactor(2048).redact(text);
  static const QRegularExpression address(u"https?://[^\\s<>\"']*"_s, QRegularExpression::CaseInsensitiveOption);
  // The slash must not follow a letter or digit, so "image/png" stays readable while a path after
  // a space or a colon is matched.
  static const QRegularExpression path(u"(?<![A-Za-z0-9])/[^\\s<>\"']+"_s);
  // Addresses have to go first. The path pattern would match from the "//" after "https:" and
  // leave a broken remainder that the address pattern no longer recognizes.
  text.replace(address, u"<url:redacted>"_s);
  text.replace(path, u"<path:redacted>"_s);
  constexpr qsizetype kMax = 512;
  // Cutting comes after redaction, so no address or path is split before the patterns see it. The
  // marker is added on top of the 512 characters.
  if (text.size() > kMax) text = text.left(kMax) + u"<truncated>"_s;
  return text;
}

// An answer from the server outranks the Qt error: a 403 also sets an error on the reply, but is
// reported as "badResponse" and told apart by its status. "receiveTimeout" and "connectionError"
// are kinds that imageSyncUserMessageKey maps to the network text.
QString networkFailureKind(int networkError, bool answered) {
  if (answered) return u"badResponse"_s;
  switch (QNetworkReply::NetworkError(networkError)) {
  // The transfer time-out of a request aborts it; this program cancels requests no other way.
  case QNetworkReply::TimeoutError:
  case QNetworkReply::OperationCanceledError: return u"receiveTimeout"_s;
  case QNetworkReply::ConnectionRefusedError:
  case QNetworkReply::HostNotFoundError:
  case QNetworkReply::RemoteHostClosedError:
  case QNetworkReply::TemporaryNetworkFailureError:
  case QNetworkReply::NetworkSessionFailedError:
  case QNetworkReply::UnknownNetworkError: return u"connectionError"_s;
  default: return u"unknown"_s;
  }
}

// The base class is initialized before the members, so its text can still read code_ before that
// is moved away. The stack trace is taken here, where the failure is created; fromCause may
// replace it with an earlier one.
ImageSyncFailure::ImageSyncFailure(ImageSyncStage stage_, QString code_, std::optional<QString> clientLocalId_,
                                   std::optional<QString> taskId_, std::optional<QString> taskStatus_)
    : std::runtime_error(QString(u"image sync failed: "_s + imageSyncStageName(stage_) + u'/' + code_).toStdString()),
      stage(stage_),
      code(std::move(code_)),
      clientLocalId(std::move(clientLocalId_)),
      taskId(std::move(taskId_)),
      taskStatus(std::move(taskStatus_)),
      stackTrace(currentStackTrace()) {}

// Builds a failure from a caught error in one of three ways. A signed upload error brings its own
// status, kind and cause type; a transport error gives kind and status; anything else gives an OS
// error code, if it has one, and a redacted message.
ImageSyncFailure ImageSyncFailure::fromCause(ImageSyncStage stage, QString code, const std::exception& cause,
                                             std::optional<QString> clientLocalId, std::optional<QString> taskId,
                                             std::optional<QString> taskStatus) {
  ImageSyncFailure failure(stage, std::move(code), std::move(clientLocalId), std::move(taskId), std::move(taskStatus));
  if (const auto* signedFailure = dynamic_cast<const SignedImageUploadException*>(&cause)) {
    failure.httpStatus = signedFailure->statusCode;
    if (!signedFailure->networkType.isEmpty()) failure.networkType = signedFailure->networkType;
    failure.causeType = signedFailure->causeType.isEmpty() ? typeName(cause) : signedFailure->causeType;
    // The upload's own trace points to where the request failed, while the one captured above only
    // shows this conversion.
    if (!signedFailure->stackTrace.isEmpty()) failure.stackTrace = signedFailure->stackTrace;
    return failure;
  }
  failure.causeType = typeName(cause);
  if (const auto* http = dynamic_cast<const NetTransportError*>(&cause)) {
    // An HTTP failure's message may hold the address: its kind and status say enough.
    failure.networkType = networkFailureKind(http->networkError(), http->status() > 0);
    if (http->status() > 0) failure.httpStatus = http->status();
    return failure;
  }
  failure.osErrorCode = osErrorOf(cause);
  failure.causeMessage = imageSyncSafeCauseMessage(cause);
  return failure;
}

// The two rethrown types keep their identity: a sync failure holds the stage where it was first
// noticed, and a session change must stay recognizable to callers. ImageSyncFailure is itself a
// std::exception, so its handler has to come before the general one.
void rethrowAtStage(const std::exception_ptr& error, ImageSyncStage stage) {
  try {
    std::rethrow_exception(error);
  } catch (const ImageSyncFailure&) {
    throw;
  } catch (const ImageRepairChanged&) {
    throw;
  } catch (const std::exception& e) {
    throw ImageSyncFailure::fromCause(stage, imageCompressionFailureCode(e), e);
  }
}

// Describes the source picture, not the prepared upload file. Without an asset the md5 is empty
// and the size reads "0.0"; 1572864 bytes read "1.5".
QString ImageUploadEntry::toString() const {
  const CompressionUploadFileMeta source = asset ? asset->sourceMeta : CompressionUploadFileMeta{};
  QString size = QString::number(double(source.sizeBytes) / 1024 / 1024, 'g', QLocale::FloatingPointShortest);
  // A whole number of MiB still reads as a real number ("2.0").
  if (!size.contains(u'.') && !size.contains(u'e')) size += u".0"_s;
  return u"WaitUploadImageInfo{md5Text: "_s + source.md5 + u", url: "_s + url.value_or(u"null"_s) + u", fileName: "_s +
         fileName + u", filePath: "_s + filePath + u", size: "_s + size + u'}';
}

QDebug operator<<(QDebug debug, const ImageUploadEntry& entry) {
  QDebugStateSaver saver(debug);
  debug.noquote() << entry.toString();
  return debug;
}

QString imageSyncTypeName(const std::exception& error) { return typeName(error); }

// Prefers the code an invalid-input error carries, then its errorCode(). For types without a code
// the type name is used, so a failure code can also read "StateError".
QString imageCompressionFailureCode(const std::exception& error) {
  if (const auto* invalid = dynamic_cast<const InvalidInputImageException*>(&error))
    return invalid->code().value_or(invalid->errorCode());
  if (dynamic_cast<const UnsupportedImageFormatException*>(&error)) return u"unsupported_image_format"_s;
  return typeName(error);
}

// Keeps only scheme, host and path. A signed address carries its signature in the query, and this
// target is put into exceptions.
QString HttpSignedImageObjectUploader::safeTarget(const QString& address) {
  const QUrl url(address);
  if (!url.isValid() || url.host().isEmpty()) return u"invalid-url"_s;
  return url.scheme() + u"://"_s + url.host() + url.path();
}

// Sends one file and returns only for a 2xx status. A missing or empty file raises
// std::logic_error; a file that cannot be opened, a request without an answer and any other status
// raise SignedImageUploadException. The arguments are taken by value because they must live on
// while the coroutine is suspended.
QCoro::Task<void> HttpSignedImageObjectUploader::put(QString file, QList<QPair<QString, QString>> headers,
                                                     QString address, Progress progress) {
  const QFileInfo info(file);
  if (!info.isFile()) throw std::logic_error("Signed image upload source does not exist.");
  if (info.size() <= 0) throw std::logic_error("Signed image upload source is empty.");
  const QString target = safeTarget(address);
  auto body = std::make_unique<QFile>(file);
  if (!body->open(QIODevice::ReadOnly))
    throw SignedImageUploadException(std::nullopt, target, u"unknown"_s, u"FileSystemException"_s);
  QNetworkRequest request{QUrl(address)};
  for (const auto& [name, value] : headers) request.setRawHeader(name.toUtf8(), value.toUtf8());
  // Set after the granted headers, so the real file size replaces a content-length among them.
  request.setRawHeader("content-length", QByteArray::number(info.size()));
  // A redirect is not followed; its 3xx status lies outside 200 to 299 and so ends as a failure.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  // The value is in milliseconds: after 5 minutes without any transfer Qt aborts the request,
  // which networkFailureKind reports as "receiveTimeout".
  request.setTransferTimeout(300000);
  QNetworkAccessManager manager;
  // The reply reads from the file while sending and does not own it. The file is declared before
  // the manager, so it is destroyed after the manager and its replies.
  QPointer<QNetworkReply> reply = manager.put(request, body.get());
  if (progress) QObject::connect(reply.data(), &QNetworkReply::uploadProgress, reply.data(), progress);
  co_await qCoro(reply.data()).waitForFinished();
  const QVariant statusValue = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  const std::optional<int> status = statusValue.isValid() ? std::optional<int>(statusValue.toInt()) : std::nullopt;
  const auto error = reply->error();
  reply->deleteLater();
  const bool ok = status && *status >= 200 && *status < 300;
  if (ok) co_return;
  throw SignedImageUploadException(status, target, networkFailureKind(int(error), status.has_value()),
                                   u"DioException"_s);
}

// put and now get defaults when left empty; prepare and complete get none, so the caller has to
// supply them.
ImageUploadBatchCoordinator::ImageUploadBatchCoordinator(Calls calls) : m_calls(std::move(calls)) {
  if (!m_calls.put) m_calls.put = HttpSignedImageObjectUploader::put;
  if (!m_calls.now) m_calls.now = [] { return QDateTime::currentDateTimeUtc(); };
}

void ImageUploadBatchCoordinator::report(const ImageUploadProgress& progress) const {
  // Progress that arrives outside a run is dropped, so a late upload callback cannot reach a sink
  // of a finished batch.
  if (m_running && m_sink) m_sink(progress);
}
void ImageUploadBatchCoordinator::check() const {
  if (m_check) m_check();
}

// Entries are changed in place, so the list must outlive the returned task. A second call during a
// run throws before it touches the sink or check of the first.
QCoro::Task<void> ImageUploadBatchCoordinator::run(QList<ImageUploadEntry>& entries,
                                                   std::function<void(const ImageUploadProgress&)> sink,
                                                   std::function<void()> sessionCheck) {
  if (m_running) throw std::logic_error("Image upload already running");
  m_running = true;
  m_sink = std::move(sink);
  m_check = std::move(sessionCheck);
  std::exception_ptr failure;
  try {
    auto task = runOnce(entries);
    co_await std::move(task);
  } catch (...) {
    // Running flag and callbacks are cleared before the failure leaves, so the coordinator can
    // take a new batch after an error.
    m_running = false;
    m_sink = {};
    m_check = {};
    failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  m_running = false;
  m_sink = {};
  m_check = {};
}

// Returns the index of the first entry for each id: ids a, b, a give 0 and 1. A missing or blank
// id fails the whole batch, because answers are matched to entries by id. Ids are compared
// untrimmed.
QList<int> ImageUploadBatchCoordinator::uniqueIndexes(const QList<ImageUploadEntry>& entries) const {
  QList<int> result;
  QSet<QString> seen;
  for (int i = 0; i < entries.size(); ++i) {
    const auto& id = entries[i].clientLocalId;
    if (!id || id->trimmed().isEmpty())
      throw ImageSyncFailure(ImageSyncStage::prepareProtocol, u"missing_client_local_id"_s);
    if (seen.contains(*id)) continue;
    seen.insert(*id);
    result << i;
  }
  return result;
}

// Repeats prepare() and putAll() at most once. If the second of two files meets an expired
// signature, retrying becomes true and prepare() asks again for both; the first file is sent again
// only if the server still requires it. complete() runs after the loop, so its failures are not
// repeated here.
QCoro::Task<void> ImageUploadBatchCoordinator::runOnce(QList<ImageUploadEntry>& entries) {
  if (entries.isEmpty()) co_return;
  bool retrying = false;
  for (;;) {
    std::exception_ptr failure;
    try {
      check();
      auto prepared = staged(ImageSyncStage::prepareRequest, [&] { return prepare(entries); });
      co_await std::move(prepared);
      auto put = staged(ImageSyncStage::putObject, [&] { return putAll(entries, retrying); });
      co_await std::move(put);
      check();
      break;
    } catch (const ImageSyncFailure& expired) {
      // For a first expiry failure stays empty and the loop goes round again; any other code, or a
      // second expiry, is rethrown below.
      if (expired.code != u"signed_url_expired" || retrying) failure = std::current_exception();
    }
    if (failure) std::rethrow_exception(failure);
    // One fresh grant for the whole batch after an expired signature.
    retrying = true;
  }
  report({u"confirming"_s});
  auto completed = staged(ImageSyncStage::completeRequest, [&] { return complete(entries); });
  co_await std::move(completed);
}

// Dereferences the asset unchecked, so the caller has to make sure there is one, as prepare()
// does.
ImageResourceUploadItem ImageUploadBatchCoordinator::toImageResourceUploadItem(const ImageUploadEntry& entry) {
  ImageResourceUploadItem item = ImageResourceUploadItem::fromAsset(*entry.asset);
  item.clientLocalId = entry.clientLocalId;
  item.fileName = entry.fileName;
  return item;
}

// Content-MD5 carries the 16 digest bytes in base64, not as hex: 32 hex digits become 24
// characters. Any other input gives none, which matches no header.
std::optional<QString> ImageUploadBatchCoordinator::base64Md5(const QString& md5) {
  static const QRegularExpression hex(u"^[0-9a-fA-F]{32}$"_s);
  if (!hex.match(md5).hasMatch()) return std::nullopt;
  return QString::fromLatin1(QByteArray::fromHex(md5.toLatin1()).toBase64());
}

// Reads the file again and compares it with the metadata the server is told about. prepare() calls
// this before asking for grants and putAll() once more right before sending, since the file may
// change in between.
QCoro::Task<void> ImageUploadBatchCoordinator::validateUploadFile(const ImageUploadEntry& entry, ImageSyncStage stage) {
  const QString path =
      entry.asset && !entry.asset->uploadFilePath.isEmpty() ? entry.asset->uploadFilePath : entry.filePath;
  if (path.isEmpty() || !entry.asset) throw ImageSyncFailure(stage, u"missing_upload_metadata"_s, entry.clientLocalId);
  const CompressionUploadFileMeta& expected = entry.asset->uploadMeta;
  try {
    auto read = ImageFileValidator::read(path);
    const CompressionUploadFileMeta actual = co_await std::move(read);
    // A single difference is enough. The code "image_file_changed" begins with a prefix that
    // isLocalImageUnavailable looks for, so the user is pointed to the local picture and not to
    // the network.
    if (actual.sizeBytes != expected.sizeBytes || actual.sha256 != expected.sha256 || actual.md5 != expected.md5 ||
        actual.contentType != expected.contentType)
      throw InvalidInputImageException(u"Upload file changed after metadata was resolved."_s, u"image_file_changed"_s);
  } catch (const ImageCompressionException& e) {
    throw ImageSyncFailure::fromCause(stage, imageCompressionFailureCode(e), e, entry.clientLocalId,
                                      entry.asset->taskId, enumName(entry.asset->status));
  }
}

// Validates each distinct file, requests grants for all of them in one call, and writes the answer
// into the entries. Files are checked first, so a changed picture stops the batch before the
// server is asked.
QCoro::Task<void> ImageUploadBatchCoordinator::prepare(QList<ImageUploadEntry>& entries) {
  const QList<int> unique = uniqueIndexes(entries);
  const int n = static_cast<int>(unique.size());
  for (int i = 0; i < n; ++i) {
    check();
    report({u"validating"_s, i, n});
    auto validate = validateUploadFile(entries[unique[i]], ImageSyncStage::compressionResolve);
    co_await std::move(validate);
  }
  report({u"validating"_s, n, n});
  ImagePrepareUploadSendInfo send;
  QStringList ids;
  for (int index : unique) {
    const auto& entry = entries[index];
    if (!entry.asset || !entry.clientLocalId || entry.clientLocalId->isEmpty())
      throw ImageSyncFailure(ImageSyncStage::prepareProtocol, u"missing_upload_metadata"_s);
    send.items << toImageResourceUploadItem(entry);
    ids << *entry.clientLocalId;
  }
  if (send.items.isEmpty()) throw ImageSyncFailure(ImageSyncStage::prepareProtocol, u"missing_upload_metadata"_s);
  check();
  report({u"requesting"_s});
  auto call = m_calls.prepare(Json::parse(QJsonDocument(send.toJson()).toJson(QJsonDocument::Compact)));
  const Result<OrderedJson> answer = co_await std::move(call);
  // The session may have changed while the call was suspended, so this runs before the answer is
  // used; the checks after the other awaits serve the same purpose.
  check();
  // A code of 500 becomes "server_500"; imageSyncUserMessageKey recognizes the prefix and shows
  // the service error.
  if (answer.code != 0)
    throw ImageSyncFailure(ImageSyncStage::prepareRequest, u"server_"_s + QString::number(answer.code));
  QHash<QString, ImagePrepareUploadItem> items;
  try {
    std::optional<ImagePrepareUploadResult> result;
    if (answer.data && answer.data->is_object())
      result = ImagePrepareUploadResult::fromJson(
          QJsonDocument::fromJson(QByteArray::fromStdString(answer.data->dump())).object());
    else if (answer.data && !answer.data->is_null())
      throw ImageUploadFormatError(u"prepare response is not an object"_s);
    items = ImageUploadProtocol::validatePrepareResponse(ids, m_calls.now(), result);
  } catch (const ImageUploadFormatError& e) {
    // This exact message text decides whether runOnce() tries again: it becomes
    // "signed_url_expired", every other format error ends the batch.
    const QString code =
        e.message() == u"upload URL expires too soon" ? u"signed_url_expired"_s : u"invalid_prepare_response"_s;
    throw ImageSyncFailure::fromCause(ImageSyncStage::prepareProtocol, code, e);
  }
  // Goes through all entries, not just the unique ones, so duplicates receive the same grant or
  // address as the first entry with their id.
  for (auto& entry : entries) {
    const ImagePrepareUploadItem item = items.value(*entry.clientLocalId);
    if (item.uploadRequired.value_or(false)) {
      bool match = entry.asset.has_value() && item.uploadHeaders.has_value();
      if (match) {
        // Header names are lowercased and values trimmed before the comparison. Type and MD5 must
        // describe the upload file that was validated, because the grant's headers are sent
        // unchanged with the PUT.
        QHash<QString, QString> headers;
        for (const auto& [name, value] : *item.uploadHeaders) headers.insert(name.toLower(), value.trimmed());
        match = headers.value(u"content-type"_s) == entry.asset->uploadMeta.contentType &&
                std::optional<QString>(headers.value(u"content-md5"_s)) == base64Md5(entry.asset->uploadMeta.md5);
      }
      if (!match)
        throw ImageSyncFailure(ImageSyncStage::prepareProtocol, u"signed_header_mismatch"_s, entry.clientLocalId);
    }
    entry.uploadRequired = item.uploadRequired.value_or(false);
    entry.objectUploaded = false;
    // Either branch clears what the other one sets, so nothing from a previous attempt survives.
    // An entry to be uploaded has no url until complete() fills it, which lets missingUrl notice a
    // gap.
    if (entry.uploadRequired) {
      entry.url.reset();
      entry.uploadSessionId = item.uploadSessionId;
      entry.uploadUrl = item.uploadUrl;
      entry.uploadHeaders = item.uploadHeaders;
      entry.uploadUrlExpiresAt = item.uploadUrlExpiresAt;
    } else {
      entry.url = item.url;
      entry.uploadSessionId.reset();
      entry.uploadUrl.reset();
      entry.uploadHeaders.reset();
      entry.uploadUrlExpiresAt.reset();
    }
  }
}

// Sends the files one after another, one for each id that needs an upload. The first failure ends
// the loop and leaves the later files unsent.
QCoro::Task<void> ImageUploadBatchCoordinator::putAll(QList<ImageUploadEntry>& entries, bool retrying) {
  QList<int> todo;
  for (int index : uniqueIndexes(entries))
    if (entries[index].uploadRequired) todo << index;
  const int m = static_cast<int>(todo.size());
  int done = 0;
  for (int index : todo) {
    ImageUploadEntry& entry = entries[index];
    check();
    // Tested again for each file, because earlier uploads use up time. The address must stay valid
    // for longer than the margin counted from now; otherwise the code makes runOnce() fetch new
    // grants.
    if (!parseTimeBefore(entry.uploadUrlExpiresAt, m_calls.now().addSecs(ImageUploadProtocol::kUrlMarginSeconds)))
      throw ImageSyncFailure(ImageSyncStage::putObject, u"signed_url_expired"_s, entry.clientLocalId);
    const QString path =
        entry.asset && !entry.asset->uploadFilePath.isEmpty() ? entry.asset->uploadFilePath : entry.filePath;
    if (path.isEmpty() || !entry.uploadUrl || entry.uploadUrl->isEmpty() || !entry.uploadHeaders || !entry.asset)
      throw ImageSyncFailure(ImageSyncStage::putObject, u"incomplete_put_grant"_s, entry.clientLocalId);
    const qint64 size = entry.asset->uploadMeta.sizeBytes;
    auto validate = validateUploadFile(entry, ImageSyncStage::putObject);
    co_await std::move(validate);
    check();
    report({u"uploading"_s, done, m, 0, size, retrying});
    try {
      auto put = m_calls.put(path, *entry.uploadHeaders, *entry.uploadUrl,
                             [this, done, m, retrying](qint64 sent, qint64 total) {
                               report({u"uploading"_s, done, m, sent, total, retrying});
                             });
      co_await std::move(put);
    } catch (const SignedImageUploadException& e) {
      // Status 403 is taken as an expired signature and leads to the one retry; any other status,
      // or none, becomes "put_failed" and ends the batch.
      throw ImageSyncFailure::fromCause(ImageSyncStage::putObject,
                                        e.statusCode == 403 ? u"signed_url_expired"_s : u"put_failed"_s, e,
                                        entry.clientLocalId);
    }
    check();
    entry.objectUploaded = true;
    ++done;
    report({u"uploading"_s, done, m, size, size, retrying});
  }
}

// Confirms the uploaded objects and stores the addresses the server returns. Only the first entry
// of an id is examined, since a duplicate keeps objectUploaded false although its object was sent.
QCoro::Task<void> ImageUploadBatchCoordinator::complete(QList<ImageUploadEntry>& entries) {
  ImageCompleteUploadSendInfo send;
  QMap<QString, QString> sent;
  for (int index : uniqueIndexes(entries)) {
    const auto& entry = entries[index];
    if (!entry.uploadRequired) continue;
    if (!entry.objectUploaded || !entry.uploadSessionId || entry.uploadSessionId->isEmpty())
      throw ImageSyncFailure(ImageSyncStage::completeProtocol, u"object_not_uploaded"_s, entry.clientLocalId);
    send.items << ImageCompleteUploadItem{entry.clientLocalId, entry.uploadSessionId};
    sent.insert(*entry.clientLocalId, *entry.uploadSessionId);
  }
  auto missingUrl = [&entries] {
    return std::any_of(entries.begin(), entries.end(), [](const auto& e) { return !e.url || e.url->isEmpty(); });
  };
  // When the server already had every picture, no call is made; the addresses set by prepare()
  // only have to be present.
  if (send.items.isEmpty()) {
    if (missingUrl()) throw ImageSyncFailure(ImageSyncStage::completeProtocol, u"reuse_url_missing"_s);
    co_return;
  }
  auto call = m_calls.complete(Json::parse(QJsonDocument(send.toJson()).toJson(QJsonDocument::Compact)));
  const Result<OrderedJson> answer = co_await std::move(call);
  check();
  if (answer.code != 0)
    throw ImageSyncFailure(ImageSyncStage::completeRequest, u"server_"_s + QString::number(answer.code));
  QHash<QString, ImagePrepareUploadItem> items;
  try {
    std::optional<ImagePrepareUploadResult> result;
    // Unlike in prepare(), data of any other type reaches the validator as an empty result,
    // without an error of its own here.
    if (answer.data && answer.data->is_object())
      result = ImagePrepareUploadResult::fromJson(
          QJsonDocument::fromJson(QByteArray::fromStdString(answer.data->dump())).object());
    items = ImageUploadProtocol::validateCompleteResponse(sent, result);
  } catch (const ImageUploadFormatError& e) {
    throw ImageSyncFailure::fromCause(ImageSyncStage::completeProtocol, u"invalid_complete_response"_s, e);
  }
  // Duplicates get the address too, looked up by their id. Entries that needed no upload keep the
  // url from prepare().
  for (auto& entry : entries)
    if (entry.uploadRequired) entry.url = items.value(*entry.clientLocalId).url;
  if (missingUrl()) throw ImageSyncFailure(ImageSyncStage::completeProtocol, u"canonical_url_missing"_s);
}
