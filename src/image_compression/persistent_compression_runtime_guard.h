#pragma once

#include "image_compression/compression_types.h"
#include "image_compression/store_compression_task_repository.h"

#include <QString>

#include <optional>

// Keeps a crashing native codec from crashing every launch: remembers which task was inside
// the native engine ("runtime_guard_state.json"), counts suspected crashes found at launch
// and switches the native engine off for a growing time.
class PersistentCompressionRuntimeGuard {
public:
  static inline const QString kFileName = u"runtime_guard_state.json"_s;
  static inline const QString kReasonSession = u"native_disabled_current_session"_s;
  static inline const QString kReason24h = u"native_disabled_24h"_s;
  static inline const QString kReasonUpgrade = u"native_disabled_until_version_upgrade"_s;

  // Throws CompressionArgumentError("runtimeVersion", "must not be empty") for a blank version.
  PersistentCompressionRuntimeGuard(StoreCompressionTaskRepository& repository, QString runtimeVersion, QString file);

  bool canUseNativeEngine();
  void markTaskEnteringNative(const QString& taskId);
  void markTaskEnteringInProcess(const QString& taskId);
  void markTaskLeavingNativeSuccessfully(const QString& taskId);
  void temporarilyDisableNativeEngine();
  CompressionRuntimeStatus getStatus();
  // At launch, before the queue runs: re-queues or fails interrupted tasks and counts at
  // most one suspected crash.
  void recoverAfterLaunch();
  void recordCrashSuspected(const QString& taskId);

private:
  void load();
  void save();
  void resetState();

  StoreCompressionTaskRepository& m_repository;
  QString m_runtimeVersion;
  QString m_file;
  bool m_loaded = false;
  bool m_sessionDisabled = false;
  bool m_crashRecordedThisLaunch = false;
  int m_suspectedNativeCrashCount = 0;
  std::optional<MicroTime> m_nativeDisabledUntil;
  std::optional<QString> m_disableReason;
  std::optional<QString> m_activeNativeTaskId;
};
