#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

class SessionParts;

// Hands a file to the system's share step: the pages' one way to it. Made once by the
// window's services over the session's parts and handed to pages as a typed input
// (`sharing: Sharing`).
class Sharing : public QObject {
  Q_OBJECT
public:
  explicit Sharing(SessionParts* session, QObject* parent = nullptr);
  // Completes when the share step has ended; nothing without session parts.
  QCoro::Task<void> shareFile(QString path) const;

private:
  SessionParts* m_session;
};
