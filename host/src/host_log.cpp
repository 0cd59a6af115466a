/*
 * Routes a host warning to one of two logs; the order of the && tests keeps the registry from
 * being asked off the main thread.
 */
#include "host_log.h"

#include "base/service/i_logger.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QThread>

namespace {
Q_LOGGING_CATEGORY(lcHost, "savorlark.host")
}  // namespace

void hostWarning(const QString& message) {
  const auto* app = QCoreApplication::instance();
  if (app && QThread::currentThread() == app->thread() && ILogger::isRegistered()) {
    ILogger::instance()->warning(message);
    return;
  }
  qCWarning(lcHost).noquote() << message;
}
