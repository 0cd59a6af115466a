#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>

// Hands a file to the system's share step: the pages' one way to it. Made once by the
// window's services and handed to pages as a typed input (`sharing: Sharing`); each call goes
// to the session parts in force at that moment (a test's stand-in included).
class Sharing : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // Completes when the share step has ended; throws what it threw; nothing without session
  // parts.
  QCoro::Task<void> shareFile(QString path) const;
};
