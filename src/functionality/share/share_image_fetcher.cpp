/*
 * Gets web pictures within limits of size and time and answers repeated requests from a cache
 * folder. fetch() normalizes the address, looks in the cache and only then uses the network,
 * storing what it receives. The two loader functions wrap fetch() in the form ShareDraw takes;
 * sharedLoader() also owns the fetcher and its network.
 */
#include "functionality/share/share_image_fetcher.h"

#include "base/file/app_file_manager.h"
#include "base/file/safe_file_writer.h"
#include "base/service/i_logger.h"
#include "data/info/web_address.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

using namespace Qt::StringLiterals;

namespace {
// Lets the loader's lambda, which is not a coroutine itself, return a finished task without bytes.
QCoro::Task<std::optional<QByteArray>> noBytes() { co_return std::nullopt; }
}  // namespace

ShareImageFetcher::ShareImageFetcher(QNetworkAccessManager* network, QString cacheFolder)
    : m_network(network), m_cacheFolder(std::move(cacheFolder)) {}

QString ShareImageFetcher::cachePath(const QString& address) const {
  // The address never becomes a path: the cache file is named by its digest.
  const QByteArray digest = QCryptographicHash::hash(address.toUtf8(), QCryptographicHash::Sha256).toHex();
  return m_cacheFolder + u'/' + QString::fromLatin1(digest);
}

QCoro::Task<std::optional<QByteArray>> ShareImageFetcher::fetch(QString address) {
  if (!WebAddress::isHttpImageUri(address) || !m_network) co_return std::nullopt;
  const QString url = WebAddress::normalizeHttpImageUri(address);
  // The normalized address is the key, so spellings that normalize alike share one cache file.
  const QString cached = cachePath(url);
  {
    QFile file(cached);
    // A cached file is used whatever its age.
    if (file.open(QIODevice::ReadOnly)) co_return file.readAll();
  }
  QNetworkRequest request{QUrl(url)};
  // Redirects are followed, but not from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  request.setTransferTimeout(static_cast<int>(m_timeout.count()));
  // The reply is released through the event loop, since it may still be delivering signals when
  // this scope ends.
  std::unique_ptr<QNetworkReply, void (*)(QNetworkReply*)> reply(m_network->get(request),
                                                                 [](QNetworkReply* r) { r->deleteLater(); });
  bool tooLarge = false;
  QNetworkReply* raw = reply.get();
  // The total is -1 while the length is unknown, so the received count is checked too. Aborting
  // finishes the reply, which resumes the wait below.
  QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [raw, &tooLarge](qint64 received, qint64 total) {
    if (received > kMaxBytes || total > kMaxBytes) {
      tooLarge = true;
      raw->abort();
    }
  });
  co_await qCoro(raw).waitForFinished();
  if (tooLarge || raw->error() != QNetworkReply::NoError) {
    ILogger::ifRegistered([&](ILogger& log) {
      log.error(u"load image error:"_s, tooLarge ? u"too large"_s : raw->errorString(), std::nullopt, false);
    });
    co_return std::nullopt;
  }
  const QByteArray bytes = raw->readAll();
  // Checks the final size as well, and keeps an empty answer out of the cache.
  if (bytes.isEmpty() || bytes.size() > kMaxBytes) co_return std::nullopt;
  try {
    AppFileManager::ensureDir(m_cacheFolder);
    SafeFileWriter::tryReplace(cached, bytes);
  } catch (const FileSystemError&) {
    // The cache is only a saving; the picture is still shared.
  }
  co_return bytes;
}

ShareImageLoader ShareImageFetcher::loader() {
  ShareImageLoader loader;
  loader.fetch = [this](QString address) { return fetch(std::move(address)); };
  return loader;
}

ShareImageLoader ShareImageFetcher::sharedLoader(std::function<QString()> cacheFolder) {
  // Members are destroyed in reverse order, so the fetcher goes before the network it uses.
  struct Held {
    std::unique_ptr<QNetworkAccessManager> network;
    std::unique_ptr<ShareImageFetcher> fetcher;
  };
  auto held = std::make_shared<Held>();
  ShareImageLoader loader;
  loader.fetch = [held, cacheFolder = std::move(cacheFolder)](QString address) {
    // While the folder is empty no fetcher is made and the next call asks again; once made, the
    // fetcher keeps its folder.
    if (!held->fetcher) {
      const QString folder = cacheFolder ? cacheFolder() : QString();
      if (folder.isEmpty()) return noBytes();
      held->network = std::make_unique<QNetworkAccessManager>();
      held->fetcher = std::make_unique<ShareImageFetcher>(held->network.get(), folder);
    }
    // The fetch runs on in the fetcher, which the loader keeps while any copy of it lives.
    return [](std::shared_ptr<Held> keep, QString address) -> QCoro::Task<std::optional<QByteArray>> {
      // The shared state and address arrive as parameters because those are kept in the
      // coroutine's frame, while captures would vanish with the temporary lambda.
      auto fetch = keep->fetcher->fetch(std::move(address));
      co_return co_await std::move(fetch);
    }(held, std::move(address));
  };
  return loader;
}
