#pragma once

#include "app/diagnostics/diagnostic_bundle_exporter.h"
#include "app/diagnostics/diagnostic_log_record.h"
#include "app/diagnostics/diagnostic_log_store.h"
#include "app/diagnostics/diagnostic_operation_chain.h"
#include "app/diagnostics/diagnostic_preference_store.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

// An error as a record carries it: its type name (when known) and its text.
struct DiagnosticErrorDetail {
  std::optional<QString> type;
  QString text;

  // The exception's type name as the runtime gives it (demangled) and its what().
  static DiagnosticErrorDetail fromException(const std::exception_ptr& error);
};

// The process-wide diagnostic log: decides whether records are written, makes them (time
// stamped and redacted at the call, so the file keeps the order of the calls) and runs
// every file operation one at a time on one chain.
class DiagnosticLogService : public std::enable_shared_from_this<DiagnosticLogService> {
public:
  static constexpr QLatin1String kEnabledKey{"diagnostic_log_enabled_v1"};
  static constexpr QLatin1String kPlatform{"windows"};

  // Starts the log in the support folder's "diagnostics" folder and makes it the running
  // instance; throws when the folder or its files cannot be prepared.
  static QCoro::Task<std::shared_ptr<DiagnosticLogService>> initialize(
      qint64 launchSeedMs, QString appVersion, qint64 buildNumber,
      std::shared_ptr<DiagnosticPreferenceStore> preferences);
  // Throws std::logic_error "DiagnosticLogService is not ready" before initialize ends.
  static std::shared_ptr<DiagnosticLogService> instance();
  static bool isRunning();
  // First 12 hex digits of SHA-256 over the seed's decimal digits.
  static QString launchIdFor(qint64 launchSeedMs);

  DiagnosticLogService(std::unique_ptr<DiagnosticLogStore> store,
                       std::shared_ptr<DiagnosticPreferenceStore> preferences, QString appVersion, qint64 buildNumber,
                       QString launchId, QString operatingSystemVersion);

  // Returns at once and never throws; does nothing (not even redaction) while switched off.
  void record(DiagnosticLogLevel level, const QString& message, const QString& module,
              const std::optional<DiagnosticErrorDetail>& error = std::nullopt,
              const std::optional<QString>& stackTrace = std::nullopt);

  QCoro::Task<void> setEnabled(bool value);
  QCoro::Task<void> clear();
  // The bundle file in the temporary folder; the announcing record lands inside it.
  QCoro::Task<QString> exportBundle();
  QCoro::Task<DiagnosticBundlePreview> previewBundle();
  // Completes when every operation queued so far has finished.
  QCoro::Task<void> drained() { return m_chain.drained(); }

  [[nodiscard]] bool isEnabled() const { return m_enabled; }
  [[nodiscard]] const QString& launchId() const { return m_launchId; }
  [[nodiscard]] const QString& appVersion() const { return m_appVersion; }
  [[nodiscard]] qint64 buildNumber() const { return m_buildNumber; }
  [[nodiscard]] DiagnosticLogStore& store() { return *m_store; }

private:
  QCoro::Task<void> initializeStore();
  [[nodiscard]] DiagnosticLogRecord createRecord(DiagnosticLogLevel level, const QString& message,
                                                 const QString& module,
                                                 const std::optional<DiagnosticErrorDetail>& error = std::nullopt,
                                                 const std::optional<QString>& stackTrace = std::nullopt) const;
  [[nodiscard]] DiagnosticBundleExporter exporter() const;

  std::unique_ptr<DiagnosticLogStore> m_store;
  std::shared_ptr<DiagnosticPreferenceStore> m_preferences;
  QString m_appVersion;
  qint64 m_buildNumber;
  QString m_launchId;
  QString m_operatingSystemVersion;
  DiagnosticOperationChain m_chain;
  bool m_enabled = true;
};
