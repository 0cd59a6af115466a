#pragma once

#include "app/image/image_decode.h"

#include <QMutex>
#include <QQuickAsyncImageProvider>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QQmlEngine;

// Serves "image://savorlark/<kind>/<path>": decodes on the thread pool, tints vector and
// asset pictures, fetches network pictures through one disk cache and reports local
// failures. Register with QQmlEngine::addImageProvider(kId, …).
class SavorlarkImageProvider : public QQuickAsyncImageProvider {
public:
  static constexpr const char* kId = "savorlark";
  // cacheDir: the folder of the network pictures' disk cache ("imageNetCache"), asked for
  // at the first network picture (the folders exist only after start-up); empty: no cache.
  explicit SavorlarkImageProvider(std::function<QString()> cacheDir = {});
  QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;
  // The calling thread's network manager for pictures, over the disk cache in cacheDir.
  static QNetworkAccessManager* networkFor(const QString& cacheDir);
  // A local picture (svg, assets, file, cbFile) as the provider serves it, on the calling
  // worker thread: decoded, or the error glyph on the request's ground when it cannot be
  // read, the failure reported to the log on the main thread.
  static QImage decodeLocalShown(const ImageDecode::Request& request, QSize requested);
  // Asks the engine's provider of this kind for a picture by its whole address
  // ("image://savorlark/…") at pixels, as an image item would; null when the engine has no such
  // provider, the address is not one of its or pixels is empty.
  static QQuickImageResponse* request(QQmlEngine* engine, const QString& source, QSize pixels);
  // The picture of a finished answer; null when it failed.
  static QImage pictureOf(QQuickImageResponse* response);
  // Whether the picture at this address ("image://savorlark/…") was served as the error glyph
  // the last time it was asked for, whatever its size or look: a view then offers to load it
  // again. Any thread.
  static bool failed(const QString& source);
  // The address asked for once more: the same picture, another entry of the image items' cache
  // (which keeps the glyph under the plain address).
  static QString attempt(const QString& source, int attempt);
  // Records how the picture of a request was served last; any thread.
  static void noteServed(const ImageDecode::Request& request, bool failed);

private:
  QString cacheDir();
  std::function<QString()> m_cacheDirSource;
  QString m_cacheDir;
  QMutex m_mutex;
};
