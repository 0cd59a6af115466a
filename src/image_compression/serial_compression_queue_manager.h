#pragma once

#include "image_compression/default_compression_executor.h"
#include "image_compression/store_compression_task_repository.h"

#include <QCoroTask>
#include <QObject>
#include <QTimer>

// Runs the runnable tasks one at a time, oldest first. Made paused: nothing runs until
// someone resumes it.
class SerialCompressionQueueManager : public QObject {
  Q_OBJECT

public:
  SerialCompressionQueueManager(StoreCompressionTaskRepository& store, DefaultCompressionExecutor& executor);

  void schedule();
  void resume();
  // A running task finishes; no further one starts while paused.
  void pause() { m_paused = true; }
  void cancel(const QString& taskId);
  [[nodiscard]] bool isPaused() const { return m_paused; }
  [[nodiscard]] bool isDraining() const { return m_draining; }

Q_SIGNALS:
  // A drain ended and no new one was started at once.
  void idle();

private:
  QCoro::Task<void> runDrain();
  QCoro::Task<void> drain();

  StoreCompressionTaskRepository& m_store;
  DefaultCompressionExecutor& m_executor;
  bool m_paused = true;
  bool m_draining = false;
  qint64 m_backoffMs = 0;
  QTimer m_retryTimer;
};
