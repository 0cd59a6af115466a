#pragma once

#include <QQuickAsyncImageProvider>
#include <QString>

class QNetworkAccessManager;

// Serves "image://savorlark/<kind>/<path>": decodes on the thread pool, tints vector and
// asset pictures, fetches network pictures through one disk cache and reports local
// failures. Register with QQmlEngine::addImageProvider(kId, …).
class SavorlarkImageProvider : public QQuickAsyncImageProvider {
public:
  static constexpr const char* kId = "savorlark";
  // cacheDir: the disk cache of network pictures ("imageNetCache"); empty: no disk cache.
  explicit SavorlarkImageProvider(QString cacheDir = {});
  QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

private:
  QString m_cacheDir;
};
