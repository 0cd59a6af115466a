#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <optional>

// The text report made when start-up fails, which the feedback page shares or copies.
struct StartupErrorReport {
  static constexpr int kRedactLimit = 24576;

  QString fileName;
  QString text;

  // The diagnostic log's redaction of a value (none gives ""), cut to maxLength.
  using Redact = std::function<QString(const std::optional<QString>& value, int maxLength)>;

  static StartupErrorReport fromException(qint64 launchSession, const QString& version, const QString& buildNumber,
                                          const std::exception& error, const std::optional<QString>& stackTrace,
                                          const Redact& redact);
  // The same for an error known only by its type name and text.
  static StartupErrorReport fromError(qint64 launchSession, const QString& version, const QString& buildNumber,
                                      const QString& errorType, const std::optional<QString>& errorText,
                                      const std::optional<QString>& stackTrace, const Redact& redact);
  // The running system as the report's platform line names it (kernel and distribution).
  static QString platformName();
  static QString platformVersion();
};
