/*
 * Turns the program's log calls into diagnostic records and passes suitable errors on to
 * monitoring. The full message is used to choose a module, but only its event name is stored.
 * Recording comes first and doesn't depend on forwarding, which runs as a coroutine that nobody
 * waits for. Exceptions from either path end here; only installing the logger reports a failure.
 */
#include "app/diagnostics/diagnostic_logger.h"

#include "app/diagnostics/diagnostic_log_redactor.h"
#include "app/diagnostics/diagnostic_log_service.h"
#include "app/diagnostics/logged_error_sink.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// One row of the lookup table. Its order is its priority, so moving a row can change the module of
// existing messages.
struct ModuleKeyword {
  QStringView keyword;
  QStringView module;
};

// "qnam" is the usual short name of QNetworkAccessManager, the program's HTTP client.
constexpr ModuleKeyword kModuleKeywords[] = {
    {u"sync", u"sync"},          {u"purchase", u"purchase"}, {u"pay", u"purchase"}, {u"image", u"image"},
    {u"oss", u"image"},          {u"startup", u"startup"},   {u"init", u"startup"}, {u"sentry", u"monitoring"},
    {u"monitor", u"monitoring"}, {u"http", u"network"},      {u"qnam", u"network"}, {u"net", u"network"},
    {u"database", u"database"},  {u"sqlite", u"database"},
};

// Forwarding failures, immediate or later, never reach the caller of error().
QCoro::Task<void> forwardQuietly(QString eventName, std::optional<QString> error, std::optional<QString> stackTrace) {
  // The parameters are copies held by the coroutine, because error() returns while the sink may
  // still be working.
  try {
    auto sink = LoggedErrorSink::instance();
    auto task = sink->captureLoggedError(eventName, error, stackTrace);
    co_await task;
  } catch (...) {
  }
}

}  // namespace

DiagnosticLogger::DiagnosticLogger(std::shared_ptr<DiagnosticLogService> service) : m_service(std::move(service)) {}

// The comparison is case-sensitive and needs the original message, before it is reduced to an
// event name.
bool DiagnosticLogger::isHandledTransportFailure(const QString& message) {
  return message.startsWith(kSignedRequestTransportFailurePrefix);
}

// A keyword matches anywhere, even inside a longer word, and table order wins over position in the
// text: "http init failed" gives "startup", because the row for "init" stands before the one for
// "http".
QString DiagnosticLogger::moduleFor(const QString& message) {
  const QString lower = message.toLower();
  for (const auto& row : kModuleKeywords) {
    if (lower.contains(row.keyword)) return row.module.toString();
  }
  return u"app"_s;
}

void DiagnosticLogger::record(DiagnosticLogLevel level, const QString& message, const std::optional<QString>& error,
                              const std::optional<QString>& stackTrace, const std::optional<QString>& module) {
  try {
    // The error's type is not known here: the interface hands over its text only.
    std::optional<DiagnosticErrorDetail> detail;
    if (error) detail = DiagnosticErrorDetail{std::nullopt, *error};
    m_service->record(level, DiagnosticLogRedactor::eventName(message), module.value_or(moduleFor(message)), detail,
                      stackTrace);
  } catch (...) {
  }
}

// An error is recorded whatever isUpload says; the flag and the transport check stop only the
// forwarding. The returned task is dropped on purpose: a QCoro task starts at once and runs on
// without its handle.
void DiagnosticLogger::error(const QString& message, const std::optional<QString>& error,
                             const std::optional<QString>& stackTrace, bool isUpload) {
  record(DiagnosticLogLevel::error, message, error, stackTrace);
  if (!isUpload || isHandledTransportFailure(message)) return;
  try {
    if (LoggedErrorSink::isRegistered()) forwardQuietly(DiagnosticLogRedactor::eventName(message), error, stackTrace);
  } catch (...) {
  }
}

void DiagnosticLogger::warning(const QString& message) {
  record(DiagnosticLogLevel::warning, message, std::nullopt, std::nullopt);
}

void DiagnosticLogger::info(const QString& message) {
  record(DiagnosticLogLevel::info, message, std::nullopt, std::nullopt);
}

void DiagnosticLogger::verbose(const QString& message) {
  record(DiagnosticLogLevel::verbose, message, std::nullopt, std::nullopt);
}

// Navigation errors are recorded as warnings, so they don't take the forwarding path of error().
// The fixed module bypasses the keyword result.
void DiagnosticLogger::navigationLogWriter(const QString& text, bool isError) {
  record(isError ? DiagnosticLogLevel::warning : DiagnosticLogLevel::verbose, text, std::nullopt, std::nullopt,
         u"navigation"_s);
}

// Only std::logic_error is translated into the message below; other exceptions pass through
// unchanged.
void installDiagnosticLogger(std::shared_ptr<DiagnosticLogService> service) {
  try {
    ILogger::replaceWith(std::make_shared<DiagnosticLogger>(std::move(service)));
  } catch (const std::logic_error&) {
    throw std::logic_error("Failed to replace the application logger");
  }
}
