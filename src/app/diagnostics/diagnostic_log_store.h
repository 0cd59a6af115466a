#pragma once

#include "app/diagnostics/diagnostic_log_record.h"

#include <QFileInfo>
#include <QList>
#include <QString>

// The folder of diagnostic log files: appending with rotation, pruning by age and count,
// clearing, and the one-time format check through "state.json". Every call does its file
// work at once and throws FileSystemError on failure; the service serialises the calls.
class DiagnosticLogStore {
public:
  static constexpr qint64 kMaxActiveBytes = 524288;  // 512 KiB
  static constexpr int kMaxFiles = 4;                // the active file included
  static constexpr qint64 kMaxAgeSeconds = 1209600;  // 14 days, by last-modified time

  static constexpr QLatin1String kActiveFileName{"diagnostic-current.jsonl"};
  static constexpr QLatin1String kStateFileName{"state.json"};

  explicit DiagnosticLogStore(QString directory);

  [[nodiscard]] const QString& directory() const { return m_directory; }
  [[nodiscard]] QString activePath() const;

  // Creates the folder, checks the state file, prunes and creates the active file.
  void initialize();
  void append(const DiagnosticLogRecord& record);
  void prune();
  // Regular files (never links) directly in the folder ending in ".jsonl", oldest first.
  [[nodiscard]] QList<QFileInfo> logFiles() const;
  // Deletes every log file and leaves an empty active file; the state file stays.
  void clear();

private:
  void migrateIfNeeded();
  void rotate();
  void ensureActiveFile();
  void deleteLogFiles();

  QString m_directory;
};
