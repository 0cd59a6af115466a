/*
 * Finds a picture's pixel size without decoding the picture itself. createImageSize picks the way
 * by the descriptor's type: stored files are read at once on the calling thread, while net
 * pictures go through fetchOnce, whose downloaded bytes sizeOfBytes measures. Both ways end in
 * nonEmpty, which decides what counts as a size. File failures surface as exceptions, net failures
 * as an error text that is logged after the last try.
 */
#include "view/image/image_size.h"

#include "app/image/image_decode.h"
#include "base/file/app_file_manager.h"
#include "data/info/web_address.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QCoroTimer>
#include <QImageReader>
#include <QMetaEnum>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <chrono>
#include <stdexcept>

using namespace Qt::StringLiterals;
using Type = MyImageInfo::ImageType;

namespace ImageSize {

namespace {

constexpr int kAttempts = 3;
constexpr int kRetryPauseMs = 100;

// An invalid size, such as the -1 x -1 a reader gives when it finds none, and 0 x 0 both become no
// value.
std::optional<QSize> nonEmpty(QSize size) {
  if (!size.isValid() || (size.width() <= 0 && size.height() <= 0)) return std::nullopt;
  return size;
}

std::optional<QSize> fileSize(const MyImageInfo& info) {
  // Read where the picture loader reads it: the user's pictures, or an opened recipe file's.
  const std::optional<QString> file = ImageDecode::localFileOf(info.type, info.path);
  if (!file) throw std::runtime_error("broken picture reference");
  QImageReader reader(*file);
  reader.setAutoTransform(true);
  const QSize size = reader.size();
  // Tells an unreadable file, which throws, from a readable one whose format reports no size,
  // which gives none.
  if (!reader.canRead()) throw std::runtime_error(reader.errorString().toStdString());
  return nonEmpty(size);
}

// One try; the error text when it failed.
QCoro::Task<std::pair<std::optional<QSize>, QString>> fetchOnce(QNetworkAccessManager* network, QUrl url) {
  QNetworkRequest request(url);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
  request.setTransferTimeout(ImageDecode::kDownloadTimeoutMs);
  // The manager owns the reply and may be destroyed during the wait below; the QPointer then turns
  // null instead of dangling.
  QPointer<QNetworkReply> reply = network->get(request);
  // Pictures above the download limit are dropped before they fill memory.
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
    if (received > ImageDecode::kMaxDownloadBytes || total > ImageDecode::kMaxDownloadBytes) reply->abort();
  });
  // The transfer timeout counts only time without progress, so a slow but steady download could
  // outlast it; this wait caps the whole request, one second above that timeout.
  auto finished =
      qCoro(reply.data()).waitForFinished(std::chrono::milliseconds(ImageDecode::kDownloadTimeoutMs + 1000));
  co_await std::move(finished);
  if (!reply) co_return std::pair{std::optional<QSize>(), u"the request went away"_s};
  // Deletion waits for the event loop, and nothing below suspends, so the reply stays usable until
  // the return.
  reply->deleteLater();
  if (!reply->isFinished()) {
    reply->abort();
    co_return std::pair{std::optional<QSize>(), u"timed out"_s};
  }
  if (reply->error() != QNetworkReply::NoError) co_return std::pair{std::optional<QSize>(), reply->errorString()};
  const std::optional<QSize> size = sizeOfBytes(reply->readAll());
  if (!size) co_return std::pair{std::optional<QSize>(), u"not a picture"_s};
  co_return std::pair{size, QString()};
}

}  // namespace

std::optional<QSize> sizeOfBytes(const QByteArray& data) {
  QBuffer buffer;
  buffer.setData(data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer);
  reader.setAutoTransform(true);
  return nonEmpty(reader.size());
}

// info is taken by value so that the coroutine keeps its own copy across the waits.
QCoro::Task<std::optional<QSize>> createImageSize(MyImageInfo info, QNetworkAccessManager* network) {
  if (info.type == Type::file || info.type == Type::cbFile) co_return fileSize(info);
  if (info.type != Type::net) {
    const QString kind = QString::fromLatin1(QMetaEnum::fromType<MyImageInfo::ImageType>().valueToKey(int(info.type)));
    // Only file and net pictures are measured: another kind here is a caller's mistake.
    qWarning("image type error: %s  imageName: %s", qUtf8Printable(kind), qUtf8Printable(info.path));
    co_return std::nullopt;
  }
  if (!WebAddress::isHttpImageUri(info.path)) {
    qWarning("Failed to load image: not an http address");
    co_return std::nullopt;
  }
  if (!network) co_return std::nullopt;
  QString error;
  // Any failure is tried again, even bytes that are no picture; pauses come before the second and
  // third tries only, 200 ms in all.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (attempt > 0) {
      QTimer pause;
      pause.setSingleShot(true);
      pause.start(kRetryPauseMs);
      auto waited = qCoro(pause).waitForTimeout();
      co_await std::move(waited);
    }
    auto fetched = fetchOnce(network, QUrl(info.path));
    const auto [size, failure] = co_await std::move(fetched);
    if (size) co_return size;
    error = failure;
  }
  qWarning("Failed to load image: %s", qUtf8Printable(error));
  co_return std::nullopt;
}

}  // namespace ImageSize
