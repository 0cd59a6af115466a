#include "view/image/savorlark_image_provider.h"

#include "app/image/image_decode.h"
#include "app/image/image_load_failure.h"
#include "base/task/worker_pools.h"
#include "data/info/web_address.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickTextureFactory>
#include <QThreadStorage>
#include <QTimer>
#include <QSet>
#include <QUrl>
#include <QtConcurrent>

#include <memory>

using namespace Qt::StringLiterals;
using Type = MyImageInfo::ImageType;

// One network manager per thread that asks for pictures, sharing the one cache folder.
QNetworkAccessManager* SavorlarkImageProvider::networkFor(const QString& cacheDir) {
  static QThreadStorage<QNetworkAccessManager*> managers;
  if (!managers.hasLocalData()) {
    auto* nam = new QNetworkAccessManager;
    nam->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!cacheDir.isEmpty()) {
      auto* cache = new QNetworkDiskCache(nam);
      cache->setCacheDirectory(cacheDir);
      nam->setCache(cache);
    }
    managers.setLocalData(nam);
  }
  return managers.localData();
}

namespace {

// The pictures served as the error glyph, by kind and path.
struct Failures {
  QMutex lock;
  QSet<QString> keys;
};
Failures& failures() {
  static Failures* all = new Failures;  // never destroyed: pool threads may decode at exit
  return *all;
}
QString failureKey(const ImageDecode::Request& request) {
  return QString::number(static_cast<int>(request.type)) + u'/' + request.path;
}

class Response : public QQuickImageResponse {
public:
  QQuickTextureFactory* textureFactory() const override {
    return QQuickTextureFactory::textureFactoryForImage(m_image);
  }
  QString errorString() const override { return m_error; }

  void finishWith(const QImage& image, const QString& error) {
    m_image = image;
    m_error = error;
    Q_EMIT finished();
  }

  // Decodes on the pool and finishes back on this object's thread. A drawing with text is
  // decoded here, on the one thread that asks for pictures: Qt keeps the fonts a thread lays
  // text out in (faces, sizes, glyphs) for that thread alone, so on the pool every thread that
  // drew one kept a copy of its fonts.
  void decodeLocal(const ImageDecode::Request& request, QSize requested) {
    QPointer<Response> self(this);
    if (ImageDecode::drawsText(request)) {
      const QImage image = SavorlarkImageProvider::decodeLocalShown(request, requested);
      QMetaObject::invokeMethod(
          this, [self, image] {
            if (self) self->finishWith(image, {});
          },
          Qt::QueuedConnection);
      return;
    }
    WorkerPools::compute().start([self, request, requested] {
      const QImage image = SavorlarkImageProvider::decodeLocalShown(request, requested);
      QMetaObject::invokeMethod(self, [self, image] {
        if (self) self->finishWith(image, {});
      });
    });
  }

  void fetch(const ImageDecode::Request& request, QSize requested, const QString& cacheDir) {
    QNetworkRequest req{QUrl(request.path)};
    req.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    req.setTransferTimeout(ImageDecode::kDownloadTimeoutMs);
    QNetworkReply* reply = SavorlarkImageProvider::networkFor(cacheDir)->get(req);
    reply->setParent(this);
    // Pictures above the download limit are dropped before they fill memory.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply](qint64 received, qint64 total) {
      if (received > ImageDecode::kMaxDownloadBytes || total > ImageDecode::kMaxDownloadBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, request, requested] {
      reply->deleteLater();
      // An unreachable or refused picture shows the error glyph, like a local one; the image
      // item would otherwise log a warning for every card of an offline notebook.
      if (reply->error() != QNetworkReply::NoError) {
        SavorlarkImageProvider::noteServed(request, true);
        finishWith(ImageDecode::errorGlyph(requested, request.errorGround), {});
        return;
      }
      const QByteArray data = reply->readAll();
      QPointer<Response> self(this);
      WorkerPools::compute().start([self, data, request, requested] {
        ImageDecode::Result result;
        try {
          result = ImageDecode::decodeBytes(data, request, requested);
        } catch (const std::exception& e) {
          result.causeType = QString::fromUtf8(e.what());
        }
        SavorlarkImageProvider::noteServed(request, !result.causeType.isEmpty());
        const QImage image = result.causeType.isEmpty() ? ImageDecode::withCorners(result.image, request)
                                                        : ImageDecode::errorGlyph(requested, request.errorGround);
        QMetaObject::invokeMethod(self, [self, image] {
          if (self) self->finishWith(image, {});
        });
      });
    });
  }

private:
  QImage m_image;
  QString m_error;
};

}  // namespace

QImage SavorlarkImageProvider::decodeLocalShown(const ImageDecode::Request& request, QSize requested) {
  // An exception must not leave a pool thread (it would end the program): a decode whose
  // services are already gone, as at shutdown, shows the error glyph like any other failure.
  ImageDecode::Result result;
  try {
    result = ImageDecode::decodeLocal(request, requested);
  } catch (const std::exception& e) {
    result.causeType = QString::fromUtf8(e.what());
  }
  noteServed(request, !result.causeType.isEmpty());
  if (!result.causeType.isEmpty() && (request.type == Type::file || request.type == Type::cbFile)) {
    // The log and the monitoring hook live on the main thread.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [request, result] {
      ImageLoadFailureReporter::reportLocal(request.type == Type::file ? ImageLoadSource::file : ImageLoadSource::cbFile,
                                            request.path, result.resolvedFile, result.causeType);
    });
  } else if (!result.causeType.isEmpty() && request.type == Type::assets) {
    // A built-in picture that does not decode is the program's own fault, not the user's data.
    qWarning("Image.asset error: %s %s", qUtf8Printable(result.causeType), qUtf8Printable(request.path));
  }
  // The view shows the error glyph in the picture's place instead of failing.
  return result.causeType.isEmpty() ? ImageDecode::withCorners(result.image, request)
                                    : ImageDecode::errorGlyph(requested, request.errorGround);
}

SavorlarkImageProvider::SavorlarkImageProvider(std::function<QString()> cacheDir)
    : m_cacheDirSource(std::move(cacheDir)) {}

QString SavorlarkImageProvider::cacheDir() {
  {
    const QMutexLocker lock(&m_mutex);
    if (!m_cacheDir.isEmpty() || !m_cacheDirSource) return m_cacheDir;
  }
  // Asked outside the lock: the program's source waits for the main thread, which may itself be
  // here asking for a card's network cover, waiting for the lock.
  const QString dir = m_cacheDirSource();
  const QMutexLocker lock(&m_mutex);
  if (m_cacheDir.isEmpty()) m_cacheDir = dir;
  return m_cacheDir;
}

QQuickImageResponse* SavorlarkImageProvider::request(QQmlEngine* engine, const QString& source, QSize pixels) {
  const QString prefix = u"image://"_s + QString::fromLatin1(kId) + u'/';
  auto* provider =
      engine ? dynamic_cast<QQuickAsyncImageProvider*>(engine->imageProvider(QString::fromLatin1(kId))) : nullptr;
  if (!provider || !source.startsWith(prefix) || pixels.isEmpty()) return nullptr;
  return provider->requestImageResponse(source.mid(prefix.size()), pixels);
}

QImage SavorlarkImageProvider::pictureOf(QQuickImageResponse* response) {
  if (!response || !response->errorString().isEmpty()) return {};
  const std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
  return texture ? texture->image() : QImage();
}

void SavorlarkImageProvider::noteServed(const ImageDecode::Request& request, bool failed) {
  Failures& all = failures();
  const QMutexLocker lock(&all.lock);
  if (failed)
    all.keys.insert(failureKey(request));
  else if (!all.keys.isEmpty())
    all.keys.remove(failureKey(request));
}

namespace {
const QString& addressPrefix() {
  static const QString prefix = u"image://"_s + QString::fromLatin1(SavorlarkImageProvider::kId) + u'/';
  return prefix;
}
}  // namespace

bool SavorlarkImageProvider::failed(const QString& source) {
  if (!source.startsWith(addressPrefix())) return false;
  const std::optional<ImageDecode::Request> request = ImageDecode::parseId(source.mid(addressPrefix().size()));
  if (!request) return false;
  Failures& all = failures();
  const QMutexLocker lock(&all.lock);
  return all.keys.contains(failureKey(*request));
}

QString SavorlarkImageProvider::attempt(const QString& source, int attempt) {
  if (attempt <= 0 || !source.startsWith(addressPrefix())) return source;
  return source + (source.contains(u'?') ? u"&attempt="_s : u"?attempt="_s) + QString::number(attempt);
}

QQuickImageResponse* SavorlarkImageProvider::requestImageResponse(const QString& id, const QSize& requestedSize) {
  auto* response = new Response;
  const std::optional<ImageDecode::Request> request = ImageDecode::parseId(id);
  if (!request) {
    QMetaObject::invokeMethod(
        response, [response] { response->finishWith({}, u"bad picture address"_s); }, Qt::QueuedConnection);
  } else if (request->type == Type::net && !WebAddress::isHttpImageUri(request->path)) {
    QMetaObject::invokeMethod(
        response, [response] { response->finishWith({}, u"not an http address"_s); }, Qt::QueuedConnection);
  } else if (request->type == Type::net) {
    QMetaObject::invokeMethod(
        response, [response, r = *request, requestedSize, dir = cacheDir()] { response->fetch(r, requestedSize, dir); },
        Qt::QueuedConnection);
  } else {
    response->decodeLocal(*request, requestedSize);
  }
  return response;
}
