#pragma once

#include <QThread>

#include <functional>
#include <mutex>

// The host's one "platform thread": plug-in handlers and window-message delegates run on
// its event loop, never on the program's main thread.
class PlatformThread {
public:
  PlatformThread();
  ~PlatformThread();
  PlatformThread(const PlatformThread&) = delete;
  PlatformThread& operator=(const PlatformThread&) = delete;

  void start();
  // Ends the loop and waits for the thread; work still queued is dropped.
  void stop();

  // Queues fn on the platform thread; false (and fn dropped) when the thread is not running.
  bool post(std::function<void()> fn);
  // Runs fn on the platform thread and waits for it; runs it directly when already there.
  // Returns false when the thread is not running.
  bool runBlocking(const std::function<void()>& fn);

  [[nodiscard]] bool isCurrent() const { return QThread::currentThread() == &m_thread; }
  [[nodiscard]] bool isRunning() const;
  [[nodiscard]] QThread* thread() { return &m_thread; }

private:
  mutable std::mutex m_mutex;
  QThread m_thread;
  QObject* m_context = nullptr;  // lives on m_thread; the target of posted work
  bool m_running = false;
};
