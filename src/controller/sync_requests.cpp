#include "controller/sync_requests.h"

#include "controller/holder_context.h"

void SyncRequests::request() const { HolderContext::startSync(); }

void SyncRequests::requestIfChanged(qint64 usn) const {
  if (HolderContext::isNeedSync(usn)) HolderContext::startSync();
}
