/*
 * Forwards a file to the current session parts, holding them until the share ends.
 */
#include "app/session/sharing.h"

#include "app/session/session_parts.h"

QCoro::Task<void> Sharing::shareFile(QString path) const {
  const std::shared_ptr<SessionParts> session = SessionParts::instance();
  if (!session) co_return;
  auto share = session->shareFile(path);
  co_await std::move(share);
}
