#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

class DiagnosticLogService;

// The start-up steps that need no signed-in user, in their fixed order: the app's folders,
// the global key-value boxes with their object types, the diagnostic log (whose logger
// replaces the default one), the preference store with its one-time move of old keys, the
// App's own steps (window, language, release configuration), and the shared upload-record
// box. A repeated run (a retried start) skips what is done.
namespace NoAuthInit {
struct Options {
  QString versionName;
  qint64 buildNumber = 0;
  qint64 launchMs = 0;  // the process's launch time, the diagnostic log's launch session
  // Steps 6 to 8, run between the preference move and the upload-record box.
  std::function<QCoro::Task<void>()> afterPreferences;
  // Hands on the diagnostic log once this run has built it.
  std::function<void(std::shared_ptr<DiagnosticLogService>)> diagnosticsBuilt;
};
QCoro::Task<void> run(Options options);
}  // namespace NoAuthInit
