#include "base/file/storage_alerts.h"

#include <QCoreApplication>
#include <QThread>

void StorageAlerts::noteDiskFull() {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  if (QThread::currentThread() != app->thread()) {
    // The registry belongs to the main thread: ask it there.
    QMetaObject::invokeMethod(app, [] { noteDiskFull(); }, Qt::QueuedConnection);
    return;
  }
  if (isRegistered()) Q_EMIT instance()->diskFull();
}
