#pragma once

#include <QString>
#include <QVariant>

#include <optional>

// Removes credentials, addresses, identifiers, personal data and user paths from every
// text before the diagnostic log writes, exports or reports it.
class DiagnosticLogRedactor {
public:
  static constexpr int kDefaultMaxLength = 24576;

  explicit DiagnosticLogRedactor(int maxLength = kDefaultMaxLength) : m_maxLength(maxLength) {}

  // The instance shared by the log, the logger, the exporter and the start-up report.
  static const DiagnosticLogRedactor& shared();

  [[nodiscard]] int maxLength() const { return m_maxLength; }

  // Absent gives the empty text; a longer result is cut and followed by "\n<truncated>".
  [[nodiscard]] QString redact(const QString& value) const;
  [[nodiscard]] QString redact(const std::optional<QString>& value) const;
  // Any value by its text form; an invalid or null variant counts as absent.
  [[nodiscard]] QString redact(const QVariant& value) const;

  // Lower case, characters outside [a-z0-9_.-] as "_", at most 48 characters.
  [[nodiscard]] static QString module(const QString& text);
  // The leading snake_case event name of a log message, or "unstructured_log".
  [[nodiscard]] static QString eventName(const QString& text);
  // One matched web address: scheme and host kept, path and query reduced to markers.
  [[nodiscard]] static QString redactUrl(const QString& match);

private:
  int m_maxLength;
};
