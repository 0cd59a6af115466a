#pragma once

#include "app/diagnostics/diagnostic_log_store.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// What a bundle would hold: file entries, events and bytes of the sanitized logs.
struct DiagnosticBundlePreview {
  qint64 fileCount = 0;
  qint64 eventCount = 0;
  qint64 byteCount = 0;
};

// Packs the diagnostic log into one ZIP for support: every stored line is checked and
// redacted again, so a bundle never holds more than the current rules allow.
class DiagnosticBundleExporter {
public:
  struct Settings {
    QString appVersion;
    qint64 buildNumber = 0;
    QString platform;
    QString operatingSystemVersion;
    // Makes an empty file of the given name in the private temporary folder.
    std::function<QString(const QString& name, const QString& suffix)> createTempFile;
  };

  // The logs as they leave: accepted lines per file, with counts and time range.
  struct SanitizedLogData {
    QList<QByteArray> files;
    qint64 eventCount = 0;
    qint64 invalidLineCount = 0;
    qint64 totalBytes = 0;
    std::optional<qint64> earliestUs;
    std::optional<qint64> latestUs;
  };

  static constexpr QLatin1String kFileNamePrefix{"savorlark_diagnostics_"};

  DiagnosticBundleExporter(const DiagnosticLogStore& store, Settings settings);

  // Writes the bundle and returns its path; throws when a log cannot be read or the
  // bundle cannot be written.
  [[nodiscard]] QString exportBundle() const;
  [[nodiscard]] DiagnosticBundlePreview preview() const;
  [[nodiscard]] SanitizedLogData readSanitizedLogs() const;

  // "logs/diagnostic-001.jsonl" for position 0.
  static QString entryName(int position);

private:
  const DiagnosticLogStore& m_store;
  Settings m_settings;
};
