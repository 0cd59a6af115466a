#include "app/session/sharing.h"

#include "app/session/session_parts.h"

Sharing::Sharing(SessionParts* session, QObject* parent) : QObject(parent), m_session(session) {}

QCoro::Task<void> Sharing::shareFile(QString path) const {
  if (!m_session) co_return;
  auto share = m_session->shareFile(path);
  co_await std::move(share);
}
