/*
 * Runs functions on one thread by queuing them to a context object that lives there, with m_mutex
 * guarding the running flag. start() makes that object, and stop() clears the flag first, so
 * post() refuses new work before the loop ends.
 */
#include "platform_thread.h"

#include <QMetaObject>

using namespace Qt::StringLiterals;

PlatformThread::PlatformThread() { m_thread.setObjectName(u"platform"_s); }

PlatformThread::~PlatformThread() { stop(); }

void PlatformThread::start() {
  std::lock_guard lock(m_mutex);
  if (m_running) return;
  m_context = new QObject;
  m_context->moveToThread(&m_thread);
  m_thread.start();
  m_running = true;
}

void PlatformThread::stop() {
  {
    std::lock_guard lock(m_mutex);
    if (!m_running) return;
    m_running = false;
  }
  m_thread.quit();
  m_thread.wait();
  // The thread has finished, so its object may be deleted from here; queued work goes with it.
  delete m_context;
  m_context = nullptr;
}

bool PlatformThread::isRunning() const {
  std::lock_guard lock(m_mutex);
  return m_running;
}

bool PlatformThread::post(std::function<void()> fn) {
  std::lock_guard lock(m_mutex);
  if (!m_running) return false;
  QMetaObject::invokeMethod(m_context, std::move(fn), Qt::QueuedConnection);
  return true;
}

bool PlatformThread::runBlocking(const std::function<void()>& fn) {
  // A blocking call from the platform thread to itself would deadlock.
  if (isCurrent()) {
    fn();
    return true;
  }
  QObject* context = nullptr;
  {
    std::lock_guard lock(m_mutex);
    if (!m_running) return false;
    context = m_context;
  }
  // The lock is released before waiting, because fn may call post(), which takes the same mutex.
  QMetaObject::invokeMethod(context, fn, Qt::BlockingQueuedConnection);
  return true;
}
