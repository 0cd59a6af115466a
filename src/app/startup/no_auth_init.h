#pragma once

#include <QCoroTask>
#include <QString>

// The start-up steps that need no signed-in user, in their fixed order: the app's folders,
// the global key-value boxes with their object types, the diagnostic log (whose logger
// replaces the default one), the preference store with its one-time move of old keys, and
// the shared upload-record box. A repeated run (a retried start) skips what is done.
namespace NoAuthInit {
struct Options {
  QString versionName;
  qint64 buildNumber = 0;
  qint64 launchMs = 0;  // the process's launch time, the diagnostic log's launch session
};
QCoro::Task<void> run(Options options);
// Start-up event line on standard error, prefixed "[savorlark.startup] ".
void reportEvent(const QString& event);
}  // namespace NoAuthInit
