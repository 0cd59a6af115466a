#pragma once

#include "functionality/share/share_draw.h"

#include <QByteArray>
#include <QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

// Fetches web pictures for share pictures and gallery shares (http and https only, bounded
// in size and time) and keeps them in a cache folder, so sharing the same picture again does
// not download it again.
class ShareImageFetcher {
public:
  static constexpr qint64 kMaxBytes = 20971520;

  ShareImageFetcher(QNetworkAccessManager* network, QString cacheFolder);

  // The picture's bytes; none for another scheme, a failed or too large download.
  QCoro::Task<std::optional<QByteArray>> fetch(QString address);
  // A loader for ShareDraw and the share manager that fetches through this object, which
  // must outlive it.
  ShareImageLoader loader();
  // The program's loader: one fetcher with a network of its own, made at the first fetch in
  // the folder `cacheFolder` names then (empty: the folders are not set yet, nothing is
  // fetched).
  static ShareImageLoader sharedLoader(std::function<QString()> cacheFolder);

  void setTimeout(std::chrono::milliseconds timeout) { m_timeout = timeout; }

private:
  [[nodiscard]] QString cachePath(const QString& address) const;

  QPointer<QNetworkAccessManager> m_network;
  QString m_cacheFolder;
  std::chrono::milliseconds m_timeout{15000};
};
