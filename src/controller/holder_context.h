#pragma once

#include <QString>
#include <QStringList>

#include <exception>

class DaoFactory;
class RefreshHub;
class IAnalyticsRecorder;
class IHolderSettings;

// What every state holder of a session is built over: the data access objects of the
// session's database, the refresh hub, the analytics recorder and the settings. The next
// usn and the sync trigger come through IUsnSource and IStorageSession, as storage takes them.
struct HolderContext {
  DaoFactory& daos;
  RefreshHub& hub;
  IAnalyticsRecorder& analytics;
  IHolderSettings& settings;

  // Names each id on the hub, in order.
  void refresh(const QStringList& ids) const;
  // Starts an automatic sync without waiting for it.
  static void startSync();
  // Whether a record of this usn changed since the signed-in user's last sync.
  static bool isNeedSync(qint64 usn);
  // Logs a failure through the registered logger, with the error's text.
  static void logError(const QString& message, const std::exception& error);
  static void logError(const QString& message, const QString& error);
};
