#pragma once

#include <QString>
#include <QVariantMap>

// The developer codes of the search box: conveniences for support, never an access check.
// The day-code commands are the day code followed by one of the suffixes. They are release
// settings (ReleaseConfiguration::searchDevCodes); these are the defaults.
struct SearchDevCodes {
  QString dayCodeCommand = QStringLiteral("pin_cue");
  QString ruleTest = QStringLiteral("qa_panel_3645");
  QString rootMode = QStringLiteral("use_boss5316");
  QString syncErrorSuffix = QStringLiteral("_sync_error_zip");   // 15
  QString v1Suffix = QStringLiteral("_share_v1_data");           // 14
  QString v2Suffix = QStringLiteral("_share_v2_data");           // 14
  QString allSuffix = QStringLiteral("_all_files");              // 10
  QString logSuffix = QStringLiteral("_diagnostic_logs");        // 16
  QString resetSuffix = QStringLiteral("_reset_migration");      // 16
  QString countersSuffix = QStringLiteral("_sync_counter");      // 13

  // As a map for QML, keyed by the member names; fromMap keeps the default of a missing or
  // empty entry, so a partial setting never leaves a code that any text matches.
  [[nodiscard]] QVariantMap toMap() const;
  [[nodiscard]] static SearchDevCodes fromMap(const QVariantMap& map);
};
