/*
 * Hands out the registered session's next usn; with none registered it logs and throws
 * SessionStateError.
 */
#include "sync/usn_source.h"

#include "base/service/i_logger.h"

qint64 SyncUsn::next() {
  if (!IUsnSource::isRegistered()) {
    ILogger::ifRegistered([](ILogger& log) { log.error(QString::fromLatin1(kNoUserError)); });
    throw SessionStateError(kNoUserError);
  }
  return IUsnSource::instance()->nextUsn();
}
