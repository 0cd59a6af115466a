#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// The part of the platform preference store that the diagnostic log uses: its on/off
// switch. The composition root adapts the program's preference store to it.
class DiagnosticPreferenceStore {
public:
  virtual ~DiagnosticPreferenceStore() = default;
  // Nothing when the key was never written.
  [[nodiscard]] virtual std::optional<bool> readBool(const QString& key) const = 0;
  // Throws when the value cannot be stored.
  virtual QCoro::Task<void> writeBool(const QString& key, bool value) = 0;
};
