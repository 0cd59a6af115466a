#pragma once

#include "app/diagnostics/diagnostic_log_record.h"
#include "base/service/i_logger.h"

#include <QString>

#include <memory>
#include <optional>

class DiagnosticLogService;

// The prefix with which the signed request client logs a transport failure; such errors
// are written but not forwarded to crash monitoring.
inline constexpr QLatin1String kSignedRequestTransportFailurePrefix{"requestV2=>TransportError"};

// The program's logger: keeps only the event name of each message, picks the module from
// keywords, writes through the diagnostic log service and forwards errors to crash
// monitoring (LoggedErrorSink) when one is registered. Never throws to its callers.
class DiagnosticLogger : public ILogger {
public:
  explicit DiagnosticLogger(std::shared_ptr<DiagnosticLogService> service);

  void error(const QString& message, const std::optional<QString>& error = std::nullopt,
             const std::optional<QString>& stackTrace = std::nullopt, bool isUpload = true) override;
  void warning(const QString& message) override;
  void info(const QString& message) override;
  void verbose(const QString& message) override;
  void navigationLogWriter(const QString& text, bool isError = false) override;

  [[nodiscard]] static bool isHandledTransportFailure(const QString& message);
  // The first keyword of the lower-cased message decides; "app" when none matches.
  [[nodiscard]] static QString moduleFor(const QString& message);

private:
  void record(DiagnosticLogLevel level, const QString& message, const std::optional<QString>& error,
              const std::optional<QString>& stackTrace, const std::optional<QString>& module = std::nullopt);

  std::shared_ptr<DiagnosticLogService> m_service;
};

// Replaces the registered logger with a DiagnosticLogger for the service. Throws
// std::logic_error "Failed to replace the application logger" when the old one stays.
void installDiagnosticLogger(std::shared_ptr<DiagnosticLogService> service);
