/*
 * Forwards sync requests to static entry points and keeps no state; requestIfChanged() starts one
 * only if isNeedSync() accepts the usn.
 */
#include "controller/sync_requests.h"

#include "controller/holder_context.h"
#include "data/db/storage_session.h"

void SyncRequests::request() const { HolderContext::startSync(); }

void SyncRequests::requestInBackground() const { IStorageSession::requestBackgroundSync(); }

void SyncRequests::requestIfChanged(qint64 usn) const {
  if (HolderContext::isNeedSync(usn)) HolderContext::startSync();
}
