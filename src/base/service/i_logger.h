#pragma once

#include "base/service/service_interface.h"

#include <QString>

#include <optional>

// The application logger.
class ILogger : public ServiceInterface<ILogger> {
public:
  virtual ~ILogger() = default;
  // isUpload lets the implementation forward the error to crash monitoring.
  virtual void error(const QString& message, const std::optional<QString>& error = std::nullopt,
                     const std::optional<QString>& stackTrace = std::nullopt, bool isUpload = true) = 0;
  virtual void warning(const QString& message) = 0;
  virtual void info(const QString& message) = 0;
  virtual void verbose(const QString& message) = 0;
  // Sink for the navigation and registry framework's own messages.
  virtual void navigationLogWriter(const QString& text, bool isError = false) = 0;

  // Calls fn with the logger only when one is registered; for code that may run before
  // the logger exists.
  template <typename Fn> static void ifRegistered(Fn&& fn) {
    if (isRegistered()) fn(*instance());
  }

  // Replaces any registered logger with this one and builds it at once. Throws
  // std::logic_error when the old registration cannot be removed.
  static void replaceWith(std::shared_ptr<ILogger> logger);
};

// Writes through Qt's message functions; the logger in force until the diagnostic log
// replaces it.
class ConsoleLogger : public ILogger {
public:
  void error(const QString& message, const std::optional<QString>& error, const std::optional<QString>& stackTrace,
             bool isUpload) override;
  void warning(const QString& message) override;
  void info(const QString& message) override;
  void verbose(const QString& message) override;
  void navigationLogWriter(const QString& text, bool isError) override;
};
