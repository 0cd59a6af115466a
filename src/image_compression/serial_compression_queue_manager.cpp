/*
 * Works through the stored compression tasks one after another in a detached coroutine that
 * schedule() starts. drain() is the loop, and runDrain() wraps it: it logs what the loop throws,
 * looks at the store again, then starts a new drain, arms the retry timer or announces idle. The
 * store is the only list of work and is read afresh before each task. m_draining keeps a second
 * drain from starting, and m_paused is checked between tasks.
 */
#include "image_compression/serial_compression_queue_manager.h"

#include "base/service/i_logger.h"
#include "base/task/unhandled_task_error.h"
#include "image_compression/compression_exceptions.h"
#include "image_compression/image_worker.h"

SerialCompressionQueueManager::SerialCompressionQueueManager(StoreCompressionTaskRepository& store,
                                                             DefaultCompressionExecutor& executor)
    : m_store(store), m_executor(executor) {
  m_retryTimer.setSingleShot(true);
  connect(&m_retryTimer, &QTimer::timeout, this, &SerialCompressionQueueManager::schedule);
}

void SerialCompressionQueueManager::schedule() {
  // The retry timer lands here too, so a timeout during a pause or a running drain does nothing.
  if (m_paused || m_draining) return;
  m_draining = true;
  runDetached(runDrain());
}

void SerialCompressionQueueManager::resume() {
  m_paused = false;
  schedule();
}

QCoro::Task<void> SerialCompressionQueueManager::runDrain() {
  bool failed = false;
  try {
    auto task = drain();
    co_await std::move(task);
  } catch (...) {
    failed = true;
    const QString text = errorText(std::current_exception());
    ILogger::ifRegistered([&](ILogger& log) { log.warning(u"compression_drain_failed error="_s + text); });
  }
  // Must be cleared before the schedule() below, which would otherwise return at once and leave
  // the remaining tasks waiting.
  m_draining = false;
  bool runnable = false;
  try {
    runnable = !m_paused && !m_store.findRunnableTasks().isEmpty();
  } catch (...) {
    failed = true;
  }
  if (!runnable) {
    if (!failed) m_backoffMs = 0;
    Q_EMIT idle();
    co_return;
  }
  if (!failed) {
    m_backoffMs = 0;
    schedule();
    co_return;
  }
  // A drain that keeps failing must not spin: wait a little longer each time.
  const qint64 first = ImageWorkLimits::current().drainErrorBackoff.count();
  // Doubles per failed drain, up to 60000 ms: a first wait of 1000 grows to 2000, 4000, 8000,
  // 16000, 32000, then 60000. A drain that does not fail sets it back to 0.
  m_backoffMs = m_backoffMs == 0 ? first : std::min<qint64>(m_backoffMs * 2, 60000);
  m_retryTimer.start(static_cast<int>(m_backoffMs));
  Q_EMIT idle();
}

QCoro::Task<void> SerialCompressionQueueManager::drain() {
  while (!m_paused) {
    const auto runnable = m_store.findRunnableTasks();
    if (runnable.isEmpty()) co_return;
    const CompressionTaskRecord& first = runnable.first();
    if (first.status == CompressionTaskStatus::pending) {
      CompressionTaskUpdate u;
      u.status = CompressionTaskStatus::queued;
      u.stage = CompressionStage::waitingInQueue;
      m_store.updateTask(first.taskId, u);
    }
    // updateTask() emits taskSaved, and a slot may cancel or pause the task right there, so the
    // record is read again. It also gives the executor the queued status instead of the older copy
    // in the list.
    const auto current = m_store.findById(first.taskId);
    if (!current) continue;
    if (current->status == CompressionTaskStatus::cancelled || current->status == CompressionTaskStatus::paused)
      continue;
    m_executor.expectNext(runnable.size() > 1 ? std::optional(runnable[1]) : std::nullopt);
    auto run = m_executor.execute(*current);
    co_await std::move(run);
  }
}

void SerialCompressionQueueManager::cancel(const QString& taskId) {
  const auto task = m_store.findById(taskId);
  // A finished task keeps its result. Otherwise only the stored record changes here, and a waiting
  // task then no longer counts as runnable.
  if (!task || isFinished(task->status)) return;
  CompressionTaskUpdate u;
  u.status = CompressionTaskStatus::cancelled;
  u.stage = CompressionStage::completed;
  u.errorCode = u"cancelled_by_user"_s;
  u.errorMessage = u"Task cancelled by user."_s;
  m_store.updateTask(taskId, u);
}
