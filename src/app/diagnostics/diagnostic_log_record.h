#pragma once

#include "base/json/json_util.h"

#include <QString>

#include <optional>

// Severity of a diagnostic record, stored by its name.
enum class DiagnosticLogLevel { verbose, info, warning, error };

QString diagnosticLogLevelName(DiagnosticLogLevel level);
std::optional<DiagnosticLogLevel> diagnosticLogLevelFromName(const QString& name);

// The log's time form: UTC, milliseconds always, microseconds only when not zero
// ("2026-01-31T08:15:30.123Z", "2026-01-31T08:15:30.123456Z").
namespace DiagnosticTimestamp {
QString format(qint64 us);
// Reads an ISO-8601 date-time (with or without time, fraction and zone; no zone means
// local time; out-of-range fields roll over) into microseconds since the epoch.
std::optional<qint64> parse(const QString& text);
}  // namespace DiagnosticTimestamp

// One line of the diagnostic log. Texts are already redacted when a record is made.
struct DiagnosticLogRecord {
  static constexpr int kFormatVersion = 1;

  qint64 timestampUs = 0;
  DiagnosticLogLevel level = DiagnosticLogLevel::info;
  QString module;
  QString message;
  QString appVersion;
  qint64 buildNumber = 0;
  QString platform;
  QString launchId;
  std::optional<QString> errorType;
  std::optional<QString> error;
  std::optional<QString> stackTrace;

  [[nodiscard]] OrderedJson toJson() const;
  // The stored line: compact JSON and a line feed, UTF-8.
  [[nodiscard]] QByteArray toJsonLine() const;

  // Re-checks a stored line on its way out: the record of format 1 rebuilt with every
  // text cleaned again, or nothing when the value is not an acceptable record.
  static std::optional<OrderedJson> sanitizeJson(const OrderedJson& decoded);
};
