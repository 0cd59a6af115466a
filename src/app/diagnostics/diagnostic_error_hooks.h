#pragma once

#include <QString>
#include <QtMessageHandler>

#include <exception>
#include <memory>

class DiagnosticLogService;

// Turns errors that nothing caught into diagnostic records: Qt's critical and fatal
// messages and QML errors (through Qt's message handler), and errors that escaped a
// detached task (through UnhandledTaskError). The hooks they replace still run after them.
class DiagnosticErrorHooks {
public:
  static constexpr QLatin1String kFrameworkModule{"qt"};
  static constexpr QLatin1String kFrameworkEvent{"unhandled_qt_error"};
  static constexpr QLatin1String kPlatformModule{"cpp"};
  static constexpr QLatin1String kPlatformEvent{"unhandled_platform_error"};

  // Installing twice leaves the chain unchanged; a later service replaces the earlier.
  static void install(std::shared_ptr<DiagnosticLogService> service);
  // Puts the previous hooks back and forgets the service (tests and shutdown).
  static void uninstall();

  static void handleFrameworkMessage(QtMsgType type, const QMessageLogContext& context, const QString& message);
  static bool handlePlatformError(std::exception_ptr error, const QString& stackTrace);
};
