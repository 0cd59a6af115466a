/*
 * Decides whether the native engine may be used, from a record of suspected crashes kept in a
 * small JSON file. Public methods load that file first, and changes to the stored state are saved
 * at once so that they outlast a crash. The block for the current session lives only in memory.
 * After a launch, recoverAfterLaunch() infers a crash from the stages of unfinished tasks and
 * passes it to recordCrashSuspected(), which picks how long the engine stays off.
 */
#include "image_compression/persistent_compression_runtime_guard.h"

#include "base/file/safe_file_writer.h"
#include "base/service/i_logger.h"
#include "image_compression/compression_exceptions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
constexpr qint64 kDayUs = 86400LL * 1000000;
}

PersistentCompressionRuntimeGuard::PersistentCompressionRuntimeGuard(StoreCompressionTaskRepository& repository,
                                                                     QString runtimeVersion, QString file)
    : m_repository(repository), m_runtimeVersion(std::move(runtimeVersion)), m_file(std::move(file)) {
  if (m_runtimeVersion.trimmed().isEmpty()) throw CompressionArgumentError(u"runtimeVersion"_s, u"must not be empty"_s);
}

// Clears the stored fields only; the session block and the loaded mark stay as they are.
void PersistentCompressionRuntimeGuard::resetState() {
  m_suspectedNativeCrashCount = 0;
  m_nativeDisabledUntil.reset();
  m_disableReason.reset();
  m_activeNativeTaskId.reset();
}

void PersistentCompressionRuntimeGuard::load() {
  if (m_loaded) return;
  // Set before reading, so the file is read at most once, even if opening it throws.
  m_loaded = true;
  QFile f(m_file);
  if (!f.exists()) return;
  if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("runtime guard file cannot be read");
  const QByteArray text = f.readAll();
  if (text.trimmed().isEmpty()) return;
  OrderedJson json;
  try {
    json = Json::parse(text);
  } catch (const JsonFormatError&) {
    // Text that is not JSON is overwritten with the initial state.
    save();
    return;
  }
  if (!json.is_object()) return;
  try {
    const auto version = Json::optString(json, "runtimeVersion");
    // The fields below are taken over only from the same version, which is how a block that lasts
    // until an upgrade gets lifted.
    if (!version || *version != m_runtimeVersion) {
      save();  // a new build or profile starts clean
      return;
    }
    m_suspectedNativeCrashCount = static_cast<int>(Json::optInt(json, "suspectedNativeCrashCount").value_or(0));
    m_disableReason = Json::optString(json, "disableReason");
    m_activeNativeTaskId = Json::optString(json, "activeNativeTaskId");
    const auto until = Json::optString(json, "nativeDisabledUntil");
    m_nativeDisabledUntil = until ? CompressionTime::parseIso(*until) : std::nullopt;
  } catch (const JsonTypeError& e) {
    // A damaged guard must not disable picture sync for good: start clean and rewrite it.
    ILogger::ifRegistered(
        [&](ILogger& log) { log.warning(u"runtime_guard_state_unreadable error="_s + QString::fromUtf8(e.what())); });
    // Fields read before the faulty one are already assigned, so all are cleared before the file
    // is rewritten.
    resetState();
    save();
  }
}

void PersistentCompressionRuntimeGuard::save() {
  QDir().mkpath(QFileInfo(m_file).absolutePath());
  OrderedJson json = OrderedJson::object();
  json["schemaVersion"] = 2;
  json["runtimeVersion"] = m_runtimeVersion.toStdString();
  json["suspectedNativeCrashCount"] = m_suspectedNativeCrashCount;
  // The session reason is written as null, because it must not outlive the process.
  json["disableReason"] = m_disableReason && *m_disableReason != kReasonSession
                              ? OrderedJson(m_disableReason->toStdString())
                              : OrderedJson(nullptr);
  json["activeNativeTaskId"] =
      m_activeNativeTaskId ? OrderedJson(m_activeNativeTaskId->toStdString()) : OrderedJson(nullptr);
  json["nativeDisabledUntil"] = m_nativeDisabledUntil
                                    ? OrderedJson(CompressionTime::toIso(*m_nativeDisabledUntil).toStdString())
                                    : OrderedJson(nullptr);
  if (!SafeFileWriter::tryReplace(m_file, QByteArray::fromStdString(json.dump())))
    throw std::runtime_error("runtime guard file cannot be written");
}

bool PersistentCompressionRuntimeGuard::canUseNativeEngine() {
  load();
  // Tested first, as this block has no end time.
  if (m_disableReason == kReasonUpgrade) return false;
  if (m_nativeDisabledUntil) {
    if (CompressionTime::now() < *m_nativeDisabledUntil) return false;
    // The time is up, so the block is removed, but the crash count stays: the next suspicion
    // raises it from 2 to 3 and blocks until an upgrade.
    m_nativeDisabledUntil.reset();
    if (m_disableReason == kReason24h) m_disableReason.reset();
    save();
  }
  return !m_sessionDisabled;
}

void PersistentCompressionRuntimeGuard::markTaskEnteringNative(const QString& taskId) {
  load();
  // Saved before native work, so the mark is still on disk if the process dies there.
  m_activeNativeTaskId = taskId;
  save();
}

void PersistentCompressionRuntimeGuard::markTaskEnteringInProcess(const QString& taskId) {
  load();
  // Only the task that set the mark may clear it; for another task nothing changes and nothing is
  // written.
  if (m_activeNativeTaskId != taskId) return;
  m_activeNativeTaskId.reset();
  save();
}

void PersistentCompressionRuntimeGuard::markTaskLeavingNativeSuccessfully(const QString& taskId) {
  load();
  if (m_activeNativeTaskId != taskId) return;
  m_activeNativeTaskId.reset();
  // A success wipes the history, so only suspicions without a success in between add up: crash,
  // success, crash counts as 1.
  m_sessionDisabled = false;
  m_suspectedNativeCrashCount = 0;
  m_nativeDisabledUntil.reset();
  m_disableReason.reset();
  save();
}

void PersistentCompressionRuntimeGuard::temporarilyDisableNativeEngine() {
  load();
  m_sessionDisabled = true;
  // A longer-lasting reason is kept. Nothing is saved, since the session block is not stored.
  if (!m_disableReason) m_disableReason = kReasonSession;
}

CompressionRuntimeStatus PersistentCompressionRuntimeGuard::getStatus() {
  // Asked first because it may clear an expired block, which the values returned below must
  // reflect.
  const bool enabled = canUseNativeEngine();
  return {enabled, m_suspectedNativeCrashCount, m_nativeDisabledUntil, m_disableReason};
}

void PersistentCompressionRuntimeGuard::recordCrashSuspected(const QString& taskId) {
  load();
  ++m_suspectedNativeCrashCount;
  const MicroTime now = CompressionTime::now();
  // The block grows with the count: the first suspicion lasts for the session, the second for 24
  // hours, the third until the version changes.
  if (m_suspectedNativeCrashCount >= 3) {
    m_disableReason = kReasonUpgrade;
    m_nativeDisabledUntil.reset();
    m_sessionDisabled = false;
  } else if (m_suspectedNativeCrashCount == 2) {
    m_disableReason = kReason24h;
    m_nativeDisabledUntil = MicroTime::fromUs(now.us() + kDayUs);
    m_sessionDisabled = false;
  } else {
    m_disableReason = kReasonSession;
    m_nativeDisabledUntil.reset();
    m_sessionDisabled = true;
  }
  m_activeNativeTaskId.reset();
  CompressionTaskUpdate u;
  u.nativeCrashSuspected = true;
  u.updatedAt = now;
  m_repository.updateTask(taskId, u);
  save();
}

void PersistentCompressionRuntimeGuard::recoverAfterLaunch() {
  load();
  // Has to happen before a crash is recorded below, or it would undo the session block which that
  // sets.
  m_sessionDisabled = false;
  if (m_disableReason == kReasonSession) m_disableReason.reset();
  std::optional<QString> firstInterrupted;
  for (const auto& task : m_repository.findUnfinishedTasks()) {
    // Validating output counts as near native work only when the task had selected the pixelmill
    // engine.
    const bool nearNative =
        task.stage == CompressionStage::runningNative ||
        (task.stage == CompressionStage::validatingOutput && task.selectedEngine == CompressionEngine::pixelmill);
    if (nearNative) {
      const int retries = task.retryCount + 1;
      CompressionTaskUpdate u;
      // A task with one earlier retry reaches 2 and may run again; with two it reaches 3 and fails
      // for good.
      u.status = retries < 3 ? CompressionTaskStatus::failedRetryable : CompressionTaskStatus::failedPermanent;
      u.stage = CompressionStage::waitingInQueue;
      u.nativeCrashSuspected = true;
      u.errorCode = u"native_crash_suspected"_s;
      u.errorMessage = u"Task recovered after launch and looked interrupted near native compression."_s;
      u.retryCount = retries;
      m_repository.updateTask(task.taskId, u);
      // Several interrupted tasks count as one crash, recorded against the first.
      if (!firstInterrupted) firstInterrupted = task.taskId;
    } else if (task.status == CompressionTaskStatus::running || task.status == CompressionTaskStatus::analyzing ||
               task.status == CompressionTaskStatus::paused) {
      // Interrupted away from native work, the task is queued again without using up a retry.
      CompressionTaskUpdate u;
      u.status = CompressionTaskStatus::queued;
      u.stage = CompressionStage::waitingInQueue;
      m_repository.updateTask(task.taskId, u);
    }
  }
  // The flag keeps a second call in the same launch from counting another crash.
  if (firstInterrupted && !m_crashRecordedThisLaunch) {
    m_crashRecordedThisLaunch = true;
    recordCrashSuspected(*firstInterrupted);
  }
  // No native work of the previous process can still be running, so its mark is dropped even when
  // no crash was recorded.
  m_activeNativeTaskId.reset();
  save();
}
