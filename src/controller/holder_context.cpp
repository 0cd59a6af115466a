/*
 * Passes the holders' shared side effects on to the refresh hub, the storage session and the
 * registered logger, and keeps no state of its own.
 */
#include "controller/holder_context.h"

#include "base/service/i_logger.h"
#include "base/service/refresh_hub.h"
#include "data/db/storage_session.h"

void HolderContext::refresh(const QStringList& ids) const {
  for (const auto& id : ids) hub.refresh(id);
}

void HolderContext::startSync() { IStorageSession::requestAutoSync(); }
// The comparison is strict: with a last synced usn of 12, 13 gives true and 12 gives false.
bool HolderContext::isNeedSync(qint64 usn) { return IStorageSession::currentLastSyncUsn() < usn; }

void HolderContext::logError(const QString& message, const std::exception& error) {
  logError(message, QString::fromUtf8(error.what()));
}

void HolderContext::logError(const QString& message, const QString& error) {
  ILogger::ifRegistered([&](ILogger& logger) { logger.error(message, error, std::nullopt); });
}
